// The skin images the program carries, by resource id: their size and how their frames are laid
// out. The windows draw buttons by cutting frames of their rectangle's size out of these strips,
// so the generator that paints the images and the code that draws them share this one table.
#pragma once

#include <array>
#include <optional>

enum class StripOrientation {
  kVertical,    // frame i lies at y = i * frame height
  kHorizontal,  // frame i lies at x = i * frame width
};

struct SkinImageInfo {
  int id;
  int width;
  int height;
  int frames;
  StripOrientation orientation;
};

namespace skin {

// Launcher.
inline constexpr int kLauncherBackground = 109;
inline constexpr int kLauncherClose = 104;
inline constexpr int kLauncherMinimize = 112;
inline constexpr int kLauncherHome = 124;
inline constexpr int kLauncherTopUp = 122;
inline constexpr int kLauncherService = 123;
inline constexpr int kLauncherForum = 121;
// Boss-key dialog.
inline constexpr int kBossKeyBackground = 130;
inline constexpr int kBossKeyClose = 127;
inline constexpr int kOkButton = 129;
// Settings dialog.
inline constexpr int kSettingsFrame = 141;
inline constexpr int kSettingsClose = 139;
inline constexpr int kOptionMark = 138;
inline constexpr int kCancelButton = 137;
// Game window.
inline constexpr int kGameBackground = 107;
inline constexpr int kGameClose = 103;
inline constexpr int kGameMinimize = 111;
inline constexpr int kGameMaximize = 110;
inline constexpr int kGameRestore = 114;
inline constexpr int kGameSelectServer = 113;
inline constexpr int kGameBossKey = 106;
inline constexpr int kGameClearCache = 101;
inline constexpr int kGameClearing = 102;
inline constexpr int kGamePay = 160;
inline constexpr int kGameVipHover = 151;
inline constexpr int kGameVipNormal = 152;
inline constexpr int kGameLogo = 108;
inline constexpr int kGameBusy = 115;
inline constexpr int kGameTrialBanner = 128;
// Customer-service chat window.
inline constexpr int kChatTitleBar = 154;
inline constexpr int kChatClose = 155;
inline constexpr int kChatIcon = 156;

// The program's icon (resource type "ICON"), a PNG.
inline constexpr int kProgramIcon = 5;

using V = StripOrientation;
inline constexpr std::array<SkinImageInfo, 32> kCatalogue = {{
    {kLauncherBackground, 1194, 725, 1, V::kVertical},
    {kLauncherClose, 38, 99, 3, V::kVertical},
    {kLauncherMinimize, 38, 99, 3, V::kVertical},
    {kLauncherHome, 64, 128, 2, V::kVertical},
    {kLauncherTopUp, 50, 100, 2, V::kVertical},
    {kLauncherService, 50, 100, 2, V::kVertical},
    {kLauncherForum, 50, 100, 2, V::kVertical},
    {kBossKeyBackground, 355, 169, 1, V::kVertical},
    {kBossKeyClose, 11, 33, 3, V::kVertical},
    {kOkButton, 60, 42, 2, V::kVertical},
    {kSettingsFrame, 340, 188, 1, V::kVertical},
    {kSettingsClose, 10, 30, 3, V::kVertical},
    {kOptionMark, 24, 12, 2, V::kHorizontal},
    {kCancelButton, 70, 48, 2, V::kVertical},
    {kGameBackground, 800, 500, 1, V::kVertical},
    {kGameClose, 75, 25, 3, V::kHorizontal},
    {kGameMinimize, 75, 25, 3, V::kHorizontal},
    {kGameMaximize, 75, 25, 3, V::kHorizontal},
    {kGameRestore, 75, 25, 3, V::kHorizontal},
    {kGameSelectServer, 65, 44, 2, V::kVertical},
    {kGameBossKey, 65, 44, 2, V::kVertical},
    {kGameClearCache, 75, 44, 2, V::kVertical},
    {kGameClearing, 75, 44, 2, V::kVertical},
    {kGamePay, 75, 44, 2, V::kVertical},
    {kGameVipHover, 75, 22, 1, V::kVertical},
    {kGameVipNormal, 75, 22, 1, V::kVertical},
    {kGameLogo, 48, 29, 1, V::kVertical},
    {kGameBusy, 128, 16, 8, V::kHorizontal},
    {kGameTrialBanner, 136, 198, 9, V::kVertical},
    {kChatTitleBar, 818, 47, 1, V::kVertical},
    {kChatClose, 40, 60, 3, V::kVertical},
    {kChatIcon, 39, 47, 1, V::kVertical},
}};

// The catalogue entry of `id`, or nothing for an id the program does not carry.
constexpr std::optional<SkinImageInfo> FindSkinImageInfo(int id) {
  for (const SkinImageInfo& info : kCatalogue) {
    if (info.id == id) return info;
  }
  return std::nullopt;
}

}  // namespace skin
