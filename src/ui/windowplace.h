#pragma once
// Window placement kept in the settings: a 16-byte record (left, top, width,
// height; signed 32-bit little-endian) and a maximised flag beside it.
#include <QByteArray>
#include <QRect>
#include <optional>

class QWidget;

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A stored value of 16 bytes, or the first 16 of one of 20 or 80 bytes.
std::optional<WindowPlacement> DecodePlacement(const QByteArray& value);
QByteArray EncodePlacement(const WindowPlacement& p);

// Brings a placement that lies off the desktop back onto the window's monitor
// (desktop = all monitors; current = the window's current placement).
WindowPlacement CorrectPlacement(
    WindowPlacement p, const QRect& desktop, const QRect& monitor, const WindowPlacement& current);

// The value name: the caption, or the hint when the caption contains it, or
// the given name.
QString PlacementValueName(const QWidget& window, const QString& name);

class Settings;

void PlaceWindow(QWidget& window, Settings& settings, const QString& name = QString());
void SaveWindowPlace(QWidget& window, Settings& settings, const QString& name = QString());
