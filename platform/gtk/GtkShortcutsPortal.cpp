/*
 * Runs a bind as a chain of D-Bus callbacks: connect to the bus, probe the portal's version,
 * create the session, then send the binds that queued up meanwhile. Each step starts the next from
 * its completion callback, and heap-allocated tickets carry the object and bind id across the
 * loop. Whatever ends a bind (Response, failed call, deadline, loss of the portal) goes through
 * Finish, which decides whether the caller hears of it. Failures of the session itself go through
 * BecomeGone, which finishes every open bind. The destructor cancels the calls under way and
 * removes the sources and subscriptions, because their callbacks point back at this object.
 */
#include "platform/gtk/GtkShortcutsPortal.h"

#include <memory>
#include <utility>

#include "platform/Platform.h"

namespace platform::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr int kCallTimeoutMs = static_cast<int>(kHotKeyAnswerMs);

// Completion callbacks test this before they touch ticket->self: the destructor cancels the calls,
// and their callbacks still run from the loop afterwards, when the object no longer exists.
bool Cancelled(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The portal's answer "shortcuts" (a(sa{sv})): each id with its trigger description.
ShortcutsPortal::Triggers ReadTriggers(GVariant* shortcuts) {
  ShortcutsPortal::Triggers triggers;
  // A missing or differently typed value reads as an empty map, so callers need not check first.
  if (shortcuts == nullptr || !g_variant_is_of_type(shortcuts, G_VARIANT_TYPE("a(sa{sv})"))) {
    return triggers;
  }
  GVariantIter iter;
  const gchar* id = nullptr;
  GVariant* info = nullptr;
  g_variant_iter_init(&iter, shortcuts);
  // "&s" borrows the id from `shortcuts`, and the map copies it; "@a{sv}" hands out a new
  // reference, which is why `info` is released on each turn. An id listed twice keeps its last
  // trigger.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &info)) {
    const gchar* trigger = "";
    // When the key is absent or not a string, the lookup leaves `trigger` alone and the "" set
    // above stands.
    g_variant_lookup(info, "trigger_description", "&s", &trigger);
    triggers[id] = trigger;
    g_variant_unref(info);
  }
  return triggers;
}

}  // namespace

// `activated` and `changed` are called without a check and so must hold a callable; `gone` may be
// empty. No callback runs from within the constructor, since the bus is fetched asynchronously.
ShortcutsPortal::ShortcutsPortal(std::function<void(const std::string&)> activated,
                                 std::function<void(const Triggers&)> changed,
                                 std::function<void()> gone)
    : activated_(std::move(activated)),
      changed_(std::move(changed)),
      gone_(std::move(gone)),
      cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &ShortcutsPortal::OnBus, new Ticket{this, 0});
}

ShortcutsPortal::~ShortcutsPortal() {
  if (bus_ != nullptr && !session_.empty() && state_ == State::kReady) {
    // Closed without waiting for the answer; flushing puts the call on the bus before the
    // program's connection goes (which would close the session too).
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), kSession, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  // Comes after the Close call, which was given no cancellable and so is not affected.
  g_cancellable_cancel(cancellable_);
  // Binds still open are dropped without an answer. Removing a timeout or a subscription also
  // releases its ticket through the destroy function it was registered with.
  for (auto& [id, bind] : binds_) {
    if (bind.deadline != 0) g_source_remove(bind.deadline);
    if (bind.responseWatch != 0) g_dbus_connection_signal_unsubscribe(bus_, bind.responseWatch);
  }
  if (bus_ != nullptr) {
    for (guint watch : {sessionWatch_, signalWatch_, ownerWatch_}) {
      if (watch != 0) g_dbus_connection_signal_unsubscribe(bus_, watch);
    }
    g_object_unref(bus_);
  }
  g_object_unref(cancellable_);
}

std::optional<std::string> ShortcutsPortal::Holding(const std::string& id,
                                                    const std::string& trigger) const {
  // Compares with the trigger that was asked for, not with the desktop's description. If held_ has
  // "a" -> {"CTRL+k", "Ctrl+K"}, then ("a", "CTRL+k") yields "Ctrl+K" and ("a", "CTRL+j") yields
  // nothing.
  auto it = held_.find(id);
  if (state_ != State::kReady || it == held_.end() || it->second.first != trigger) {
    return std::nullopt;
  }
  return it->second.second;
}

