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
        // The port name is set before the dialog is built, and the checks below expect that name
        // to be preselected once the dialog shows.
        TFormComm d(comm, names);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Port RS-232"));
        QCOMPARE(d.Label3->text(), QStringLiteral("Port RS-232:"));
        QCOMPARE(d.CCB1->count(), 6);
        QCOMPARE(d.CCB1->itemText(4), QStringLiteral("COM10")); // the given order, not sorted
        QCOMPARE(d.CCB1->currentText(), QStringLiteral("COM3"));
        // The second radio group is both hidden and disabled, so it cannot take input even from
        // the keyboard.
        QVERIFY(!d.RadioGroup2->isVisible() && !d.RadioGroup2->isEnabled());
    }

    void choiceTakesEffectWithoutOk()
    {
        TComm64 comm;
        TFormComm d(comm, names);
        d.show();
        d.CCB1->setCurrentIndex(4);
        // A user picking an item emits textActivated. There is no OK press, and closing the dialog
        // must not undo the choice already written into comm.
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
        // COM9 is not among the six names, so no entry is selected. The port keeps COM9 instead of
        // falling back to the first entry.
        QCOMPARE(d.CCB1->currentIndex(), -1);
        QCOMPARE(comm.DeviceName(), QStringLiteral("COM9"));
        QVERIFY(d.CCB1->isEditable());
        d.CCB1->lineEdit()->setText(QStringLiteral("/dev/pts/7"));
        // editingFinished is what commits typed text. A path that is not in the list, such as a
        // pseudo-terminal, is still accepted as the port.
        emit d.CCB1->lineEdit()->editingFinished();
        QCOMPARE(comm.DeviceName(), QStringLiteral("/dev/pts/7"));
    }

    // A network address is checked at every keystroke; one that cannot be
    // used says why and leaves the port as it was.
    void typedNetworkAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem"); // empty: taken as the port
        QTest::newRow("rfc2217") << "rfc2217://127.0.0.1:4001"
                                 << "";
        QTest::newRow("raw, IPv6") << "socket://[::1]:4001"
                                   << "";
        QTest::newRow("no port yet") << "rfc2217://127.0.0.1"
                                     << "numeru portu";
        QTest::newRow("IPv6 unbracketed") << "socket://::1:4001"
                                          << "nawiasy";
        QTest::newRow("port out of range") << "socket://host:70000"
                                           << "65535";
    }
    void typedNetworkAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        TComm64 comm;
        comm.setDeviceName(QStringLiteral("COM2"));
        TFormComm d(comm, names);
        d.show();
        // The hint label lists both address forms and mentions SSH, whatever has been typed.
        QVERIFY(d.LabelNetwork->text().contains(QStringLiteral("socket://HOST:PORT")));
        QVERIFY(d.LabelNetwork->text().contains(QStringLiteral("rfc2217://HOST:PORT")));
        QVERIFY(d.LabelNetwork->text().contains(QStringLiteral("SSH")));
        d.CCB1->lineEdit()->clear();
        // keyClicks types one character at a time, so the check runs on every partial address.
        // Only the state after the last key is asserted below.
        QTest::keyClicks(d.CCB1->lineEdit(), typed);
        QCOMPARE(d.LabelAddress->isVisible(), !problem.isEmpty());
        if (!problem.isEmpty())
            QVERIFY2(d.LabelAddress->text().contains(problem), qPrintable(d.LabelAddress->text()));
        emit d.CCB1->lineEdit()->editingFinished();
        // A rejected address leaves COM2, the name set before the dialog opened. An accepted one
        // becomes the port exactly as typed.
        QCOMPARE(comm.DeviceName(), problem.isEmpty() ? typed : QStringLiteral("COM2"));
    }
};

QTEST_MAIN(TestPortDialog)
#include "tst_portdialog.moc"
