/*
 * Splits a manifest body into an answer word, a version and file entries. The text up to the first
 * '|' is the answer, the next '|'-ended field is the version, and each piece of the rest that ends
 * in '||' is one entry. Text after the last '||' is dropped.
 */
#include "update/manifest.h"

#include <algorithm>

#include "shared/text.h"
#include "update/fetch_client.h"

namespace tv {
namespace {

constexpr std::string_view kEntryEnd = "||";

// Takes at most three '|'-separated fields and keeps the first and third. For "a|b|c|d" the fields
// are a, b and c, and d is dropped. For "a" the missing fields are padded empty, so the third
// field is empty.
ManifestEntry EntryOf(std::string_view entry) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t bar = entry.find('|');
    fields.push_back(entry.substr(0, bar));
    if (bar == std::string_view::npos || fields.size() == 3) break;
    entry.remove_prefix(bar + 1);
  }
  fields.resize(3);
  return {std::string(fields[0]), std::string(fields[2])};
}

}  // namespace

std::string TakeFront(std::string& remaining) {
  const std::size_t bar = remaining.find('|');
  // Without a '|' nothing is taken and `remaining` stays whole, so a body with no bar yields an
  // empty answer and an empty version.
  if (bar == std::string::npos) return {};
  std::string part = remaining.substr(0, bar);
  remaining.erase(0, bar + 1);
  return part;
}

Manifest ParseManifest(std::string_view text) {
  Manifest manifest;
  std::string remaining(text);
  manifest.answer = TakeFront(remaining);
  manifest.version = TakeFront(remaining);
  std::string_view rest = remaining;
  for (std::size_t end = rest.find(kEntryEnd); end != std::string_view::npos; end = rest.find(kEntryEnd)) {
    manifest.entries.push_back(EntryOf(rest.substr(0, end)));
    rest.remove_prefix(end + kEntryEnd.size());
  }
  return manifest;
}

bool AnswerIsOk(std::string_view answer) {
  answer = TrimSpaces(answer);
  return answer.size() == 2 && (answer[0] == 'o' || answer[0] == 'O') && (answer[1] == 'k' || answer[1] == 'K');
}

std::string ManifestText(std::span<const unsigned char> body) {
  // The fetch buffer is zero-filled past the received bytes, so the text ends at the first zero
  // byte.
  return std::string(body.begin(), std::find(body.begin(), body.end(), '\0'));
}

}  // namespace tv
