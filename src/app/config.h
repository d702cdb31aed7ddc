#pragma once

// Fixed facts of the program: names, version, identifier, window size and colours, the development
// page address.

namespace veltrane::config {

inline constexpr const char* kProductName = "Veltrane Studio";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kIdentifier = "dev.veltrane.studio";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kStartPage = "index.html";
inline constexpr const char* kWindowTitle = "Veltrane Studio 1.0";
inline constexpr int kWindowWidth = 1320;
inline constexpr int kWindowHeight = 820;
inline constexpr int kMinWindowWidth = 850;
inline constexpr int kMinWindowHeight = 540;
inline constexpr unsigned kBackgroundRgb = 0x0B1221;
inline constexpr const char* kDevPageUrl = "http://127.0.0.1:1420/";

// The marker of an installed copy inside the resources folder.
inline constexpr const char* kInstallMarker = "install-mode.json";

}  // namespace veltrane::config
