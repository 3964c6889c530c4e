#pragma once
// The shapes the program's windows are built of: rectangles and the kinds of control.
namespace tv {

// A rectangle of pixels: of a window's client area, or of an image.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  // Whether (px, py) lies on the rectangle, its edges included.
  [[nodiscard]] constexpr bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  // Whether it holds no pixel: no width or no height.
  [[nodiscard]] constexpr bool Empty() const { return width <= 0 || height <= 0; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

enum class ControlKind {
  Picture,            // shows an image at its own size; alpha blended over the window background
  Spin,               // editable number with up and down arrows
  PushButton,         // a text button
  CheckBox,           // a box without text that toggles itself when clicked
  AddressField,       // an IPv4 address field
  ColumnList,         // a report list with columns (the client log)
  VerticalScrollBar,  // a stand-alone vertical scroll bar
  ImageButton,        // a push button showing a picture
  Text,               // a static text, wrapped at its rectangle's width
  ChoiceList,         // a list of texts of which the user may choose one
};

}  // namespace tv
