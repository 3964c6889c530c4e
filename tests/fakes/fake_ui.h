/*
 * Keeps each control the program creates in a map keyed by its number, together with the window it
 * belongs to, so reads and changes go to that record and closing an owned window drops its
 * controls. Test-side calls queue inputs and edit control state the way a user would. WaitEvent
 * pops one queued input per loop pass into current_, and Pointer returns that input's pointer, so
 * Pointer belongs after its WaitEvent. Calls naming a control that does not exist change nothing
 * and read as defaults. The public flags let a test refuse steps, and the counters show how often
 * something happened.
 */
#pragma once
// An in-memory windowing port: it records what the program asks of it, keeps the state of every
// control, and plays back the events and pointer states that a test queues. Thread-safe, so that
// tests can drive it from worker threads as the program does.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace tv::fakes {

// One record per ShowMessage call, kept in the order the boxes were shown.
struct ShownMessage {
  std::string title;
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
};

// The state behind one created control; window ties it to its owner, so CloseOwnedWindow can erase
// it.
struct FakeControl {
  int window = 0;
  ControlPlan plan;  // as created
  int x = 0, y = 0;  // as last placed
  bool enabled = true;
  bool shown = true;
  bool checked = false;
  std::uint32_t address = 0;
  int spinValue = 0;
  // The position stays within 1 and 1000 minus the page once it is set or scrolled (see
  // ClampScroll).
  int scrollPage = 0, scrollPosition = 0;
  std::string text;
  std::shared_ptr<const Image> picture;
  // Counts SetPicture calls only; the picture given at creation is not counted.
  int pictureChanges = 0;
  int moves = 0;
  std::vector<std::string> items;  // a ChoiceList's texts
  // -1 means nothing is chosen; SetListItems resets it to -1.
  int selection = -1;
  int textChanges = 0;
  AccessibleName accessibleName;  // as created, then as last set
  int nameChanges = 0;
};

// shown stays false until BringWindowToFront, which also counts in broughtToFront.
struct FakeOwnedWindow {
  std::string title;
  int clientWidth = 0, clientHeight = 0;
  bool shown = false;
  int broughtToFront = 0;
};

// One loop pass's input: the event the wait returns and the pointer read after it.
struct Input {
  UiEvent event;
  PointerState pointer;
};

class FakeUi final : public Ui {
 public:
  // What the fake refuses, to test failure paths.
  bool failOpenMainWindow = false;
  bool failOpenPane = false;
  bool failOpenOwnedWindow = false;
  int foregroundRefusals = 0;  // how many foreground checks report another window; -1: always
  // The answer to the next Yes/No boxes, in order; No once they run out.
  std::deque<MessageAnswer> answers;

  // What happened, in order of the calls that matter to start-up.
  std::vector<std::string> calls;
  std::vector<ShownMessage> messages;
  std::map<int, std::shared_ptr<const Image>> backdrops;
  std::map<int, FakeControl> controls;
  // Numbers in the order they were created; destroying a control does not remove its number.
  std::vector<int> creationOrder;
  // Every WaitEvent timeout, including waits that found no queued input.
  std::vector<int> waitTimeouts;
  bool mainWindowOpen = false;
  bool mainWindowShown = false;
  std::string mainWindowTitle;
  int clientWidth = 0, clientHeight = 0;
  bool paneOpen = false;
  Rect paneRect;
  std::string paneText;
  std::string paneName;
  int foregroundRequests = 0;
  ClientLogRows log;
  std::map<int, FakeOwnedWindow> ownedWindows;  // open now
  // Counts successful opens and does not go down when a window closes.
  int ownedWindowsOpened = 0;
  std::vector<std::pair<int, std::string>> menuEntries;

