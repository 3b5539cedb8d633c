/*
 * Draws a rounded indicator lamp with a centred, middle-elided caption, and turns mouse, key and
 * accessibility actions into pressed/released signals. Each look is rendered into a small ring of
 * cached pixmaps, keyed by fill, font colour, bold, focus, background, pixel ratio and size. A
 * repaint in a state already seen just copies its pixmap, and caption, font, palette or style
 * changes clear the cache. The accessible name is built from kind, caption and state and is set
 * only when it changes. The first lamp constructed installs an accessibility factory that presents
 * a focusable lamp as a button with a press action.
 */
#include "status/lamp.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// A lamp that takes the focus works as a button and says so; the others
// read as text.
class LampAccessible : public QAccessibleWidget
{
public:
    explicit LampAccessible(IndicatorLamp* lamp)
        : QAccessibleWidget(lamp)
    {
    }

    // Focus policy is checked at each query, so changing it switches the role without
    // re-registering.
    QAccessible::Role role() const override
    {
        return pressable() ? QAccessible::PushButton : QAccessible::StaticText;
    }

    QStringList actionNames() const override
    {
        return pressable() ? QStringList { pressAction() } : QStringList();
    }

    // Emits both signals with a null event, as the keyboard paths do, so slots must accept
    // nullptr.
    void doAction(const QString& name) override
    {
        auto* lamp = static_cast<IndicatorLamp*>(widget());
        if (name != pressAction() || !pressable())
            return;
        emit lamp->pressed(nullptr);
        emit lamp->released(nullptr);
    }

private:
    bool pressable() const { return widget()->focusPolicy() != Qt::NoFocus; }
};

// Returns nullptr for any other class, so Qt uses its default interface there.
QAccessibleInterface* lampAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("IndicatorLamp") && object)
        return new LampAccessible(static_cast<IndicatorLamp*>(object));
    return nullptr;
}
} // namespace

IndicatorLamp::IndicatorLamp(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    // Registered once for every lamp of the program.
    [[maybe_unused]] static const bool factory = [] {
        QAccessible::installFactory(lampAccessible);
        return true;
    }();
    setObjectName(objectName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IndicatorLamp::setFill(const QColor& c)
{
    // Setting the same colour again causes no repaint.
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
    // The cache key has no caption, so the old pictures must be dropped or they would show the old
    // text.
    forgetPictures();
    nameForListeners();
    updateGeometry();
    update();
}

void IndicatorLamp::setSpokenKind(const QString& kind)
{
    kind_ = kind;
    nameForListeners();
}

void IndicatorLamp::setStateText(const QString& text)
{
    state_ = text;
    nameForListeners();
}

void IndicatorLamp::nameForListeners()
{
    // Kind and state are optional: kind "Zone", caption "3" and state "open" give "Zone 3: open",
    // and an empty kind gives "3: open".
    QString name = kind_.isEmpty() ? caption_ : kind_ + QLatin1Char(' ') + caption_;
    if (!state_.isEmpty())
        name += QStringLiteral(": ") + state_;
    // Each assignment is announced; the state is set on every status reply.
    if (name != accessibleName())
        setAccessibleName(name);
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

void IndicatorLamp::setOpaqueOnWindow(bool on)
{
    opaque_ = on;
    // WA_OpaquePaintEvent tells Qt that the lamp paints every pixel, which it does by filling the
    // window colour in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, on);
    update();
}

QSize IndicatorLamp::sizeHint() const
{
    // Measured bold whatever bold_ says, so switching bold never changes the hint. The width is
    // the caption plus 14, at least 28.
    QFont f = font();
    f.setBold(true);
    const QFontMetrics fm(f);
    return { std::max(fm.horizontalAdvance(caption_) + 14, 28), fm.height() + 8 };
}

void IndicatorLamp::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const bool focus = hasFocus();
    const QColor background = opaque_ ? palette().color(QPalette::Window) : QColor(Qt::transparent);
    const Picture* found = nullptr;
    // Every key field is compared, including size and pixel ratio, so a resize or screen change
    // misses and renders anew. The last match found is used.
    for (const Picture& c : pictures_)
        if (!c.pixmap.isNull() && c.fill == fill_ && c.fontColour == fontColour_ && c.bold == bold_
            && c.focus == focus && c.background == background && c.pixmap.devicePixelRatio() == dpr
            && c.pixmap.deviceIndependentSize() == QSizeF(size()))
            found = &c;
    if (!found) {
        // On a miss, the slot at nextPicture_ is overwritten, and the index wraps by
        // pictures_.size(), so the oldest picture goes first.
        Picture& c = pictures_[nextPicture_];
        nextPicture_ = (nextPicture_ + 1) % pictures_.size();
        // Allocated in device pixels (logical size × ratio), then tagged with the ratio so it
        // draws at logical size.
        c.pixmap = QPixmap(size() * dpr);
        c.pixmap.setDevicePixelRatio(dpr);
        c.pixmap.fill(background);
        QPainter pp(&c.pixmap);
        paintLamp(pp);
        c.fill = fill_;
        c.fontColour = fontColour_;
        c.bold = bold_;
        c.focus = focus;
        c.background = background;
        found = &c;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, found->pixmap);
}

void IndicatorLamp::paintLamp(QPainter& p) const
{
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
    // Focus is part of the cache key, so a focused and an unfocused picture are kept apart.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void IndicatorLamp::forgetPictures()
{
    for (Picture& c : pictures_)
        c.pixmap = QPixmap();
}

QString IndicatorLamp::drawnCaption() const
{
    QFont f = font();
    f.setBold(bold_);
    // Elided in the middle to the width minus 8; a width under 8 gives 0, not a negative width.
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

// Space presses and releases like a button held down. Return/Enter emits both at once, and
// auto-repeat emits nothing. Other keys go to QWidget unaccepted.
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
    // The menu key acts as a click on the lamp.
    emit pressed(nullptr);
    emit released(nullptr);
    e->accept();
}

bool IndicatorLamp::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange: forgetPictures(); break;
    default: break;
    }
    // The tooltip doubles as the accessible description. A focus change repaints because the focus
    // frame is drawn into the picture.
    if (e->type() == QEvent::ToolTipChange)
        setAccessibleDescription(toolTip());
    else if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        update();
    return QWidget::event(e);
}
