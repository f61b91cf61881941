/*
 * Keeps a record of each logged request in memory and, when a file is open, appends it there as a
 * JSON line. Record opens an entry and returns its number; AttachForm, AttachPlayer and Complete
 * use that number to find and extend it. Complete comes last, because it sets the status and
 * writes the file line. A number whose entry was cleared meanwhile is ignored. mutex_ guards the
 * entries and the file.
 */
#include "RequestLog.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "Text.h"

namespace portal {

namespace {

// UTC time with milliseconds padded to three digits, so 7 ms ends in ".007Z".
std::string NowIso() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms));
  return std::string(date) + millis;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Headers that carry credentials are never kept.
bool IsPrivateHeader(const std::string& name) {
  const std::string n = Lower(name);
  return n == "cookie" || n == "authorization" || n == "proxy-authorization";
}

std::string PairsJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out = "{";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i) out += ',';
    out += JsonString(pairs[i].first) + ':' + JsonString(pairs[i].second);
  }
  return out + '}';
}

}  // namespace

// Matches anywhere in the name and in any case, so "newPassword" and "PWD2" both count.
bool IsSecretField(const std::string& name) {
  const std::string n = Lower(name);
  return n.find("pass") != std::string::npos || n.find("pwd") != std::string::npos;
}

bool RequestLog::OpenFile(const std::string& path) {
  // No path means no log file was asked for, which counts as success.
  if (path.empty()) return true;
  std::lock_guard lock(mutex_);
  file_.open(path, std::ios::app);
  return file_.is_open();
}

uint64_t RequestLog::Record(const httplib::Request& req) {
  Entry e;
  e.time = NowIso();
  e.method = req.method;
  e.path = req.path;
  if (const size_t q = req.target.find('?'); q != std::string::npos) {
    const std::string raw = req.target.substr(q + 1);
    e.query = EscapeNonAscii(raw);
    // Query parameters only, first value of each name; a form body appears under "form".
    httplib::Params query;
    httplib::detail::parse_query_text(raw, query);
    for (const auto& [k, v] : query) {
      if (std::none_of(e.params.begin(), e.params.end(),
                       [&](const auto& p) { return p.first == k; }))
        e.params.emplace_back(k, v);
    }
  }
  for (const auto& [k, v] : req.headers) {
    if (!IsPrivateHeader(k)) e.headers.emplace_back(k, v);
  }
  e.remote = req.remote_addr;
  // The entry is built before locking. Number and insertion share one lock, so entries stay sorted
  // by seq, as the binary search in FindLocked requires.
  std::lock_guard lock(mutex_);
  e.seq = nextSeq_++;
  entries_.push_back(std::move(e));
  return entries_.back().seq;
}

// The caller must hold mutex_ and use the pointer only under that lock, since Clear may remove the
// entry afterwards.
RequestLog::Entry* RequestLog::FindLocked(uint64_t seq) {
  // Records are in sequence order; a record cleared meanwhile is simply not found.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), seq,
                                   [](const Entry& e, uint64_t s) { return e.seq < s; });
  return it == entries_.end() || it->seq != seq ? nullptr : &*it;
}

void RequestLog::AttachForm(uint64_t seq, const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  // A prefix test, so a type followed by "; charset=utf-8" is accepted too.
  if (type.rfind("application/x-www-form-urlencoded", 0) != 0) return;
  httplib::Params form;
  httplib::detail::parse_query_text(req.body, form);
  std::lock_guard lock(mutex_);
  Entry* e = FindLocked(seq);
  // Runs twice for handled posts, before the handler and again from Complete; the flag keeps the
  // fields from being added twice.
  if (!e || e->formAttached) return;
  e->formAttached = true;
  // Secrets are masked before storing, so neither the listing nor the file receives a form
  // password.
  for (const auto& [k, v] : form) e->form.emplace_back(k, IsSecretField(k) ? "***" : v);
}

void RequestLog::Complete(uint64_t seq, const httplib::Request& req, int status) {
  // Must come before the lock below, because AttachForm takes the same non-recursive mutex. It
  // also covers posts that no handler took.
  AttachForm(seq, req);
  std::lock_guard lock(mutex_);
  Entry* it = FindLocked(seq);
  if (!it) return;
  it->status = status;
  if (file_.is_open()) {
    file_ << EntryJson(*it) << '\n';
    // Flushed per line so that a reader of the file sees the request at once.
    file_.flush();
  }
}

// An empty prefix selects every entry, including requests still being served.
std::string RequestLog::ToJson(const std::string& pathPrefix) const {
  std::lock_guard lock(mutex_);
  std::string out = "[";
  bool first = true;
  for (const Entry& e : entries_) {
    if (e.path.rfind(pathPrefix, 0) != 0) continue;
    if (!first) out += ",\n";
    first = false;
    out += EntryJson(e);
  }
  return out + "]\n";
}

// The file and nextSeq_ are left alone, so an old number cannot match a newer entry.
void RequestLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void RequestLog::AttachPlayer(uint64_t seq, const std::string& account) {
  std::lock_guard lock(mutex_);
  if (Entry* e = FindLocked(seq)) e->player = account;
}

std::string RequestLog::EntryJson(const Entry& e) {
  std::string out = "{\"seq\":" + std::to_string(e.seq);
  out += ",\"time\":" + JsonString(e.time);
  out += ",\"method\":" + JsonString(e.method);
  out += ",\"path\":" + JsonString(e.path);
  out += ",\"query\":" + JsonString(e.query);
  out += ",\"params\":" + PairsJson(e.params);
  out += ",\"headers\":" + PairsJson(e.headers);
  // "form" and "player" appear only when there is something to show; the other members are written
  // every time.
  if (!e.form.empty()) out += ",\"form\":" + PairsJson(e.form);
  if (!e.player.empty()) out += ",\"player\":" + JsonString(e.player);
  out += ",\"remote\":" + JsonString(e.remote);
  out += ",\"status\":" + std::to_string(e.status);
  return out + '}';
}

}  // namespace portal
