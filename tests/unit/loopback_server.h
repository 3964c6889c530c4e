#pragma once
// The program's web server on a real loopback port, for the server's unit tests: the socket
// network adapter, the program's window on fakes, a poller thread in the main loop's role and
// request handlers on threads of their own, in a scratch working directory whose files the
// server serves. Served requests are recorded, and the client log is kept as the program keeps
// it (reverse lookups go to the harness's fake network, so no resolver is asked about loopback
// addresses).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/server_controls.h"
#include "fakes/fake_program.h"
#include "platform/socket_network.h"
#include "server/request_context.h"
#include "server/web_server.h"
#include "unit/loopback_client.h"

namespace tv::loopback {

// The body of an answer: what follows its head.
std::string Body(const std::string& answer);

// Request handlers on threads of their own, as the program starts them, counted so that a test
// can wait for every one to end.
class HandlerThreads {
 public:
  void Start(std::function<void()> body);
  bool WaitUntilNoneRuns(std::chrono::milliseconds timeout);
  int Started();

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  int running_ = 0;
  int started_ = 0;
};

class ServerTest : public ::testing::Test, public fakes::ProgramHarness {
 protected:
  // Before SetUp, a test's fixture may change the poller's pause and the ports' head limits.
  void SetUp() override;
  void TearDown() override;
  // The files a test's fixture wants in the scratch folder (Folder()), made before the program
  // starts; the server serves them from Folder() / "work", the working directory.
  virtual void MakeFiles() {}

  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
  void StopPolling();
  // One request on a connection of its own, from `source` when given; its answer.
  std::string Ask(std::string_view request, const char* source = nullptr);
  std::vector<RequestContext> Logged();

  SocketNetwork sockets_;
  Program program_{Ports{ui, text, sockets_, shell, connector, files, keys, adapters}, settings};
  // The server reads and writes the fake window as the program's server does.
  WindowAccessSettings access_{ui};
  WindowClientLog log_{ui};
  ServerSetup ports_{access_, log_, sockets_, keys, {}};
  HandlerThreads handlers_;
  std::chrono::microseconds pollPause_{200};
  // The longest head a handler has held since this was last set.
  std::atomic<std::size_t> longestHead_{0};
  int port_ = 0;

 private:
  std::filesystem::path folder_, previous_;
  std::mutex loggedLock_;
  std::vector<RequestContext> logged_;
  std::atomic<bool> polling_{false};
  std::thread poller_;
};

}  // namespace tv::loopback
