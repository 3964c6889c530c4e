#pragma once
// The logo in the top-left corner: which of its three pictures to show, and where it is clicked.
#include "platform/ui.h"
#include "shared/main_window_layout.h"

namespace tv {

[[nodiscard]] constexpr bool PointerOnLogo(int x, int y) { return kLogoHotArea.Contains(x, y); }

[[nodiscard]] constexpr int LogoPictureFor(const PointerState& pointer) {
  if (!PointerOnLogo(pointer.x, pointer.y)) return kLogoNormal;
  return pointer.leftButtonDown ? kLogoPressed : kLogoHover;
}

}  // namespace tv
