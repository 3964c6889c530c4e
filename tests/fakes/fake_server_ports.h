#pragma once
// In-memory versions of what the server reads and writes of the main window: the access settings
// and the client log. Thread-safe, as handlers use them from their own threads.
#include <functional>
#include <map>
#include <mutex>

#include "server/access_settings.h"
#include "server/client_log.h"

namespace tv::fakes {

class FakeAccessSettings final : public AccessSettings {
 public:
  // The test side: what the user has ticked and typed.
  void Tick(bool everybody, bool list, bool range) {
    std::lock_guard guard(lock_);
    ticked_ = {{AccessMode::Everybody, everybody}, {AccessMode::List, list}, {AccessMode::Range, range}};
  }
  // A row's address, by the row's address field.
  void TypeRowAddress(const AddressRow& row, std::uint32_t address) {
    std::lock_guard guard(lock_);
    rows_[row.addressField] = address;
  }
  void TypeRange(std::uint32_t from, std::uint32_t to) {
    std::lock_guard guard(lock_);
    from_ = from;
    to_ = to;
  }
  bool IsTicked(AccessMode mode) override {
    std::lock_guard guard(lock_);
    return ticked_[mode];
  }
  // A row nobody typed into is blank.
  std::uint32_t RowAddress(const AddressRow& row) override {
    std::lock_guard guard(lock_);
    const auto found = rows_.find(row.addressField);
    return found == rows_.end() ? 0 : found->second;
  }
  std::uint32_t RangeFrom() override {
    std::lock_guard guard(lock_);
    return from_;
  }
  std::uint32_t RangeTo() override {
    std::lock_guard guard(lock_);
    return to_;
  }

 private:
  std::mutex lock_;
  std::map<AccessMode, bool> ticked_;
  std::map<int, std::uint32_t> rows_;
  std::uint32_t from_ = 0, to_ = 0;
};

class FakeClientLog final : public ClientLogSink {
 public:
  void Edit(const std::function<void(ClientLogRows&)>& edit) override {
    std::lock_guard guard(lock_);
    edit(rows_);
  }
  [[nodiscard]] ClientLogRows Rows() {
    std::lock_guard guard(lock_);
    return rows_;
  }

 private:
  std::mutex lock_;
  ClientLogRows rows_;
};

}  // namespace tv::fakes
