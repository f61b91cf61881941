/*
 * Keeps the portal's login sessions in memory, builds the account records they hold, and checks
 * form input. Opening a session stores an account under a fresh random token, and later lookups,
 * updates and closing go by that token. The session map is shared, so each access to it holds the
 * mutex. Names and passwords are not checked when a record is built or a session opened, so
 * callers run the checks first.
 */
#include "Accounts.h"

#include <cstdint>
#include <random>
#include <string_view>

namespace portal {

namespace {

std::string RandomHex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned b = device() & 0xFF;
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

// A player id in 10000000..99999999 derived from the login name (FNV-1a), so the same name gets
// the same id on every run of the portal.
std::string PlayerId(const std::string& name) {
  uint32_t h = 2166136261u;
  // Unsigned bytes keep non-ASCII characters from sign-extending into the hash.
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return std::to_string(10000000u + h % 90000000u);
}

}  // namespace

std::string Accounts::Open(const Account& account) {
  const std::string token = RandomHex(16);
  std::lock_guard lock(mutex_);
  sessions_[token] = account;
  return token;
}

std::optional<Account> Accounts::Find(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  // Returns a copy, so changes reach the session only through Update.
  return it->second;
}

bool Accounts::Update(const std::string& token, const Account& account) {
  std::lock_guard lock(mutex_);
  const auto it = sessions_.find(token);
  // An unknown or closed token is refused, so a late update cannot reopen a session.
  if (it == sessions_.end()) return false;
  it->second = account;
  return true;
}

void Accounts::Close(const std::string& token) {
  std::lock_guard lock(mutex_);
  sessions_.erase(token);
}

void Accounts::Clear() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
}

Account Accounts::Member(const std::string& name) {
  Account a;
  a.account = name;
  a.nickname = name;
  a.uid = PlayerId(name);
  // The uid is eight decimal digits, so stoul cannot throw; the level falls in 0..6.
  a.vip = static_cast<int>(std::stoul(a.uid) % 7);
  return a;
}

Account Accounts::Guest() {
  std::random_device device;
  // Gives 1000..9999, always four digits; guests drawing the same number share a uid.
  const std::string digits = std::to_string(1000 + device() % 9000);
  Account a;
  a.account = "guest" + digits;
  a.nickname = "游客" + digits;
  a.uid = PlayerId(a.account);
  a.trial = true;
  return a;
}

std::string CheckAccountName(const std::string& name) {
  if (name.size() < 4 || name.size() > 20) return "账号长度应为4到20位";
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return "账号只能包含字母、数字和下划线";
  }
  return {};
}

std::string CheckPassword(const std::string& password) {
  if (password.size() < 6 || password.size() > 32) return "密码长度应为6到32位";
  return {};
}

std::string CookieValue(const std::string& header, const std::string& name) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    size_t start = header.find_first_not_of(' ', pos);
    if (start != std::string::npos && start < end) {
      const std::string_view item(header.data() + start, end - start);
      // The name must be followed directly by '=': in "sid2=a; sid=b", looking up "sid" skips the
      // first item and returns "b".
      if (item.size() > name.size() && item.substr(0, name.size()) == name &&
          item[name.size()] == '=') {
        return std::string(item.substr(name.size() + 1));
      }
    }
    pos = end + 1;
  }
  return {};
}

}  // namespace portal
