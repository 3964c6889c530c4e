#pragma once
// Clients that shut down their sending side after their request, as HTTP/1.0 clients, scripts and
// nc do, sent at a server on loopback, some at a time, beside steady clients that ask plainly: the
// load of the half-close tests, natively and under Wine alike. Every wait is bounded.
#include <chrono>
#include <cstddef>
#include <string>

namespace tv::test_http {

struct HalfCloseLoad {
  std::string request{};              // what each half-closing client sends
  std::size_t readBeforeHangUp = 0;   // answer bytes it reads before it hangs up (0: none)
  int clients = 0;                    // half-closing clients in all
  int together = 1;                   // how many of them at a time
  int steady = 0;                     // steady clients beside them, each asking `steadyRequest` again and again
  std::string steadyRequest{};
  std::chrono::milliseconds answerTime{5000};  // the longest wait for an answer's bytes
  // After a hang-up in the middle of an answer, the client waits this long before it reads on, so
  // that the server's look sees the end of its stream while the answer is on its way.
  std::chrono::milliseconds pauseAfterHangUp{20};
};

struct HalfCloseOutcome {
  int answered = 0;        // half-closing clients that got their whole answer
  int steadyAsked = 0;     // requests of the steady clients
  int steadyAnswered = 0;  // of those, answered whole
};

[[nodiscard]] HalfCloseOutcome RunHalfCloseLoad(int port, const HalfCloseLoad& load);

}  // namespace tv::test_http
