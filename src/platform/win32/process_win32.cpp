/*
 * Ends the process at once through ExitProcess with the given code.
 */
#include "platform/win32/process_win32.h"

#include <windows.h>

namespace tv {

void EndProcessNow(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

}  // namespace tv
