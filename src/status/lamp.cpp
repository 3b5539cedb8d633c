#include "status/lamp.h"

#include <QMouseEvent>
#include <QPainter>

IndicatorLamp::IndicatorLamp(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IndicatorLamp::setFill(const QColor& c)
{
    if (c == fill_)
        return;
    fill_ = c;
    update();
}

void IndicatorLamp::setCaption(const QString& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    updateGeometry();
    update();
}

void IndicatorLamp::setFontColour(const QColor& c)
{
    if (c == fontColour_)
        return;
    fontColour_ = c;
    update();
}

void IndicatorLamp::setBold(bool on)
{
    if (on == bold_)
        return;
    bold_ = on;
    update();
}

QSize IndicatorLamp::sizeHint() const
{
    QFont f = font();
    f.setBold(true);
    const QFontMetrics fm(f);
    return { std::max(fm.horizontalAdvance(caption_) + 14, 28), fm.height() + 8 };
}

void IndicatorLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = std::min(r.height(), r.width()) / 2.5;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill_.lighter(135));
    g.setColorAt(0.5, fill_);
    g.setColorAt(1, fill_.darker(125));
    p.setPen(QPen(fill_.darker(170), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    QFont f = font();
    f.setBold(bold_);
    p.setFont(f);
    p.setPen(fontColour_);
    p.drawText(rect(), Qt::AlignCenter, drawnCaption());
}

QString IndicatorLamp::drawnCaption() const
{
    QFont f = font();
    f.setBold(bold_);
    return QFontMetrics(f).elidedText(caption_, Qt::ElideMiddle, std::max(width() - 8, 0));
}

void IndicatorLamp::mousePressEvent(QMouseEvent* e)
{
    emit pressed(e);
}

void IndicatorLamp::mouseReleaseEvent(QMouseEvent* e)
{
    emit released(e);
}

void IndicatorLamp::enterEvent(QEnterEvent*)
{
    emit entered();
}

void IndicatorLamp::leaveEvent(QEvent*)
{
    emit left();
}
