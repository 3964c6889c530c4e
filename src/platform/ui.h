#pragma once
// The windowing port: numbered windows and controls, the event wait, the pointer and modal
// message boxes, in the program's own terms. Texts are ISO-8859-1.
//
// Thread rules: windows and controls are created, shown and destroyed on the main thread only.
// Everything a worker thread may call is marked so below, and such calls never wait for the
// main thread (the main thread may be holding a lock the worker holds too).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"
#include "shared/client_log_rows.h"
#include "shared/controls.h"
#include "shared/numbered.h"

namespace tv {

enum class EventKind {
  None,               // the wait timed out
  Control,            // a control raised its event (a button or box was operated, a list's choice changed)
  LeftButtonUp,       // the left button was released over a part of the program that is no control
  CloseRequest,       // the user asked to close the main window
  EndRequest,         // another thread asked the program to end (RequestEnd)
  MenuEntry,          // the user chose one of the program's entries of the main window's system menu
  OwnedCloseRequest,  // the user asked to close an owned window (its close box, Alt+F4 or Esc)
  DpiChanged,         // the main window moved to a display of another DPI and was laid out anew
                      // for it (Dpi() tells the new one); its pictures are to be made for it
  Activated,          // a screen reader carried out a picture's default action (ControlPlan::defaultAction)
  FocusMoved,         // the keyboard focus moved to a control (the user tabbed or clicked there)
  Other,              // any other message of the program's queue
};

struct UiEvent {
  EventKind kind = EventKind::None;
  int control = 0;   // with Control, Activated and FocusMoved: the control's number; with MenuEntry: the entry's
  int exitCode = 0;  // with EventKind::EndRequest: the exit code asked for
  // With LeftButtonUp: the window the button was released over (the address pane counts as the
  // main window); with OwnedCloseRequest: the window to close.
  int window = kMainWindow;
};

// Pointer position in the main window's client area, -1 for each while it is outside. The
// button's state is only known while the pointer is over the client area (false outside).
struct PointerState {
  int x = -1;
  int y = -1;
  bool leftButtonDown = false;
};

struct ListColumn {
  std::string title;
  int width = 0;
};

// Asks the platform to assign a control number; such numbers never collide with 1 to 17.
inline constexpr int kAutoNumber = -1;

// What a screen reader calls a control. An empty name leaves it to what the system makes of the
// control's own text (a push button's, a static text's). `parts` names the windows a control is
// made of, in order: an address field's four number parts, a spin field's arrows.
struct AccessibleName {
  std::string name;
  std::vector<std::string> parts;
  friend bool operator==(const AccessibleName&, const AccessibleName&) = default;
};

// What a picture is to a screen reader.
enum class PictureRole {
  Decoration,  // only decorates: hidden from it
  Text,        // static text: the picture shows its name as text (a label)
  Graphic,     // an image
  Link,        // leads where its name says
};

struct ControlPlan {
  ControlKind kind = ControlKind::Picture;
  int number = kAutoNumber;
  Rect rect;
  bool disabled = false;
  std::string text;                         // PushButton
  std::shared_ptr<const Image> picture;     // Picture, ImageButton
  int minimum = 0, maximum = 0, value = 0;  // Spin: range and value; VerticalScrollBar: range and position
  int page = 0;                             // VerticalScrollBar
  // ColumnList: its columns. ChoiceList: the widths of the tab-separated columns of its texts
  // (the titles are not shown).
  std::vector<ListColumn> columns;
  bool centred = false;  // Text: each line centred in the rectangle rather than from its left
  AccessibleName accessibleName;
  // Picture: what it is to a screen reader, and the name of its default action (none if empty);
  // a reader that carries the action out raises EventKind::Activated.
  PictureRole role = PictureRole::Decoration;
  std::string defaultAction;
  // Picture: the control whose text it shows (the box it labels), 0 for none. While that control
  // has the keyboard focus and focus cues are shown, the picture outlines `focusArea`, in its own
  // pixels, as a control outlines its text.
  int labelFor = 0;
  Rect focusArea;
};

enum class MessageIcon { None, Error, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class Ui {
 public:
  virtual ~Ui() = default;

  // Windowing and the common controls, before any window exists.
  virtual void Initialise() = 0;

  // The main window, hidden, with the given client size, centred on the screen; title bar with
  // the system menu and close box, fixed frame, the program's icon.
  [[nodiscard]] virtual bool OpenMainWindow(std::string_view title, int clientWidth, int clientHeight) = 0;
  // The window's background becomes `image`, tiled from the client area's top-left corner.
  virtual void SetWindowBackdrop(int window, std::shared_ptr<const Image> image) = 0;
  virtual void ShowMainWindow() = 0;
  [[nodiscard]] virtual bool MainWindowIsForeground() = 0;
  virtual void BringMainWindowToForeground() = 0;