  // ---- test side ------------------------------------------------------------------------
  void Queue(UiEvent event, PointerState pointer = {}) {
    std::lock_guard guard(lock_);
    inputs_.push_back({event, pointer});
  }
  void QueueClose() { Queue({EventKind::CloseRequest, 0}); }
  void ChooseMenuEntry(int entry) { Queue({EventKind::MenuEntry, entry}); }
  void CloseOwned(int window) { Queue({EventKind::OwnedCloseRequest, 0, 0, window}); }
  // The user chooses a list's text; its control event follows.
  void ChooseListItem(int control, int index) {
    {
      std::lock_guard guard(lock_);
      // Set before the event is queued, so the program sees the new selection when it handles that
      // event. The index is stored as given; at throws if the control is unknown.
      controls.at(control).selection = index;
    }
    Queue({EventKind::Control, control});
  }
  // The user presses a button.
  void Press(int control) { Queue({EventKind::Control, control}); }
  [[nodiscard]] bool OwnedWindowOpen(int window) {
    std::lock_guard guard(lock_);
    return ownedWindows.count(window) != 0;
  }
  [[nodiscard]] bool InputsLeft() {
    std::lock_guard guard(lock_);
    return !inputs_.empty();
  }
  // A click by the user: the box toggles itself, then its control event follows.
  void ClickBox(int control) {
    {
      std::lock_guard guard(lock_);
      FakeControl& box = controls.at(control);
      // The box toggles before its event is queued, so IsChecked reads the new state while the
      // program handles the click.
      box.checked = !box.checked;
    }
    Queue({EventKind::Control, control});
  }
  // The user types into an address field or the spin field.
  void TypeAddress(int control, std::uint32_t value) {
    // No event is queued; the program sees the value the next time it reads the field.
    std::lock_guard guard(lock_);
    controls.at(control).address = value;
  }
  void TypeSpin(int control, int value) {
    std::lock_guard guard(lock_);
    controls.at(control).spinValue = value;
  }
  // The user moves a scroll bar.
  void Scroll(int control, int position) {
    std::lock_guard guard(lock_);
    FakeControl& bar = controls.at(control);
    // Clamped as SetScrollPosition would clamp it; no event follows.
    bar.scrollPosition = ClampScroll(bar, position);
  }
  [[nodiscard]] FakeControl Control(int control) {
    std::lock_guard guard(lock_);
    // Returns a copy, so a test can inspect it without holding the lock.
    return controls.at(control);
  }
  [[nodiscard]] bool Has(int control) {
    std::lock_guard guard(lock_);
    return controls.count(control) != 0;
  }
  [[nodiscard]] ClientLogRows Log() {
    std::lock_guard guard(lock_);
    return log;
  }

  // ---- Ui -------------------------------------------------------------------------------
  void Initialise() override { calls.push_back("Initialise"); }

  bool OpenMainWindow(std::string_view title, int width, int height) override {
    // Recorded before the failure check, so calls shows the attempt even when it is refused.
    calls.push_back("OpenMainWindow");
    if (failOpenMainWindow) return false;
    mainWindowOpen = true;
    mainWindowTitle = title;
    clientWidth = width;
    clientHeight = height;
    return true;
  }
  void SetWindowBackdrop(int window, std::shared_ptr<const Image> image) override {
    calls.push_back("SetWindowBackdrop " + std::to_string(window));
    backdrops[window] = std::move(image);
  }
  void ShowMainWindow() override {
    calls.push_back("ShowMainWindow");
    mainWindowShown = true;
  }
  bool MainWindowIsForeground() override {
    // With foregroundRefusals at 2, the answers are false, false, then true from then on; at -1
    // every check answers false.
    if (foregroundRefusals < 0) return false;
    if (foregroundRefusals > 0) {
      --foregroundRefusals;
      return false;
    }
    return true;
  }
  void BringMainWindowToForeground() override { ++foregroundRequests; }

  bool OpenPane(int window, Rect rect, std::string_view text, std::string_view name) override {
    calls.push_back("OpenPane " + std::to_string(window));
    // A pane needs the main window to be open.
    if (failOpenPane || !mainWindowOpen) return false;
    paneOpen = true;
    paneRect = rect;
    paneText = text;
    paneName = name;
    return true;
  }

