#include "platform/win32/client_log_view_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <tuple>

namespace tv {

namespace {

// The list view paints the log's changes at most this often (milliseconds): requests may come
// by the thousand a second, and under Wine each paint takes a part of a millisecond.
constexpr ULONGLONG kPaintInterval = 30;
constexpr int kCells = static_cast<int>(std::tuple_size_v<ClientLogRow>);

}  // namespace

void ClientLogView::Edit(const std::function<void(ClientLogRows&)>& edit) {
  bool post = false;
  {
    std::lock_guard guard(lock_);
    const ClientLogRows before = rows_;
    edit(rows_);
    // The rows to paint again: those changed now, joined to those not shown yet.
    bool haveRows = changesPosted_ && firstChanged_ <= lastChanged_;
    if (!haveRows) {
      firstChanged_ = 1;
      lastChanged_ = 0;
    }
    bool changed = before.size() != rows_.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i < before.size() && rows_[i] == before[i]) continue;
      firstChanged_ = haveRows ? std::min(firstChanged_, i) : i;
      lastChanged_ = haveRows ? std::max(lastChanged_, i) : i;
      haveRows = changed = true;
    }
    post = changed && !changesPosted_ && list_;
    if (post) changesPosted_ = true;
  }
  // Posted, not sent: a worker never waits for the main thread. Changes that come while one
  // message is on its way join it, so the list view paints them together.
  if (post) PostMessageW(mainWindow_, kChangedMessage, 0, 0);
}

void ClientLogView::ShowChanges() {
  const ULONGLONG now = GetTickCount64();
  if (now - shownAt_ < kPaintInterval) {
    SetTimer(mainWindow_, kTimer, static_cast<UINT>(kPaintInterval - (now - shownAt_)), nullptr);
    return;
  }
  KillTimer(mainWindow_, kTimer);
  std::size_t rows = 0, first = 0, last = 0;
  {
    std::lock_guard guard(lock_);
    if (!changesPosted_) return;
    changesPosted_ = false;
    rows = rows_.size();
    first = firstChanged_;
    last = lastChanged_;
  }
  shownAt_ = now;
  // Only the changed rows are painted again: under Wine a paint of the whole list takes
  // milliseconds, one row a tenth of one.
  if (rows != rowsShown_) {
    SendMessageW(list_, LVM_SETITEMCOUNT, rows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    rowsShown_ = rows;
  }
  if (first <= last && first < rows) SendMessageW(list_, LVM_REDRAWITEMS, first, std::min(last, rows - 1));
}

void ClientLogView::HandleNotify(LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->hwndFrom != list_ || header->code != LVN_GETDISPINFOW) return;
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  std::lock_guard guard(lock_);
  if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows_.size() || item.iSubItem < 0 ||
      item.iSubItem >= kCells) {
    return;
  }
  const std::string& cell = rows_[static_cast<std::size_t>(item.iItem)][static_cast<std::size_t>(item.iSubItem)];
  const std::size_t length = std::min(cell.size(), static_cast<std::size_t>(item.cchTextMax - 1));
  for (std::size_t i = 0; i < length; ++i) item.pszText[i] = static_cast<wchar_t>(static_cast<unsigned char>(cell[i]));
  item.pszText[length] = L'\0';
}

}  // namespace tv
