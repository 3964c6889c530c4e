/*
 * Turns the PNG artwork into decoded status pictures for a DPI, composes the opaque status canvas
 * from a backdrop and a frame's draws, and runs the animator loop. The main thread publishes a DPI
 * and backdrop through StatusViewScale. Before each frame the loop compares its version, and on a
 * change it remakes its pictures and forgets what is on screen. Then it steps the animation,
 * scales the draws to the pictures' DPI and hands the view a new canvas only when those draws
 * differ from the last ones handed over.
 */
#include "status/status_animator.h"

#include <optional>
#include <thread>
#include <vector>

#include "assets/catalogue.h"
#include "platform/scaled_artwork.h"
#include "shared/main_window_layout.h"
#include "shared/numbered.h"

namespace tv {

StatusPictureData EmbeddedStatusPictureData() {
  return {assets::kStatusBackdrop, assets::kStoppedPicture, assets::kNoAccessPicture, assets::kServingPicture};
}

std::map<int, StatusPictureData> EmbeddedLargerStatusPictureData() {
  std::map<int, StatusPictureData> larger;
  for (const assets::ScaledPictures& scale : assets::LargerScalePictures()) {
    // Keyed by each scale's DPI; a DPI listed twice keeps the later entry.
    larger[scale.dpi] = {{}, scale.stopped, scale.noAccess, scale.serving};
  }
  return larger;
}

const Image& StatusPictures::Picture(StatusState state) const {
  switch (state) {
    case StatusState::Stopped:
      return stopped;
    case StatusState::NoAccess:
      return noAccess;
    case StatusState::Serving:
      return serving;
  }
  // The stopped picture serves for any state the switch does not name.
  return stopped;
}

namespace {

void MakeOpaque(Image& image) {
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) image.At(x, y).a = 255;
  }
}

}  // namespace

StatusPictures DecodeStatusPictures(const StatusPictureData& data) {
  const auto decode = [](std::span<const unsigned char> png) { return DecodePng(png).value_or(Image{}); };
  StatusPictures pictures{decode(data.backdrop), decode(data.stopped), decode(data.noAccess), decode(data.serving)};
  // Only the backdrop is forced opaque; the state pictures keep their alpha for blending.
  MakeOpaque(pictures.backdrop);
  return pictures;
}

StatusPictures MakeStatusPictures(int dpi, const StatusPictureData& base,
                                  const std::map<int, StatusPictureData>& larger, const Image* backdrop) {
  if (dpi == kBaseDpi) return DecodeStatusPictures(base);
  const StatusPictureData& artwork = ArtworkFor(dpi, base, larger);
  // The pictures are 100x101 at 96 DPI.
  const int width = ScaleForDpi(100, dpi), height = ScaleForDpi(101, dpi);
  const auto decode = [&](std::span<const unsigned char> png) {
    return DecodeAtSize(png, width, height).value_or(Image{});
  };
  // The pictures carry `dpi`, which ComposeStatusCanvas uses to size the canvas.
  StatusPictures pictures{backdrop ? *backdrop : Image{}, decode(artwork.stopped), decode(artwork.noAccess),
                          decode(artwork.serving), dpi};
  MakeOpaque(pictures.backdrop);
  return pictures;
}

// At 144 DPI the view {80, 80, 141, 212} becomes {120, 120, 212, 318}, because right and bottom
// are scaled as edges.
Rect StatusCanvasRect(int dpi) { return ScaleRect(PlaceOf(kStatusView).rect, dpi); }

Image StatusBackdropFrom(const Image& mainBackdrop, int dpi) {
  const Rect view = StatusCanvasRect(dpi);
  // The cut is the same scaled rectangle as the canvas, so the backdrop fills it exactly at that
  // DPI.
  return CopyRect(mainBackdrop, view.x, view.y, view.width, view.height);
}

Image ComposeStatusCanvas(const StatusPictures& pictures, std::span<const StatusDraw> draws) {
  const Rect view = StatusCanvasRect(pictures.dpi);
  Image canvas(view.width, view.height);
  DrawOpaque(canvas, pictures.backdrop, 0, 0);
  for (const StatusDraw& draw : draws) DrawBlended(canvas, pictures.Picture(draw.picture), draw.x, draw.y);
  return canvas;
}

void StatusViewScale::Set(int dpi, std::shared_ptr<const Image> backdrop) {
  // The setting and the version are both written under the lock. A Get after a changed Version
  // therefore returns a whole setting at least that new.
  std::lock_guard guard(lock_);
  setting_.dpi = dpi;
  setting_.backdrop = std::move(backdrop);
  // version_ is written only here and under the lock, so load plus one cannot lose a count between
  // two Set calls.
  setting_.version = version_.load() + 1;
  version_.store(setting_.version);
}

StatusViewScale::Setting StatusViewScale::Get() const {
  std::lock_guard guard(lock_);
  return setting_;
}

void RunStatusAnimator(Ui& ui, const StatusAnimatorOptions& options) {
  // Without a StatusViewScale the default holds throughout: 96 DPI, no backdrop and version 0,
  // which never differs.
  StatusViewScale::Setting scale = options.scale ? options.scale->Get() : StatusViewScale::Setting{};
  const auto makePictures = [&options](const StatusViewScale::Setting& setting) {
    return MakeStatusPictures(setting.dpi, options.pictures, options.largerPictures, setting.backdrop.get());
  };
  StatusPictures pictures = makePictures(scale);
  StatusAnimation animation = StartStatusAnimation(ReadStatusState(ui));
  // What the view shows. The bob moves a fraction of a pixel a frame, so most frames would draw the
  // very picture already on screen: those are neither composed nor handed over.
  std::optional<std::vector<StatusDraw>> onScreen;
  const bool forever = options.frames == kStatusFramesForever;
  // When `forever` is set, frame stays 0 and the loop never ends. Otherwise it runs `frames`
  // times, and not at all for 0 or any negative count other than -1.
  for (int frame = 0; forever || frame < options.frames; frame += forever ? 0 : 1) {
    if (options.scale && options.scale->Version() != scale.version) {
      // The display changed: the animation goes on from where it is, on pictures made anew.
      scale = options.scale->Get();
      pictures = makePictures(scale);
      // Forgetting the screen forces the next frame to be composed, even when its draws equal
      // those of the old scale.
      onScreen.reset();
    }
    const StatusFrame next = StepStatusAnimation(animation, ReadStatusState(ui));
    animation = next.animation;
    std::vector<StatusDraw> draws = StatusDrawsAt(next, pictures.dpi);
    // An empty optional never equals a vector, so the first frame is always handed over.
    if (draws != onScreen) {
      ui.SetPicture(kStatusView, std::make_shared<const Image>(ComposeStatusCanvas(pictures, draws)));
      onScreen = std::move(draws);
    }
    if (options.sleep) {
      options.sleep(kStatusFramePause);
    } else {
      std::this_thread::sleep_for(kStatusFramePause);
    }
  }
}

}  // namespace tv
