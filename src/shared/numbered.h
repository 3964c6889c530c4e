#pragma once
// The program's numbered objects: its windows, the controls of the main window and the address
// pane, and its images. The controls of address rows get numbers from the platform instead.
namespace tv {

// Windows.
inline constexpr int kMainWindow = 0;
inline constexpr int kAddressListPane = 1;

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
