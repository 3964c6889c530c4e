/*
 * Drives half-closing clients at a loopback server, `together` threads at a time, while `steady`
 * threads repeat a plain request, and counts the whole answers of each kind. The workers share the
 * atomic `next`, so each client number below `clients` is taken once. The steady threads loop
 * until every half-closer has been joined and `steadyGoOn` is cleared.
 */
#include "support/half_close_load.h"

#include <atomic>
#include <thread>
#include <vector>

#include "support/http_client.h"

namespace tv::test_http {

HalfCloseOutcome RunHalfCloseLoad(int port, const HalfCloseLoad& load) {
  std::atomic<bool> steadyGoOn{true};
  std::atomic<int> steadyAsked{0}, steadyAnswered{0};
  std::vector<std::thread> steady;
  for (int s = 0; s < load.steady; ++s) {
    steady.emplace_back([&] {
      while (steadyGoOn) {
        ++steadyAsked;
        steadyAnswered += IsWholeAnswer(Ask(port, load.steadyRequest, nullptr, load.answerTime));
      }
    });
  }
  std::atomic<int> next{0}, answered{0};
  std::vector<std::thread> halfClosers;
  for (int t = 0; t < load.together; ++t) {
    halfClosers.emplace_back([&] {
      for (int n = next++; n < load.clients; n = next++) {
        Client client(port);
        client.Send(load.request);
        std::string answer;
        if (load.readBeforeHangUp > 0) answer = client.ReadBytes(load.readBeforeHangUp, load.answerTime);
        client.HangUp();
        if (load.readBeforeHangUp > 0) {
          std::this_thread::sleep_for(load.pauseAfterHangUp);
          // WantedLength is npos while the head is still missing, so the count is then huge and
          // the read lasts until the time-out or the server's close.
          answer += client.ReadBytes(Client::WantedLength(answer) - answer.size(), load.answerTime);
        } else {
          answer = client.ReadAnswer(load.answerTime);
        }
        answered += IsWholeAnswer(answer);
      }
    });
  }
  for (std::thread& t : halfClosers) t.join();
  steadyGoOn = false;
  for (std::thread& t : steady) t.join();
  return {answered.load(), steadyAsked.load(), steadyAnswered.load()};
}

}  // namespace tv::test_http