  // A child window of the main window without title bar or frame, visible; `text` is its
  // window text, never displayed nor read out: a screen reader calls it `accessibleName`.
  [[nodiscard]] virtual bool OpenPane(int window, Rect rect, std::string_view text,
                                      std::string_view accessibleName) = 0;

  // A window owned by the main window (it stays above it and goes with it), hidden, with a title
  // bar, the system menu and the close box, a fixed frame and the given client size, placed
  // beside the main window where the screen has room. False when it cannot be made, or is open.
  [[nodiscard]] virtual bool OpenOwnedWindow(int window, std::string_view title, int clientWidth, int clientHeight) = 0;
  // Shows an owned window and asks for it to become the foreground window.
  virtual void BringWindowToFront(int window) = 0;
  // Destroys an owned window and its controls.
  virtual void CloseOwnedWindow(int window) = 0;
  // A new last entry of the main window's system menu; choosing it raises EventKind::MenuEntry
  // with `entry`.
  virtual void AddSystemMenuEntry(int entry, std::string_view text) = 0;

  // Creates a control in a window; its number (the one asked for, or a fresh one for kAutoNumber), or
  // 0 on failure. Controls are created in tab order. A disabled picture raises no control event
  // and looks as when enabled.
  [[nodiscard]] virtual int CreateControl(int window, const ControlPlan& plan) = 0;
  virtual void DestroyControl(int control) = 0;
  virtual void EnableControl(int control, bool enabled) = 0;
  [[nodiscard]] virtual int SpinValue(int control) = 0;
  // Setting a box from the program raises no control event.
  virtual void SetChecked(int control, bool checked) = 0;
  virtual void SetScrollPage(int control, int page) = 0;
  // A position outside the range 1 to 1000 - page is brought to its nearer end.
  virtual void SetScrollPosition(int control, int position) = 0;
  // A Text control's or a PushButton's text.
  virtual void SetText(int control, std::string_view text) = 0;
  // A ChoiceList's texts, none chosen. Choosing one by the user raises its control event.
  virtual void SetListItems(int control, const std::vector<std::string>& items) = 0;
  // Chooses a ChoiceList's text by its index (-1: none), which raises no control event.
  virtual void SelectListItem(int control, int index) = 0;
  // The index of the chosen text, -1 for none.
  [[nodiscard]] virtual int ListSelection(int control) = 0;
  // Fills an IPv4 field as if the user had typed `value` (first octet in the lowest byte); no
  // control event. Workers read the new value at once.
  virtual void SetAddressValue(int control, std::uint32_t value) = 0;
  // A control's name for a screen reader changes; a reader that follows the control hears the new one.
  virtual void SetAccessibleName(int control, const AccessibleName& name) = 0;

  // Any thread, and never waiting for the main thread: --------------------------------------
  // Shows `picture` (or none) in a picture control; and in an image button, but there only from
  // the main thread (the button is told on its own thread).
  virtual void SetPicture(int control, std::shared_ptr<const Image> picture) = 0;
  [[nodiscard]] virtual bool IsChecked(int control) = 0;
  // An IPv4 field's value, first octet in the lowest byte; a blank part reads as 0.
  [[nodiscard]] virtual std::uint32_t AddressValue(int control) = 0;
  [[nodiscard]] virtual int ScrollPosition(int control) = 0;
  // Moves a control to (x, y) of its window, size unchanged.
  virtual void MoveControl(int control, int x, int y) = 0;
  // The top of a control in its window, as last placed.
  [[nodiscard]] virtual int ControlTop(int control) = 0;
  virtual void ShowControl(int control, bool shown) = 0;
  // Makes the main loop end after its current pass, and the program exit with `exitCode` after the
  // same releases as at a normal end.
  virtual void RequestEnd(int exitCode) = 0;
  // Runs `edit` on the client log's rows under the log's own lock; the list shows the result.
  // Rows are only ever appended or changed, never removed.
  virtual void EditClientLog(const std::function<void(ClientLogRows&)>& edit) = 0;
  // -------------------------------------------------------------------------------------------

  // Waits at most `timeoutMs` for the next message of the program's queue and handles it.
  [[nodiscard]] virtual UiEvent WaitEvent(int timeoutMs) = 0;
  [[nodiscard]] virtual PointerState Pointer() = 0;
  // The DPI of the main window's display (96 at 100 %), for which pictures are to be made; every
  // rectangle and position of this port stays in 96-DPI pixels whatever it is.
  [[nodiscard]] virtual int Dpi() = 0;

  // A modal box owned by the main window (or by none while there is none). Also from a worker
  // (the update check), which then waits for the user, and on Windows for the main thread to
  // disable the window: a worker must not hold a lock the main thread takes while it asks.
  virtual MessageAnswer ShowMessage(std::string_view title, std::string_view text, MessageIcon icon,
                                    MessageButtons buttons) = 0;
};

}  // namespace tv
