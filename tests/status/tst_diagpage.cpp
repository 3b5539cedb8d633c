// The diagnostics page: its rows from the configuration, the flags and level
// bars drawn from the live status, the unit switch and the two clear buttons.
#include "pagefixture.h"
#include "protocol/levels.h"
#include "status/chart.h"
#include "status/diagpage.h"
#include "status/rssiwindow.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

namespace
{
// Tests the diagnostics page through a DiagFixture that registers devices in the fixture's
// configuration, switches the live status on and then calls refresh or tick. Rows come from the
// configuration only when refresh runs. The look of each cell (text, fill, font, bold, marker,
// hint) is worked out from the live status each time it is asked for, so flags set after a refresh
// still show. Cells are checked three ways: the raw cellText, the text the model gives the view,
// and pixels of the cell painted alone into an image. The colour constants are the exact values
// the painting is compared against.
const QColor Red(0xFF, 0, 0);
const QColor Green(0, 0x80, 0);
const QColor Yellow(0xFF, 0xFF, 0);
const QColor Gray(0x80, 0x80, 0x80);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Background(0xD9, 0xE9, 0xEA);

// Builds the page on the fixture's context, so the page sees each device registered and each live
// flag set through the fixture.
struct DiagFixture : PageFixture {
    DiagPage page { context() };

    // The row of a device, or -1.
    int rowOf(int kind, int slot) const
    {
        // Rows 0 and 1 hold the header and the controller, so the search starts at the first
        // device row; column 1 holds the kind number and column 2 the slot, both as raw text.
        for (int r = 2; r < DiagPage::RowCount; ++r)
            if (page.cellText(1, r) == QString::number(kind) && page.cellText(2, r) == QString::number(slot))
                return r;
        return -1;
    }
    QString drawn(int col, int row) const
    {
        // Unlike cellText, which holds the raw value such as the kind number, this reads what the
        // model gives the view, where the kind column shows a name such as "Czujka".
        return page.SG_diag->model()->index(row, col).data(Qt::DisplayRole).toString();
    }
    // The cell drawn alone into an image of the given size.
    QImage render(int col, int row, QSize size = QSize(70, 19)) const
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // Paints through the same look and drawing calls the grid uses, so pixel checks work
        // without showing the widget.
        page.SG_diagDrawCell(p, img.rect(), col, page.SG_diagCellLook(col, row));
        return img;
    }
};
} // namespace

class TestDiagPage : public QObject
{
    Q_OBJECT

private slots:
    void rowsListEveryRegisteredDevice()
    {
        DiagFixture f;
        f.registerDevice(KindDetector, 3, 1001);
        f.registerDevice(KindDetector, 1, 1002);
        f.registerDevice(KindRemote, 5, 1003);
        f.registerDevice(KindSiren, 2, 1004);
        f.registerDevice(KindKeypad, 1, 1005); // keypads are not listed
        f.names.SetName(KindDetector, 1002, QStringLiteral("Drzwi"));
        // refresh is what reads the configuration; devices registered before it stay unseen until
        // it runs.
        f.page.refresh();

        QCOMPARE(f.page.cellText(4, 0), QString::fromUtf8("Sabotaż"));
        QCOMPARE(f.page.cellText(5, 0), QStringLiteral(" FTB"));
        // The number column is right-aligned to three characters and counts from the controller
        // row: row 1 shows "  0" and row 12 shows " 11", even with no device on that row.
        QCOMPARE(f.page.cellText(0, 1), QStringLiteral("  0"));
        QCOMPARE(f.page.cellText(0, 12), QStringLiteral(" 11"));
        QCOMPARE(f.page.cellText(1, 1), QStringLiteral("KVR-210"));
        QCOMPARE(f.page.cellText(3, 1), QStringLiteral("Kontroler KVR-210"));
        // Three cells per row for rows 2 to 5: detectors first by slot, then the siren, then the
        // remote, although the remote's kind number 0 is the lowest; only the named detector has a
        // name cell.
        const QStringList expected { "1", "1", "Drzwi", "1", "3", "", "3", "2", "", "0", "5", "" };
        QStringList rows;
        for (int r = 2; r <= 5; ++r)
            rows << f.page.cellText(1, r) << f.page.cellText(2, r) << f.page.cellText(3, r);
        QCOMPARE(rows, expected);
        // Row 6 stays empty because the keypad gets no row.
        QVERIFY(f.page.cellText(1, 6).isEmpty());
        QCOMPARE(f.drawn(1, 2), QStringLiteral("Czujka"));
        QCOMPARE(f.drawn(1, 1), QStringLiteral("KVR-210"));

        // A device removed elsewhere goes at the next refresh.
        WriteSerial(0, f.h.memory.ConfigImage, Mem::DetectorSerials);
        // The write alone does not remove the row: it stays until refresh reads the configuration
        // again.
        QCOMPARE(f.rowOf(KindDetector, 1), 2);
        f.page.refresh();
        QCOMPARE(f.rowOf(KindDetector, 1), -1);
    }