  bool OpenOwnedWindow(int window, std::string_view title, int width, int height) override {
    std::lock_guard guard(lock_);
    // A number that is already open is refused, so reopening it needs CloseOwnedWindow first.
    if (failOpenOwnedWindow || !mainWindowOpen || ownedWindows.count(window)) return false;
    ownedWindows[window] = {std::string(title), width, height, false, 0};
    ++ownedWindowsOpened;
    return true;
  }
  void BringWindowToFront(int window) override {
    std::lock_guard guard(lock_);
    auto found = ownedWindows.find(window);
    // Unknown windows are ignored.
    if (found == ownedWindows.end()) return;
    found->second.shown = true;
    ++found->second.broughtToFront;
  }
  void CloseOwnedWindow(int window) override {
    std::lock_guard guard(lock_);
    // An unknown window leaves everything untouched; otherwise its controls and backdrop go with
    // it.
    if (!ownedWindows.erase(window)) return;
    std::erase_if(controls, [window](const auto& entry) { return entry.second.window == window; });
    backdrops.erase(window);
  }
  void AddSystemMenuEntry(int entry, std::string_view text) override {
    std::lock_guard guard(lock_);
    menuEntries.emplace_back(entry, std::string(text));
  }

  int CreateControl(int window, const ControlPlan& plan) override {
    std::lock_guard guard(lock_);
    // Main-window controls need the main window, address-list controls need the pane, and any
    // other number needs an open owned window.
    const bool windowExists = window == kMainWindow        ? mainWindowOpen
                              : window == kAddressListPane ? paneOpen
                                                           : ownedWindows.count(window) != 0;
    // Automatic numbers start at 1000, and the counter advances even when creation then fails.
    int number = plan.number == kAutoNumber ? nextAutoNumber_++ : plan.number;
    // Automatic numbers are logged as 0, so calls does not depend on how many were handed out
    // before.
    calls.push_back("CreateControl " + std::to_string(plan.number == kAutoNumber ? 0 : number));
    // 0 means refused: if a plan numbered 5 is created twice, the second call returns 0 and the
    // first control is kept.
    if (!windowExists || controls.count(number)) return 0;
    FakeControl control;
    control.window = window;
    control.plan = plan;
    control.x = plan.rect.x;
    control.y = plan.rect.y;
    control.enabled = !plan.disabled;
    control.text = plan.text;
    control.accessibleName = plan.accessibleName;
    control.picture = plan.picture;
    control.spinValue = plan.value;
    control.scrollPage = plan.page;
    // Both the spin value and the scroll position start from plan.value; the position is only
    // clamped once it is set or scrolled.
    control.scrollPosition = plan.value;
    controls[number] = control;
    creationOrder.push_back(number);
    return number;
  }
  void DestroyControl(int control) override {
    std::lock_guard guard(lock_);
    controls.erase(control);
    destroyed_.push_back(control);
  }
  void EnableControl(int control, bool enabled) override {
    Change(control, [&](FakeControl& c) { c.enabled = enabled; });
  }
  int SpinValue(int control) override { return Read(control, &FakeControl::spinValue); }
  void SetChecked(int control, bool checked) override {
    Change(control, [&](FakeControl& c) { c.checked = checked; });
  }
  void SetScrollPage(int control, int page) override {
    Change(control, [&](FakeControl& c) {
      // The page is capped at 999 and the position is clamped again; with page 200 the last
      // position is 800, so 900 becomes 800.
      c.scrollPage = std::min(page, 999);
      c.scrollPosition = ClampScroll(c, c.scrollPosition);
    });
  }
  void SetScrollPosition(int control, int position) override {
    Change(control, [&](FakeControl& c) { c.scrollPosition = ClampScroll(c, position); });
  }
  void SetText(int control, std::string_view text) override {
    Change(control, [&](FakeControl& c) {
      c.text = text;
      ++c.textChanges;
    });
  }
  void SetListItems(int control, const std::vector<std::string>& items) override {
    Change(control, [&](FakeControl& c) {
      c.items = items;
      c.selection = -1;
    });
  }
  void SelectListItem(int control, int index) override {
    Change(control,
           [&](FakeControl& c) { c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1; });
  }
  int ListSelection(int control) override {
    std::lock_guard guard(lock_);
    auto found = controls.find(control);
    return found == controls.end() ? -1 : found->second.selection;
  }
  void SetAddressValue(int control, std::uint32_t value) override {
    Change(control, [&](FakeControl& c) { c.address = value; });
  }
  void SetAccessibleName(int control, const AccessibleName& name) override {
    Change(control, [&](FakeControl& c) {
      c.accessibleName = name;
      ++c.nameChanges;
    });
  }

