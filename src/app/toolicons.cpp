/*
 * Draws the serial port toolbar icon into a 48 by 48 transparent pixmap with one painter. The
 * shell comes first, then the pins, then the cable, so each later shape sits on the earlier ones.
 */
#include "app/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon SerialPortIcon()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The connector shell: a trapezoid with rounded corners.
    QPainterPath shell;
    // A wider top edge (4 to 44) than bottom edge (10 to 38) makes the trapezoid. Round joins give
    // the rounded corners.
    shell.moveTo(4, 14);
    shell.lineTo(44, 14);
    shell.lineTo(38, 34);
    shell.lineTo(10, 34);
    shell.closeSubpath();
    QLinearGradient g(0, 14, 0, 34);
    g.setColorAt(0, QColor(0xD8, 0xDC, 0xE0));
    g.setColorAt(1, QColor(0x90, 0x98, 0xA0));
    p.setPen(QPen(QColor(0x40, 0x48, 0x50), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(shell);
    // Five pins above, four below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(12 + 6 * i, 20), 2.2, 2.2);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(15 + 6 * i, 28), 2.2, 2.2);
    // Cable.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 34), QPointF(24, 45));
    return QIcon(pm);
}
