#include "app/main_window.h"

#include <algorithm>
#include <optional>
#include <span>

#include "access_editor/address_list_texts.h"
#include "app/texts.h"
#include "assets/catalogue.h"
#include "platform/scaled_artwork.h"
#include "shared/address_part_names.h"
#include "shared/texts.h"

namespace tv {

namespace {

[[nodiscard]] bool Load(ImageTable& images, int number, std::span<const unsigned char> png) {
  std::optional<Image> image = DecodePng(png);
  if (!image) return false;
  images.Set(number, std::make_shared<const Image>(std::move(*image)));
  return true;
}

}  // namespace

StartUpPictures EmbeddedStartUpPictures() {
  return {assets::kMainBackdrop, assets::kLogoSheet, assets::kAddIcon, assets::kRemoveIcon, assets::kInfoIcon};
}

std::map<int, StartUpPictures> EmbeddedLargerStartUpPictures() {
  std::map<int, StartUpPictures> larger;
  for (const assets::ScaledPictures& scale : assets::LargerScalePictures()) {
    larger[scale.dpi] = {scale.mainBackdrop, scale.logoSheet, scale.addIcon, scale.removeIcon, scale.infoIcon};
  }
  return larger;
}

Rect MainBackdropRect(int dpi) { return ScaleRect({0, 0, kMainClientWidth, kMainClientHeight}, dpi); }

int IconSize(int dpi) { return ScaleForDpi(16, dpi); }

bool LoadPictures(ImageTable& images, const StartUpPictures& pictures, int dpi) {
  const Rect client = MainBackdropRect(dpi);
  std::optional<Image> backdrop = DecodeAtSize(pictures.mainBackdrop, client.width, client.height);
  if (!backdrop) return false;
  images.Set(kMainBackdropImage, std::make_shared<const Image>(std::move(*backdrop)));
  return Load(images, kLogoSheetImage, pictures.logoSheet);
}

bool LoadIcons(ImageTable& images, const StartUpPictures& pictures, int dpi) {
  const bool all = Load(images, kAddIconImage, pictures.addIcon) &&
                   Load(images, kRemoveIconImage, pictures.removeIcon) &&
                   Load(images, kInfoIconImage, pictures.infoIcon);
  if (!all) return false;
  const int side = IconSize(dpi);
  for (int number : {kAddIconImage, kRemoveIconImage, kInfoIconImage}) {
    if (std::optional<Image> small = ResizeSmooth(*images.Get(number), side, side))
      images.Set(number, std::make_shared<const Image>(std::move(*small)));
  }
  return true;
}

void BuildLogoPictures(ImageTable& images, int dpi) {
  if (!images.Has(kLogoSheetImage)) return;
  const Image& sheet = *images.Get(kLogoSheetImage);
  // Three frames stacked in a grid of one-pixel lines, at whatever scale the sheet is drawn for.
  const int frameWidth = sheet.Width() - 2;
  const int frameHeight = (sheet.Height() - 4) / 3;
  // Each frame is made the size of the logo's control at the DPI.
  const Rect view = ScaleRect(PlaceOf(kLogoView).rect, dpi);
  // The cuts step by a frame's height while the sheet's frames step by one row more: the later
  // cuts start one and two rows above their frames, which is how the logo has always looked.
  for (int n = kLogoNormal; n <= kLogoPressed; ++n) {
    const Image cut = CopyRect(sheet, 1, 1 + (n - kLogoNormal) * frameHeight, frameWidth, frameHeight);
    if (std::optional<Image> logo = ResizeSmooth(cut, view.width, view.height)) {
      images.Set(n, std::make_shared<const Image>(std::move(*logo)));
    }
  }
}

namespace {

// The text a label picture shows, for a screen reader.
[[nodiscard]] std::string_view LabelText(int label) {
  switch (label) {
    case kPortLabel:
      return texts::kPortLabel;
    case kAllowAllLabel:
      return texts::kAllowAllLabel;
    case kAllowListLabel:
      return texts::kAllowListLabel;
    case kAllowRangeLabel:
      return texts::kAllowRangeLabel;
    default:
      return {};
  }
}

// What a screen reader is told: names for what shows no text of its own, the pictures' roles, and
// the access-mode labels as the boxes' texts, outlined where their click bands lie when a box has
// the keyboard focus.
void Describe(ControlPlan& plan) {
  using address_list_texts::kAddButtonName;
  using address_list_texts::kScrollBarName;
  const auto name = [&plan](std::string_view text) { plan.accessibleName.name = text; };
  if (const std::string_view label = LabelText(plan.number); !label.empty()) {
    plan.role = PictureRole::Text;
    name(label);
  }
  for (const LabelBand& band : kLabelBands) {
    if (band.label == plan.number) {
      plan.labelFor = band.box;
      const int left = std::max(band.area.x, plan.rect.x), top = std::max(band.area.y, plan.rect.y);
      const int right = std::min(band.area.x + band.area.width, plan.rect.x + plan.rect.width);
      const int bottom = std::min(band.area.y + band.area.height, plan.rect.y + plan.rect.height);
      plan.focusArea = {left - plan.rect.x, top - plan.rect.y, right - left, bottom - top};
    }
    if (band.box == plan.number) name(LabelText(band.label));
  }
  switch (plan.number) {
    case kLogoView:
      plan.role = PictureRole::Link;
      plan.defaultAction = texts::kLogoAction;
      name(texts::kLogoName);
      break;
    case kStatusView:
      // Named by the server's state once the program knows it.
      plan.role = PictureRole::Graphic;
      plan.defaultAction = texts::kStatusViewAction;
      break;
    case kPortSpin:
      plan.accessibleName = {std::string(texts::kPortName), {std::string(texts::kPortName)}};
      break;
    case kRangeFromField:
    case kRangeToField: {
      const std::string_view field = plan.number == kRangeFromField ? texts::kRangeFromName : texts::kRangeToName;
      plan.accessibleName = {std::string(field), AddressPartNames(field)};
      break;
    }
    case kAddressScroll:
      name(kScrollBarName);
      break;
    case kAddAddressButton:
      name(kAddButtonName);
      break;
    case kClientLog:
      name(texts::kClientLogName);
      break;
    default:
      break;
  }
}

// What a control needs beyond its place: ranges, texts, columns, and what a screen reader is told.
ControlPlan PlanFor(const ControlPlace& place, const ImageTable& images) {
  ControlPlan plan;
  plan.kind = place.kind;
  plan.number = place.number;
  plan.rect = place.rect;
  if (place.picture != kNoImage) plan.picture = images.Get(place.picture);
  switch (place.number) {
    case kLogoView:
      // The logo reacts to the pointer through the main loop, never as a control.
      plan.disabled = true;
      break;
    case kPortSpin:
      plan.minimum = 0;
      plan.maximum = 6500;
      plan.value = 80;
      break;
    case kServerButton:
      plan.text = texts::kStartServer;
      break;
    case kAddressScroll:
      plan.minimum = 1;
      plan.maximum = 1000;
      plan.page = 100;
      plan.value = 1;
      break;
    case kClientLog: {
      constexpr int kWidths[6] = {100, 100, 100, 100, 100, 90};
      for (int i = 0; i < 6; ++i) plan.columns.push_back({std::string(texts::kLogColumns[i]), kWidths[i]});
      break;
    }
    default:
      break;
  }
  Describe(plan);
  return plan;
}

}  // namespace

bool CreateMainWindowControls(Ui& ui, const ImageTable& images, const std::function<void()>& scrollBarReady) {
  // The pane opens just before its first control; when it cannot, its controls are left out.
  enum class Pane { NotYet, Open, Failed } pane = Pane::NotYet;
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.window == kAddressListPane) {
      if (pane == Pane::NotYet) {
        pane = ui.OpenPane(kAddressListPane, kAddressPaneRect, texts::kPaneText, address_list_texts::kPaneName)
                   ? Pane::Open
                   : Pane::Failed;
        if (pane == Pane::Open && images.Has(kPaneBackdropImage)) {
          ui.SetWindowBackdrop(kAddressListPane, images.Get(kPaneBackdropImage));
        }
      }
      if (pane == Pane::Failed) continue;
    }
    const bool created = ui.CreateControl(place.window, PlanFor(place, images)) != 0;
    if (place.number == kAddressScroll) {
      // Shown once a third row needs it.
      if (created) ui.ShowControl(kAddressScroll, false);
      if (scrollBarReady) scrollBarReady();
    }
  }
  return pane == Pane::Open;
}

}  // namespace tv
