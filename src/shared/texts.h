#pragma once
// Texts that more than one part of the program shows, in ISO-8859-1. Umlauts are written as octal
// escapes so that the bytes are right whatever the compiler's source and execution character sets
// are; the comment beside each shows it as it reads. A part's own texts stand in its own folder.
#include <string_view>

namespace tv::texts {

// Titles of message boxes: failures, and questions and notices.
inline constexpr std::string_view kErrorTitle = "Fehler";
inline constexpr std::string_view kProgramTitle = "Tastovolant";

// Client log columns: "Uhrzeit", "IP", "Gerätename", "Gerätetyp", "Anfragen", "Dauer".
inline constexpr std::string_view kLogColumns[6] = {"Uhrzeit",        "IP",       "Ger\344tename",
                                                    "Ger\344tetyp",   "Anfragen", "Dauer"};

// A host name that no reverse lookup found, in an address row's info box and in the client log.
inline constexpr std::string_view kUnknownHostName = "<unknown>";

}  // namespace tv::texts
