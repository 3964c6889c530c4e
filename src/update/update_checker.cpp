/*
 * Fetches the site's manifest and checks each listed file against its expected MD5. When the
 * answer is ok and some file is missing or differs, it asks the user. With a non-empty local
 * updater it offers to start it. Otherwise it offers the download page, opens it and asks the
 * program to end. Any failed fetch, non-200 status or non-ok answer ends the check silently.
 */
#include "update/update_checker.h"

#include <algorithm>
#include <span>

#include "shared/texts.h"
#include "update/manifest.h"

namespace tv {
namespace {

constexpr std::string_view kUpdatePath = "/update.php?p=Tastovolant";
constexpr std::string_view kDownloadPath = "/software.php?name=Tastovolant";
constexpr std::string_view kUpdater = "Update.exe";
constexpr std::string_view kUpdaterParameters = "da";

// "Es sind Updates verfügbar.\nWollen Sie Tastovolant beenden und ein Update auf Version " + version + " ausführen?"
constexpr std::string_view kUpdatePromptBefore =
    "Es sind Updates verf\374gbar.\nWollen Sie Tastovolant beenden und ein Update auf Version ";
constexpr std::string_view kUpdatePromptAfter = " ausf\374hren?";
// "Wollen Sie Tastovolant Version " + version + " downloaden?"
constexpr std::string_view kDownloadPromptBefore = "Wollen Sie Tastovolant Version ";
constexpr std::string_view kDownloadPromptAfter = " downloaden?";

std::string UpdatePromptText(std::string_view version) {
  return std::string(kUpdatePromptBefore) + std::string(version) + std::string(kUpdatePromptAfter);
}

std::string DownloadPromptText(std::string_view version) {
  return std::string(kDownloadPromptBefore) + std::string(version) + std::string(kDownloadPromptAfter);
}

bool FileDiffers(FileDigest& files, const ManifestEntry& entry) {
  // A negative size counts as a missing file, which differs without being hashed.
  if (files.FileSize(entry.file) < 0) return true;
  return files.Md5OfFile(entry.file) != entry.digest;
}

}  // namespace

void CheckForUpdates(const UpdatePorts& ports, std::string_view siteAddress, const FetchOptions& options) {
  if (siteAddress.empty()) return;
  Manifest manifest;
  {
    FetchResult request;
    request.url = std::string(siteAddress) + std::string(kUpdatePath);
    request.status = -1;
    const std::optional<FetchResult> answer = FetchUrl(ports.connector, request, options);
    if (!answer || answer->status != 200) return;
    // Clamping keeps the span inside `data` whatever `size` holds. For example, a size of -5 gives
    // 0, and a size beyond the buffer gives the buffer's length.
    const std::size_t length = static_cast<std::size_t>(
        std::clamp<std::int64_t>(answer->size, 0, static_cast<std::int64_t>(answer->data.size())));
    manifest = ParseManifest(ManifestText(std::span(answer->data).first(length)));
  }
  if (!AnswerIsOk(manifest.answer)) return;

  // any_of stops at the first differing file, so the files after it are neither sized nor hashed.
  const bool anyDiffers = std::ranges::any_of(
      manifest.entries, [&](const ManifestEntry& entry) { return FileDiffers(ports.files, entry); });
  if (!anyDiffers) return;

  // A zero-size updater counts as absent and leads to the download prompt instead.
  if (ports.files.FileSize(kUpdater) > 0) {
    const MessageAnswer answer = ports.ui.ShowMessage(texts::kProgramTitle, UpdatePromptText(manifest.version),
                                                      MessageIcon::Question, MessageButtons::YesNo);
    // The updater runs beside the program; whether it ends the program is its own matter.
    if (answer == MessageAnswer::Yes) (void)ports.shell.StartProgram(kUpdater, kUpdaterParameters);
    return;
  }
  const MessageAnswer answer = ports.ui.ShowMessage(texts::kProgramTitle, DownloadPromptText(manifest.version),
                                                    MessageIcon::Information, MessageButtons::YesNo);
  if (answer == MessageAnswer::Yes) {
    // The download page is the site address with a fixed path appended, so the address should
    // carry no trailing '/'.
    ports.shell.OpenAddress(std::string(siteAddress) + std::string(kDownloadPath));
    ports.ui.RequestEnd(0);
  }
}

// Uses the default FetchOptions, which means port 80 and a pause that sleeps the calling thread.
void UpdateChecker(UpdatePorts ports, std::string siteAddress) { CheckForUpdates(ports, siteAddress); }

}  // namespace tv
