// Demo player accounts: whoever logs in with a well-formed account name and password is let in.
// No password is ever stored; a session cookie ties the later pages (activation, payment) to the
// account that logged in.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace portal {

struct Account {
  std::string account;   // login name
  std::string nickname;  // shown in pages
  std::string uid;       // numeric player id, stable for a login name
  bool trial = false;    // a guest account that still has to be activated
  int vip = 0;
};

class Accounts {
 public:
  // Opens a session for the account and returns its token (128 random bits, hex).
  std::string Open(const Account& account);
  std::optional<Account> Find(const std::string& token) const;
  // Replaces the account of an open session; false when the token is unknown.
  bool Update(const std::string& token, const Account& account);
  void Close(const std::string& token);
  void Clear();

  // A registered account (login or registration).
  static Account Member(const std::string& name);
  // A fresh guest account.
  static Account Guest();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Account> sessions_;
};

// Account names: 4 to 20 letters, digits or underscores. Passwords: 6 to 32 bytes.
// Both return an empty text when valid, else the message shown to the player.
std::string CheckAccountName(const std::string& name);
std::string CheckPassword(const std::string& password);

// The value of one cookie in a Cookie header, or empty.
std::string CookieValue(const std::string& header, const std::string& name);

inline constexpr const char* kSessionCookie = "portal_session";

}  // namespace portal
