// The URL cache of the user's session, cleared through WinInet: every entry goes but cookies.
// This file calls Win32 itself to make the entries and includes nothing of the platform layer.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/api/Cache.h"
#include "platform/win32/api/WinApi.h"
// After <windows.h>, which it needs.
#include <wininet.h>

namespace {

// Puts an entry for `url` in the cache, with a file of its own as WinInet's cache entries have.
bool AddEntry(const std::wstring& url, DWORD type) {
  wchar_t file[MAX_PATH] = {};
  if (!CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) return false;
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(h, "cached", 6, &written, nullptr);
  CloseHandle(h);
  FILETIME never{};
  return CommitUrlCacheEntryW(url.c_str(), file, never, never, type, nullptr, 0, nullptr,
                              nullptr) != FALSE;
}

bool InCache(const std::wstring& url) {
  DWORD size = 0;
  GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(UrlCacheTest, EverythingButCookiesIsCleared) {
  const std::wstring page = L"http://game.example/page.html";
  const std::wstring image = L"http://game.example/图片.png";
  const std::wstring cookie = L"Cookie:player@game.example/";
  ASSERT_TRUE(AddEntry(page, NORMAL_CACHE_ENTRY));
  ASSERT_TRUE(AddEntry(image, NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY));
  ASSERT_TRUE(AddEntry(cookie, COOKIE_CACHE_ENTRY));
  ASSERT_TRUE(InCache(page));

  EXPECT_TRUE(w32::ClearUrlCache());
  EXPECT_FALSE(InCache(page));
  EXPECT_FALSE(InCache(image));
  EXPECT_TRUE(InCache(cookie));
  // An empty cache (but for the cookie) clears again without trouble.
  EXPECT_TRUE(w32::ClearUrlCache());
  EXPECT_TRUE(InCache(cookie));
  DeleteUrlCacheEntryW(cookie.c_str());
}

}  // namespace
