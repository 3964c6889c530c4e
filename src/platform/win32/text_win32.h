/*
 * Declares a GDI text renderer that owns one memory device context and one font; LoadFont selects
 * the font, and Measure and Rasterise then draw with it.
 */
#pragma once
#include <windows.h>

#include "platform/text.h"

namespace tv {

// Text through GDI, rasterised with grayscale antialiasing.
class GdiTextRenderer final : public TextRenderer {
 public:
  GdiTextRenderer();
  ~GdiTextRenderer() override;
  GdiTextRenderer(const GdiTextRenderer&) = delete;
  GdiTextRenderer& operator=(const GdiTextRenderer&) = delete;

  bool LoadFont(std::string_view face, int points, int dpi) override;
  TextSize Measure(std::string_view text) override;
  TextMask Rasterise(std::string_view text) override;

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace tv
