/*
 * Holds the section, key names and fallback values for Tv.ini in one place, so that LoadSettings()
 * and SaveSettings() in app/tlg.cpp use the same spelling.
 */
#pragma once

#include <QString>

// The ten keys of section "RC" in Tv.ini, in the order in which they are read and written.
namespace Settings {

inline const QString kSection = QStringLiteral("RC");
inline const QString kFileName = QStringLiteral("Tv.ini");

// Renaming a key's text makes a value saved under the old name unread, and its default applies.
inline const QString kLeft = QStringLiteral("Left");
inline const QString kTop = QStringLiteral("Top");
inline const QString kEd1 = QStringLiteral("Ed1");
inline const QString kCB1 = QStringLiteral("CB1");
inline const QString kRbCB = QStringLiteral("RbCB");
inline const QString kP1Color = QStringLiteral("P1Color");
inline const QString kP2Color = QStringLiteral("P2Color");
inline const QString kP4Color = QStringLiteral("P4Color");
inline const QString kIP = QStringLiteral("IP");
inline const QString kChB1 = QStringLiteral("ChB1");

constexpr int kDefaultLeft = 940;
constexpr int kDefaultTop = 50;
inline const QString kDefaultEd1 = QStringLiteral("1");
inline const QString kDefaultCB1 = QStringLiteral("Com1");
constexpr bool kDefaultRbCB = false;
// Colours are stored with red in the lowest byte: 9478357 is 0x90A0D5, hence red D5, green A0,
// blue 90.
constexpr qint32 kDefaultP1Color = 9478357;  // #D5A090
constexpr qint32 kDefaultP2Color = 10526933; // #D5A0A0
constexpr qint32 kDefaultP4Color = 9478357;  // #D5A090
inline const QString kDefaultIP = QStringLiteral("127.0.0.1");
constexpr bool kDefaultChB1 = false;

} // namespace Settings
