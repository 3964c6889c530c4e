// The main window's pictures, the status view's and the connect window's code, made for the
// display's DPI: unchanged at 96, the size of their scaled places at any other, drawn for the scale
// where the artwork has it, and made anew when the DPI changes while the program runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "access_editor/address_pane.h"
#include "app/main_window.h"
#include "app/program.h"
#include "assets/catalogue.h"
#include "connect/connect_window.h"
#include "fakes/fake_program.h"
#include "platform/scaled_artwork.h"
#include "shared/dpi_scale.h"
#include "shared/program_state.h"
#include "status/status_animator.h"
#include "unit/zbar_reader.h"

namespace tv {
namespace {

std::uint64_t Hash(const Image& image, std::uint64_t hash = 14695981039346656037ull) {
  const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (int value : {image.Width(), image.Height()}) {
    for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  for (const Rgba& p : image.Pixels()) {
    mix(p.r);
    mix(p.g);
    mix(p.b);
    mix(p.a);
  }
  return hash;
}

// The width and height a PNG's header announces.
std::pair<int, int> PngSize(std::span<const unsigned char> png) {
  const auto word = [&png](std::size_t at) {
    return static_cast<int>(std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                            std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]});
  };
  return {word(16), word(20)};
}

constexpr std::uint32_t kHome = 192u | 168u << 8 | 1u << 16 | 20u << 24;

NetworkAdapter HomeAdapter() {
  NetworkAdapter adapter;
  adapter.up = true;
  adapter.hasDefaultGateway = true;
  adapter.addresses = {kHome};
  return adapter;
}

// The program on fakes, with the PC on a home network; the rows it adds are removed after each test.
struct ScaledProgram : ::testing::Test, fakes::ProgramHarness {
  ScaledProgram() { adapters.Set({HomeAdapter()}); }
  void TearDown() override {
    for (AddressRow* row = AddressRowList.load(); row;) delete std::exchange(row, row->next);
    AddressRowList = nullptr;
    ServerRunning = 0;
  }
  [[nodiscard]] std::vector<AddressRow*> Rows() const {
    std::vector<AddressRow*> rows;
    for (AddressRow* row = AddressRowList.load(); row; row = row->next) rows.push_back(row);
    return rows;
  }
};

// Each picture at 96 DPI, as the program made it before it knew of any other DPI (taken from the
// program of that time, on the same fakes: the label pictures with the fake font).
TEST_F(ScaledProgram, At96DpiEveryPictureIsTheOneTheProgramAlwaysMade) {
  const std::uint64_t kImages[kImageCount] = {
      0xf9406909c8812f60, 0xbd90fdfe09f35ac8, 0xac66efe44f42487c, 0x0b79b2c2ace6f443, 0xd9c845fb9d48d590,
      0x42fbb5a527c523c9, 0x8049c5dbc96547c4, 0x41d9b24b330f7b50, 0x7ad0afb2fe13c32c, 0x62c41098a33d277b,
      0xf3f564e0591e5696, 0x24ca2e632dca2356, 0x3155af257ccaee11, 0x8b84bf9aa6c8308a};
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  for (int n = 0; n < kImageCount; ++n) {
    ASSERT_TRUE(program.Images().Has(n)) << n;
    EXPECT_EQ(Hash(*program.Images().Get(n)), kImages[n]) << "image " << n;
  }
  EXPECT_EQ(text.loadedFonts, std::vector<std::string>{"Arial 11"});

  ui.ChooseMenuEntry(kConnectMenuEntry);
  ASSERT_TRUE(program.MainLoopPass());
  ASSERT_TRUE(ui.Control(kConnectCodeView).picture);
  EXPECT_EQ(Hash(*ui.Control(kConnectCodeView).picture), 0x2973088b91d853ccu);

  // The status view's first 120 frames, the server started once 40 pictures were shown.
  StatusAnimatorOptions options;
  options.frames = 120;
  std::uint64_t frames = 14695981039346656037ull;
  options.sleep = [&](std::chrono::milliseconds) {
    const fakes::FakeControl view = ui.Control(kStatusView);
    frames = Hash(*view.picture, frames);
    if (view.pictureChanges == 40) ServerRunning = 1;
  };
  RunStatusAnimator(ui, options);
  EXPECT_EQ(frames, 0x08e63b2c3336f659u);
}

TEST(ArtworkForTest, TheScaleDrawnForTheDpiOrTheNextLargerOne) {
  const std::map<int, int> larger = {{120, 120}, {144, 144}, {168, 168}, {192, 192}};
  const std::pair<int, int> cases[] = {{72, 96},
                                       {96, 96},
                                       {97, 120},
                                       {120, 120},
                                       {121, 144},
                                       {132, 144},
                                       {144, 144},
                                       {150, 168},
                                       {168, 168},
                                       {180, 192},
                                       {192, 192},
                                       // Nothing larger exists: the largest.
                                       {240, 192},
                                       {480, 192}};
  for (const auto& [dpi, expected] : cases) {
    EXPECT_EQ(ArtworkFor(dpi, 96, larger), expected) << dpi;
  }
  EXPECT_EQ(ArtworkFor(192, 96, std::map<int, int>{}), 96) << "without larger artwork, the base";
}

// Up to 200 % every picture is made from artwork at least as large as it: reduced, never enlarged.
TEST(ArtworkForTest, NoEmbeddedPictureIsEnlargedUpTo200Percent) {
  const StartUpPictures base = EmbeddedStartUpPictures();
  const std::map<int, StartUpPictures> larger = EmbeddedLargerStartUpPictures();
  const StatusPictureData statusBase = EmbeddedStatusPictureData();
  const std::map<int, StatusPictureData> statusLarger = EmbeddedLargerStatusPictureData();
  ASSERT_EQ(larger.size(), 4u);
  for (int dpi = 96; dpi <= 192; ++dpi) {
    SCOPED_TRACE(dpi);
    const StartUpPictures& artwork = ArtworkFor(dpi, base, larger);
    const auto [width, height] = PngSize(artwork.mainBackdrop);
    const Rect client = MainBackdropRect(dpi);
    EXPECT_GE(width, client.width);
    EXPECT_GE(height, client.height);
    const auto [sheetWidth, sheetHeight] = PngSize(artwork.logoSheet);
    const Rect logo = ScaleRect(PlaceOf(kLogoView).rect, dpi);
    EXPECT_GE(sheetWidth - 2, logo.width);
    EXPECT_GE((sheetHeight - 4) / 3, logo.height);
    for (auto icon : {artwork.addIcon, artwork.removeIcon, artwork.infoIcon})
      EXPECT_GE(PngSize(icon).first, IconSize(dpi));
    const StatusPictureData& status = ArtworkFor(dpi, statusBase, statusLarger);
    for (auto shield : {status.stopped, status.noAccess, status.serving}) {
      EXPECT_GE(PngSize(shield).first, ScaleForDpi(100, dpi));
      EXPECT_GE(PngSize(shield).second, ScaleForDpi(101, dpi));
    }
  }
}

TEST(DecodeAtSizeTest, AsDrawnWhenTheSizeFitsResizedSmoothlyOtherwiseNothingWithoutAPicture) {
  const Image drawn = *DecodePng(assets::kServingPicture150);
  EXPECT_EQ(DecodeAtSize(assets::kServingPicture150, 150, 152), drawn);
  EXPECT_EQ(DecodeAtSize(assets::kServingPicture150, 138, 140), ResizeSmooth(drawn, 138, 140));
  const unsigned char notAPng[] = {'n', 'o'};
  EXPECT_FALSE(DecodeAtSize(notAPng, 150, 152).has_value());
  EXPECT_FALSE(DecodeAtSize(assets::kServingPicture150, 0, 152).has_value());
}

// Every label except inside its text's box (with the halo around it) is the backdrop under it.
void ExpectLabelJoinsTheBackdrop(const Image& label, const Image& backdrop, Rect place, Rect text, int spread) {
  int white = 0;
  for (int y = 0; y < label.Height(); ++y) {
    for (int x = 0; x < label.Width(); ++x) {
      const bool nearText = x >= text.x - spread && x < text.x + text.width + spread && y >= text.y - spread &&
                            y < text.y + text.height + spread;
      if (!nearText) {
        ASSERT_EQ(label.At(x, y), backdrop.At(place.x + x, place.y + y)) << x << "," << y;
      }
      if (label.At(x, y) == Rgba{255, 255, 255, 255}) ++white;
    }
  }
  EXPECT_GT(white, 0);
  // The text is the font's full height: its glyphs reach the bottom row of its box.
  if (text.y + text.height - 1 < label.Height()) {
    EXPECT_EQ(label.At(text.x, text.y + text.height - 1), (Rgba{255, 255, 255, 255}));
  }
}

TEST_F(ScaledProgram, AtAnyOtherDpiEachPictureHasTheSizeOfItsScaledPlace) {
  for (int dpi : {120, 132, 144, 168, 192, 240}) {
    SCOPED_TRACE(dpi);
    fakes::ProgramHarness harness;
    harness.ui.dpi = dpi;
    harness.settings.statusAnimator.frames = 1;
    harness.settings.statusAnimator.sleep = [](std::chrono::milliseconds) {};
    Program program = harness.Make();
    ASSERT_TRUE(program.StartUp());
    EXPECT_TRUE(harness.ui.messages.empty());
    EXPECT_EQ(harness.text.loadedFonts, std::vector<std::string>{"Arial 11 at " + std::to_string(dpi)});
    const ImageTable& images = program.Images();
    const Rect client = MainBackdropRect(dpi);
    ASSERT_TRUE(images.Has(kMainBackdropImage));
    const Image& backdrop = *images.Get(kMainBackdropImage);
    EXPECT_EQ(backdrop.Width(), client.width);
    EXPECT_EQ(backdrop.Height(), client.height);
    EXPECT_EQ(harness.ui.backdrops.at(kMainWindow), images.Get(kMainBackdropImage));

    // Every picture control of the layout shows its picture, the size of its scaled rectangle.
    for (const ControlPlace& place : kMainWindowLayout) {
      if (place.picture == kNoImage || place.kind != ControlKind::Picture) continue;
      SCOPED_TRACE(place.number);
      const Rect rect = ScaleRect(place.rect, dpi);
      const std::shared_ptr<const Image> shown = harness.ui.Control(place.number).picture;
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown, images.Get(place.picture));
      EXPECT_EQ(shown->Width(), rect.width);
      EXPECT_EQ(shown->Height(), rect.height);
    }
    for (int logo : {kLogoHover, kLogoPressed}) {
      EXPECT_EQ(images.Get(logo)->Width(), ScaleRect(PlaceOf(kLogoView).rect, dpi).width);
    }
    const Rect pane = ScaleRect(kAddressPaneRect, dpi);
    EXPECT_EQ(*images.Get(kPaneBackdropImage), CopyRect(backdrop, pane.x, pane.y, pane.width, pane.height));
    EXPECT_EQ(harness.ui.backdrops.at(kAddressListPane), images.Get(kPaneBackdropImage));
    for (int icon : {kAddIconImage, kRemoveIconImage, kInfoIconImage}) {
      EXPECT_EQ(images.Get(icon)->Width(), ScaleForDpi(16, dpi));
      EXPECT_EQ(images.Get(icon)->Height(), ScaleForDpi(16, dpi));
    }
    EXPECT_EQ(harness.ui.Control(kAddAddressButton).picture, images.Get(kAddIconImage));

    // The labels: rasterised in a font of the scaled size (the fake's cells grow with the DPI),
    // placed by the scaled figures, over the backdrop they stand on.
    const int cellWidth = ScaleForDpi(6, dpi), cellHeight = ScaleForDpi(11, dpi), spread = ScaleForDpi(1, dpi);
    const Rect port = ScaleRect(PlaceOf(kPortLabel).rect, dpi);
    ExpectLabelJoinsTheBackdrop(*images.Get(kPortLabelImage), backdrop, port,
                                {0, ScaleForDpi(19, dpi) - cellHeight, 5 * cellWidth, cellHeight}, spread);
    const Rect all = ScaleRect(PlaceOf(kAllowAllLabel).rect, dpi);
    ExpectLabelJoinsTheBackdrop(*images.Get(kAllowAllLabelImage), backdrop, all,
                                {0, ScaleForDpi(15, dpi) - cellHeight, 27 * cellWidth, cellHeight}, spread);
    const Rect dash = ScaleRect(PlaceOf(kRangeDashLabel).rect, dpi);
    ExpectLabelJoinsTheBackdrop(*images.Get(kRangeDashImage), backdrop, dash,
                                {(dash.width - cellWidth) / 2, -ScaleForDpi(5, dpi), cellWidth, cellHeight}, spread);

    // The status view: its canvas the size of its scaled place, over the backdrop beneath it (the
    // first frame's picture has only just begun to come in at the top).
    ASSERT_EQ(harness.threads.size(), 3u);
    harness.threads[2]();
    const std::shared_ptr<const Image> canvas = harness.ui.Control(kStatusView).picture;
    ASSERT_TRUE(canvas);
    const Rect view = ScaleRect(PlaceOf(kStatusView).rect, dpi);
    ASSERT_EQ(canvas->Width(), view.width);
    ASSERT_EQ(canvas->Height(), view.height);
    const Image below = CopyRect(*canvas, 0, view.height / 4, view.width, view.height - view.height / 4);
    EXPECT_EQ(below, CopyRect(backdrop, view.x, view.y + view.height / 4, view.width, view.height - view.height / 4));
  }
}

