/*
 * Works out whether the access settings admit anyone at all, following the same order as
 * DecideAccess. ReadAdmissionInputs takes a snapshot through the AccessSettings port, and
 * AdmitsAnyone judges only that copy, so the answer does not change while it is being used.
 */
#include "server/admission.h"

#include <algorithm>
#include <mutex>

#include "shared/ipv4.h"
#include "shared/program_state.h"

namespace tv {

bool AdmitsAnyone(const AdmissionInputs& inputs) {
  if (inputs.allowAll) return true;
  if (inputs.allowList) {
    // Blank rows read as 0, so an empty list, or one with only blank rows, admits nobody.
    return std::any_of(inputs.listed.begin(), inputs.listed.end(), [](std::uint32_t address) { return address != 0; });
  }
  if (inputs.allowRange) {
    // The range holds an address besides 0.0.0.0 when it is not empty and does not end at 0.0.0.0.
    const std::int64_t from = AddressRangeKey(inputs.rangeFrom), to = AddressRangeKey(inputs.rangeTo);
    return from <= to && to > 0;
  }
  return false;
}

AdmissionInputs ReadAdmissionInputs(AccessSettings& settings) {
  AdmissionInputs inputs;
  inputs.allowAll = settings.IsTicked(AccessMode::Everybody);
  inputs.allowList = settings.IsTicked(AccessMode::List);
  inputs.allowRange = settings.IsTicked(AccessMode::Range);
  inputs.rangeFrom = settings.RangeFrom();
  inputs.rangeTo = settings.RangeTo();
  // The lock is held only for the row walk, because RowAddress must be called with it held.
  std::lock_guard guard(AddressListLock());
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next)
    inputs.listed.push_back(settings.RowAddress(*row));
  return inputs;
}

}  // namespace tv
