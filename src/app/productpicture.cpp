/*
 * Paints the about box's picture of the controller into a transparent pixmap of the requested
 * size. One painter draws the case, antenna, waves, name plate, lights and terminal strip in that
 * order, so each later shape sits on top of the earlier ones. Most positions are fractions of the
 * width and height, so the drawing scales with the size. The corner radii, wave radii, light size
 * and terminal size stay fixed in pixels.
 */
#include "app/productpicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap ProductPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Example: at 200 by 150 the case below spans x 30 to 170 and y 33 to 126.
    const qreal w = size.width(), h = size.height();
    // The controller's case: a light box with a green status window.
    const QRectF box(w * 0.15, h * 0.22, w * 0.7, h * 0.62);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
    g.setColorAt(1, QColor(0xB8, 0xC0, 0xC8));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(g);
    p.drawRoundedRect(box, 10, 10);
    // Antenna.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.right() - w * 0.12, box.top()), QPointF(box.right() - w * 0.12, h * 0.05));
    // Radio waves.
    p.setPen(QPen(QColor(0xFF, 0xC0, 0x40), 2));
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 8.0 * i;
        const QPointF c(box.right() - w * 0.12, h * 0.06);
        // drawArc takes angles in sixteenths of a degree, so each ring draws two 50-degree arcs,
        // one from 20 to 70 degrees and one from 110 to 160, either side of the antenna tip. The
        // rings have radii of 8, 16 and 24 px.
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 20 * 16, 50 * 16);
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 110 * 16, 50 * 16);
    }
    // Name plate and LEDs.
    p.setPen(QColor(0x00, 0x3C, 0x7F));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(h * 0.07));
    p.setFont(f);
    p.drawText(QRectF(box.left(), box.top() + h * 0.04, box.width(), h * 0.1), Qt::AlignCenter,
        QStringLiteral("KVR-210"));
    const QColor leds[] = { QColor(0x00, 0xC0, 0x00), QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0x20, 0x20) };
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(leds[i]);
        // The three lights sit at 30%, 50% and 70% of the case width, at 45% of its height.
        p.drawEllipse(
            QPointF(box.left() + box.width() * (0.3 + 0.2 * i), box.top() + box.height() * 0.45), 6, 6);
    }
    // Terminal strip.
    p.setBrush(QColor(0x20, 0x60, 0x20));
    p.setPen(Qt::NoPen);
    const QRectF strip(box.left() + 10, box.bottom() - h * 0.12, box.width() - 20, h * 0.07);
    p.drawRect(strip);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    for (int i = 0; i < 8; ++i)
        p.drawEllipse(QPointF(strip.left() + strip.width() * (i + 0.5) / 8, strip.center().y()), 4, 4);
    return pm;
}
