#include "platform/gtk/GtkTray.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <string>

#include "platform/FileNames.h"
#include "platform/Platform.h"

namespace platform::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Shown when the program carries no usable icon image, so there is still something to click.
constexpr const char* kFallbackIconName = "application-x-executable";
constexpr const char* kCommandKey = "mrvq-command";

void PostCommand(HWND owner, GtkWidget* item) {
  const UINT command = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
  platform::PostMessage(owner, WM_COMMAND, command, 0);
}

// Plain labels (no mnemonics: the texts are shown as they stand). Each item keeps its command
// id; `onActivate` gets `data`.
void AppendItems(GtkWidget* menu, const std::vector<MenuItem>& items, GCallback onActivate,
                 gpointer data) {
  for (const MenuItem& entry : items) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    g_object_set_data(G_OBJECT(item), kCommandKey, GUINT_TO_POINTER(entry.id));
    g_signal_connect(item, "activate", onActivate, data);
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
}

GtkWidget* NewMenu() {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  return menu;
}

void DisconnectItems(GtkWidget* menu, gpointer data) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* c = children; c != nullptr; c = c->next) {
    g_signal_handlers_disconnect_by_data(c->data, data);
  }
  g_list_free(children);
}

void DestroyMenu(GtkWidget* menu) {
  gtk_widget_destroy(menu);
  g_object_unref(menu);
}

GdkPixbuf* PixbufFromPng(std::span<const unsigned char> png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const gboolean written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  const gboolean closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

// True when a StatusNotifierItem host's watcher holds its name on the session bus.
bool HasStatusNotifierWatcher(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned == TRUE;
}

// What the session-bus filter needs to turn the host's secondary activation into a double
// click. Owned by the filter: GDBus runs filters on its own thread and frees this only when no
// call can come any more.
struct SecondaryActivation {
  HWND hwnd;
  UINT id;
  UINT callbackMessage;
  std::string pathSuffix;  // "/" + the indicator's id: the end of its object path
};

GDBusMessage* WatchSecondaryActivate(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                     gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  const char* interface = g_dbus_message_get_interface(message);
  const char* member = g_dbus_message_get_member(message);
  const char* path = g_dbus_message_get_path(message);
  if (g_strcmp0(interface, kItemInterface) != 0 || path == nullptr ||
      (g_strcmp0(member, "SecondaryActivate") != 0 &&
       g_strcmp0(member, "XAyatanaSecondaryActivate") != 0)) {
    return message;
  }
  const auto* target = static_cast<const SecondaryActivation*>(data);
  if (g_str_has_suffix(path, target->pathSuffix.c_str())) {
    platform::PostMessage(target->hwnd, target->callbackMessage, target->id,
                          static_cast<LPARAM>(WM_LBUTTONDBLCLK));
  }
  return message;  // the indicator still answers the call
}

}  // namespace

struct Tray::Icon {
  HWND hwnd = kNoWindow;
  UINT id = 0;
  UINT callbackMessage = 0;

  // The XEmbed icon.
  GtkStatusIcon* statusIcon = nullptr;
  gulong pressHandler = 0;

  // The StatusNotifierItem: the indicator, the menu the host shows, the filter that catches the
  // secondary activation, and the folder holding the icon image the host reads.
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GDBusConnection* bus = nullptr;
  guint filterId = 0;
  std::string iconFolder;
  std::string iconFile;

  Icon(HWND h, UINT i, UINT message) : hwnd(h), id(i), callbackMessage(message) {}
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  ~Icon();

  void ShowStatusIcon(std::span<const unsigned char> png, const std::string& tip);
  bool ShowIndicator(std::span<const unsigned char> png, const std::string& tip,
                     const std::vector<MenuItem>& items);

