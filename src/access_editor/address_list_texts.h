#pragma once
// What a screen reader calls the allowed-address list and its parts, in ISO-8859-1 (octal escapes
// for umlauts). Rows are numbered from the top, as their info boxes number them, and renamed when
// a row above them is removed.
#include <string>
#include <string_view>

namespace tv::address_list_texts {

inline constexpr std::string_view kPaneName = "Erlaubte IPs";
inline constexpr std::string_view kScrollBarName = "Erlaubte IPs bl\344ttern";  // "... blättern"
inline constexpr std::string_view kAddButtonName = "IP-Feld hinzuf\374gen";     // "... hinzufügen"

// Row n: its field "IP-Feld n", its buttons "Info zu IP-Feld n" and "IP-Feld n entfernen".
inline constexpr std::string_view kRowField = "IP-Feld ";
inline constexpr std::string_view kRowInfo = "Info zu IP-Feld ";
inline constexpr std::string_view kRowRemoveAfter = " entfernen";

[[nodiscard]] inline std::string RowFieldName(int row) { return std::string(kRowField) + std::to_string(row); }
[[nodiscard]] inline std::string RowInfoName(int row) { return std::string(kRowInfo) + std::to_string(row); }
[[nodiscard]] inline std::string RowRemoveName(int row) { return RowFieldName(row) + std::string(kRowRemoveAfter); }

}  // namespace tv::address_list_texts
