#pragma once
// The choice list: a list box of texts in the order given, of which the user may choose one, with
// columns at tab stops. Main thread only.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/control_creators_win32.h"
#include "platform/win32/control_table_win32.h"

namespace tv {

[[nodiscard]] std::unique_ptr<ControlRecord> CreateChoiceList(const ControlCreation& creation, const ControlPlan& plan);
// Its tab stops at the right edges of columns `widths` wide (96-DPI pixels) shown at `dpi`, once
// the list has its font (and again when it has another).
void SetChoiceListColumns(HWND list, const std::vector<int>& widths, int dpi);
// Its texts, none chosen.
void FillChoiceList(HWND list, const std::vector<std::string>& items);
// Chooses the text at `index`, none for -1; the list tells nobody.
void ChooseInList(HWND list, int index);
// The index of the chosen text, -1 for none.
[[nodiscard]] int ChosenInList(HWND list);

}  // namespace tv