    void fullInstallationIsNotCutOff()
    {
        DiagFixture f;
        uint32_t serial = 1;
        for (int s = 1; s <= Mem::DetectorCount; ++s)
            f.registerDevice(KindDetector, s, serial++);
        for (int s = 1; s <= Mem::SirenCount; ++s)
            f.registerDevice(KindSiren, s, serial++);
        for (int s = 1; s <= Mem::RemoteCount; ++s)
            f.registerDevice(KindRemote, s, serial++);
        f.page.refresh();
        // 1 + 16 + 4 + 32 = 53 rows after the header.
        QCOMPARE(f.page.SG_diag->model()->rowCount(), 54);
        // The last remote lands on row 53, shown as " 52" since numbering starts at 0 on the
        // controller row.
        QCOMPARE(f.rowOf(KindRemote, 32), 53);
        QCOMPARE(f.page.cellText(0, 53), QStringLiteral(" 52"));
    }

    // Each row sets some of the four live masks for one device and lists the expected text, fill
    // and font of the tamper, FTB and FTR columns (4, 5, 6), and whether the tamper cell carries
    // the red marker.
    void flags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("texts"); // columns 4, 5, 6
        QTest::addColumn<QList<QColor>>("fills");
        QTest::addColumn<QList<QColor>>("fonts");
        QTest::addColumn<bool>("marker");
        const QColor black = QColor(Qt::black);
        // A remote shows only the battery column; the next row checks that setting every flag
        // still leaves columns 4 and 6 blank.
        QTest::newRow("remote battery")
            << int(KindRemote) << 7 << "ftb" << true << QStringList { "", "   !", "" }
            << QList<QColor> { Background, Red, Background } << QList<QColor> { black, Yellow, black }
            << false;
        QTest::newRow("remote all set")
            << int(KindRemote) << 7 << "ftb tamper ftr memory" << true << QStringList { "", "   !", "" }
            << QList<QColor> { Background, Red, Background } << QList<QColor> { black, Yellow, black }
            << false;
        // A remembered tamper that is not on now reads " OK " with a trailing space, stays green
        // and gets the marker.
        QTest::newRow("tamper memory")
            << int(KindDetector) << 2 << "memory" << true << QStringList { " OK ", " OK", " OK" }
            << QList<QColor> { Green, Green, Green } << QList<QColor> { Yellow, Yellow, Yellow } << true;
        QTest::newRow("tamper now") << int(KindDetector) << 2 << "tamper memory ftr" << true
                                    << QStringList { "   !", " OK", "   !" }
                                    << QList<QColor> { Red, Green, Red }
                                    << QList<QColor> { Yellow, Yellow, Yellow } << false;
        // Without goLive the texts are still worked out, but every cell is silver on gray and
        // nothing is bold.
        QTest::newRow("not connected")
            << int(KindDetector) << 2 << "memory ftb" << false << QStringList { " OK ", "   !", " OK" }
            << QList<QColor> { Silver, Silver, Silver } << QList<QColor> { Gray, Gray, Gray } << false;
        QTest::newRow("siren link") << int(KindSiren) << 4 << "ftr" << true
                                    << QStringList { " OK", " OK", "   !" }
                                    << QList<QColor> { Green, Green, Red }
                                    << QList<QColor> { Yellow, Yellow, Yellow } << false;
    }

    void flags()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(QString, setup);
        QFETCH(bool, live);
        QFETCH(QStringList, texts);
        QFETCH(QList<QColor>, fills);
        QFETCH(QList<QColor>, fonts);
        QFETCH(bool, marker);
        DiagFixture f;
        f.registerDevice(kind, slot, 5000);
        // The second device takes slot 2 when the tested slot is 1 and slot 1 otherwise, so the
        // masks set below must leave it clear.
        f.registerDevice(kind, slot == 1 ? 2 : 1, 5001); // a quiet neighbour
        if (live)
            f.goLive();
        // Masks hold one bit per slot: slot 7 gives 0x40, slot 2 gives 0x2, slot 4 gives 0x8. Each
        // mask is assigned, not ORed, so only the tested device is flagged.
        const uint32_t bit = 1u << (slot - 1);
        if (setup.contains("ftb"))
            f.live.FtbMask[size_t(kind)] = bit;
        if (setup.contains("ftr"))
            f.live.FtrMask[size_t(kind)] = bit;
        if (setup.contains("tamper"))
            f.live.TamperMask[size_t(kind)] = bit;
        if (setup.contains("memory"))
            f.live.TamperMemory[size_t(kind)] = bit;
        f.page.refresh();
        const int row = f.rowOf(kind, slot);
        QVERIFY(row > 1);
        for (int i = 0; i < 3; ++i) {
            const DiagCellLook l = f.page.SG_diagCellLook(4 + i, row);
            QCOMPARE(l.text, texts[i]);
            QCOMPARE(l.fill, fills[i]);
            QCOMPARE(l.font, fonts[i]);
            // Bold goes with the alarm text "   !" and with nothing else.
            QCOMPARE(l.bold, texts[i] == QLatin1String("   !"));
            QCOMPARE(f.drawn(4 + i, row), texts[i]);
        }
        QCOMPARE(f.page.SG_diagCellLook(4, row).marker, marker);
        // The hint only where the cell shows the tamper memory, live: not over
        // a tamper that is on now, nor over the gray cells of a lost link.
        const bool memoryShown = texts[0] == QLatin1String(" OK ") && live;
        QCOMPARE(f.page.SG_diagHint(4, row), memoryShown ? QString::fromUtf8("pamięć sabotażu") : QString());
        QVERIFY(f.page.SG_diagHint(5, row).isEmpty());

        // The neighbour's flags are clear.
        const int other = f.rowOf(kind, slot == 1 ? 2 : 1);
        QCOMPARE(f.page.SG_diagCellLook(5, other).text, QStringLiteral(" OK"));

        // What the user sees: the fill, and the marker at the right edge.
        const QImage tamper = f.render(4, row, QSize(55, 19));
        // Pixel (1, 17) lies in the fill away from the marker; (50, 9) is near the right edge of
        // the 55-pixel cell and is red only where the marker is drawn.
        QCOMPARE(tamper.pixelColor(1, 17), fills[0]);
        QCOMPARE(tamper.pixelColor(50, 9), marker ? Red : fills[0]);
        QCOMPARE(f.render(5, row, QSize(55, 19)).pixelColor(50, 9), fills[1]);
    }

    void controllerTamper()
    {
        DiagFixture f;
        f.page.refresh();
        // Before the link is up the controller's tamper cell is silver on gray.
        QCOMPARE(f.page.SG_diagCellLook(4, 1).fill, Silver);
        QCOMPARE(f.page.SG_diagCellLook(4, 1).font, Gray);
        f.goLive();
        QCOMPARE(f.page.SG_diagCellLook(4, 1).text, QStringLiteral(" OK"));
        QCOMPARE(f.page.SG_diagCellLook(4, 1).fill, Green);
        // No refresh follows: the look is read from the live status each time it is asked for.
        f.live.ControllerTamper = 1;
        const DiagCellLook l = f.page.SG_diagCellLook(4, 1);
        QCOMPARE(l.text, QStringLiteral("   !"));
        QCOMPARE(l.fill, Red);
        QCOMPARE(l.font, Yellow);
        QVERIFY(l.bold);
        // The controller has no other flags and no levels.
        QVERIFY(f.page.SG_diagCellLook(5, 1).text.isEmpty());
        QVERIFY(!f.page.SG_diagCellLook(7, 1).levels);
    }

    void levelBars()
    {
        DiagFixture f;
        f.registerDevice(KindDetector, 1, 77);
        f.goLive();
        f.page.refresh();
        const int row = f.rowOf(KindDetector, 1);
        // Without a stored level reply the level column has neither bars nor text.
        QVERIFY(!f.page.SG_diagCellLook(7, row).levels); // nothing received yet
        QVERIFY(f.drawn(7, row).isEmpty());

        // Storing the reply changes the drawn text of row 2 without a refresh.
        StoreLevelReply(
            f.live, ShortBytes { 0x06, 40, 55, 70, 1 }); // the rest of the reply is missing: only detector 1
        QCOMPARE(f.drawn(7, row), QStringLiteral("   70%|   93%|   40%"));
        // A double click on a column 7 cell switches SG_diagTag from 0 to 1 and the text from
        // percent to dBm; a double click on column 6 leaves the tag at 1, and Space on column 7
        // sets it back to 0.
        f.page.SG_diag->setCurrentCell(7, row);
        f.page.SG_diagDblClick();
        QCOMPARE(f.drawn(7, row), QStringLiteral("-55 dBm|-40 dBm|-70 dBm"));
        f.page.SG_diag->setCurrentCell(6, row);
        f.page.SG_diagDblClick(); // not column 7: no change
        QCOMPARE(f.page.SG_diagTag, 1);
        f.page.SG_diag->setCurrentCell(7, row);
        QTest::keyClick(f.page.SG_diag, Qt::Key_Space);
        QCOMPARE(f.page.SG_diagTag, 0);

        // Sample 60 in a 100-pixel cell: a bar of 40 pixels in #80FF00;
        // 100 and above: 3 pixels.
        f.live.LevelTable[1][0] = 60u << 16 | 100u << 8 | 0u;
        // The table entry packs three samples as bytes, 60, 100 and 0 from high to low, drawn in
        // the left, middle and right thirds of the 210-pixel cell, so x = 60, 130 and 200 probe
        // each bar: the first spans rows 60 to 99, the second rows 97 to 99.
        const QImage img = f.render(7, row, QSize(210, 100));
        const QColor lime(0x80, 0xFF, 0x00);
        QCOMPARE(img.pixelColor(60, 99), lime);
        QCOMPARE(img.pixelColor(60, 60), lime);
        QCOMPARE(img.pixelColor(60, 59), Background);
        const QColor orange(0xFF, 0x80, 0x00);
        QCOMPARE(img.pixelColor(130, 97), orange);
        QCOMPARE(img.pixelColor(130, 96), Background);
        QCOMPARE(img.pixelColor(200, 50), Background); // no oldest sample

        // Without the link the bars keep their values but lose their colours.
        f.h.engine.Conn.Connected = false;
        // With the link down the first bar's pixels fall back to the background colour.
        const QImage off = f.render(7, row, QSize(210, 100));
        QCOMPARE(off.pixelColor(60, 99), Background);
        // The text still carries the stored values while the link is down.
        QCOMPARE(f.drawn(7, row), QStringLiteral("   60%|   0%|"));
    }

    void clearButtonsQueueOnlyWhenIdle_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("Kasuj pomiary") << "BB_kasRSSI" << 0x0E;
        QTest::newRow("Kasuj pamięć sab.") << "BB_KasMTMP" << 0x10;
    }

    void clearButtonsQueueOnlyWhenIdle()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        DiagFixture f;
        // Buttons are found by object name, and the data tag doubles as the expected caption.
        auto* b = f.page.findChild<QPushButton*>(button);
        QVERIFY(b);
        QCOMPARE(b->text(), QString::fromUtf8(QTest::currentDataTag()));
        // A pending command other than 0xFF or empty counts as busy: the click leaves it
        // unchanged.
        f.h.engine.PendingCommand = ShortBytes { 0x02 };
        b->click();
        QCOMPARE(f.h.engine.PendingCommand, (ShortBytes { 0x02 }));
        // With 0xFF pending and the timer stopped, the click replaces it with the button's code
        // and starts RW_Timer.
        f.h.engine.PendingCommand = ShortBytes { 0xFF };
        f.h.engine.RW_Timer.stop();
        b->click();
        QCOMPARE(f.h.engine.PendingCommand, (ShortBytes { uint8_t(code) }));
        QVERIFY(f.h.engine.RW_Timer.isActive());
        // An empty pending command also lets the click queue the code.
        f.h.engine.PendingCommand = ShortBytes();
        b->click();
        QCOMPARE(f.h.engine.PendingCommand, (ShortBytes { uint8_t(code) }));
    }

    void tickRepaintsOnlyWhatChanged()
    {
        DiagFixture f;
        f.registerDevice(KindDetector, 1, 77);
        f.goLive();
        f.page.resize(900, 400);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        f.page.refresh();
        QCoreApplication::processEvents();
        // Counts paint events reaching the grid's viewport without consuming them, since the
        // filter returns false.
        struct Counter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                paints += e->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        f.page.SG_diag->viewport()->installEventFilter(&counter);
        // With nothing changed since the refresh, tick must cause no repaint at all.
        f.page.tick();
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        // Bit 0 of mask index 1, the detector kind number seen in column 1, flags detector slot 1;
        // the next tick repaints and row 2's FTB cell turns to the alarm text.
        f.live.FtbMask[1] = 1;
        f.page.tick();
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(f.page.SG_diagCellLook(5, 2).text, QStringLiteral("   !"));
    }

    void rfWindowOpens()
    {
        DiagFixture f;
        QCOMPARE(f.page.BB_wykr->text(), QString::fromUtf8("Podgląd RF"));
        for (QWidget* w : { static_cast<QWidget*>(&f.page), static_cast<QWidget*>(f.page.SG_diag) })
            QCOMPARE(w->accessibleName(), QStringLiteral("Diagnostyka"));
        QCOMPARE(f.page.BB_kasRSSI->accessibleName(), QStringLiteral("Kasuj pomiary"));
        // Without a chart page (normal mode) and the window closed, reply 08 draws nothing.
        f.page.Charts.RfLevel(60);
        // PB1's surface x stays 0 while the window is closed and advances to 1 once a sample is
        // drawn with it open.
        QCOMPARE(f.page.Form_RSSI->PB1->surface().x, 0);
        // Opening shows the window modal and sets the engine's CB_RSSI; BitBtn1 closes it and
        // clears the flag again.
        f.page.BB_wykr->click();
        QVERIFY(f.page.Form_RSSI->isVisible());
        QVERIFY(f.page.Form_RSSI->isModal());
        QVERIFY(f.h.engine.CB_RSSI);
        f.page.Charts.RfLevel(60);
        QCOMPARE(f.page.Form_RSSI->PB1->surface().x, 1);
        f.page.Form_RSSI->BitBtn1->click();
        QVERIFY(!f.page.Form_RSSI->isVisible());
        QVERIFY(!f.h.engine.CB_RSSI);
    }
};

QTEST_MAIN(TestDiagPage)
#include "tst_diagpage.moc"
