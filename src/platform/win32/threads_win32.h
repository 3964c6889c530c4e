#pragma once
#include <functional>

namespace tv {

// Runs `body` on a thread pool of the program's own: under Wine a new thread costs milliseconds, a pooled
// one a tenth of one. A body that cannot be queued is dropped; its data stays waiting and the
// next poll asks again.
void StartPooledThread(std::function<void()> body);

// Runs `body` on a thread of its own that nobody joins (the status animator, the update check, the
// address scroller), made by the system. The C++ library's detached threads are not used: on a
// busy machine, with one ending while the next starts, mingw's thread library now and then ends a
// new one before it runs its body (a few starts in a few thousand; once it crashed), and a lost
// status animator left the status picture empty. Throws std::system_error when the system makes
// no thread, as std::thread does.
void StartOwnThread(std::function<void()> body);

}  // namespace tv
