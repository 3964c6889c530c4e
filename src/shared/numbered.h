#pragma once
// The program's numbered objects: its windows, the controls of the main window, the address pane
// and the connect window, the main window's own system-menu entries, and its images. The controls
// of address rows get numbers from the platform instead (from 1000 up).
namespace tv {

// Windows.
inline constexpr int kMainWindow = 0;
inline constexpr int kAddressListPane = 1;
// "Tastovolant - Handy verbinden", owned by the main window.
inline constexpr int kConnectWindow = 2;

// Controls.
inline constexpr int kAllowAllLabel = 1;
inline constexpr int kAllowListLabel = 2;
inline constexpr int kAllowRangeLabel = 3;
inline constexpr int kRangeDashLabel = 4;
inline constexpr int kPortLabel = 5;
inline constexpr int kStatusView = 6;
inline constexpr int kLogoView = 7;
inline constexpr int kClientLog = 8;
inline constexpr int kAllowAllBox = 9;
inline constexpr int kAllowListBox = 10;
inline constexpr int kAllowRangeBox = 11;
inline constexpr int kAddressScroll = 12;
inline constexpr int kAddAddressButton = 13;
inline constexpr int kRangeFromField = 14;
inline constexpr int kRangeToField = 15;
inline constexpr int kPortSpin = 16;
inline constexpr int kServerButton = 17;

// Controls of the connect window.
inline constexpr int kConnectStateText = 18;
inline constexpr int kConnectScanText = 19;
inline constexpr int kConnectCodeView = 20;
inline constexpr int kConnectAddressText = 21;
inline constexpr int kConnectAddressList = 22;
inline constexpr int kConnectHostNameText = 23;
inline constexpr int kConnectNoNetworkText = 24;
inline constexpr int kConnectPublicWarning = 25;
inline constexpr int kConnectRefusedTitle = 26;
inline constexpr int kConnectRefusedList = 27;
inline constexpr int kConnectAllowButton = 28;
inline constexpr int kConnectNoneRefusedText = 29;

// Entries of the main window's system menu. The system keeps the low four bits of a system
// command for itself, so these are multiples of 16 (and below the system's own, 0xF000 up).
inline constexpr int kConnectMenuEntry = 0x0100;

// Images.
inline constexpr int kMainBackdropImage = 0;
inline constexpr int kAllowAllLabelImage = 1;
inline constexpr int kAllowListLabelImage = 2;
inline constexpr int kAllowRangeLabelImage = 3;
inline constexpr int kRangeDashImage = 4;
inline constexpr int kLogoSheetImage = 5;
inline constexpr int kLogoNormal = 6;
inline constexpr int kLogoHover = 7;
inline constexpr int kLogoPressed = 8;
inline constexpr int kPaneBackdropImage = 9;
inline constexpr int kPortLabelImage = 10;
inline constexpr int kAddIconImage = 11;
inline constexpr int kRemoveIconImage = 12;
inline constexpr int kInfoIconImage = 13;
inline constexpr int kImageCount = 14;
// Stands for "no image" where a table names one.
inline constexpr int kNoImage = -1;

}  // namespace tv
