#include "server/admission.h"

#include <algorithm>

#include "shared/ipv4.h"

namespace tv {

bool AdmitsAnyone(const AdmissionInputs& inputs) {
  if (inputs.allowAll) return true;
  if (inputs.allowList) {
    return std::any_of(inputs.listed.begin(), inputs.listed.end(), [](std::uint32_t address) { return address != 0; });
  }
  if (inputs.allowRange) {
    // The range holds an address besides 0.0.0.0 when it is not empty and does not end at 0.0.0.0.
    const std::int64_t from = AddressRangeKey(inputs.rangeFrom), to = AddressRangeKey(inputs.rangeTo);
    return from <= to && to > 0;
  }
  return false;
}

}  // namespace tv