void ShortcutsPortal::Bind(std::vector<Shortcut> shortcuts, Answer answer) {
  // Ids start at 1, which leaves 0 free to mark the session's own calls in a ticket.
  const uint64_t id = nextBind_++;
  PendingBind& bind = binds_[id];
  bind.shortcuts = std::move(shortcuts);
  bind.answer = std::move(answer);
  // The deadline runs from now, the session's creation included. A portal already gone answers
  // at the next turn of the loop, never from within this call.
  const guint wait = state_ == State::kGone ? 0 : static_cast<guint>(kHotKeyAnswerMs);
  // The source owns this ticket and frees it when it ends, whether by firing or by
  // g_source_remove, so OnDeadline must not delete it.
  bind.deadline =
      g_timeout_add_full(G_PRIORITY_DEFAULT, wait, &ShortcutsPortal::OnDeadline,
                         new Ticket{this, id}, [](gpointer t) { delete static_cast<Ticket*>(t); });
  // While the state is kStarting the bind just waits in binds_; SessionResponse sends it once
  // there is a session handle to name in the call.
  if (state_ == State::kReady) SendBind(id);
}

void ShortcutsPortal::OnBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (Cancelled(error)) {
    g_error_free(error);
    return;
  }
  ShortcutsPortal* self = ticket->self;
  if (bus == nullptr) {
    g_error_free(error);
    self->BecomeGone();
    return;
  }
  // Keeps the reference that g_bus_get_finish returned; the destructor releases it.
  self->bus_ = bus;
  // A portal without GlobalShortcuts has no such property; one that is not running is started
  // by the bus (it is activatable) or answers an error.
  g_dbus_connection_call(bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, self->cancellable_,
                         &ShortcutsPortal::OnVersion, new Ticket{self, 0});
}

void ShortcutsPortal::OnVersion(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (Cancelled(error)) {
    g_error_free(error);
    return;
  }
  ShortcutsPortal* self = ticket->self;
  if (reply == nullptr) {
    g_error_free(error);
    self->BecomeGone();
    return;
  }
  // Only the arrival of a reply counts here; the version number is not looked at.
  g_variant_unref(reply);
  // A bind's deadline may have declared the portal gone while this call was under way. Going on
  // would create a session after `gone_` was reported.
  if (self->state_ != State::kStarting) return;
  // Presses and changed triggers, from the portal only; and the portal's leaving the bus.
  self->signalWatch_ = g_dbus_connection_signal_subscribe(
      self->bus_, kPortal, kShortcuts, nullptr, kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &ShortcutsPortal::OnSignal, self, nullptr);
  // The portal's name as first-argument match limits this to changes of that one name's owner.
  // Both subscriptions pass the bare object instead of a ticket, so they must end before it does.
  self->ownerWatch_ = g_dbus_connection_signal_subscribe(
      self->bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortal, G_DBUS_SIGNAL_FLAGS_NONE, &ShortcutsPortal::OnSignal, self,
      nullptr);
  self->CreateSession();
}

// The counter keeps tokens distinct, and with them the Request paths: the session's request takes
// mrvq1, its session handle mrvq2, and the first bind sent mrvq3.
std::string ShortcutsPortal::NewToken() {
  return "mrvq" + std::to_string(nextToken_++);
}

guint ShortcutsPortal::WatchResponse(const std::string& token, uint64_t bind) {
  // The Request's path is known before the call (the sender's name and the token), so the
  // subscription is in place before any answer can come.
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
  // A unique name such as ":1.42" becomes "1_42", so token mrvq3 is watched at
  // /org/freedesktop/portal/desktop/request/1_42/mrvq3.
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  // The ticket belongs to the subscription and is released after unsubscribing, unlike the tickets
  // of calls, which their completion callback deletes.
  return g_dbus_connection_signal_subscribe(bus_, kPortal, kRequest, "Response", path.c_str(),
                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                            &ShortcutsPortal::OnResponse, new Ticket{this, bind},
                                            [](gpointer t) { delete static_cast<Ticket*>(t); });
}

