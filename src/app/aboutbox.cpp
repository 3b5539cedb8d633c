/*
 * Builds a frameless, always-on-top dialog with a picture on the left and a column of white labels
 * on the right, used both as the about box and as the startup splash. The constructor keeps the
 * version and build-time texts, and they are put into their labels only when the dialog is shown.
 * The dialog filters mouse events on its picture, panel and labels. A mouse release on any of
 * them, or any key press, goes through ProgramIconClick, which accepts a modal box or closes a
 * modeless one.
 */
#include "app/aboutbox.h"

#include "app/productpicture.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
// Creates a centred label with white text, owned by parent. The object name lets lookups by name
// find it.
QLabel* whiteLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}
} // namespace

TAboutBox::TAboutBox(const QString& fileVersionText, const QString& buildTimeText, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , fileVersionText_(fileVersionText)
    , buildTimeText_(buildTimeText)
{
    setObjectName(QStringLiteral("AboutBox"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x3C, 0x7F));
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    // The picture column keeps 201 pixels whatever the panel needs, and the picture is asked for
    // at 190 by 280 so that it fits inside it.
    icon->setFixedWidth(201);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(ProductPicture(QSize(190, 280)));
    row->addWidget(icon);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(8, 24, 8, 8);
    auto* product = whiteLabel(QStringLiteral("ProductName"), QStringLiteral("KVRsoft"), panel);
    QFont big = product->font();
    big.setBold(true);
    big.setPointSize(24);
    product->setFont(big);
    Version = whiteLabel(QStringLiteral("Version"), QString(), panel);
    auto* line = whiteLabel(QStringLiteral("Comments"),
        QString::fromUtf8("Konfiguracja i serwis\nkontrolera radiowego KVR-210\n433 MHz"), panel);
    line->setWordWrap(true);
    Label_date = new QLabel(panel);
    Label_date->setObjectName(QStringLiteral("Label_date"));
    Label_date->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    Label_date->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    QFont small = Label_date->font();
    // The build time is drawn at four fifths of the inherited size: for example, 10 pt becomes 8
    // pt.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    Label_date->setFont(small);
    col->addWidget(product);
    col->addSpacing(12);
    col->addWidget(Version);
    col->addSpacing(8);
    col->addWidget(line);
    col->addStretch(1);
    col->addWidget(Label_date);
    row->addWidget(panel, 1);

    // The designed size, or what a larger font needs.
    setFixedSize(QSize(411, 300).expandedTo(sizeHint()));
    // Only these six widgets are watched, so only a release on one of them closes the box through
    // eventFilter.
    for (QWidget* w : { static_cast<QWidget*>(icon), panel, static_cast<QWidget*>(product),
             static_cast<QWidget*>(Version), static_cast<QWidget*>(line), static_cast<QWidget*>(Label_date) })
        w->installEventFilter(this);
}

void TAboutBox::FormShow()
{
    // This runs on every show, so the labels are set again each time the box appears.
    Version->setText(QStringLiteral("Wersja: ") + fileVersionText_);
    Label_date->setText(buildTimeText_);
}

void TAboutBox::ProgramIconClick()
{
    // A modal box, run through exec as from the menu, is accepted so that its event loop ends. The
    // modeless splash is only closed.
    if (isModal())
        accept();
    else
        close();
}

void TAboutBox::showEvent(QShowEvent* e)
{
    FormShow();
    // The box is centred on the parent's frame when it has one, and otherwise on its screen's
    // available area. rect() already holds the fixed size set in the constructor.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    else if (screen())
        move(screen()->availableGeometry().center() - rect().center()); // the splash
    QDialog::showEvent(e);
}

// Every key, Escape included, closes the box, and the event goes no further.
void TAboutBox::keyPressEvent(QKeyEvent*)
{
    ProgramIconClick();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* e)
{
    // Only releases are caught, so the press still reaches the widget. Returning true keeps the
    // release from it.
    if (e->type() == QEvent::MouseButtonRelease) {
        ProgramIconClick();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
