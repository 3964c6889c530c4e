#pragma once
// The end of the Windows process.

namespace tv {

// Ends the process with `exitCode` at once: threads still running end with it, nothing is destroyed
// first, and the system releases what the program held.
[[noreturn]] void EndProcessNow(int exitCode);

}  // namespace tv
