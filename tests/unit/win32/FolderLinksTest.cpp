// Links inside a cache folder: the clearing removes a symbolic link or a junction as the link it
// is and never enters it, so what it points to stays. This file makes the links with Win32
// itself and includes nothing of the platform layer.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/api/Cache.h"
#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"

namespace {

// Creates an empty file. The share mode is 0, so the handle must be closed before anything else
// can open or delete the file.
void PutFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// GetFileAttributesW doesn't follow a symbolic link, so a link counts as existing even when its
// target is gone, and false means the link itself is gone.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(FolderLinksTest, ALinkInsideIsRemovedAndWhatItPointsToStays) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // GetTempPathW ends its result with a backslash, so none is added; the process id keeps runs
  // side by side apart.
  const std::wstring root =
      std::wstring(temp) + L"mrvq-links-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring cache = root + L"\\cache", outside = root + L"\\outside";
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(cache.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((outside + L"\\sub").c_str(), nullptr));
  PutFile(outside + L"\\keep.txt");
  PutFile(outside + L"\\sub\\keep2.txt");
  const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const bool folderLink = CreateSymbolicLinkW((cache + L"\\folder-link").c_str(), outside.c_str(),
                                              SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged);
  // Read before the second link is tried, as that call may overwrite the error the skip message
  // reports.
  const DWORD error = GetLastError();
  const bool fileLink = CreateSymbolicLinkW((cache + L"\\file-link").c_str(),
                                            (outside + L"\\keep.txt").c_str(), unprivileged);
  if (folderLink) {
    const DWORD attributes = GetFileAttributesW((cache + L"\\folder-link").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_TRUE(w32::DeleteFolderContents(w32::Narrow(cache)));
    EXPECT_FALSE(Exists(cache + L"\\folder-link"));
    if (fileLink) {
      EXPECT_FALSE(Exists(cache + L"\\file-link"));
    }
    // Both depths are checked: a descent through the link would have reached keep.txt and then
    // sub.
    EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
    EXPECT_TRUE(Exists(outside + L"\\sub\\keep2.txt"));
  }
  // RemoveDirectoryW takes only empty folders, so contents go before their parents. Results are
  // ignored because the links are usually gone by now.
  DeleteFileW((outside + L"\\sub\\keep2.txt").c_str());
  RemoveDirectoryW((outside + L"\\sub").c_str());
  DeleteFileW((outside + L"\\keep.txt").c_str());
  // On a directory link this removes the link, not its target.
  RemoveDirectoryW((cache + L"\\folder-link").c_str());
  DeleteFileW((cache + L"\\file-link").c_str());
  RemoveDirectoryW(outside.c_str());
  RemoveDirectoryW(cache.c_str());
  RemoveDirectoryW(root.c_str());
  // GTEST_SKIP returns from the test, so it comes after the cleanup.
  if (!folderLink) GTEST_SKIP() << "this system makes no symbolic links (error " << error << ")";
}

}  // namespace
