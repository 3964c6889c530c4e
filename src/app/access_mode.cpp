/*
 * Keeps the three access-mode boxes consistent: any event on the allow-all box clears the other
 * two, either of those clears allow-all, and a click on a label band toggles its box first.
 */
#include "app/access_mode.h"

#include "shared/main_window_layout.h"

namespace tv {

void ApplyAccessModeRule(Ui& ui, int control) {
  switch (control) {
    case kAllowAllBox:
      ui.SetChecked(kAllowListBox, false);
      ui.SetChecked(kAllowRangeBox, false);
      break;
    case kAllowListBox:
    case kAllowRangeBox:
      ui.SetChecked(kAllowAllBox, false);
      break;
    default:
      break;
  }
}

void ApplyLabelBands(Ui& ui, int x, int y) {
  for (const LabelBand& band : kLabelBands) {
    if (band.area.Contains(x, y)) {
      ui.SetChecked(band.box, !ui.IsChecked(band.box));
      ApplyAccessModeRule(ui, band.box);
    }
  }
}

}  // namespace tv
