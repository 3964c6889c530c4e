#pragma once
// The texts of start-up and the main window, in ISO-8859-1 (octal escapes for umlauts, as in
// shared/texts.h, which holds the texts that other parts show too).
#include <string_view>

#include "shared/version.h"

namespace tv::texts {

inline constexpr std::string_view kMainWindowTitle = "Tastovolant v." TASTOVOLANT_VERSION;

// "Das Hauptfenster konnte nicht geöffnet werden!"
inline constexpr std::string_view kMainWindowFailed = "Das Hauptfenster konnte nicht ge\366ffnet werden!";
inline constexpr std::string_view kPicturesFailed = "Es konnten keine Bilder geladen werden!";
inline constexpr std::string_view kIconsFailed = "Es konnten keine Icons geladen werden!";
// "Die Schriftart Arial (Größe 11) konnte nicht geladen werden!"
inline constexpr std::string_view kFontFailed = "Die Schriftart Arial (Gr\366\337e 11) konnte nicht geladen werden!";

// Main window.
inline constexpr std::string_view kPortLabel = "Port:";
inline constexpr std::string_view kAllowAllLabel = "Den Zugriff allen erlauben.";
inline constexpr std::string_view kAllowListLabel = "Den Zugriff folgenden IPs erlauben:";
inline constexpr std::string_view kAllowRangeLabel = "Den Zugriff folgendem IP-Bereich erlauben:";
inline constexpr std::string_view kRangeDash = "_";
// The server button, as start-up makes it and as starting and stopping the server set it.
inline constexpr std::string_view kStartServer = "Server starten.";
inline constexpr std::string_view kStopServer = "Server beenden.";
// "Es konnte kein Server auf Port: " + port + " erstellt werden.\nVielleicht wird der Port durch
// ein anderes Programm blockiert?"
inline constexpr std::string_view kServerFailedBefore = "Es konnte kein Server auf Port: ";
inline constexpr std::string_view kServerFailedAfter =
    " erstellt werden.\nVielleicht wird der Port durch ein anderes Programm blockiert?";
inline constexpr std::string_view kPaneText = "Tastovolant_Mode2_Wnd";
// Path and query of the maker's web site that a click on the logo opens.
inline constexpr std::string_view kLogoLinkPath = "/?ref=Tastovolant_" TASTOVOLANT_VERSION;

// What a screen reader calls the main window's controls that show no text of their own (the
// access-mode boxes are called by their labels' texts, the device picture by the server's state).
inline constexpr std::string_view kPortName = "Port";
inline constexpr std::string_view kRangeFromName = "IP-Bereich von";
inline constexpr std::string_view kRangeToName = "IP-Bereich bis";
// "Geräte, die den Server benutzt haben"
inline constexpr std::string_view kClientLogName = "Ger\344te, die den Server benutzt haben";
inline constexpr std::string_view kLogoName = "Webseite des Herstellers";
// "Öffnen": the logo's default action, which opens the maker's site.
inline constexpr std::string_view kLogoAction = "\326ffnen";
// The device picture's default action, which opens the window that connects a phone.
inline constexpr std::string_view kStatusViewAction = "Handy verbinden";

}  // namespace tv::texts
