/*
 * One frame of the status animation, as a pure function of the last animation and the current
 * state. While sliding, both sprites move down three pixels a frame until the incoming one
 * arrives. A state change hands the new picture to the incoming sprite and restarts the slide.
 * Each frame lists its draws with their unrounded tops, which StatusDrawsAt scales to another DPI
 * before rounding.
 */
#include "status/status_animation.h"

#include "shared/dpi_scale.h"
#include "shared/text.h"

namespace tv {

namespace {

constexpr float kSlideStep = 3;
// The incoming sprite has arrived once its top edge lies strictly between these.
constexpr float kArrivalAbove = 60;
constexpr float kArrivalBelow = 70;
constexpr float kFirstStartY = -101;
constexpr float kNextStartY = -110;
constexpr float kBobLimit = 10;

}  // namespace

StatusAnimation StartStatusAnimation(StatusState current) {
  StatusAnimation animation;
  animation.sprites[0] = {current, kFirstStartY};
  animation.sprites[1] = {std::nullopt, 0};
  animation.shown = current;
  return animation;
}

StatusFrame StepStatusAnimation(StatusAnimation animation, StatusState current) {
  if (animation.moving) {
    for (StatusSprite& sprite : animation.sprites) sprite.y += kSlideStep;
    const float incomingY = animation.sprites[static_cast<std::size_t>(animation.incoming)].y;
    // From -101 the incoming top reaches 61 after 54 steps of 3, and from -110 after 57. The
    // window is wider than a step, so the slide always ends.
    if (incomingY > kArrivalAbove && incomingY < kArrivalBelow) {
      animation.moving = false;
      animation.incoming = 1 - animation.incoming;
      // The sprite that was leaving becomes the next incoming one and is parked at -110 above the
      // canvas until a change gives it a picture.
      animation.sprites[static_cast<std::size_t>(animation.incoming)].y = kNextStartY;
    }
  }

  if (current != animation.shown) {
    // A change during a slide swaps only the incoming sprite's picture; its position and the slide
    // go on.
    animation.sprites[static_cast<std::size_t>(animation.incoming)].picture = current;
    animation.moving = true;
    animation.shown = current;
  }

  StatusFrame frame;
  for (const StatusSprite& sprite : animation.sprites) {
    if (!sprite.picture) continue;
    const float top = sprite.y + animation.bob;
    frame.draws.push_back({*sprite.picture, kStatusSpriteX, RoundHalfToEven(top)});
    frame.tops.push_back(top);
  }

  // The bob moves after the draws are taken, so the first frame draws with bob 0. The sign flips
  // only once the bob passes ±10, so it swings slightly beyond before turning.
  animation.bob += animation.bobStep;
  if (animation.bob > kBobLimit || animation.bob < -kBobLimit) animation.bobStep = -animation.bobStep;

  frame.animation = animation;
  return frame;
}

std::vector<StatusDraw> StatusDrawsAt(const StatusFrame& frame, int dpi) {
  if (dpi == kBaseDpi) return frame.draws;
  std::vector<StatusDraw> draws;
  for (std::size_t i = 0; i < frame.draws.size(); ++i) {
    const StatusDraw& draw = frame.draws[i];
    // The unrounded top is scaled. At 144 DPI a top of 10.4 gives 15.6, hence 16, where the
    // rounded 10 would give 15. The drawn y serves where the frame holds no top for a draw.
    const double top = i < frame.tops.size() ? frame.tops[i] : draw.y;
    draws.push_back({draw.picture, ScaleForDpi(draw.x, dpi), RoundHalfToEven(top * dpi / kBaseDpi)});
  }
  return draws;
}

}  // namespace tv
