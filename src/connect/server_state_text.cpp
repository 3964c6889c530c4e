#include "connect/server_state_text.h"

#include <mutex>

#include "connect/connect_texts.h"
#include "shared/numbered.h"
#include "shared/program_state.h"

namespace tv {

std::string ServerStateText(bool running, int port, bool anyoneAdmitted) {
  if (!running) return std::string(connect_texts::kServerStopped);
  std::string text(connect_texts::kServerRunningBefore);
  text += std::to_string(port);
  text += anyoneAdmitted ? connect_texts::kServerServingAfter : connect_texts::kServerNobodyAfter;
  return text;
}

AdmissionInputs ReadAdmissionInputs(Ui& ui) {
  AdmissionInputs inputs;
  inputs.allowAll = ui.IsChecked(kAllowAllBox);
  inputs.allowList = ui.IsChecked(kAllowListBox);
  inputs.allowRange = ui.IsChecked(kAllowRangeBox);
  inputs.rangeFrom = ui.AddressValue(kRangeFromField);
  inputs.rangeTo = ui.AddressValue(kRangeToField);
  std::lock_guard guard(AddressListLock());
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
    inputs.listed.push_back(ui.AddressValue(row->addressField));
  }
  return inputs;
}

std::string CurrentServerStateText(Ui& ui, Network& network) {
  const bool running = ServerRunning.load() != 0;
  if (!running) return ServerStateText(false, 0, false);
  return ServerStateText(true, network.ServerPort(), AdmitsAnyone(ReadAdmissionInputs(ui)));
}

}  // namespace tv