TEST_F(ScaledProgram, AScalesArtworkIsShownAsDrawnAndBetweenScalesTheNextLargerIsReduced) {
  const Image drawn150 = *DecodePng(assets::kMainBackdrop150);
  const std::pair<int, Image> cases[] = {
      {144, drawn150},
      {132, *ResizeSmooth(drawn150, 880, 660)},
      {240, *ResizeSmooth(*DecodePng(assets::kMainBackdrop200), 1600, 1200)},
  };
  for (const auto& [dpi, expected] : cases) {
    SCOPED_TRACE(dpi);
    fakes::ProgramHarness harness;
    harness.ui.dpi = dpi;
    Program program = harness.Make();
    ASSERT_TRUE(program.StartUp());
    EXPECT_EQ(*program.Images().Get(kMainBackdropImage), expected);
  }
  const StatusPictures status =
      MakeStatusPictures(144, EmbeddedStatusPictureData(), EmbeddedLargerStatusPictureData(), nullptr);
  EXPECT_EQ(status.serving, *DecodePng(assets::kServingPicture150));
  EXPECT_EQ(status.stopped, *DecodePng(assets::kStoppedPicture150));
}

// The pictures the user sees after a move to a display of `dpi`.
void ExpectPicturesFor(int dpi, fakes::FakeUi& ui, const Program& program) {
  const ImageTable& images = program.Images();
  const Rect client = MainBackdropRect(dpi);
  ASSERT_TRUE(ui.backdrops.at(kMainWindow));
  EXPECT_EQ(ui.backdrops.at(kMainWindow)->Width(), client.width);
  EXPECT_EQ(ui.backdrops.at(kAddressListPane), images.Get(kPaneBackdropImage));
  EXPECT_EQ(images.Get(kPaneBackdropImage)->Width(), ScaleRect(kAddressPaneRect, dpi).width);
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.picture == kNoImage) continue;
    SCOPED_TRACE(place.number);
    const std::shared_ptr<const Image> shown = ui.Control(place.number).picture;
    ASSERT_TRUE(shown);
    const Rect rect = ScaleRect(place.rect, dpi);
    const int width = place.kind == ControlKind::ImageButton ? IconSize(dpi) : rect.width;
    const int height = place.kind == ControlKind::ImageButton ? IconSize(dpi) : rect.height;
    EXPECT_EQ(shown->Width(), width);
    EXPECT_EQ(shown->Height(), height);
  }
}

