#include "status/lamp.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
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
    setAccessibleName(text);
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
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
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

void IndicatorLamp::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        if (!e->isAutoRepeat())
            emit pressed(nullptr);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!e->isAutoRepeat()) {
            emit pressed(nullptr);
            emit released(nullptr);
        }
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void IndicatorLamp::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        emit released(nullptr);
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void IndicatorLamp::contextMenuEvent(QContextMenuEvent* e)
{
    // A mouse button has already given its pressed/released pair.
    if (e->reason() != QContextMenuEvent::Keyboard) {
        QWidget::contextMenuEvent(e);
        return;
    }
    emit pressed(nullptr);
    emit released(nullptr);
    e->accept();
}

bool IndicatorLamp::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTipChange)
        setAccessibleDescription(toolTip());
    else if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        update();
    return QWidget::event(e);
}
