#include "platform/win32/threads_win32.h"

#include <windows.h>

#include <memory>
#include <system_error>

namespace tv {

namespace {

// More threads than the server keeps connections: a handler per connection can wait for its
// client, and every one of them still finds a thread, with room for the short ones beside them.
constexpr DWORD kMostThreads = 4096;

using Body = std::function<void()>;

// Runs a body handed to a thread as its argument, which the thread then owns.
void RunHandedBody(void* argument) {
  const std::unique_ptr<Body> body(static_cast<Body*>(argument));
  (*body)();
}

DWORD WINAPI RunOwn(void* argument) {
  RunHandedBody(argument);
  return 0;
}

void CALLBACK RunPooled(PTP_CALLBACK_INSTANCE, void* argument) { RunHandedBody(argument); }

// The program's own pool: the system's default pool stops growing at a few hundred threads, and
// slow clients could then hold every one of them while a phone's press waits.
PTP_CALLBACK_ENVIRON Environment() {
  static TP_CALLBACK_ENVIRON environment;
  static const bool made = [] {
    PTP_POOL pool = CreateThreadpool(nullptr);
    if (!pool) return false;
    SetThreadpoolThreadMaximum(pool, kMostThreads);
    InitializeThreadpoolEnvironment(&environment);
    SetThreadpoolCallbackPool(&environment, pool);
    // Long-running: the pool should grow rather than make other requests wait behind one.
    SetThreadpoolCallbackRunsLong(&environment);
    return true;
  }();
  return made ? &environment : nullptr;
}

}  // namespace

void StartPooledThread(std::function<void()> body) {
  auto owned = std::make_unique<Body>(std::move(body));
  if (TrySubmitThreadpoolCallback(RunPooled, owned.get(), Environment())) owned.release();  // the pool's now
}

void StartOwnThread(std::function<void()> body) {
  auto owned = std::make_unique<Body>(std::move(body));
  const HANDLE thread = CreateThread(nullptr, 0, RunOwn, owned.get(), 0, nullptr);
  if (!thread) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
  }
  owned.release();  // the thread's now
  CloseHandle(thread);
}

}  // namespace tv
