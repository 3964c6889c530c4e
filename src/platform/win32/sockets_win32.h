#pragma once
// What only the Windows socket primitives have: one event that every socket of the server
// signals on activity. The main loop's wait also waits for it, so that a request never waits for
// the next tick; and while that wait tells what it saw, the server looks at its sockets only
// after activity (sockets::Rearm and sockets::MaybeActive).
namespace tv::sockets {

// The activity event (a Win32 event handle), made on first use.
void* ActivityEvent();
// For the one wait that watches the event: from now on it calls ActivitySeen() whenever it ended
// while the event was signalled (or may have been), and the server skips looks otherwise.
void* WatchActivity();
void ActivitySeen();

}  // namespace tv::sockets
