/*
 * Runs the modal wait window. Showing it resets the count and starts a 100 ms timer. Each tick
 * adds one tenth until the maximum is reached, and then the dialog accepts itself. Escape and the
 * close button are refused while the count is below the maximum.
 */
#include "app/progressdialog.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

TForm_Delay::TForm_Delay(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form_Delay"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(15, 15, 15, 15);
    PgBar1 = new QProgressBar(this);
    PgBar1->setObjectName(QStringLiteral("PgBar1"));
    PgBar1->setTextVisible(false);
    lay->addWidget(PgBar1);
    // The window is at least 421 by 57, and grows if the layout needs more.
    setFixedSize(QSize(421, 57).expandedTo(sizeHint()));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TForm_Delay::Timer1Timer);
}

void TForm_Delay::FormShow()
{
    tenths_ = 0;
    maxTenths_ = 100;
    showPosition();
    Timer1.start();
}

void TForm_Delay::Timer1Timer()
{
    if (tenths_ < maxTenths_) {
        ++tenths_;
        showPosition();
    } else {
        Timer1.stop();
        done(QDialog::Accepted);
    }
}

void TForm_Delay::setMaximum(double value)
{
    // Example: 2.34 rounds to 23 tenths. A negative value becomes 0, so the next tick closes the
    // window.
    maxTenths_ = std::max(0, int(std::lround(value * 10)));
    showPosition();
}

void TForm_Delay::showPosition()
{
    // The maximum is held at 1 or more so the bar never gets a 0..0 range, which would show a busy
    // indicator instead of progress.
    PgBar1->setMaximum(std::max(maxTenths_, 1));
    PgBar1->setValue(std::min(tenths_, std::max(maxTenths_, 1)));
}

void TForm_Delay::reject()
{
    if (tenths_ >= maxTenths_)
        QDialog::reject();
}

void TForm_Delay::showEvent(QShowEvent* e)
{
    // The window is centred over the parent before it appears.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // FormShow runs on every show, so a reopened window starts again from zero with a maximum of
    // 10.
    FormShow();
    QDialog::showEvent(e);
}

void TForm_Delay::closeEvent(QCloseEvent* e)
{
    if (tenths_ < maxTenths_)
        e->ignore();
    else
        QDialog::closeEvent(e);
}
