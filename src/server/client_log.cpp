/*
 * Keeps one row per client address in the sink's list. LogClientRequest first tries to update the
 * address's rows under the sink's lock. Only when none exists does it look up the device name
 * outside the lock, then check again under the lock before appending a row. Request counts and
 * durations are stored as decimal text, read back on each update and summed with saturating
 * addition. Durations use the clock's steady tick; the time column uses its local time of day.
 */
#include "server/client_log.h"

#include <ctime>
#include <limits>
#include <mutex>
#include <optional>

#include "shared/ipv4.h"
#include "shared/text.h"
#include "shared/texts.h"

namespace tv {

namespace {

// On overflow the sum sticks at the bound on b's side: the largest int64 plus 1 stays the largest,
// so a long-lived row's count stops growing instead of wrapping negative.
[[nodiscard]] std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

[[nodiscard]] std::int64_t ElapsedMs(std::chrono::steady_clock::time_point startTick, const ClientLogClock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - startTick).count();
}

// Brings every row of `address` up to date; whether there was one. With the log's lock held.
bool UpdateRowsOf(ClientLogRows& rows, const std::string& address, const std::string& deviceType,
                  std::chrono::steady_clock::time_point startTick, const ClientLogClock& clock) {
  bool found = false;
  for (ClientLogRow& row : rows) {
    if (row[kLogAddressColumn] != address) continue;
    found = true;
    row[kLogTimeColumn] = TimeOfDayText(clock.timeOfDay());
    row[kLogAddressColumn] = address;
    row[kLogDeviceTypeColumn] = deviceType;
    row[kLogRequestsColumn] = std::to_string(SaturatingAdd(ReadDecimal(row[kLogRequestsColumn]), 1));
    // Durations add up across requests: a cell holding "120" plus a 35 ms request becomes "155".
    row[kLogDurationColumn] =
        std::to_string(SaturatingAdd(ReadDecimal(row[kLogDurationColumn]), ElapsedMs(startTick, clock)));
  }
  return found;
}

}  // namespace

// The mutex is static inside the lambda, so every clock this function returns shares it. A failed
// localtime gives the all-zero TimeOfDay, shown as "00:00:00".
ClientLogClock SystemClientLogClock() {
  return {[] { return std::chrono::steady_clock::now(); },
          [] {
            // std::localtime hands out one shared record; the handlers take turns with it.
            static std::mutex lock;
            const std::time_t now = std::time(nullptr);
            std::lock_guard guard(lock);
            const std::tm* local = std::localtime(&now);
            return local ? TimeOfDay{local->tm_hour, local->tm_min, local->tm_sec} : TimeOfDay{};
          }};
}

std::string TimeOfDayText(TimeOfDay time) {
  std::string text;
  for (int part : {time.hours, time.minutes, time.seconds}) {
    if (!text.empty()) text += ':';
    if (part < 10) text += '0';
    text += std::to_string(part);
  }
  return text;
}

// Traced: "Opera/9.80 (Windows NT 6.1; U)" splits into the product "Opera/9.80 " and the rest
// "Windows NT 6.1; U)". The platform is "Windows NT 6.1", giving "Windows NT 6.1 (Opera/9.80)". An
// empty agent gives " ()".
std::string DeviceTypeText(std::string_view agent) {
  const std::size_t open = agent.find('(');
  const std::string_view product = open == std::string_view::npos ? std::string_view{} : agent.substr(0, open);
  const std::string_view rest = open == std::string_view::npos ? agent : agent.substr(open + 1);
  const std::size_t semicolon = rest.find(';');
  const std::string_view platform =
      semicolon == std::string_view::npos ? std::string_view{} : rest.substr(0, semicolon);
  std::string text(TrimSpaces(platform));
  text += " (";
  text += TrimSpaces(product);
  text += ')';
  return text;
}

void LogClientRequest(ClientLogSink& log, Network& network, std::uint32_t peerAddress, std::string_view userAgent,
                      std::chrono::steady_clock::time_point startTick, const ClientLogClock& clock) {
  const std::string address = DottedAddress(peerAddress);
  const std::string deviceType = DeviceTypeText(userAgent);
  bool logged = false;
  log.Edit([&](ClientLogRows& rows) { logged = UpdateRowsOf(rows, address, deviceType, startTick, clock); });
  if (logged) return;

  // The lookup may wait on the network: made with no lock held, and only for an address the log
  // did not know a moment ago.
  const std::string deviceName = network.ReverseLookup(peerAddress).value_or(std::string(texts::kUnknownHostName));
  log.Edit([&](ClientLogRows& rows) {
    // Another request from the same address may have made the row meanwhile.
    if (UpdateRowsOf(rows, address, deviceType, startTick, clock)) return;
    // A new row starts at one request. Its duration is measured now, so it includes the reverse
    // lookup's wait.
    rows.push_back({TimeOfDayText(clock.timeOfDay()), address, deviceName, deviceType, "1",
                    std::to_string(ElapsedMs(startTick, clock))});
  });
}

}  // namespace tv
