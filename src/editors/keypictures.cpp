#include "editors/keypictures.h"

#include <QPainter>
#include <array>

namespace
{
constexpr int KeyCount = 6;
constexpr int KeyBoth12 = 4;
const QColor Body { 0xE4, 0xE4, 0xE4 };
const QColor Outline { 0x40, 0x40, 0x40 };
const QColor Pressed { 0xC0, 0x10, 0x10 };
const QColor Released { 0xFF, 0xFF, 0xFF };

// Which of buttons 1..4 each key presses (bit 0 = button 1).
constexpr std::array<int, KeyCount> ButtonsOf = { 0b0001, 0b0010, 0b0100, 0b1000, 0b0011, 0b0101 };

// Button centres in picture coordinates: two rows of two, or, on the wide
// 1+2 picture, one row of four.
QPointF ButtonCentre(int key, int button)
{
    if (key == KeyBoth12)
        return { 4.5 + 6.0 * button, 6.5 };
    return { button % 2 == 0 ? 5.0 : 11.0, button < 2 ? 4.0 : 9.0 };
}
} // namespace

QSize KeyPictureSize(int key)
{
    return key == KeyBoth12 ? QSize(27, 13) : QSize(16, 13);
}

QPixmap KeyPicture(int key, qreal devicePixelRatio)
{
    if (key < 0 || key >= KeyCount)
        return {};
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize size = KeyPictureSize(key);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel edges put one-pixel lines on whole device pixels at every ratio.
    p.setPen(QPen(Outline, 1.0));
    p.setBrush(Body);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 3, 3);
    for (int b = 0; b < 4; ++b) {
        p.setBrush(ButtonsOf[size_t(key)] & (1 << b) ? Pressed : Released);
        p.drawEllipse(ButtonCentre(key, b), 2.3, 2.3);
    }
    return pm;
}
