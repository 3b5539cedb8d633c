// The strip charts: the column routine on image surfaces, the "433 MHz"
// window and the service chart page with reply 0B.
#include "link/frame.h"
#include "pagefixture.h"
#include "protocol/levels.h"
#include "status/chart.h"
#include "status/rfcharts.h"
#include "status/rssiwindow.h"
#include "status/wykrpage.h"
#include "ui/windowplace.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace
{
// These are the colours the tests read back: cyan for channel index 3, silver for the cursor
// column and black for the cleared background.
const QColor Black(0, 0, 0);
const QColor Cyan(0x00, 0xFF, 0xFF);
const QColor Silver(0xC0, 0xC0, 0xC0);

ChartSurface surface(int w, int h)
{
    ChartSurface s;
    s.image = QImage(w, h, QImage::Format_RGB32);
    s.image.fill(Qt::white); // not yet cleared: the first column must clear it
    return s;
}

// Only index 3 is nonzero. The tests pair it with the mask 1u << 3, so only that channel is drawn.
std::array<uint16_t, ChannelCount> channelD(uint16_t v)
{
    std::array<uint16_t, ChannelCount> a {};
    a[3] = v;
    return a;
}

// Reply 0B with the given values after the code.
ShortBytes chartFrame(std::initializer_list<uint16_t> values)
{
    // The payload is the code 0B, then each value as two bytes, high byte first.
    ShortBytes p { 0x0B };
    for (uint16_t v : values) {
        p.append(uint8_t(v >> 8));
        p.append(uint8_t(v));
    }
    return BuildFrame(p);
}

// The row (from the top) of the given colour in a column, or -1.
int rowOfColour(const QImage& img, int x, const QColor& c)
{
    // Scans downward and returns the first match, so the topmost pixel of that colour wins.
    for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) == c)
            return y;
    return -1;
}
} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void rfLevelPlot_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("y");
        // Height 100: plot height 90; value v at 90 - v x 90 / 1000.
        QTest::newRow("-60 dBm: 400, 40 %") << 60 << 90 - 36;
        QTest::newRow("0: 1000, top") << 0 << 0;
        QTest::newRow("-100 dBm: 0, bottom of plot") << 100 << 90;
        QTest::newRow("-120 dBm: 200") << 120 << 90 - 18;
    }

    // Three columns are drawn, so x ends at 3 and column 2 holds the last plotted value.
    void rfLevelPlot()
    {
        QFETCH(int, level);
        QFETCH(int, y);
        ChartState state;
        ChartSurface s = surface(200, 100);
        for (int i = 0; i < 3; ++i)
            ChartColumn(state, s, channelD(RfLevelValue(uint8_t(level))), 1u << 3);
        QCOMPARE(s.x, 3);
        QCOMPARE(rowOfColour(s.image, 2, Cyan), y);
        QCOMPARE(s.image.pixelColor(2, 99), Black); // the band below the plot
        // The cursor marks the next column; nothing is left of the white.
        QCOMPARE(s.image.pixelColor(3, 50), Silver);
        // Column 150 was never drawn, yet it is black: the first column cleared the whole white
        // surface.
        QCOMPARE(s.image.pixelColor(150, 50), Black);
    }

    // 1500 is above the full scale of 1000 and is drawn at the top row. state.last keeps the
    // capped height in pixels, 90 on a 100-high surface, for the next column to join from.
    void valuesAboveFullScaleAreCapped()
    {
        ChartState state;
        ChartSurface s = surface(100, 100);
        std::array<uint16_t, ChannelCount> v {};
        v[0] = 1500;
        ChartColumn(state, s, v, 1);
        ChartColumn(state, s, v, 1);
        QCOMPARE(rowOfColour(s.image, 1, QColor(0xFF, 0, 0)), 0);
        QCOMPARE(state.last[0], 90);
    }

    // One ChartState serves both surfaces. Drawing on a surface whose width differs from the
    // previous one restarts at column 0 and clears it, which is why switching back to a also
    // restarts.
    void surfacesOfOtherWidthsRestart()
    {
        ChartState state;
        ChartSurface a = surface(200, 100);
        ChartSurface b = surface(150, 100);
        for (int i = 0; i < 5; ++i)
            ChartColumn(state, a, channelD(500), 1u << 3);
        QCOMPARE(a.x, 5);
        QVERIFY(rowOfColour(a.image, 4, Cyan) >= 0);
        ChartColumn(state, b, channelD(500), 1u << 3);
        QCOMPARE(b.x, 1);
        ChartColumn(state, a, channelD(500), 1u << 3);
        QCOMPARE(a.x, 1); // restarted, and cleared
        QCOMPARE(rowOfColour(a.image, 4, Cyan), -1);
        ChartColumn(state, a, channelD(500), 1u << 3);
        QCOMPARE(a.x, 2); // same width: goes on
    }

    // Every value lands on the surface: after its last column (w - 1) the
    // sweep goes on at the left edge, never at w, off the surface.
    void sweepWrapsPastTheRightEdge()
    {
        ChartState state;
        ChartSurface s = surface(10, 50);
        // Ten columns on a width of 10 fill columns 0 to 9, after which x has wrapped to 0.
        for (int i = 0; i < 10; ++i)
            ChartColumn(state, s, channelD(100), 1u << 3);
        QVERIFY(rowOfColour(s.image, 9, Cyan) >= 0);
        QCOMPARE(s.x, 0);
        ChartColumn(state, s, channelD(900), 1u << 3);
        QCOMPARE(s.x, 1);
        // The plot height is 45. 900 x 45 / 1000 truncates to 40, so the expected row is 5.
        QCOMPARE(rowOfColour(s.image, 0, Cyan), 50 * 9 / 10 - 900 * (50 * 9 / 10) / 1000);
    }

    // With mask 0 only the grid is drawn along the plot's bottom row 90: bright green every 500
    // columns, darker green every 50, navy every 5 and black elsewhere. Column 0 counts as a 500
    // mark.
    void gridDots()
    {
        ChartState state;
        ChartSurface s = surface(600, 100);
        for (int i = 0; i < 501; ++i)
            ChartColumn(state, s, {}, 0);
        const int plot = 90;
        QCOMPARE(s.image.pixelColor(0, plot), QColor(0x00, 0xFF, 0x00)); // x = 0: a 500 mark
        QCOMPARE(s.image.pixelColor(500, plot), QColor(0x00, 0xFF, 0x00));
        QCOMPARE(s.image.pixelColor(50, plot), QColor(0x00, 0x80, 0x00));
        QCOMPARE(s.image.pixelColor(5, plot), QColor(0x00, 0x00, 0x80));
        QCOMPARE(s.image.pixelColor(7, plot), Black); // dots every 5 columns
        QCOMPARE(s.image.pixelColor(7, plot - 45), QColor(0x00, 0x00, 0x80)); // the 50 % line
    }

    // The box keeps its image while hidden and shows it again. The grab is scaled by the device
    // pixel ratio, and the value 400 sits at row 90 - 36.
    void chartBoxKeepsItsHistory()
    {
        ChartState state;
        ChartBox box;
        box.resize(120, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (int i = 0; i < 10; ++i)
            box.column(state, channelD(400), 1u << 3);
        box.hide();
        box.show();
        const QImage shown = box.grab().toImage();
        const qreal dpr = shown.devicePixelRatio();
        QCOMPARE(shown.pixelColor(int(5 * dpr), int((90 - 36) * dpr)), Cyan);
    }

    // The page and the window share one RfCharts. Level replies go to whichever chart is visible.
    void rssiWindow()
    {
        PageFixture f;
        RfCharts charts(f.h.engine);
        auto* page = new WykrPage(f.context(), charts);
        auto* window = new TForm_RSSI(charts, f.settings);
        QCOMPARE(window->windowTitle(), QStringLiteral("433 MHz"));
        QCOMPARE(window->Label1->text(),
            QString::fromUtf8("UWAGA: podczas, gdy wykres jest aktywny, modul nie obsluguje żadnych urządzeń "
                              "bezprzewodowych !!!"));
        QCOMPARE(window->CB_stop->text(), QStringLiteral("Zatrzymaj"));
        QCOMPARE(window->BitBtn1->text(), QStringLiteral("Zamknij"));

        // While the window is hidden, reply 08 goes to the chart page.
        charts.RfLevel(60);
        QCOMPARE(page->PB1->surface().x, 1);

        // Showing the window unticks its stop box, turns RF polling on in the engine and ticks the
        // page's RSSI box. From then on levels go only to the window's chart.
        window->CB_stop->setChecked(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->CB_stop->isChecked());
        QVERIFY(f.h.engine.CB_RSSI);
        QVERIFY(page->CB_RSSI->isChecked());
        charts.RfLevel(60);
        charts.RfLevel(60);
        QCOMPARE(window->PB1->surface().x, 2);
        QCOMPARE(page->PB1->surface().x, 1);

        // Stopping ends RF polling and draws a short flat segment of A.
        window->CB_stop->click();
        QVERIFY(!f.h.engine.CB_RSSI);
        QVERIFY(!page->CB_RSSI->isChecked());
        // Stopping adds three columns to the window's chart.
        QCOMPARE(window->PB1->surface().x, 2 + 3);
        window->CB_stop->click();
        QVERIFY(f.h.engine.CB_RSSI);

        // The scale: a = height div 11; labels centred at a, 3a, .. 9a.
        window->Panel2->resize(window->Panel2->width(), 220);
        for (int i = 0; i < 5; ++i) {
            const QLabel* l = window->ScaleLabels[size_t(i)];
            QCOMPARE(l->y() + l->height() / 2, (2 * i + 1) * 20);
        }

        // Escape hides the window, and hiding stops polling just as the stop box does.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(!f.h.engine.CB_RSSI);
        QVERIFY(!page->CB_RSSI->isChecked());

        // The place is kept under the caption.
        window->resize(500, 333);
        // The placement is written when the window is destroyed and is read back under its
        // caption.
        delete window;
        const auto place
            = DecodePlacement(f.settings.ReadSettingBytes(Settings::Key(), QStringLiteral("433 MHz")));
        QVERIFY(place);
        QCOMPARE(QSize(place->width, place->height), QSize(500, 333));
        delete page;
    }

    void chartPageLists_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("lf");
        QTest::newRow("four values") << 4 << 11;
        QTest::newRow("three values, Lf 9") << 3 << 9;
    }

    // The length byte is the payload size plus 2. Four values give a payload of 1 + 8 = 9 bytes,
    // so 11. The label dumps lf - 1 bytes from the length byte on, followed by eight spaces.
    void chartPageLists()
    {
        QFETCH(int, values);
        QFETCH(int, lf);
        PageFixture f;
        RfCharts charts(f.h.engine);
        WykrPage page(f.context(), charts);
        const ShortBytes frame = values == 4 ? chartFrame({ 1, 2, 3, 4 }) : chartFrame({ 1, 2, 3 });
        QCOMPARE(int(frame[2]), lf);
        page.Wykres(frame);
        QCOMPARE(page.CLB_w->count(), values);
        for (int i = 0; i < values; ++i) {
            QCOMPARE(page.CLB_w->item(i)->text(), QStringLiteral("L%1").arg(i + 1));
            QCOMPARE(page.CLB_w->item(i)->checkState(), Qt::Unchecked);
        }
        QCOMPARE(page.Label3->text(), HexDump(frame.mid(2, lf - 1)) + QString(8, QLatin1Char(' ')));
        // After the reply the engine's command becomes FF, with one wait of 5, the default pause.
        QCOMPARE(f.h.engine.ActiveCommand, (ShortBytes { 0xFF }));
        QCOMPARE(f.h.delays, QList<int> { 5 });
    }

    void cutReplyIsHarmless()
    {
        PageFixture f;
        RfCharts charts(f.h.engine);
        WykrPage page(f.context(), charts);
        // The first reply builds a two-item list. The cut one below leaves the list empty, yet
        // both replies draw a column.
        page.Wykres(chartFrame({ 1, 2 }));
        // A length byte promising more than arrived: only what arrived is shown.
        page.Wykres(ShortBytes { 0xFF, 0xFF, 0x20, 0x0B, 0x00, 0x01, 0x00 });
        QCOMPARE(page.CLB_w->count(), 0);
        QCOMPARE(page.Label3->text(), QStringLiteral("20 0B 00 01 00         "));
        QCOMPARE(page.PB1->surface().x, 2);
    }

    // Ticks made after the first reply take effect on the next one. Ticked items get letters in
    // order (A, B, ...), and each letter's scale comes from the spin box of the same index:
    // diagSE[0] stays 100 for A, diagSE[1] is 50 for B.
    void chartPageTicks()
    {
        PageFixture f;
        RfCharts charts(f.h.engine);
        WykrPage page(f.context(), charts);
        page.PB1->resize(300, 100);
        page.diagSE[1]->setValue(50);
        page.SpinEdit2->setValue(100);
        page.Wykres(chartFrame({ 10, 500, 30, 800, 6554 }));
        page.CLB_w->item(1)->setCheckState(Qt::Checked);
        page.CLB_w->item(3)->setCheckState(Qt::Checked);
        page.Wykres(chartFrame({ 11, 500, 31, 800, 6554 }));
        QCOMPARE(page.CLB_w->item(0)->text(), QStringLiteral("L1"));
        QCOMPARE(page.CLB_w->item(1)->text(), QStringLiteral("L2 A"));
        QCOMPARE(page.CLB_w->item(2)->text(), QStringLiteral("L3"));
        QCOMPARE(page.CLB_w->item(3)->text(), QStringLiteral("L4 B"));
        QVERIFY(page.Label3->text().endsWith(QStringLiteral("         A: 500 B: 800")));
        // SpinEdit2 sets the wait after each reply.
        QCOMPARE(f.h.delays.last(), 100);
        // A at 500 x 100 %, B at 800 x 50 %; the other eight at 0, J drawn last.
        const QImage& img = page.PB1->surface().image;
        // A: 500 x 90 / 1000 = 45 gives red at row 45. B: 800 x 50 % = 400 gives yellow at row 54.
        QCOMPARE(rowOfColour(img, 1, QColor(0xFF, 0, 0)), 90 - 45);
        QCOMPARE(rowOfColour(img, 1, QColor(0xFF, 0xFF, 0)), 90 - 36);
        QCOMPARE(img.pixelColor(1, 90), QColor(0x80, 0x00, 0xFF));

        // A large scale is limited to 16 bits, not wrapped (6554 x 100 would be 40).
        page.CLB_w->item(4)->setCheckState(Qt::Checked);
        // For C, 6554 x 10000 / 100 = 655400 is held at 65535. That is above full scale, so C is
        // drawn green at the top row.
        page.diagSE[2]->setValue(10000);
        page.Wykres(chartFrame({ 11, 500, 31, 800, 6554 }));
        QCOMPARE(page.CLB_w->item(4)->text(), QStringLiteral("L5 C"));
        QCOMPARE(rowOfColour(img, 2, QColor(0x00, 0xFF, 0x00)), 0);

        // A new count of values rebuilds the list.
        page.Wykres(chartFrame({ 1, 2 }));
        QCOMPARE(page.CLB_w->count(), 2);
        QCOMPARE(page.CLB_w->item(1)->text(), QStringLiteral("L2"));
    }

    // Only ten letters, A to J, exist. The eleventh and twelfth ticked items get "-" and are left
    // out of the label's value list.
    void moreThanTenTicked()
    {
        PageFixture f;
        RfCharts charts(f.h.engine);
        WykrPage page(f.context(), charts);
        page.Wykres(chartFrame({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
        for (int i = 0; i < 12; ++i)
            page.CLB_w->item(i)->setCheckState(Qt::Checked);
        page.Wykres(chartFrame({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
        QCOMPARE(page.CLB_w->item(9)->text(), QStringLiteral("L10 J"));
        QCOMPARE(page.CLB_w->item(10)->text(), QStringLiteral("L11 -"));
        QCOMPARE(page.CLB_w->item(11)->text(), QStringLiteral("L12 -"));
        QVERIFY(page.Label3->text().endsWith(QStringLiteral(" J: 9")));
    }

    // The DIAGNOSTICS box sets the engine flag on a click and on a programmatic change. refresh
    // copies the engine's RSSI flag back into the page's box.
    void switchesDriveThePoll()
    {
        PageFixture f;
        RfCharts charts(f.h.engine);
        WykrPage page(f.context(), charts);
        QCOMPARE(page.CheckBox11->text(), QStringLiteral("DIAGNOSTICS"));
        QCOMPARE(page.CB_RSSI->text(), QStringLiteral("RSSI"));
        page.CheckBox11->click();
        QVERIFY(f.h.engine.CB_DIAGNOSTICS);
        // Its twin on the test page sets it without a click.
        page.CheckBox11->setChecked(false);
        QVERIFY(!f.h.engine.CB_DIAGNOSTICS);
        page.CB_RSSI->click();
        QVERIFY(f.h.engine.CB_RSSI);
        f.h.engine.CB_RSSI = false;
        page.refresh();
        QVERIFY(!page.CB_RSSI->isChecked());
    }

    // Scale settings are stored as dse0 to dse7 and the pause as ddel. Missing values fall back to
    // scale 100 and pause 5. Stored values are held to 1 to 10000 for the scale and 5 to 16383 for
    // the pause.
    void chartSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("storedPause");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("pause");
        QTest::newRow("none") << ""
                              << "" << 100 << 5;
        QTest::newRow("kept") << "250"
                              << "40" << 250 << 40;
        QTest::newRow("too large") << "99999"
                                   << "99999" << 10000 << 16383;
        QTest::newRow("too small") << "0"
                                   << "3" << 1 << 5;
    }

    void chartSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, storedPause);
        QFETCH(int, scale);
        QFETCH(int, pause);
        PageFixture f;
        f.settings.WriteSetting(Settings::Key(), QStringLiteral("dse7"), stored);
        f.settings.WriteSetting(Settings::Key(), QStringLiteral("ddel"), storedPause);
        RfCharts charts(f.h.engine);
        {
            WykrPage page(f.context(), charts);
            QCOMPARE(page.diagSE[7]->value(), scale);
            QCOMPARE(page.diagSE[0]->value(), 100);
            QCOMPARE(page.SpinEdit2->value(), pause);
            page.diagSE[0]->setValue(321);
        }
        QCOMPARE(f.settings.ReadSetting(Settings::Key(), QStringLiteral("dse0")), QStringLiteral("321"));
        QCOMPARE(f.settings.ReadSetting(Settings::Key(), QStringLiteral("dse7")), QString::number(scale));
        QCOMPARE(f.settings.ReadSetting(Settings::Key(), QStringLiteral("ddel")), QString::number(pause));
    }
};

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
