// The progress dialog's self-timed run and the about box's closing.
#include "app/aboutbox.h"
#include "app/progressdialog.h"
#include "app/waveplayer.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

class TestDialogs : public QObject
{
    Q_OBJECT

    // Runs timer ticks until the dialog closes itself; returns the count.
    static int ticksUntilClosed(TForm_Delay& d, int reply20AtTick = -1, double reply20Value = 0)
    {
        // Gives up after 999 ticks and returns -1; the reply value, when given, is set before that
        // tick's handler runs.
        for (int tick = 1; tick < 1000; ++tick) {
            if (tick == reply20AtTick)
                d.setMaximum(reply20Value);
            // The handler is called directly rather than waiting for the timer, so the count is
            // exact and the test does not sleep.
            d.Timer1Timer();
            if (!d.isVisible())
                return tick;
        }
        return -1;
    }

private slots:
    void progressRunsTenSecondsByDefault()
    {
        TForm_Delay d;
        d.setWindowTitle(QStringLiteral("Usuwanie"));
        d.show();
        QVERIFY(d.Timer1.isActive());
        QCOMPARE(d.Timer1.interval(), 100);
        QCOMPARE(d.maximum(), 10.0);
        // 100 steps of 0.1 reach 10; the tick after that closes the dialog.
        QCOMPARE(ticksUntilClosed(d), 101);
        QVERIFY(!d.Timer1.isActive());
        QCOMPARE(d.position(), 10.0);
    }

    void progressFollowsReply20_data()
    {
        QTest::addColumn<int>("atTick");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("closesAtTick");
        // The position grows 0.1 a tick: set to 3 at tick 15, it reaches 3.0 after 30 ticks and
        // tick 31 closes the dialog.
        QTest::newRow("3 after 1.5 s") << 15 << 3.0 << 31;
        // At tick 40 the position is already 3.9, above the new maximum of 2, so that very tick
        // closes it.
        QTest::newRow("below position ends at next tick") << 40 << 2.0 << 40;
        // A maximum of 12 takes 120 steps, so tick 121 closes it.
        QTest::newRow("longer than default") << 5 << 12.0 << 121;
    }

    void progressFollowsReply20()
    {
        QFETCH(int, atTick);
        QFETCH(double, value);
        QFETCH(int, closesAtTick);
        TForm_Delay d;
        d.show();
        QCOMPARE(ticksUntilClosed(d, atTick, value), closesAtTick);
    }

    void progressRefusesEarlyClose()
    {
        TForm_Delay d;
        d.show();
        // One tick puts the run in progress before the close attempts.
        d.Timer1Timer();
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        // close() itself reports the refusal by returning false.
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());
        // Shown again it starts from zero.
        ticksUntilClosed(d);
        d.show();
        QCOMPARE(d.position(), 0.0);
        QCOMPARE(d.maximum(), 10.0);
    }

    void aboutBoxShowsVersionAndClosesOnKeyOrClick()
    {
        TAboutBox box(QStringLiteral("1.00.001"), QStringLiteral("2026-01-02 03:04:05"));
        box.show();
        QCOMPARE(box.Version->text(), QStringLiteral("Wersja: 1.00.001"));
        QCOMPARE(box.Label_date->text(), QStringLiteral("2026-01-02 03:04:05"));
        QCOMPARE(box.palette().color(QPalette::Window), QColor(0x00, 0x3C, 0x7F));
        // Any key closes the box, not only Escape or Enter.
        QTest::keyClick(&box, Qt::Key_A);
        QVERIFY(!box.isVisible());
        box.show();
        QTest::mouseClick(box.findChild<QLabel*>(QStringLiteral("ProductName")), Qt::LeftButton);
        QVERIFY(!box.isVisible());
    }

    void soundsAreCompiledIn()
    {
        WavePlayer player;
        for (const char* name : { "ALARM_WAV", "GONG", "RING" }) {
            QFile f(WavePlayer::resourcePath(QString::fromLatin1(name)));
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
            // Each sound must be a WAV file, which starts with "RIFF".
            QVERIFY(f.read(4) == "RIFF");
        }
        // An unknown sound name makes PlayWave return false.
        QVERIFY(!player.PlayWave(QStringLiteral("NOPE")));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
