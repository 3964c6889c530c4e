/*
 * Reads the main window's access boxes and address fields through the windowing port for the
 * server, and starts or stops the server from the button with the port field's value.
 */
#include "app/server_controls.h"

#include <string>

#include "app/texts.h"
#include "shared/numbered.h"
#include "shared/program_state.h"
#include "shared/texts.h"

namespace tv {

bool WindowAccessSettings::IsTicked(AccessMode mode) {
  switch (mode) {
    case AccessMode::Everybody:
      return ui_.IsChecked(kAllowAllBox);
    case AccessMode::List:
      return ui_.IsChecked(kAllowListBox);
    case AccessMode::Range:
      return ui_.IsChecked(kAllowRangeBox);
  }
  // Reached only for a mode outside the three cases.
  return false;
}

std::uint32_t WindowAccessSettings::RowAddress(const AddressRow& row) { return ui_.AddressValue(row.addressField); }
std::uint32_t WindowAccessSettings::RangeFrom() { return ui_.AddressValue(kRangeFromField); }
std::uint32_t WindowAccessSettings::RangeTo() { return ui_.AddressValue(kRangeToField); }

void StartStopServer(Ui& ui, ServerSetup& server) {
  // When the server is stopped, it is started on the spin box's port; e.g. a failure on 8080 names
  // port 8080 in the error box.
  if (ServerRunning == 0) {
    const int port = ui.SpinValue(kPortSpin);
    if (!StartServer(server, port)) {
      ui.ShowMessage(
          texts::kErrorTitle,
          std::string(texts::kServerFailedBefore) + std::to_string(port) + std::string(texts::kServerFailedAfter),
          MessageIcon::Error, MessageButtons::Ok);
      return;
    }
    ui.SetText(kServerButton, texts::kStopServer);
    // The port field is locked while the server runs and unlocked again when it stops.
    ui.EnableControl(kPortSpin, false);
  } else {
    StopServer(server);
    ui.SetText(kServerButton, texts::kStartServer);
    ui.EnableControl(kPortSpin, true);
  }
}

}  // namespace tv
