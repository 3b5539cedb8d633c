#pragma once
// The program's version and build time as the about box and trace show them.
#include <QString>
#include <cstdint>

// "major.minor release.build", build zero-filled to three digits: 1.0.2.17
// gives "1.02.017". Each part is the low byte of its field.
QString FormatVersionText(int major, int minor, int release, int build);
// The same from a dotted four-part version ("1.0.0.1"); "x.xx.xxx" when it
// is not four numbers.
QString VersionTextFrom(const QString& dottedVersion);
QString FileVersionText();

// Seconds since 1970 UTC as local "yyyy-mm-dd hh:mm:ss".
QString BuildTimeText(int64_t epochSeconds);
QString BuildTimeText();
