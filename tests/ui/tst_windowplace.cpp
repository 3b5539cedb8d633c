// Window placement records and the correction of placements off the desktop.
#include "ui/windowplace.h"

#include <QtTest>

Q_DECLARE_METATYPE(WindowPlacement)

class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void recordLayout()
    {
        const QByteArray rec = EncodePlacement({ -5, 10, 800, 0x01020304 });
        QCOMPARE(rec.toHex(),
            QByteArray("fbffffff0a00000020030000"
                       "04030201"));
        auto back = DecodePlacement(rec);
        QVERIFY(back);
        QCOMPARE(back->left, -5);
        QCOMPARE(back->height, 0x01020304);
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
        QTest::newRow("left beyond desktop width")
            << WindowPlacement { 3000, 50, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        QTest::newRow("top beyond desktop height")
            << WindowPlacement { 100, 1100, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        QTest::newRow("right edge left of monitor")
            << WindowPlacement { -800, 50, 700, 500 } << WindowPlacement { 290, 262, 640, 480 };
        QTest::newRow("above the top is pulled down")
            << WindowPlacement { 100, -600, 700, 500 } << WindowPlacement { 100, 0, 700, 500 };
        QTest::newRow("larger than monitor")
            << WindowPlacement { 5000, 50, 2000, 1100 } << WindowPlacement { 0, 0, 640, 480 };
    }

    void correction()
    {
        QFETCH(WindowPlacement, stored);
        QFETCH(WindowPlacement, expected);
        const QRect desktop(0, 0, 2560, 1024);
        const QRect monitor(0, 0, 1280, 1024);
        const WindowPlacement current { 10, 10, 640, 480 };
        const WindowPlacement got = CorrectPlacement(stored, desktop, monitor, current);
        QCOMPARE(got.left, expected.left);
        QCOMPARE(got.top, expected.top);
        QCOMPARE(got.width, expected.width);
        QCOMPARE(got.height, expected.height);
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
