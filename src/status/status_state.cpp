/*
 * Derives the status state from the server flag, the three access-mode boxes and whether any
 * address row exists, read live on each call.
 */
#include "status/status_state.h"

#include "shared/numbered.h"
#include "shared/program_state.h"

namespace tv {

StatusState DecideStatusState(const StatusInputs& inputs) {
  if (!inputs.serverRunning) return StatusState::Stopped;
  if (inputs.allowAll) return StatusState::Serving;
  // With the list box checked and no rows, the answer is NoAccess, and a checked range box is not
  // looked at.
  if (inputs.allowList) return inputs.rowsPresent ? StatusState::Serving : StatusState::NoAccess;
  if (inputs.allowRange) return StatusState::Serving;
  return StatusState::NoAccess;
}

StatusInputs ReadStatusInputs(Ui& ui) {
  StatusInputs inputs;
  inputs.serverRunning = ServerRunning.load() != 0;
  inputs.allowAll = ui.IsChecked(kAllowAllBox);
  inputs.allowList = ui.IsChecked(kAllowListBox);
  inputs.allowRange = ui.IsChecked(kAllowRangeBox);
  // Only whether the head is null matters here; the rows themselves are the main thread's.
  inputs.rowsPresent = AddressRowList.load() != nullptr;
  return inputs;
}

StatusState ReadStatusState(Ui& ui) { return DecideStatusState(ReadStatusInputs(ui)); }

}  // namespace tv
