// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), as a
// Wayland desktop offers them: the desktop, not the program, watches the keys, and tells the
// program when a shortcut it bound is pressed.
//
// One session for the program's life, created on the session bus at construction; its
// shortcuts are bound (and bound again when they change) by BindShortcuts. Every portal call is
// asynchronous (a Request object whose Response signal carries the answer), so nothing here
// waits on the bus; each bind is answered within kHotKeyAnswerMs, by the portal or by the
// deadline. A portal that is missing, lacks GlobalShortcuts, does not create the session in time
// or leaves the bus is "gone" for the rest of the run. The session is closed at destruction (and
// by the portal when the program's bus connection goes).
//
// User-interface thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::gtk {

class ShortcutsPortal {
 public:
  struct Shortcut {
    std::string id;
    std::string description;
    std::string trigger;  // the preferred trigger, in the portal's notation (ShortcutNotation.h)
  };
  // Shortcut id -> the desktop's description of the trigger it bound ("" when it gave none).
  using Triggers = std::map<std::string, std::string>;
  enum class Outcome {
    kBound,     // the desktop bound the shortcuts (the triggers it chose come with it)
    kRefused,   // the desktop refused, or the player cancelled its confirmation
    kNoPortal,  // no portal with global shortcuts, or no answer by the deadline
  };
  using Answer = std::function<void(Outcome, const Triggers&)>;

  // `activated` is called with a shortcut's id on each press (the portal's Activated; its
  // release, Deactivated, is no second press); `changed` when the desktop changed triggers
  // unasked (ShortcutsChanged).
  // `gone` once the portal turns out missing or leaves the bus (never from the destructor).
  ShortcutsPortal(std::function<void(const std::string& id)> activated,
                  std::function<void(const Triggers&)> changed, std::function<void()> gone);
  ~ShortcutsPortal();
  ShortcutsPortal(const ShortcutsPortal&) = delete;
  ShortcutsPortal& operator=(const ShortcutsPortal&) = delete;

  bool Gone() const { return state_ == State::kGone; }
  // The desktop's trigger description for shortcut `id` when the session holds it bound from
  // the preferred trigger `trigger`: asking again would change nothing.
  std::optional<std::string> Holding(const std::string& id, const std::string& trigger) const;
  // Binds `shortcuts`, the session's whole set. `answer` is called once within
  // kHotKeyAnswerMs (never from within Bind); after a kNoPortal for a deadline it may be called
  // once more, with kBound, when the desktop answers late.
  void Bind(std::vector<Shortcut> shortcuts, Answer answer);

 private:
  enum class State { kStarting, kReady, kGone };
  struct PendingBind {
    std::vector<Shortcut> shortcuts;
    Answer answer;
    guint deadline = 0;       // the timeout source, 0 once it fired or was removed
    guint responseWatch = 0;  // the Response subscription, 0 when none
    bool answered = false;
  };
  // What a callback of a call or signal needs to find its way back.
  struct Ticket {
    ShortcutsPortal* self;
    uint64_t bind;  // 0 for the session's own calls
  };

  static void OnBus(GObject* source, GAsyncResult* result, gpointer ticket);
  static void OnVersion(GObject* source, GAsyncResult* result, gpointer ticket);
  static void OnCallReturned(GObject* source, GAsyncResult* result, gpointer ticket);
  static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* signal, GVariant* parameters,
                       gpointer self);
  static void OnResponse(GDBusConnection* connection, const gchar* sender, const gchar* path,
                         const gchar* interface, const gchar* signal, GVariant* parameters,
                         gpointer ticket);
  static gboolean OnDeadline(gpointer ticket);

  void CreateSession();
  void SessionResponse(guint32 code, GVariant* results);
  void SendBind(uint64_t id);
  void BindResponse(uint64_t id, guint32 code, GVariant* results);
  void Finish(uint64_t id, Outcome outcome, const Triggers& triggers);
  void BecomeGone();
  // A Request path for a new call with handle token `token`, subscribed for its Response.
  guint WatchResponse(const std::string& token, uint64_t bind);
  std::string NewToken();

  std::function<void(const std::string&)> activated_;
  std::function<void(const Triggers&)> changed_;
  std::function<void()> gone_;
  State state_ = State::kStarting;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::string session_;  // the session handle once created
  guint sessionWatch_ = 0;
  guint signalWatch_ = 0;
  guint ownerWatch_ = 0;
  uint64_t nextBind_ = 1;
  uint64_t nextToken_ = 1;
  std::map<uint64_t, PendingBind> binds_;
  // What the session holds: shortcut id -> (preferred trigger asked, the desktop's description).
  std::map<std::string, std::pair<std::string, std::string>> held_;
};

}  // namespace platform::gtk
