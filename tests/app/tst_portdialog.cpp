// The port dialog: listing, preselection, and a choice that takes effect at once.
#include "app/portdialog.h"
#include "link/comm64.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestPortDialog : public QObject
{
    Q_OBJECT

    static QStringList names() { return { "COM1", "COM2", "COM3", "COM4", "COM10", "/dev/ttyUSB0" }; }

private slots:
    void listsAndPreselects()
    {
        TComm64 comm;
        comm.setDeviceName(QStringLiteral("COM3"));
        TFormComm d(comm, names);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Port RS-232"));
        QCOMPARE(d.Label3->text(), QStringLiteral("Port RS-232:"));
        QCOMPARE(d.CCB1->count(), 6);
        QCOMPARE(d.CCB1->itemText(4), QStringLiteral("COM10")); // the given order, not sorted
        QCOMPARE(d.CCB1->currentText(), QStringLiteral("COM3"));
        QVERIFY(!d.RadioGroup2->isVisible() && !d.RadioGroup2->isEnabled());
    }

    void choiceTakesEffectWithoutOk()
    {
        TComm64 comm;
        TFormComm d(comm, names);
        d.show();
        d.CCB1->setCurrentIndex(4);
        emit d.CCB1->textActivated(d.CCB1->currentText());
        d.close();
        QCOMPARE(comm.DeviceName(), QStringLiteral("COM10"));
    }

    void unknownNameIsKeptAndTypedPathAccepted()
    {
        TComm64 comm;
        comm.setDeviceName(QStringLiteral("COM9"));
        TFormComm d(comm, names);
        d.show();
        QCOMPARE(d.CCB1->currentIndex(), -1);
        QCOMPARE(comm.DeviceName(), QStringLiteral("COM9"));
        QVERIFY(d.CCB1->isEditable());
        d.CCB1->lineEdit()->setText(QStringLiteral("/dev/pts/7"));
        emit d.CCB1->lineEdit()->editingFinished();
        QCOMPARE(comm.DeviceName(), QStringLiteral("/dev/pts/7"));
    }
};

QTEST_MAIN(TestPortDialog)
#include "tst_portdialog.moc"
