#pragma once
// Small number and text conversions shared by every page and file routine.
#include <QChar>
#include <QLocale>
#include <QString>
#include <cstdint>

// Upper-case hex digits, always an even count: 0 -> "00", 0x123 -> "0123".
QString HexText(uint64_t value);
// Only 0-9, A-F, a-f count ("0x1F" -> 31); none or more than 16 of them -> 0.
uint64_t HexValue(const QString& text);
// The leading decimal number after blanks and an optional sign; 0 when there
// is none or it is negative, 4294967295 when it is larger.
uint32_t ParseCount(const QString& text);

QString ZeroPad(const QString& text, int width);
QString PadLeft(const QString& text, int width);
QString PadRight(const QString& text, int width);
QString PadRightWith(const QString& text, int width, QChar fill);

// The first character upper-cased by the locale's rules.
QString CapitalizeFirst(const QString& text, const QLocale& locale = QLocale());
// File name without folder and without its last extension.
QString BaseName(const QString& path);
// Every character preceded by a backslash, so it stands literally in an edit mask.
QString EscapeMask(const QString& text);
// Blanks and control characters removed from both ends.
QString TrimBlanks(const QString& text);
// Repairs the known mis-decoded Polish letters, then turns every character
// that a file name must not hold into "_".
QString FileSafeText(const QString& text);

// The user's short date and long time, as the log names and lines use them.
// The long time carries no time zone.
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale());
QString LongTimeText(const QTime& time, const QLocale& locale = QLocale());
