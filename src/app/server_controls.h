#pragma once
// The main window's side of the web server: the server button and the port field that start and
// stop it, and the controls that the server reads and writes while it runs (the access settings
// and the client log), handed to it as its own small ports.
#include <cstdint>
#include <functional>

#include "platform/ui.h"
#include "server/access_settings.h"
#include "server/client_log.h"
#include "server/web_server.h"

namespace tv {

// The access settings as the main window shows them: the three boxes, the rows' address fields
// and the range fields, read through the windowing port's calls for any thread.
class WindowAccessSettings final : public AccessSettings {
 public:
  explicit WindowAccessSettings(Ui& ui) : ui_(ui) {}
  [[nodiscard]] bool IsTicked(AccessMode mode) override;
  [[nodiscard]] std::uint32_t RowAddress(const AddressRow& row) override;
  [[nodiscard]] std::uint32_t RangeFrom() override;
  [[nodiscard]] std::uint32_t RangeTo() override;

 private:
  Ui& ui_;
};

// The client log in the main window's list.
class WindowClientLog final : public ClientLogSink {
 public:
  explicit WindowClientLog(Ui& ui) : ui_(ui) {}
  void Edit(const std::function<void(ClientLogRows&)>& edit) override { ui_.EditClientLog(edit); }

 private:
  Ui& ui_;
};

// The server button: starts the server on the port field's value, or stops it; the button's text
// and the port field follow. A port the server can't have is named in an error box, and nothing
// changes.
void StartStopServer(Ui& ui, ServerSetup& server);

}  // namespace tv