TEST_F(ScaledProgram, ADpiChangeHandsEveryPictureOverAnewAndKeepsEverythingElse) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  // Three rows, the list scrolled, a box ticked, a client logged, the pointer over the logo and
  // the connect window open.
  for (std::uint32_t last : {31u, 32u, 33u}) {
    ui.Press(kAddAddressButton);
    ASSERT_TRUE(program.MainLoopPass());
    ui.TypeAddress(Rows().back()->addressField, 192u | 168u << 8 | 1u << 16 | last << 24);
  }
  ui.Scroll(kAddressScroll, 200);
  const int scrolled = ui.ScrollPosition(kAddressScroll);
  ASSERT_GT(scrolled, 1);
  ui.SetChecked(kAllowListBox, true);
  ui.EditClientLog([](ClientLogRows& rows) {
    rows.push_back({"10:00:00", "192.168.1.31", "phone", "Android", "1", "0"});
  });
  ui.ChooseMenuEntry(kConnectMenuEntry);
  ASSERT_TRUE(program.MainLoopPass());
  ui.Queue({EventKind::Other}, {120, 50, false});
  ASSERT_TRUE(program.MainLoopPass());
  ASSERT_EQ(ui.Control(kLogoView).picture, program.Images().Get(kLogoHover));
  const std::vector<int> created = ui.creationOrder;
  const std::map<int, fakes::FakeControl> before = ui.controls;
  const ClientLogRows log = ui.Log();

  ui.dpi = 192;
  ui.Queue({EventKind::DpiChanged}, {120, 50, false});
  ASSERT_TRUE(program.MainLoopPass());

  ExpectPicturesFor(192, ui, program);
  EXPECT_EQ(ui.Control(kLogoView).picture, program.Images().Get(kLogoHover)) << "the logo as the pointer has it";
  for (const AddressRow* row : Rows()) {
    EXPECT_EQ(ui.Control(row->infoButton).picture, program.Images().Get(kInfoIconImage));
    EXPECT_EQ(ui.Control(row->removeButton).picture, program.Images().Get(kRemoveIconImage));
  }
  EXPECT_EQ(program.Images().Get(kInfoIconImage)->Width(), 32);
  // The connect window's code: made for 192 DPI, 14 pixels a module, and still read by a phone.
  const std::shared_ptr<const Image> code = ui.Control(kConnectCodeView).picture;
  ASSERT_TRUE(code);
  const Rect square =
      ScaleRect({(kConnectClientWidth - kConnectCodeArea) / 2, 0, kConnectCodeArea, kConnectCodeArea}, 192);
  EXPECT_EQ(code->Width(), square.width);
  EXPECT_EQ(code->Height(), square.height);
  EXPECT_EQ(DecodeWithZbar(*code, "dpi_change"), "http://192.168.1.20/\n");
  EXPECT_TRUE(ui.OwnedWindowOpen(kConnectWindow));

  // Nothing else: no control made or destroyed, every one where it was with what it held.
  EXPECT_EQ(ui.creationOrder, created);
  ASSERT_EQ(ui.controls.size(), before.size());
  for (const auto& [number, was] : before) {
    SCOPED_TRACE(number);
    const fakes::FakeControl now = ui.Control(number);
    EXPECT_EQ(now.x, was.x);
    EXPECT_EQ(now.y, was.y);
    EXPECT_EQ(now.shown, was.shown);
    EXPECT_EQ(now.checked, was.checked);
    EXPECT_EQ(now.address, was.address);
    EXPECT_EQ(now.text, was.text);
    EXPECT_EQ(now.items, was.items);
    EXPECT_EQ(now.scrollPosition, was.scrollPosition);
  }
  EXPECT_EQ(ui.ScrollPosition(kAddressScroll), scrolled);
  EXPECT_EQ(ui.Log(), log);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(text.loadedFonts, (std::vector<std::string>{"Arial 11", "Arial 11 at 192"}));

  // And back again: the pictures of 96 DPI, as they were made at start-up.
  ui.dpi = 96;
  ui.Queue({EventKind::DpiChanged});
  ASSERT_TRUE(program.MainLoopPass());
  ExpectPicturesFor(96, ui, program);
}

