/*
 * Makes list boxes for choice lists and works them through messages. CreateChoiceList creates the
 * window and keeps the column widths on its record. SetChoiceListColumns turns those widths into
 * tab stops once the font is set. FillChoiceList replaces the texts, widened from Latin-1, and the
 * last two functions set and read the single chosen index.
 */
#include "platform/win32/choice_list_win32.h"

#include "platform/win32/latin1.h"
#include "shared/dpi_scale.h"

namespace tv {

std::unique_ptr<ControlRecord> CreateChoiceList(const ControlCreation& creation, const ControlPlan& plan) {
  auto record = std::make_unique<ControlRecord>(plan.kind, creation.parent, plan.rect);
  // Never sorted; the user's choice is notified (LBN_SELCHANGE), the program's is not.
  const DWORD style =
      WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | (plan.columns.empty() ? 0 : LBS_USETABSTOPS);
  record->window = creation.MakeWindow(WS_EX_CLIENTEDGE, L"LISTBOX", L"", style, plan.rect);
  // Tab stops are asked for only when the plan has columns, so a one-column list treats a tab as
  // an ordinary character.
  if (!record->window) return nullptr;
  for (const ListColumn& column : plan.columns) record->columns.push_back(column.width);
  return record;
}

void SetChoiceListColumns(HWND list, const std::vector<int>& widths, int dpi) {
  if (widths.empty()) return;
  // Tab stops count quarters of the list font's average character width, which the list takes
  // from the width of the alphabet.
  HDC dc = GetDC(list);
  if (!dc) return;
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE alphabet{};
  const bool measured =
      GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet) != 0;
  SelectObject(dc, previous);
  ReleaseDC(list, dc);
  // This is the alphabet's width over 52, rounded half up: 364 pixels gives (14 + 1) / 2 = 7. A
  // failed measure or a zero result leaves the old stops.
  const int average = measured ? (alphabet.cx / 26 + 1) / 2 : 0;
  if (average <= 0) return;
  std::vector<INT> stops;
  int right = 0;
  for (const int width : widths) {
    right += width;
    // Stops are running right edges in quarter-character units: with right edges scaled to 150 and
    // 225 pixels and an average of 7, MulDiv rounds 600/7 to 86 and 900/7 to 129.
    stops.push_back(MulDiv(ScaleForDpi(right, dpi), 4, average));
  }
  SendMessageW(list, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

void FillChoiceList(HWND list, const std::vector<std::string>& items) {
  // Redraw stays off while the items are added, so the list paints once, after the invalidation
  // below.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromLatin1(item).c_str()));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void ChooseInList(HWND list, int index) { SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int ChosenInList(HWND list) {
  const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
  return chosen == LB_ERR ? -1 : static_cast<int>(chosen);
}

}  // namespace tv
