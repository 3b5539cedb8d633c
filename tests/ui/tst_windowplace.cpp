// Window placement records and the correction of placements off the desktop.
#include "app/mainwindow.h"
#include "engineharness.h"
#include "status/rfcharts.h"
#include "status/rssiwindow.h"
#include "ui/windowplace.h"
#include "windowenv.h"

#include <QScreen>
#include <QtTest>
#include <limits>
#include <memory>

// Registers WindowPlacement with the meta-type system so it can be a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(WindowPlacement)

class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void recordLayout()
    {
        // The record is four 32-bit little-endian integers, 16 bytes. -5 becomes fbffffff, 10
        // becomes 0a000000, 800 becomes 20030000, and 0x01020304 comes out byte-reversed as
        // 04030201.
        const QByteArray rec = EncodePlacement({ -5, 10, 800, 0x01020304 });
        QCOMPARE(rec.toHex(),
            QByteArray("fbffffff0a00000020030000"
                       "04030201"));
        auto back = DecodePlacement(rec);
        QVERIFY(back);
        QCOMPARE(back->left, -5);
        QCOMPARE(back->height, 0x01020304);
        // Decoding accepts the 16 bytes with 4 or 64 trailing bytes added, and rejects 15 bytes,
        // 17 bytes and an empty array.
        QVERIFY(DecodePlacement(rec + QByteArray(4, 'x')));
        QVERIFY(DecodePlacement(rec + QByteArray(64, 'x')));
        QVERIFY(!DecodePlacement(rec.left(15)));
        QVERIFY(!DecodePlacement(rec + QByteArray(1, 'x')));
        QVERIFY(!DecodePlacement(QByteArray()));
    }

    void correction_data()
    {
        QTest::addColumn<WindowPlacement>("stored");
        QTest::addColumn<WindowPlacement>("expected");
        // Desktop of two 1280x1024 monitors side by side; the window is on the first.
        QTest::newRow("on screen") << WindowPlacement { 100, 50, 700, 500 }
                                   << WindowPlacement { 100, 50, 700, 500 };
        QTest::newRow("on second monitor")
            << WindowPlacement { 1500, 50, 700, 500 } << WindowPlacement { 1500, 50, 700, 500 };
        // For each off-desktop row, the expected position is (1280 - 700) / 2 = 290 and (1024 -
        // 500) / 2 = 262, which centres the stored 700x500 on the monitor. The expected size,
        // however, is current's 640x480.
        QTest::newRow("left beyond desktop width")
            << WindowPlacement { 3000, 50, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        QTest::newRow("top beyond desktop height")
            << WindowPlacement { 100, 1100, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        // Left -800 with width 700 puts the right edge at -100, left of the monitor.
        QTest::newRow("right edge left of monitor")
            << WindowPlacement { -800, 50, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        // Only the top changes here; left and size stay as stored.
        QTest::newRow("above the top is pulled down")
            << WindowPlacement { 100, -600, 700, 500 } << WindowPlacement { 100, 0, 700, 500 };
        // A size beyond the 1280x1024 monitor gives current's size at the origin.
        QTest::newRow("larger than monitor")
            << WindowPlacement { 5000, 50, 2000, 1100 } << WindowPlacement { 0, 0, 640, 480 };
    }

    void correction()
    {
        QFETCH(WindowPlacement, stored);
        QFETCH(WindowPlacement, expected);
        const QRect desktop(0, 0, 2560, 1024);
        const QRect monitor(0, 0, 1280, 1024);
        // current supplies the 640x480 that the rows expect wherever the stored placement is
        // replaced.
        const WindowPlacement current { 10, 10, 640, 480 };
        const WindowPlacement got = CorrectPlacement(stored, desktop, monitor, current);
        QCOMPARE(got.left, expected.left);
        QCOMPARE(got.top, expected.top);
        QCOMPARE(got.width, expected.width);
        QCOMPARE(got.height, expected.height);
    }

    // The settings file is the user's and can be damaged like any file: a
    // stored size beyond the screen must not build a window of that size.
    void damagedPlacementStartsInsideTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<WindowPlacement>("stored");
        // Max and Min make left + width and top + height overflow int, so a check that adds them
        // would wrap around.
        constexpr int Max = std::numeric_limits<int>::max();
        constexpr int Min = std::numeric_limits<int>::min();
        for (const char* window : { "main", "433 MHz" }) {
            const auto row = [window](const char* name, WindowPlacement p) {
                QTest::addRow("%s, %s", window, name) << QString::fromLatin1(window) << p;
            };
            row("all huge", { Max, Max, Max, Max });
            row("huge size at the origin", { 0, 0, Max, Max });
            row("huge size far left", { -100000, 0, Max, Max });
            row("all most negative", { Min, Min, Min, Min });
            row("negative size", { 10, 10, -500, -400 });
            row("most negative left, huge width", { Min, 0, Max, 300 });
        }
    }

    void damagedPlacementStartsInsideTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(WindowPlacement, stored);
        WindowEnv env;
        const bool main = window == QLatin1String("main");
        // The record is written under the window's own name before the window is built, so its
        // constructor finds it.
        env.settings.WriteSettingBytes(Settings::Key(),
            main ? QStringLiteral("KVR soft") : QStringLiteral("433 MHz"), EncodePlacement(stored));
        // The 433 MHz window needs RfCharts on an engine; the main window is built from the
        // settings alone.
        EngineHarness h;
        RfCharts charts(h.engine);
        std::unique_ptr<QWidget> w;
        if (main)
            w = std::make_unique<TForm1>(env.settings, QStringList {});
        else
            w = std::make_unique<TForm_RSSI>(charts, env.settings);
        QScreen* screen = w->screen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        const QRect placed(w->pos(), w->size());
        // On failure the message prints the geometry the window got.
        QVERIFY2(area.contains(placed),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
        // The minimum size hint is capped at the available area, so the test never demands a width
        // or height the screen can't hold.
        const QSize minimum = w->minimumSizeHint().boundedTo(area.size());
        QVERIFY(w->width() >= minimum.width());
        QVERIFY(w->height() >= minimum.height());
    }
};

// QTEST_MAIN creates a QApplication, which the windows built here need.
QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