  static gboolean OnPress(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void OnMenuItem(GtkWidget* item, gpointer self);
};

Tray::Icon::~Icon() {
  if (filterId != 0) g_dbus_connection_remove_filter(bus, filterId);
  if (bus != nullptr) g_object_unref(bus);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (statusIcon != nullptr) {
    g_signal_handler_disconnect(statusIcon, pressHandler);
    gtk_status_icon_set_visible(statusIcon, FALSE);
    g_object_unref(statusIcon);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  // Dropping the indicator takes it off the bus; its menu goes with it.
  if (indicator != nullptr) g_object_unref(indicator);
  if (menu != nullptr) {
    DisconnectItems(menu, this);
    DestroyMenu(menu);
  }
  if (!iconFile.empty()) g_remove(iconFile.c_str());
  if (!iconFolder.empty()) g_rmdir(iconFolder.c_str());  // only when nothing else is in it
}

// The owner hears of a left double click and a right click only; a single left click does
// nothing.
gboolean Tray::Icon::OnPress(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  const auto* self = static_cast<const Icon*>(data);
  LPARAM mouseMessage = 0;
  if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    mouseMessage = WM_LBUTTONDBLCLK;
  } else if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
    mouseMessage = WM_RBUTTONDOWN;
  }
  if (mouseMessage != 0) {
    platform::PostMessage(self->hwnd, self->callbackMessage, self->id, mouseMessage);
  }
  return TRUE;  // no "activate" or "popup-menu" of GTK's own
}

void Tray::Icon::OnMenuItem(GtkWidget* item, gpointer data) {
  PostCommand(static_cast<const Icon*>(data)->hwnd, item);
}

void Tray::Icon::ShowStatusIcon(std::span<const unsigned char> png, const std::string& tip) {
  GdkPixbuf* pixbuf = PixbufFromPng(png);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  statusIcon = pixbuf != nullptr ? gtk_status_icon_new_from_pixbuf(pixbuf)
                                 : gtk_status_icon_new_from_icon_name(kFallbackIconName);
  // The icon's window already carries the program's name as its class (the program name set
  // before the toolkit starts). Naming it here would unrealise and realise again a tray window
  // the toolkit has already mapped, which leaves it thawing updates it never froze.
  gtk_status_icon_set_title(statusIcon, tip.c_str());  // what screen readers call the icon
  gtk_status_icon_set_tooltip_text(statusIcon, tip.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  pressHandler =
      g_signal_connect(statusIcon, "button-press-event", G_CALLBACK(&Icon::OnPress), this);
}

bool Tray::Icon::ShowIndicator(std::span<const unsigned char> png, const std::string& tip,
                               const std::vector<MenuItem>& items) {
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr || !HasStatusNotifierWatcher(bus)) return false;

  // The host reads the icon by name from a folder of ours: a fixed one in the user's runtime
  // folder, so that a program that did not end cleanly leaves no stray copies behind.
  std::string iconName = kFallbackIconName;
  if (!png.empty()) {
    const std::string name = std::string(kExecutableName) + "-tray";
    const std::string folder = std::string(g_get_user_runtime_dir()) + "/" + name;
    const std::string file = folder + "/" + name + ".png";
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0 &&
        g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(png.data()),
                            static_cast<gssize>(png.size()), nullptr)) {
      iconFolder = folder;
      iconFile = file;
      iconName = name;
    }
  }

  // Letters, digits and '_' only, so the indicator's object path ends with exactly this id.
  const std::string indicatorId = std::string(kExecutableName) + "_" + std::to_string(id);
  indicator = app_indicator_new(indicatorId.c_str(), iconName.c_str(),
                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!iconFile.empty()) app_indicator_set_icon_theme_path(indicator, iconFolder.c_str());
  app_indicator_set_title(indicator, tip.c_str());
  menu = NewMenu();
  AppendItems(menu, items, G_CALLBACK(&Icon::OnMenuItem), this);
  app_indicator_set_menu(indicator, GTK_MENU(menu));

  // The indicator offers its secondary activation (a middle click on most hosts) only as the
  // activation of a visible menu item; the menu must keep its four items, so the call is
  // watched on the bus instead and answered as the double click it stands for.
  filterId = g_dbus_connection_add_filter(
      bus, &WatchSecondaryActivate,
      new SecondaryActivation{hwnd, id, callbackMessage, "/" + indicatorId},
      [](gpointer data) { delete static_cast<SecondaryActivation*>(data); });
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return true;
}

