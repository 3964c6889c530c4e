#pragma once
// The state that the whole process shares: whether the server runs, and the allowed-address rows
// with their lock.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace tv {

// 1 while the web server listens. Written only on the main thread; read by others without a lock.
extern std::atomic<std::uint8_t> ServerRunning;

// Guards the allowed-address rows. Created on first use, which start-up makes happen before any
// window exists, and never destroyed.
std::recursive_mutex& AddressListLock();

// One allowed-address row; the rows form a doubly linked chain in screen order, top to bottom.
struct AddressRow {
  AddressRow* prev = nullptr;
  AddressRow* next = nullptr;
  int addressField = 0;  // the row's controls in the address pane; numbers assigned by the platform
  int infoButton = 0;
  int removeButton = 0;
};

// The top row, null while the list is empty. The chain and the rows' controls are changed only on
// the main thread with AddressListLock held; walking it takes the lock too. The head is atomic so
// that the status picture may ask whether the list is empty without the lock.
extern std::atomic<AddressRow*> AddressRowList;

}  // namespace tv