// The running animation goes on across a change of the DPI; only what it is drawn on changes.
TEST_F(ScaledProgram, TheStatusAnimationGoesOnDrawnForTheNewDpi) {
  constexpr int kChangeAfter = 30;
  std::vector<std::shared_ptr<const Image>> shown;
  Program* running = nullptr;
  settings.statusAnimator.frames = 70;
  settings.statusAnimator.sleep = [&](std::chrono::milliseconds) {
    shown.push_back(ui.Control(kStatusView).picture);
    if (shown.size() == kChangeAfter) {
      // The main thread's pass, between two frames.
      ui.dpi = 144;
      ui.Queue({EventKind::DpiChanged});
      ASSERT_TRUE(running->MainLoopPass());
    }
  };
  Program program = Make();
  running = &program;
  ASSERT_TRUE(program.StartUp());
  ASSERT_EQ(threads.size(), 3u);
  threads[2]();
  ASSERT_EQ(shown.size(), 70u);

  const StatusPictures at96 = DecodeStatusPictures(EmbeddedStatusPictureData());
  const Image backdrop144 = StatusBackdropFrom(*program.Images().Get(kMainBackdropImage), 144);
  const StatusPictures at144 =
      MakeStatusPictures(144, EmbeddedStatusPictureData(), EmbeddedLargerStatusPictureData(), &backdrop144);
  StatusAnimation animation = StartStatusAnimation(StatusState::Stopped);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const StatusFrame frame = StepStatusAnimation(animation, StatusState::Stopped);
    animation = frame.animation;
    const bool before = i < kChangeAfter;
    const std::vector<StatusDraw> draws = StatusDrawsAt(frame, before ? 96 : 144);
    ASSERT_TRUE(shown[i]);
    EXPECT_EQ(*shown[i], ComposeStatusCanvas(before ? at96 : at144, draws)) << "frame " << i;
  }
  EXPECT_EQ(shown.back()->Width(), ScaleRect(PlaceOf(kStatusView).rect, 144).width);
}

}  // namespace
}  // namespace tv
