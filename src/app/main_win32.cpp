// The Windows program: the composition root, the one place that knows every adapter. It makes the
// real adapters and hands them to the portable program.
#include "app/program.h"
#include "platform/socket_network.h"
#include "platform/socket_tcp_client.h"
#include "platform/win32/digest_win32.h"
#include "platform/win32/keys_win32.h"
#include "platform/win32/network_adapters_win32.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/sockets_win32.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/threads_win32.h"
#include "platform/win32/ui_win32.h"

#ifndef TASTOVOLANT_SITE
#error "TASTOVOLANT_SITE names the maker's web site; the build sets it"
#endif

int main() {
  tv::Win32Ui ui;
  tv::GdiTextRenderer text;
  tv::SocketNetwork network;
  tv::Win32Shell shell;
  tv::SocketTcpConnector connector;
  tv::BCryptFileDigest files;
  tv::Win32Keys keys;
  tv::Win32NetworkAdapters adapters;
  ui.SetActivityEvent(tv::sockets::WatchActivity(), tv::sockets::ActivitySeen,
                      [&network] { return network.HasFoundEvents(); });
  tv::ProgramSettings settings{TASTOVOLANT_SITE};
  settings.startThread = tv::StartOwnThread;
  settings.startHandler = tv::StartPooledThread;
  tv::Program program(tv::Ports{ui, text, network, shell, connector, files, keys, adapters}, std::move(settings));
  const int exitCode = program.Run();
  // Background threads are never joined and may still use the adapters above: the process ends
  // here, with them, before anything is destroyed; the system releases what the program held.
  tv::EndProcessNow(exitCode);
}
