#pragma once
// In-memory network adapters: a test sets the list the system would report.
#include <mutex>
#include <vector>

#include "platform/network_adapters.h"

namespace tv::fakes {

class FakeNetworkAdapters final : public NetworkAdapters {
 public:
  void Set(std::vector<NetworkAdapter> adapters) {
    std::lock_guard guard(lock_);
    adapters_ = std::move(adapters);
  }
  std::vector<NetworkAdapter> List() override {
    std::lock_guard guard(lock_);
    ++lists_;
    return adapters_;
  }
  int Lists() {
    std::lock_guard guard(lock_);
    return lists_;
  }

 private:
  std::mutex lock_;
  std::vector<NetworkAdapter> adapters_;
  int lists_ = 0;
};

}  // namespace tv::fakes
