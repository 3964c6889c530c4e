#pragma once
// Where everything in the main window stands: one table of its controls, in tab order, that the
// control builder walks and that the label pictures and the pane's background are cut to, and the
// areas that react to the pointer without being controls.
#include <span>

#include "shared/controls.h"
#include "shared/numbered.h"

namespace tv {

inline constexpr int kMainClientWidth = 640;
inline constexpr int kMainClientHeight = 480;

// The address pane, a child window of the main window.
inline constexpr Rect kAddressPaneRect{315, 225, 192, 66};

struct ControlPlace {
  int number = 0;
  int window = kMainWindow;
  ControlKind kind = ControlKind::Picture;
  Rect rect;  // in the client area of `window`
  int picture = kNoImage;
};

inline constexpr ControlPlace kMainWindowLayout[] = {
    {kLogoView, kMainWindow, ControlKind::Picture, {75, 25, 150, 68}, kLogoNormal},
    {kStatusView, kMainWindow, ControlKind::Picture, {80, 80, 141, 212}},
    {kPortLabel, kMainWindow, ControlKind::Picture, {315, 100, 30, 30}, kPortLabelImage},
    {kPortSpin, kMainWindow, ControlKind::Spin, {350, 100, 50, 22}},
    {kServerButton, kMainWindow, ControlKind::PushButton, {410, 100, 100, 22}},
    {kAllowAllBox, kMainWindow, ControlKind::CheckBox, {300, 150, 13, 13}},
    {kAllowAllLabel, kMainWindow, ControlKind::Picture, {320, 150, 300, 30}, kAllowAllLabelImage},
    {kAllowListBox, kMainWindow, ControlKind::CheckBox, {300, 200, 13, 13}},
    {kAllowListLabel, kMainWindow, ControlKind::Picture, {320, 200, 300, 30}, kAllowListLabelImage},
    {kAddressScroll, kAddressListPane, ControlKind::VerticalScrollBar, {174, 0, 18, 66}},
    {kAddAddressButton, kAddressListPane, ControlKind::ImageButton, {0, 0, 174, 22}, kAddIconImage},
    {kAllowRangeBox, kMainWindow, ControlKind::CheckBox, {300, 300, 13, 13}},
    {kAllowRangeLabel, kMainWindow, ControlKind::Picture, {320, 300, 300, 30}, kAllowRangeLabelImage},
    {kRangeDashLabel, kMainWindow, ControlKind::Picture, {450, 325, 40, 22}, kRangeDashImage},
    {kRangeFromField, kMainWindow, ControlKind::AddressField, {315, 325, 130, 22}},
    {kRangeToField, kMainWindow, ControlKind::AddressField, {500, 325, 130, 22}},
    {kClientLog, kMainWindow, ControlKind::ColumnList, {10, 380, 620, 90}},
};

// The place of a control of the table; the table's first row for a number it does not hold.
[[nodiscard]] constexpr const ControlPlace& PlaceOf(int control) {
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.number == control) return place;
  }
  return kMainWindowLayout[0];
}

// A left-button release in a band over an access-mode label toggles that label's box; the label
// picture is the box's text.
struct LabelBand {
  Rect area;
  int box = 0;
  int label = 0;
};
inline constexpr LabelBand kLabelBands[] = {
    {{314, 150, 301, 16}, kAllowAllBox, kAllowAllLabel},
    {{314, 200, 301, 16}, kAllowListBox, kAllowListLabel},
    {{314, 300, 301, 16}, kAllowRangeBox, kAllowRangeLabel},
};

// The area over which the logo reacts to the pointer.
inline constexpr Rect kLogoHotArea{90, 40, 111, 30};

}  // namespace tv