  void SetPicture(int control, std::shared_ptr<const Image> picture) override {
    Change(control, [&](FakeControl& c) {
      c.picture = std::move(picture);
      ++c.pictureChanges;
    });
  }
  bool IsChecked(int control) override { return Read(control, &FakeControl::checked); }
  std::uint32_t AddressValue(int control) override { return Read(control, &FakeControl::address); }
  int ScrollPosition(int control) override { return Read(control, &FakeControl::scrollPosition); }
  void MoveControl(int control, int x, int y) override {
    Change(control, [&](FakeControl& c) {
      c.x = x;
      c.y = y;
      ++c.moves;
    });
  }
  int ControlTop(int control) override { return Read(control, &FakeControl::y); }
  void ShowControl(int control, bool shown) override {
    Change(control, [&](FakeControl& c) { c.shown = shown; });
  }
  // The end request is queued behind any inputs already waiting, so the program reaches it only
  // after handling those.
  void RequestEnd(int exitCode) override { Queue({EventKind::EndRequest, 0, exitCode}); }
  void EditClientLog(const std::function<void(ClientLogRows&)>& edit) override {
    std::lock_guard guard(logLock_);
    // The edit runs while both locks are held, so two log edits never overlap and the control
    // state cannot change during an edit.
    std::lock_guard stateGuard(lock_);
    edit(log);
  }

  UiEvent WaitEvent(int timeoutMs) override {
    std::lock_guard guard(lock_);
    waitTimeouts.push_back(timeoutMs);
    // With no queued input, current_ is reset, so both the event and the following Pointer read
    // are defaults.
    if (inputs_.empty()) {
      current_ = {};
      return {};
    }
    current_ = inputs_.front();
    inputs_.pop_front();
    return current_.event;
  }
  PointerState Pointer() override {
    std::lock_guard guard(lock_);
    return current_.pointer;
  }
  // The display's DPI that the program is told; a test changes it and queues EventKind::DpiChanged.
  int dpi = 96;
  int Dpi() override {
    std::lock_guard guard(lock_);
    return dpi;
  }

  MessageAnswer ShowMessage(std::string_view title, std::string_view text, MessageIcon icon,
                            MessageButtons buttons) override {
    std::lock_guard guard(lock_);
    calls.push_back("ShowMessage");
    messages.push_back({std::string(title), std::string(text), icon, buttons});
    // Ok-only boxes always answer Ok and leave the queued answers for the next Yes/No box.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) return MessageAnswer::No;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

 private:
  static int ClampScroll(const FakeControl& bar, int position) {
    // The position runs from 1 to max(1, 1000 − page): page 0 gives 1..1000, and page 1000 or more
    // gives only 1.
    const int last = std::max(1, 1000 - bar.scrollPage);
    return std::clamp(position, 1, last);
  }
  template <typename Edit>
  void Change(int control, Edit edit) {
    std::lock_guard guard(lock_);
    auto found = controls.find(control);
    if (found != controls.end()) edit(found->second);
  }
  template <typename Field>
  Field Read(int control, Field FakeControl::*field) {
    std::lock_guard guard(lock_);
    auto found = controls.find(control);
    return found == controls.end() ? Field{} : found->second.*field;
  }

  // Recursive, so a log edit callback may call back into this fake on the same thread.
  std::recursive_mutex lock_;
  // Serializes EditClientLog calls and is always taken before lock_.
  std::mutex logLock_;
  std::deque<Input> inputs_;
  Input current_;
  int nextAutoNumber_ = 1000;
  std::vector<int> destroyed_;
};

}  // namespace tv::fakes
