#pragma once
// StatusAnimator: the thread that keeps StatusView's picture in step with the server's state.
// Every 10 ms it looks at the state and moves the animation on one frame; when the frame's picture
// differs from the one on screen, it composes a fresh canvas and hands it to the view. A canvas
// once handed over is never touched again: the window paints it from its own thread, so each
// change is a new image.
//
// The animation moves in 96-DPI pixels; the canvas is drawn for the display's DPI, which the main
// thread may change while the animation runs (StatusViewScale).
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "platform/image.h"
#include "platform/ui.h"
#include "shared/dpi_scale.h"
#include "status/status_animation.h"

namespace tv {

// The PNG data the animator decodes; the embedded pictures unless a test hands in others.
struct StatusPictureData {
  std::span<const unsigned char> backdrop;  // 141x212, opaque; none for the larger scales
  std::span<const unsigned char> stopped;   // 100x101 with alpha (at 100 %), and so the two below
  std::span<const unsigned char> noAccess;
  std::span<const unsigned char> serving;
};
// As drawn for 100 %.
[[nodiscard]] StatusPictureData EmbeddedStatusPictureData();
// As drawn for the larger scales, by the DPI each is drawn for; without a backdrop, which at those
// scales is cut from the main window's (StatusBackdropFrom).
[[nodiscard]] std::map<int, StatusPictureData> EmbeddedLargerStatusPictureData();

// Decoded pictures. One that cannot be decoded stays empty and is simply not drawn.
struct StatusPictures {
  Image backdrop;  // its alpha forced opaque, so that every canvas is opaque too
  Image stopped;
  Image noAccess;
  Image serving;
  int dpi = kBaseDpi;  // what they are made for, and the canvas with them
  [[nodiscard]] const Image& Picture(StatusState state) const;
};
// The pictures at 96 DPI.
[[nodiscard]] StatusPictures DecodeStatusPictures(const StatusPictureData& data);
// The pictures for `dpi`, from the artwork drawn for it (or the next larger, reduced), with
// `backdrop` as the view's backdrop; at 96 DPI the same as DecodeStatusPictures(base).
[[nodiscard]] StatusPictures MakeStatusPictures(int dpi, const StatusPictureData& base,
                                                const std::map<int, StatusPictureData>& larger, const Image* backdrop);

// The canvas's size at `dpi`: the view's rectangle there.
[[nodiscard]] Rect StatusCanvasRect(int dpi);
// The part of the main window's backdrop (made for `dpi`) that lies under the view.
[[nodiscard]] Image StatusBackdropFrom(const Image& mainBackdrop, int dpi);

// One frame's canvas, the view's size at the pictures' DPI (141x212 at 96) and opaque: the backdrop
// drawn opaque at (0, 0), then each draw blended by its picture's alpha, in order.
[[nodiscard]] Image ComposeStatusCanvas(const StatusPictures& pictures, std::span<const StatusDraw> draws);

// What the main thread tells the running animator: the DPI to draw the view for, and the view's
// backdrop at that DPI. The animator looks for a change before every frame, makes its pictures
// anew and goes on with its animation where it was.
class StatusViewScale {
 public:
  struct Setting {
    int dpi = kBaseDpi;
    std::shared_ptr<const Image> backdrop;  // StatusBackdropFrom; unused at 96 DPI
    unsigned version = 0;                   // counts the changes
  };
  // Any thread.
  void Set(int dpi, std::shared_ptr<const Image> backdrop);
  [[nodiscard]] Setting Get() const;
  // Cheap enough for every frame.
  [[nodiscard]] unsigned Version() const { return version_.load(); }

 private:
  mutable std::mutex lock_;
  Setting setting_;
  std::atomic<unsigned> version_{0};
};

inline constexpr std::chrono::milliseconds kStatusFramePause{10};
inline constexpr int kStatusFramesForever = -1;

struct StatusAnimatorOptions {
  StatusPictureData pictures = EmbeddedStatusPictureData();
  std::map<int, StatusPictureData> largerPictures = EmbeddedLargerStatusPictureData();
  // The display's DPI as the main thread keeps it; without one, 96 throughout.
  std::shared_ptr<const StatusViewScale> scale;
  // How many frames to run; the product runs without end.
  int frames = kStatusFramesForever;
  // Called after every frame with the pause before the next; real sleeping unless a test hands in
  // its own.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The thread body: decodes the pictures, starts the animation from the current state, then runs
// its frames. Reads the state through ReadStatusState and writes only StatusView's picture.
void RunStatusAnimator(Ui& ui, const StatusAnimatorOptions& options);

}  // namespace tv