Tray::Tray() = default;
Tray::~Tray() = default;

bool Tray::Add(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
               const std::string& tip, const std::vector<MenuItem>& menu) {
  Remove(hwnd, id);
  auto icon = std::make_unique<Icon>(hwnd, id, callbackMessage);
  // Without a StatusNotifierItem host the indicator would fall back to an XEmbed icon of its
  // own that only pops the menu on every click; GTK's tray icon reports the clicks instead.
  if (!icon->ShowIndicator(png, tip, menu)) {
    icon = std::make_unique<Icon>(hwnd, id, callbackMessage);
    icon->ShowStatusIcon(png, tip);
  }
  icons_.push_back(std::move(icon));
  return true;
}

bool Tray::Remove(HWND hwnd, UINT id) {
  return std::erase_if(icons_, [&](const std::unique_ptr<Icon>& icon) {
           return icon->hwnd == hwnd && icon->id == id;
         }) > 0;
}

namespace {

// The owner of a pop-up menu, kept on the menu so its items can post to it.
constexpr const char* kOwnerKey = "mrvq-owner";
// Marks the menu's own "deactivate" handler.
char kDeactivateTag;

void OnPopupItem(GtkWidget* item, gpointer menu) {
  const auto* owner = static_cast<const HWND*>(g_object_get_data(G_OBJECT(menu), kOwnerKey));
  if (owner != nullptr) PostCommand(*owner, item);
}

// An item's "activate" comes after the menu's "deactivate", so the menu is destroyed only once
// the loop is idle again.
void OnPopupDeactivate(GtkWidget* menu, gpointer) {
  g_signal_handlers_disconnect_by_data(menu, &kDeactivateTag);
  g_idle_add(
      [](gpointer data) -> gboolean {
        GtkWidget* m = GTK_WIDGET(data);
        DisconnectItems(m, m);
        DestroyMenu(m);
        return G_SOURCE_REMOVE;
      },
      menu);
}

// GTK pops a menu up for an input event, whose device it grabs and whose time decides whether
// the release of the button that opened it is a choice. The menu is asked for from a posted
// message, after the event: this stands for it, with the time of the last user input, so the
// release of that click does not close the menu at once.
GdkEvent* TriggerEvent(GdkDisplay* display, GdkWindow* root, POINT at) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(root));
  event->button.send_event = TRUE;
  event->button.time =
      GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display) : GDK_CURRENT_TIME;
  event->button.x = event->button.x_root = at.x;
  event->button.y = event->button.y_root = at.y;
  event->button.button = GDK_BUTTON_SECONDARY;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (seat != nullptr) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  return event;
}

}  // namespace

void ShowPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || items.empty()) return;
  GtkWidget* menu = NewMenu();
  g_object_set_data_full(G_OBJECT(menu), kOwnerKey, new HWND(owner),
                         [](gpointer data) { delete static_cast<HWND*>(data); });
  AppendItems(menu, items, G_CALLBACK(&OnPopupItem), menu);
  g_signal_connect(menu, "deactivate", G_CALLBACK(&OnPopupDeactivate), &kDeactivateTag);

  // The menu has no window to hang from: it is placed on the root window, its top-left corner
  // at the point, moved or flipped by GTK to stay on the screen.
  GdkWindow* root = gdk_get_default_root_window();
  const GdkRectangle rect{at.x, at.y, 1, 1};
  GdkEvent* trigger = TriggerEvent(display, root, at);
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &rect, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // GTK does not show a menu whose grab failed (another client holds the pointer); nothing
  // will close it then, so it goes now.
  if (!gtk_widget_get_visible(menu)) {
    g_signal_handlers_disconnect_by_data(menu, &kDeactivateTag);
    DisconnectItems(menu, menu);
    DestroyMenu(menu);
  }
}

}  // namespace platform::gtk
