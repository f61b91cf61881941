// The baseline a page window is measured against: one GTK window with one WebKit view, nothing
// else. Loads the address given and prints the milliseconds from process start-up work (before
// gtk_init) to the view's load-changed "finished", then, when asked with --pss, the process
// tree's proportional set size in kB (this process and its WebKit children), and exits.
//   bare_webview URL [--pss] [--size WIDTHxHEIGHT] [--stay] [--no-compositing]
// --stay keeps it running after the load, for a measurement taken from outside;
// --no-compositing paints the page without the engine's accelerated compositor, as the program
// paints its access page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

gint64 gStart = 0;
bool gPss = false;
bool gStay = false;
bool gNoCompositing = false;

// PSS of `pid` from smaps_rollup, in kB; 0 when unreadable.
long PssOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// This process and every descendant, from /proc/*/stat.
long TreePss() {
  std::set<int> tree{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    GDir* dir = g_dir_open("/proc", 0, nullptr);
    if (dir == nullptr) break;
    while (const char* name = g_dir_read_name(dir)) {
      const int pid = std::atoi(name);
      if (pid <= 0 || tree.count(pid) != 0) continue;
      std::ifstream stat("/proc/" + std::string(name) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      int ppid = 0;
      rest >> state >> ppid;
      if (tree.count(ppid) != 0) {
        tree.insert(pid);
        grew = true;
      }
    }
    g_dir_close(dir);
  }
  long total = 0;
  for (int pid : tree) total += PssOf(pid);
  return total;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("load-finished-ms %.1f\n", (g_get_monotonic_time() - gStart) / 1000.0);
  if (gPss) std::printf("pss-kb %ld\n", TreePss());
  std::fflush(stdout);
  if (!gStay) gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  gStart = g_get_monotonic_time();
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webview URL [--pss] [--size WIDTHxHEIGHT] [--stay]\n");
    return 2;
  }
  int width = 1296;
  int height = 778;  // the game page's area; the access page is measured at 604x333
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pss") == 0) gPss = true;
    if (std::strcmp(argv[i], "--stay") == 0) gStay = true;
    if (std::strcmp(argv[i], "--no-compositing") == 0) gNoCompositing = true;
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
  }
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = webkit_web_view_new();
  if (gNoCompositing) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