void ShortcutsPortal::CreateSession() {
  const std::string token = NewToken();
  sessionWatch_ = WatchResponse(token, 0);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(NewToken().c_str()));
  // g_variant_new consumes the builder, so `options` needs no clearing. The returned object path
  // is only checked for its type, since the Response is already being watched.
  g_dbus_connection_call(bus_, kPortal, kPortalPath, kShortcuts, "CreateSession",
                         g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
                         &ShortcutsPortal::OnCallReturned, new Ticket{this, 0});
}

void ShortcutsPortal::OnCallReturned(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (Cancelled(error)) {
    g_error_free(error);
    return;
  }
  ShortcutsPortal* self = ticket->self;
  if (reply != nullptr) {
    // The Request exists; its Response carries the answer.
    g_variant_unref(reply);
    return;
  }
  g_error_free(error);
  // Without a session nothing can be bound, so its failure ends the portal for good; a failed
  // BindShortcuts call costs only that one bind. If the bind has ended already, Finish finds no
  // entry and does nothing.
  if (ticket->bind == 0) {
    self->BecomeGone();
  } else {
    self->Finish(ticket->bind, Outcome::kRefused, {});
  }
}

void ShortcutsPortal::OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer data) {
  const Ticket* ticket = static_cast<const Ticket*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 2;
  GVariant* results = nullptr;
  // "@a{sv}" returns a reference of our own, which keeps `results` alive while the handlers below
  // read borrowed strings from it.
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  if (ticket->bind == 0) {
    ticket->self->SessionResponse(code, results);
  } else {
    ticket->self->BindResponse(ticket->bind, code, results);
  }
  // `ticket` may be freed by now (its subscription ended); `results` is ours.
  g_variant_unref(results);
}

void ShortcutsPortal::SessionResponse(guint32 code, GVariant* results) {
  // A Request answers once, so its subscription ends here whatever the outcome. Zeroing the id
  // keeps BecomeGone and the destructor from unsubscribing it again.
  g_dbus_connection_signal_unsubscribe(bus_, sessionWatch_);
  sessionWatch_ = 0;
  const gchar* handle = nullptr;
  if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle)) {
    BecomeGone();
    return;
  }
  // `handle` is borrowed from `results`, so it is copied before OnResponse releases them.
  session_ = handle;
  state_ = State::kReady;
  // Sends the binds that waited for the session, oldest first because the map is ordered by id.
  // SendBind changes entries in place and neither adds nor erases any, so the iteration stays
  // valid.
  for (auto& [id, bind] : binds_) {
    if (!bind.answered && bind.responseWatch == 0) SendBind(id);
  }
}

// Needs an entry for `id` in binds_ and a session handle in session_. The Response is subscribed
// before the call goes out, and the id of that subscription also tells Finish that an answer may
// still come.
void ShortcutsPortal::SendBind(uint64_t id) {
  PendingBind& bind = binds_.at(id);
  const std::string token = NewToken();
  bind.responseWatch = WatchResponse(token, id);
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Shortcut& s : bind.shortcuts) {
    GVariantBuilder info;
    g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&info, "{sv}", "description",
                          g_variant_new_string(s.description.c_str()));
    g_variant_builder_add(&info, "{sv}", "preferred_trigger",
                          g_variant_new_string(s.trigger.c_str()));
    // Adding `info` by its builder closes and consumes it, so each shortcut starts a fresh one.
    g_variant_builder_add(&shortcuts, "(sa{sv})", s.id.c_str(), &info);
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kShortcuts, "BindShortcuts",
      g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      &ShortcutsPortal::OnCallReturned, new Ticket{this, id});
}

void ShortcutsPortal::BindResponse(uint64_t id, guint32 code, GVariant* results) {
  auto it = binds_.find(id);
  if (it == binds_.end()) return;
  if (code != 0) {
    Finish(id, Outcome::kRefused, {});
    return;
  }
  GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  const Triggers triggers = ReadTriggers(shortcuts);
  if (shortcuts != nullptr) g_variant_unref(shortcuts);
  // Only shortcuts the desktop lists in its answer are recorded as held; one it left out gets no
  // new entry. This precedes Finish so that an answer callback asking Holding already sees the new
  // state.
  for (const Shortcut& s : it->second.shortcuts) {
    auto t = triggers.find(s.id);
    if (t != triggers.end()) held_[s.id] = {s.trigger, t->second};
  }
  Finish(id, Outcome::kBound, triggers);
}

