/*
 * Checks the Program's start-up, main loop and shutdown on the fake harness. It covers the order
 * of UI calls StartUp makes, the images it builds, steps that fail with a message and carry on, a
 * main window that will not open, foreground requests, closing, the logo's pictures and link, the
 * status picture's accessible name, default actions, background threads, and the exit after the
 * update check. Most tests make a Program, call StartUp or Run, queue events on the fake UI, step
 * with MainLoopPass and read what the fakes recorded. ServerRunning is a global flag; the one test
 * that sets it resets it at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/logo.h"
#include "app/main_window.h"
#include "app/program.h"
#include "shared/program_state.h"
#include "shared/version.h"
#include "app/texts.h"
#include "fakes/fake_program.h"

namespace tv {
namespace {

// Bytes that are not a PNG, so decoding any picture given them fails.
const unsigned char kNotAPng[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};

using Harness = fakes::ProgramHarness;

// Unlike the main-window fixture, this one does not start the program, so each test can break a
// setting first.
struct ProgramFixture : ::testing::Test, Harness {};

TEST_F(ProgramFixture, StartUpRunsItsStepsInOrderAndShowsNoMessageWhenAllIsWell) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  EXPECT_TRUE(ui.messages.empty());
  // The main window's controls, then the pane's: the pane opens after control 2, takes its own
  // backdrop and gets controls 12, 13 and 11 before the rest. The window is shown only after every
  // control is made.
  const std::vector<std::string> expected = {
      "Initialise",       "OpenMainWindow",   "SetWindowBackdrop 0", "CreateControl 7",     "CreateControl 6",
      "CreateControl 5",  "CreateControl 16", "CreateControl 17",    "CreateControl 9",     "CreateControl 1",
      "CreateControl 10", "CreateControl 2",  "OpenPane 1",          "SetWindowBackdrop 1", "CreateControl 12",
      "CreateControl 13", "CreateControl 11", "CreateControl 3",     "CreateControl 4",     "CreateControl 14",
      "CreateControl 15", "CreateControl 8",  "ShowMainWindow"};
  EXPECT_EQ(ui.calls, expected);
  EXPECT_EQ(network.starts, 1);
  EXPECT_EQ(text.loadedFonts, std::vector<std::string>{"Arial 11"});
  EXPECT_EQ(ui.mainWindowTitle, "Tastovolant v." TASTOVOLANT_VERSION);
  EXPECT_EQ(ui.clientWidth, kMainClientWidth);
  EXPECT_EQ(ui.clientHeight, kMainClientHeight);
  // Starting the program does not start the server.
  EXPECT_FALSE(ServerRunning.load());
}

TEST_F(ProgramFixture, StartUpBuildsTheBackdropLogoAndIconsAtTheirSizes) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  const ImageTable& images = program.Images();
  struct Size {
    int number, width, height;
  };
  const Rect logoView = PlaceOf(kLogoView).rect;
  // Image 0 fills the client area, image 5 is 242 by 331, images 6 to 8 are the logo frames at the
  // logo view's size, and 11 to 13 are 16-pixel icons.
  for (Size s : {Size{0, kMainClientWidth, kMainClientHeight}, Size{5, 242, 331},
                 Size{6, logoView.width, logoView.height}, Size{7, logoView.width, logoView.height},
                 Size{8, logoView.width, logoView.height}, Size{11, 16, 16}, Size{12, 16, 16}, Size{13, 16, 16}}) {
    SCOPED_TRACE(s.number);
    ASSERT_TRUE(images.Has(s.number));
    EXPECT_EQ(images.Get(s.number)->Width(), s.width);
    EXPECT_EQ(images.Get(s.number)->Height(), s.height);
  }
  EXPECT_EQ(ui.backdrops.at(kMainWindow), images.Get(0));
  const fakes::FakeControl& logo = ui.controls.at(kLogoView);
  EXPECT_FALSE(logo.enabled);
  EXPECT_EQ(logo.plan.rect.x, logoView.x);
  EXPECT_EQ(logo.plan.rect.y, logoView.y);
  EXPECT_EQ(logo.plan.rect.width, logoView.width);
  EXPECT_EQ(logo.plan.rect.height, logoView.height);
  EXPECT_EQ(logo.picture, images.Get(kLogoNormal));
}

// Each failing step shows its message, and start-up goes on with the next step.
TEST_F(ProgramFixture, EachFailingStepShowsItsMessageAndStartUpGoesOn) {
  struct Case {
    const char* name;
    void (*breakIt)(Harness&);
    std::vector<std::string> messages;
  };
  // Copies of the texts, so message lists compare as strings.
  const std::string pictures(texts::kPicturesFailed), icons(texts::kIconsFailed), font(texts::kFontFailed);
  const Case cases[] = {
      {"backdrop", [](Harness& f) { f.settings.pictures.mainBackdrop = kNotAPng; }, {pictures}},
      {"logo sheet", [](Harness& f) { f.settings.pictures.logoSheet = kNotAPng; }, {pictures}},
      {"first icon", [](Harness& f) { f.settings.pictures.addIcon = kNotAPng; }, {icons}},
      {"last icon", [](Harness& f) { f.settings.pictures.infoIcon = kNotAPng; }, {icons}},
      {"font", [](Harness& f) { f.text.failLoadFont = true; }, {font}},
      {"pictures and font",
       [](Harness& f) {
         f.settings.pictures.mainBackdrop = kNotAPng;
         f.text.failLoadFont = true;
       },
       {pictures, font}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case, so a setting broken in one case cannot reach the next.
    Harness f;
    c.breakIt(f);
    Program program = f.Make();
    ASSERT_TRUE(program.StartUp());
    EXPECT_EQ(f.MessageTexts(), c.messages);
    for (const auto& m : f.ui.messages) {
      EXPECT_EQ(m.title, "Fehler");
      EXPECT_EQ(m.icon, MessageIcon::Error);
      EXPECT_EQ(m.buttons, MessageButtons::Ok);
    }
    // Whatever failed, start-up still shows the main window.
    EXPECT_TRUE(f.ui.mainWindowShown);
  }
}

TEST_F(ProgramFixture, NoBackdropMeansNoBackgroundAndNoLogoSheetMeansNoLogo) {
  settings.pictures.mainBackdrop = kNotAPng;
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  EXPECT_FALSE(program.Images().Has(0));
  EXPECT_FALSE(program.Images().Has(5));  // not attempted after the backdrop failed
  EXPECT_FALSE(program.Images().Has(kLogoNormal));
  EXPECT_TRUE(ui.backdrops.empty());
  EXPECT_EQ(ui.controls.at(kLogoView).picture, nullptr);
}

// When the info icon fails, the add and remove icons stay 20 pixels wide instead of being scaled
// to 16 like the rest.
TEST_F(ProgramFixture, IconsStayUnscaledWhenOneOfThemFails) {
  settings.pictures.infoIcon = kNotAPng;
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  EXPECT_EQ(program.Images().Get(kAddIconImage)->Width(), 20);
  EXPECT_EQ(program.Images().Get(kRemoveIconImage)->Width(), 20);
  EXPECT_FALSE(program.Images().Has(kInfoIconImage));
}

TEST_F(ProgramFixture, WithoutTheMainWindowTheProgramEndsAfterTheMessage) {
  ui.failOpenMainWindow = true;
  Program program = Make();
  // Run returns kExitNoMainWindow after the message, which is the last UI call. The network is
  // cleaned up once, and the event wait never runs.
  EXPECT_EQ(program.Run(), kExitNoMainWindow);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string(texts::kMainWindowFailed)});
  EXPECT_EQ(ui.calls.back(), "ShowMessage");
  EXPECT_FALSE(ui.mainWindowShown);
  EXPECT_EQ(network.cleanups, 1);
  EXPECT_TRUE(ui.waitTimeouts.empty());
}

TEST_F(ProgramFixture, ForegroundIsAskedForUntilGrantedAndNotForever) {
  {
    // Three refusals give three counted requests before start-up goes on.
    ui.foregroundRefusals = 3;
    Program program = Make();
    ASSERT_TRUE(program.StartUp());
    EXPECT_EQ(ui.foregroundRequests, 3);
  }
  fakes::FakeUi refusing;
  // A value of -1 refuses every request, so asking stops at settings.foregroundRequests rather
  // than going on forever. This FakeUi is wired in through its own Ports.
  refusing.foregroundRefusals = -1;
  Program program(Ports{refusing, text, network, shell, connector, files, keys, adapters}, settings);
  ASSERT_TRUE(program.StartUp());
  EXPECT_EQ(refusing.foregroundRequests, settings.foregroundRequests);
}

TEST_F(ProgramFixture, ClosingTheMainWindowEndsWithExitCode200) {
  // An empty event, an unrelated one and then the close; the last event is queued only to show
  // that it stays unread.
  ui.Queue({});
  ui.Queue({EventKind::Other, 0});
  ui.QueueClose();
  ui.Queue({});  // never reached
  Program program = Make();
  EXPECT_EQ(program.Run(), 200);
  // Each of the three passes waits with a timeout of 3 before the close ends Run with 200.
  EXPECT_EQ(ui.waitTimeouts, (std::vector<int>{3, 3, 3}));
  EXPECT_TRUE(ui.InputsLeft());
  EXPECT_EQ(network.cleanups, 1);
}

// The logo's hot area: its first and last columns and rows.
constexpr int kHotLeft = kLogoHotArea.x, kHotTop = kLogoHotArea.y;
// Inclusive last column and row: x plus width minus 1.
constexpr int kHotRight = kLogoHotArea.x + kLogoHotArea.width - 1,
              kHotBottom = kLogoHotArea.y + kLogoHotArea.height - 1;

TEST(LogoTest, RectangleBoundsAreInclusive) {
  struct Case {
    int x, y;
    bool on;
  };
  // The cases show that both corners and the centre are on the logo, one pixel beyond any edge is
  // off, and -1,-1 is off.
  for (Case c : {Case{kHotLeft, kHotTop, true}, Case{kHotRight, kHotBottom, true}, Case{kHotLeft - 1, kHotTop, false},
                 Case{kHotRight + 1, kHotBottom, false}, Case{kHotLeft, kHotTop - 1, false},
                 Case{kHotRight, kHotBottom + 1, false},
                 Case{(kHotLeft + kHotRight) / 2, (kHotTop + kHotBottom) / 2, true}, Case{-1, -1, false}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PointerOnLogo(c.x, c.y), c.on);
  }
}

TEST_F(ProgramFixture, LogoFollowsThePointerAndItsButton) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  const UiEvent none{};
  struct Step {
    PointerState pointer;
    int picture;
  };
  // A press outside the hot area shows the normal frame, coming back into the area with the button
  // still down shows pressed again, and releasing there shows hover.
  const Step steps[] = {
      {{10, 10, false}, kLogoNormal},
      {{kHotLeft, kHotTop, false}, kLogoHover},
      {{kHotLeft, kHotTop, true}, kLogoPressed},
      {{kHotRight + 1, kHotBottom - 9, true}, kLogoNormal},
      {{kHotRight, kHotBottom, true}, kLogoPressed},
      {{kHotRight, kHotBottom, false}, kLogoHover},
      {{-1, -1, false}, kLogoNormal},
  };
  // All steps are queued first; each pass below takes one.
  for (const Step& s : steps) ui.Queue(none, s.pointer);
  int changes = ui.controls.at(kLogoView).pictureChanges;
  int shown = kLogoNormal;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.pointer.x << "," << s.pointer.y << " down " << s.pointer.leftButtonDown);
    ASSERT_TRUE(program.MainLoopPass());
    EXPECT_EQ(ui.controls.at(kLogoView).picture, program.Images().Get(s.picture));
    // The picture is set only when it changes.
    if (s.picture != shown) ++changes;
    shown = s.picture;
    EXPECT_EQ(ui.controls.at(kLogoView).pictureChanges, changes);
  }
  // An unchanged picture is not set again.
  ui.Queue(none, {-1, -1, false});
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(ui.controls.at(kLogoView).pictureChanges, changes);
}

TEST_F(ProgramFixture, ReleaseOnTheLogoOpensTheMakersSite) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  const UiEvent release{EventKind::LeftButtonUp, 0};
  // The first two points are corners of the hot area and open the site; the other two lie one
  // pixel outside and open nothing.
  for (PointerState p : {PointerState{kHotLeft, kHotTop}, PointerState{kHotRight, kHotBottom},
                         PointerState{kHotLeft - 1, kHotTop}, PointerState{kHotRight + 1, kHotBottom}}) {
    ui.Queue(release, p);
  }
  ui.Queue({EventKind::Other, 0}, {100, 50});  // not a release: nothing opens
  // A control event for the logo opens nothing either, so only two opens are recorded.
  ui.Queue({EventKind::Control, kLogoView}, {100, 50});
  while (ui.InputsLeft()) ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://site.test/?ref=Tastovolant_" TASTOVOLANT_VERSION,
                                                    "http://site.test/?ref=Tastovolant_" TASTOVOLANT_VERSION}));
}

// A screen reader hears the server's state from the device picture, in the connect window's words.
TEST_F(ProgramFixture, TheDevicePictureIsNamedByTheServersStateInWords) {
  const std::string stopped = "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"";
  const std::string nobody =
      "Der Server l\344uft auf Port 8080, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
      "Fernbedienung benutzen darf.";
  const std::string serving = "Der Server l\344uft auf Port 8080.";
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  const auto name = [&] { return ui.Control(kStatusView).accessibleName.name; };
  EXPECT_EQ(name(), stopped);

  // The server started (as its button does) and nobody ticked.
  ServerRunning = 1;
  network.serverPort = 8080;
  ui.Queue({EventKind::Other, 0});
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(name(), nobody);
  // Ticking "all" admits everyone, so the sentence drops the hint.
  ui.ClickBox(kAllowAllBox);
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(name(), serving);
  // The range alone, its fields blank: the picture shows serving, the words say nobody gets in.
  ui.ClickBox(kAllowRangeBox);
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(name(), nobody);
  ui.TypeAddress(kRangeFromField, 0x0100000A);  // 10.0.0.1
  ui.TypeAddress(kRangeToField, 0x0900000A);    // 10.0.0.9
  ui.Queue({EventKind::Other, 0});              // the typing's messages
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(name(), serving);

  // The name is set when it changes, not on every event: each setting tells a reader again.
  const int changes = ui.Control(kStatusView).nameChanges;
  for (int i = 0; i < 5; ++i) ui.Queue({EventKind::Other, 0});
  while (ui.InputsLeft()) ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(ui.Control(kStatusView).nameChanges, changes);
  // Reset, because the flag is global and later tests expect the server off.
  ServerRunning = 0;
}

TEST_F(ProgramFixture, AScreenReadersDefaultActionDoesWhatAReleaseOnThePictureDoes) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  // Activating a control runs its default action: the logo opens the site, the status picture
  // opens the connect window, and the port label has no action.
  ui.Queue({EventKind::Activated, kPortLabel});  // a picture without an action: nothing
  ui.Queue({EventKind::Activated, kLogoView});
  while (ui.InputsLeft()) ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(shell.opened, std::vector<std::string>{"http://site.test/?ref=Tastovolant_2.0.0"});
  EXPECT_FALSE(ui.OwnedWindowOpen(kConnectWindow));
  ui.Queue({EventKind::Activated, kStatusView});
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_TRUE(ui.OwnedWindowOpen(kConnectWindow));
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST_F(ProgramFixture, BackgroundThreadsStartOnceTheWindowIsInFront) {
  // Two refusals, then granted; the threads start only after that.
  ui.foregroundRefusals = 2;
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  // The harness records thread bodies without running them, so the count and order can be checked
  // and one can be run by hand.
  EXPECT_EQ(threads.size(), 3u) << "the address scroller, the update check, then the status animation";
  EXPECT_EQ(ui.foregroundRequests, 2);
}

TEST_F(ProgramFixture, ChoosingTheDownloadPageEndsTheProgramWithExitCode0) {
  // A manifest naming version 2.1.0. The content length is taken from its size, so the answer's
  // body is read whole.
  const std::string manifest = "ok|2.1.0|missing.dll|1|0123456789abcdef0123456789abcdef||";
  connector.scripts.push_back(fakes::Answering("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest.size()) +
                                               "\r\n\r\n" + manifest));
  // A queued Yes answers the download question.
  ui.answers.push_back(MessageAnswer::Yes);
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  ASSERT_EQ(threads.size(), 3u);
  threads[1]();  // the update check, run here to its end
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Wollen Sie Tastovolant Version 2.1.0 downloaden?");
  EXPECT_EQ(shell.opened, std::vector<std::string>{"http://site.test/software.php?name=Tastovolant"});
  // The download choice ends the main loop, so passes run until one returns false.
  while (program.MainLoopPass()) {
  }
  // Shutdown returns exit code 0 for this path and cleans up the network once.
  EXPECT_EQ(program.Shutdown(), 0);
  EXPECT_EQ(network.cleanups, 1);
}

}  // namespace
}  // namespace tv
