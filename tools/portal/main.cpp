// The demo and test portal: a loopback HTTP server with the pages the program hosts.
// Prints "portal listening on http://HOST:PORT" once it accepts connections; stops on SIGTERM or
// SIGINT.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Options.h"
#include "Portal.h"
#include "RequestLog.h"

#ifndef PORTAL_PAGES_DIR
#define PORTAL_PAGES_DIR "pages"
#endif

int main(int argc, char** argv) {
  portal::Options options;
  options.pagesDir = PORTAL_PAGES_DIR;
  if (const std::string error = portal::ParseOptions(argc, argv, options); !error.empty()) {
    std::fprintf(stderr, "portal: %s\n%s", error.c_str(), portal::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(portal::kUsage, stdout);
    return 0;
  }

  // Stop signals are taken by one waiting thread; every other thread, the server's workers
  // included, inherits the blocked mask. A closed connection must not end the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (!std::filesystem::is_directory(options.pagesDir)) {
    std::fprintf(stderr, "portal: no pages folder %s\n", options.pagesDir.c_str());
    return 1;
  }

  portal::RequestLog log;
  if (!log.OpenFile(options.logFile)) {
    std::fprintf(stderr, "portal: cannot open log file %s\n", options.logFile.c_str());
    return 1;
  }

  httplib::Server server;
  // The program, its pop-ups and tests keep several connections alive at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // An idle kept-alive connection holds its worker, and a stop waits for it, for this long.
  server.set_keep_alive_timeout(1);
  portal::Portal site(options.pagesDir, log);
  site.Install(server);

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "portal: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  std::printf("portal listening on http://%s:%d\n", portal::UrlHost(options.host).c_str(), port);
  std::fflush(stdout);

  std::atomic<bool> listening_done{false};
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stopSignals, &signal_number);
    // stop() has no effect before the accept loop runs, so repeat it until the loop has ended.
    site.Stop();
    while (!listening_done) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  const bool ok = server.listen_after_bind();
  listening_done = true;
  // Wake the stopper when the loop ended on its own; the signal stays blocked, so only sigwait
  // takes it.
  kill(getpid(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}