// Each bind is answered once, and a late kBound after the deadline's kNoPortal; then it is done.
void ShortcutsPortal::Finish(uint64_t id, Outcome outcome, const Triggers& triggers) {
  auto it = binds_.find(id);
  if (it == binds_.end()) return;
  PendingBind& bind = it->second;
  const bool late = bind.answered;
  // The first outcome is always passed on, a later one only if it is kBound. The callback is
  // copied because the entry may be erased before it runs.
  Answer answer = !late || outcome == Outcome::kBound ? bind.answer : nullptr;
  // BecomeGone sets kGone before it finishes the binds, so its kNoPortal fails this test and
  // erases the entry; only a deadline in a live session leaves it waiting.
  if (!late && outcome == Outcome::kNoPortal && bind.responseWatch != 0 &&
      state_ == State::kReady) {
    // The desktop may still answer (the player is looking at its confirmation): keep listening.
    bind.answered = true;
    bind.deadline = 0;
  } else {
    if (bind.deadline != 0) g_source_remove(bind.deadline);
    if (bind.responseWatch != 0) g_dbus_connection_signal_unsubscribe(bus_, bind.responseWatch);
    binds_.erase(it);
  }
  // Called last, when binds_ is consistent again, since the answer may itself call Bind.
  if (answer) answer(outcome, triggers);
}

gboolean ShortcutsPortal::OnDeadline(gpointer data) {
  const Ticket* ticket = static_cast<const Ticket*>(data);
  ShortcutsPortal* self = ticket->self;
  const uint64_t id = ticket->bind;
  auto it = self->binds_.find(id);
  if (it != self->binds_.end()) it->second.deadline = 0;  // this source ends with this call
  if (self->state_ == State::kStarting) {
    // A portal that cannot create a session in this time is taken for none.
    self->BecomeGone();
  } else {
    // Reached with a ready session, where the bind goes on listening, and for a Bind made after
    // the portal was gone, whose zero wait ends here with the entry erased.
    self->Finish(id, Outcome::kNoPortal, {});
  }
  return G_SOURCE_REMOVE;
}

void ShortcutsPortal::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<ShortcutsPortal*>(data);
  const std::string name = signal;
  if (name == "NameOwnerChanged") {
    const gchar* newOwner = "";
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
    // An empty new owner means the name was given up; a new owner appearing is ignored.
    if (*newOwner == '\0') self->BecomeGone();
    return;
  }
  if (name == "Activated" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    // Presses for another session are skipped. Once the portal is gone session_ is empty, which no
    // object path equals, so late signals are dropped too.
    if (session == self->session_) self->activated_(id);
  } else if (name == "ShortcutsChanged" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
    const gchar* session = nullptr;
    GVariant* shortcuts = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
    if (session == self->session_) {
      const Triggers triggers = ReadTriggers(shortcuts);
      // Replaces only the description and keeps the trigger asked for, so Holding still matches
      // the same request and returns the new text. Ids not held are passed to `changed_` but not
      // stored.
      for (const auto& [id, trigger] : triggers) {
        auto held = self->held_.find(id);
        if (held != self->held_.end()) held->second.second = trigger;
      }
      self->changed_(triggers);
    }
    g_variant_unref(shortcuts);
  }
}

void ShortcutsPortal::BecomeGone() {
  // Several paths can end here one after another; this makes `gone_` run at most once.
  if (state_ == State::kGone) return;
  state_ = State::kGone;
  session_.clear();
  held_.clear();
  if (bus_ != nullptr && sessionWatch_ != 0) {
    g_dbus_connection_signal_unsubscribe(bus_, sessionWatch_);
    sessionWatch_ = 0;
  }
  // Every bind still open is answered now.
  std::vector<uint64_t> open;
  // The ids are copied first because Finish erases entries and an answer may add new ones by
  // calling Bind. A bind added that way is not in the list and is answered by its own zero-length
  // deadline.
  for (auto& [id, bind] : binds_) open.push_back(id);
  for (uint64_t id : open) {
    auto it = binds_.find(id);
    if (it == binds_.end()) continue;
    if (it->second.answered) {
      Finish(id, Outcome::kRefused, {});  // ends it without a second answer
    } else {
      Finish(id, Outcome::kNoPortal, {});
    }
  }
  if (gone_) gone_();
}

}  // namespace platform::gtk
