#pragma once
// What the program adds to the windows of its controls, whichever class made them: what a screen
// reader is told (the control's plan names it, and a picture says what it is), word when the
// keyboard focus reaches the control, and the repaint of a box's label picture when the box's
// focus or the focus cues change, since the label shows the box's focus. Main thread only.
#include <windows.h>

#include <functional>
#include <vector>

#include "platform/ui.h"
#include "platform/win32/control_table_win32.h"

namespace tv {

struct ControlWatch {
  std::function<void()> focused;    // a window of the control got the keyboard focus
  std::function<void()> activated;  // a screen reader carried out the picture's default action
};

// After the control's windows were made and given their font: their facts for readers from the
// plan, and a watch on those of a standard class (a picture answers readers itself). A picture
// that is the text of the box `labelled` (ControlPlan::labelFor) shows the box's focus.
void HookControl(ControlRecord& record, const ControlPlan& plan, ControlWatch watch, HWND labelled = nullptr);

// The control's windows take their new names; the windows whose name changed, for readers that
// follow them to hear of it (NotifyNameChange, best sent outside the control table's lock).
[[nodiscard]] std::vector<HWND> RenameControl(ControlRecord& record, const AccessibleName& name);

// Before the control's windows are destroyed: the watch comes off them. (Wine's address field puts
// its parts' own procedures back when it is destroyed, which would leave a watch there unreached.)
void UnhookControl(ControlRecord& record);

}  // namespace tv
