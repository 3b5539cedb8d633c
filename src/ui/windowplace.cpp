/*
 * Stores a window's left, top, width and height in the settings under a value name, with a
 * maximised flag under the same name plus "mx", and restores them. PlaceWindow decodes the stored
 * record, bounds its size to the screen, moves a place that lies off the desktop back with
 * CorrectPlacement, and then applies it. SaveWindowPlace writes the record and the flag back.
 */
#include "ui/windowplace.h"

#include "config/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtEndian>
#include <algorithm>

std::optional<WindowPlacement> DecodePlacement(const QByteArray& value)
{
    // Any other length is rejected. The all-zero placement that results makes PlaceWindow keep the
    // window's current place and size.
    if (value.size() != 16 && value.size() != 20 && value.size() != 80)
        return std::nullopt;
    const auto* d = reinterpret_cast<const uchar*>(value.constData());
    return WindowPlacement { qFromLittleEndian<qint32>(d), qFromLittleEndian<qint32>(d + 4),
        qFromLittleEndian<qint32>(d + 8), qFromLittleEndian<qint32>(d + 12) };
}

QByteArray EncodePlacement(const WindowPlacement& p)
{
    QByteArray out(16, '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<qint32>(p.left, d);
    qToLittleEndian<qint32>(p.top, d + 4);
    qToLittleEndian<qint32>(p.width, d + 8);
    qToLittleEndian<qint32>(p.height, d + 12);
    return out;
}

WindowPlacement CorrectPlacement(
    WindowPlacement p, const QRect& desktop, const QRect& monitor, const WindowPlacement& current)
{
    // Not one pixel showing counts as off screen too: a window exactly below,
    // beside or above the desktop could not be reached.
    if (qint64(p.top) + p.height <= 0)
        p.top = 0;
    // Off screen means one of three things: the top is at or below the desktop's height, the left
    // is at or past its width, or the right edge is at or left of the monitor's left. qint64 keeps
    // left + width from overflowing.
    const bool offScreen = p.top >= desktop.height() || p.left >= desktop.width()
        || qint64(p.left) + p.width <= monitor.left();
    if (offScreen) {
        // The placement is centred on the monitor using the stored size. For 800x600 on a
        // 1920x1080 monitor at left 0, left is 560 and top is 240. The size is then replaced by
        // current's.
        p.top = p.height < monitor.height() ? (monitor.height() - p.height) / 2 : 0;
        p.left = monitor.left() + (p.width < monitor.width() ? (monitor.width() - p.width) / 2 : 0);
        p.width = current.width;
        p.height = current.height;
    }
    return p;
}

QString PlacementValueName(const QWidget& window, const QString& name)
{
    if (!name.isEmpty())
        return name;
    const QString caption = window.windowTitle();
    const QString hint = window.toolTip();
    // The comparison ignores case, because both caption and hint are upper-cased before contains()
    // is called.
    if (!hint.isEmpty() && caption.toUpper().contains(hint.toUpper()))
        return hint;
    return caption;
}

void PlaceWindow(QWidget& window, Settings& settings, const QString& name)
{
    const QString valueName = PlacementValueName(window, name);
    // Left and top of the frame, size of the client area: what move() and
    // resize() take back.
    const WindowPlacement current { window.x(), window.y(), window.width(), window.height() };
    WindowPlacement p
        = DecodePlacement(settings.ReadSettingBytes(Settings::Key(), valueName)).value_or(WindowPlacement {});
    const bool maximised
        = settings.ReadSettingInt(Settings::Key(), valueName + QStringLiteral("mx")).value_or(0) != 0;
    // A missing or rejected record decodes to all zeros, so the window keeps the place and size it
    // has.
    if (qint64(p.width) + p.height == 0)
        p = current;
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The settings are a file like any other: a damaged size would build
        // a window (and its backing store) of that size.
        const QRect area = screen->availableGeometry();
        // room is at least 1x1 and minimum is bounded by it, so the lower bound given to
        // std::clamp never exceeds the upper one.
        const QSize room = area.size().expandedTo(QSize(1, 1));
        const QSize minimum = window.minimumSizeHint()
                                  .expandedTo(window.minimumSize())
                                  .expandedTo(QSize(1, 1))
                                  .boundedTo(room);
        const auto fit = [&](WindowPlacement& q) {
            q.width = std::clamp(q.width, minimum.width(), room.width());
            q.height = std::clamp(q.height, minimum.height(), room.height());
        };
        const WindowPlacement stored = p;
        // The size is judged as stored, before fit changes it.
        const bool badSize = stored.width <= 0 || stored.height <= 0 || stored.width > room.width()
            || stored.height > room.height();
        // fit runs before CorrectPlacement, which centres with the fitted size. It runs again
        // afterwards, because the current size CorrectPlacement takes may be outside the bounds.
        fit(p);
        p = CorrectPlacement(p, screen->virtualGeometry(), screen->geometry(), current);
        fit(p);
        // A place that had to be mended is put wholly on the screen; one the
        // user chose, partly off it, stays as it was.
        const bool mended = badSize || p.left != stored.left || p.top != stored.top;
        if (mended) {
            // The width is at most room, so this range is never reversed. The window's right and
            // bottom edges end inside the available area.
            p.left = std::clamp(p.left, area.left(), area.left() + area.width() - p.width);
            p.top = std::clamp(p.top, area.top(), area.top() + area.height() - p.height);
        }
    }
    window.move(p.left, p.top);
    // A fixed-size dialog gets its position only: it is neither resized nor maximised.
    if (window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint)
        return;
    if (p.width > 0 && p.height > 0)
        window.resize(p.width, p.height);
    if (maximised)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowPlace(QWidget& window, Settings& settings, const QString& name)
{
    const QString valueName = PlacementValueName(window, name);
    const bool maximised = window.isMaximized();
    settings.WriteSettingInt(Settings::Key(), valueName + QStringLiteral("mx"), maximised ? 1 : 0);
    // The record is written only for a window that is not maximised. The size from before
    // maximising therefore stays stored for the next start.
    if (!maximised) {
        settings.WriteSettingBytes(Settings::Key(), valueName,
            EncodePlacement({ window.x(), window.y(), window.width(), window.height() }));
    }
}
