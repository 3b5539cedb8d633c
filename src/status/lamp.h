#pragma once
// A rounded indicator lamp with a caption. Only the fill colour, the caption,
// its font (colour, bold) and the hint carry meaning; the drawing is ours.
// Assistive tools read the kind, caption and state as its name and the hint
// as its description. A lamp given a focus policy works as a button from the
// keyboard: Space, Enter and the context-menu key give the same
// pressed/released pair as a click (with no mouse event).
#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <array>

class IndicatorLamp : public QWidget
{
    Q_OBJECT
public:
    explicit IndicatorLamp(const QString& objectName, QWidget* parent = nullptr);

    QColor fill() const { return fill_; }
    void setFill(const QColor& c);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    QColor fontColour() const { return fontColour_; }
    void setFontColour(const QColor& c);
    bool bold() const { return bold_; }
    void setBold(bool on);

    // What a screen reader says, as the colour says nothing to it: the kind,
    // the caption and the state in words ("Wyjście OUT3: włączone").
    void setSpokenKind(const QString& kind);
    QString stateText() const { return state_; }
    void setStateText(const QString& text);

    // The Tag of the reference controls (the siren lamps carry their selector).
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // For a lamp on the plain window background that changes often (the link
    // lamp blinks on every reply): it paints its corners in the window colour,
    // so its repaint does not repaint every widget behind it.
    void setOpaqueOnWindow(bool on);

    QSize sizeHint() const override;
    // A layout never squeezes the caption: at a larger font the lamp grows.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The caption as drawn: shortened in the middle when the lamp is too
    // narrow for it (a long port path), never clipped at both ends.
    QString drawnCaption() const;

signals:
    void pressed(QMouseEvent* event);
    void released(QMouseEvent* event);
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    void paintLamp(QPainter& p) const;
    void nameForListeners();
    void forgetPictures();

    // The link lamp changes colour on every reply, cycling through a few
    // colours: each look is drawn once and then copied.
    struct Picture {
        QPixmap pixmap;
        QColor fill, fontColour, background;
        bool bold = false, focus = false;
    };
    std::array<Picture, 4> pictures_;
    size_t nextPicture_ = 0;

    QColor fill_ { 0x80, 0x80, 0x80 };
    QColor fontColour_ { Qt::white };
    QString caption_;
    QString kind_;
    QString state_;
    bool bold_ = false;
    bool opaque_ = false;
    int tag_ = 0;
};
