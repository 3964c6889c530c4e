#pragma once
// The allowed-address list as the user edits it: rows of an address field, an info button and a
// remove button in the address pane, added by the add button. Only the main thread changes the
// chain, and only with AddressListLock held; other threads walk it under the same lock.
#include <cstdint>

#include "access_editor/address_pane.h"
#include "platform/network.h"
#include "platform/ui.h"
#include "shared/image_table.h"

namespace tv {

// Runs on every control event, before anything else handles it: a row's info button shows what
// the row holds, a row's remove button removes that row.
void ScanAddressRows(Ui& ui, Network& network, AddressScrollState& scroll, int control);

// The add button's rule: a new empty row at the bottom, unless the bottom row is still empty.
// The row's buttons show images 13 (info) and 12 (remove).
void AddAddressRow(Ui& ui, const ImageTable& images, AddressScrollState& scroll);

// Every row's buttons take images 13 and 12 afresh (once these are made for another DPI).
void ShowRowIcons(Ui& ui, const ImageTable& images);

// Puts `address` into the list for a device the user allows: into the bottom row when that row is
// empty, otherwise into a new row made by the add button's rule. When a row holds the address
// already, nothing changes. False when no row could be made for it.
[[nodiscard]] bool PutAddressInList(Ui& ui, const ImageTable& images, AddressScrollState& scroll,
                                    std::uint32_t address);

}  // namespace tv
