#pragma once
// The texts of the window that connects a phone, in ISO-8859-1. Umlauts are written as octal
// escapes so that the bytes are right whatever the compiler's character sets are; the comment
// beside each shows it as it reads. A text with a number or a name in it comes in two halves.
#include <string_view>

namespace tv::connect_texts {

inline constexpr std::string_view kWindowTitle = "Tastovolant - Handy verbinden";
inline constexpr std::string_view kSystemMenuEntry = "Handy verbinden...";

// The server's state, the window's top line.
// "Der Server ist aus. Drücken Sie im Hauptfenster auf "Server starten.""
inline constexpr std::string_view kServerStopped =
    "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"";
// "Der Server läuft auf Port " + port + ", aber noch hat niemand Zugriff. Wählen Sie im
// Hauptfenster, wer die Fernbedienung benutzen darf."
inline constexpr std::string_view kServerRunningBefore = "Der Server l\344uft auf Port ";
inline constexpr std::string_view kServerNobodyAfter =
    ", aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die Fernbedienung benutzen darf.";
// "Der Server läuft auf Port " + port + "."
inline constexpr std::string_view kServerServingAfter = ".";

// The addresses.
inline constexpr std::string_view kScanOrType =
    "Scannen Sie den Code mit der Kamera des Handys, oder geben Sie dort diese Adresse ein:";
// "Dieser PC ist mit keinem Netzwerk verbunden, über das ein Handy ihn erreichen kann."
inline constexpr std::string_view kNoUsableAddress =
    "Dieser PC ist mit keinem Netzwerk verbunden, \374ber das ein Handy ihn erreichen kann.";
inline constexpr std::string_view kAddressScheme = "http://";

// "Windows stuft das Netzwerk "" + name + "" als öffentlich ein. Dort lässt die Windows-Firewall
// kein Handy herein. Stellen Sie das Netzwerk in den Windows-Einstellungen auf "Privat"."
inline constexpr std::string_view kPublicNetworkBefore = "Windows stuft das Netzwerk \"";
inline constexpr std::string_view kPublicNetworkAfter =
    "\" als \366ffentlich ein. Dort l\344sst die Windows-Firewall kein Handy herein. Stellen Sie das Netzwerk "
    "in den Windows-Einstellungen auf \"Privat\".";

// What a screen reader calls the code ("QR-Code der Adresse " + the address it encodes) and the list
// of the PC's addresses.
inline constexpr std::string_view kCodeName = "QR-Code der Adresse ";
inline constexpr std::string_view kAddressListName = "Adressen dieses PCs";

// Refused devices.
inline constexpr std::string_view kRefusedDevices = "Abgewiesene Ger\344te";  // "Abgewiesene Geräte"
inline constexpr std::string_view kAllow = "Erlauben";
inline constexpr std::string_view kNoneRefused = "Bisher wurde kein Ger\344t abgewiesen.";  // "...Gerät..."
// Asked before "Erlauben" ticks the list while only the range is ticked.
inline constexpr std::string_view kRangeOffQuestion =
    "Solange die Liste angekreuzt ist, gilt der IP-Bereich nicht. Das Ger\344t trotzdem erlauben?";

}  // namespace tv::connect_texts
