// The diagnostics page, the "433 MHz" window and the service chart page in a
// real window against the simulated controller with its demo installation.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "protocol/levels.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/chart.h"
#include "status/diagpage.h"
#include "status/rssiwindow.h"
#include "status/wykrpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Says Yes to the read offer and to anything else a person would confirm.
class Answerer : public QObject
{
public:
    // The timer polls every 50 ms for a visible modal message box, so boxes opened from nested
    // event loops inside the window's own calls are answered without the test having to return to
    // them.
    QTimer timer;
    Answerer()
    {
        timer.setInterval(50);
        // Yes is clicked when the box has one, otherwise its default button; a box with neither
        // stays open and the waiting test times out.
        connect(&timer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else if (box->defaultButton())
                box->defaultButton()->click();
        });
        timer.start();
    }
};

// Members are built in declaration order: dir must exist before sim and settings use paths inside
// it, and sim is started in the initializer list before the body stores its port path.
struct Session {
    QTemporaryDir dir;
    SimProcess sim;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    Answerer answers;
    std::unique_ptr<TForm1> form;

    explicit Session(const QStringList& arguments)
        : sim({ QStringLiteral("--demo"), QStringLiteral("--log"), dir.filePath(QStringLiteral("sim.log")) })
    {
        // The standard data location is redirected into the temporary directory before the window
        // is built, so anything the window keeps there stays with this session.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        // The window finds the port only through this setting, so it has to be written before the
        // form is constructed.
        settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim.portPath());
        form = std::make_unique<TForm1>(settings, arguments);
        form->resize(1100, 800);
        form->show();
    }
    // The requests kvrsim received, as hex lines.
    QStringList received()
    {
        // Each log line holding " RX " contributes the text after that marker; if the log cannot
        // be opened the list is empty, and callers waiting on a request simply time out.
        QFile f(dir.filePath(QStringLiteral("sim.log")));
        QStringList out;
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.contains(" RX "))
                    out << QString::fromLatin1(line.mid(line.indexOf(" RX ") + 4));
        return out;
    }
};

// Columns 1 and 2 hold kind and slot as decimal text; rows from 2 up are searched and -1 means the
// device is not listed.
int rowOf(const DiagPage& page, int kind, int slot)
{
    for (int r = 2; r < DiagPage::RowCount; ++r)
        if (page.cellText(1, r) == QString::number(kind) && page.cellText(2, r) == QString::number(slot))
            return r;
    return -1;
}

// The QVERIFY only ends this helper on a failed save; the calling test goes on.
void save(QWidget* w, const char* name)
{
    const QString shot = QStringLiteral(TEST_BUILD_DIR "/") + QLatin1String(name);
    QVERIFY(w->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}
} // namespace

class TestDiagSim : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each test slot, so one skip covers both tests.
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
    }

    void diagnosticsAndRfWindow()
    {
        Session s({});
        QVERIFY2(!s.sim.portPath().isEmpty(), qPrintable(s.sim.startError()));
        TForm1& form = *s.form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 40000);
        DiagPage& diag = *form.TS_diag;
        form.PageControl1->setCurrentWidget(&diag);
        QCOMPARE(
            form.PageControl1->tabText(form.PageControl1->currentIndex()), QStringLiteral("Diagnostyka"));

        // Every device of kvrsim's installation, detectors, sirens, remotes.
        QStringList expected;
        // Kind codes paired with their serial regions and slot counts; a slot is expected when its
        // four serial bytes are not all zero, in this region order with slots counted from 1, e.g.
        // detector slot 2 gives "1/2".
        const struct {
            int kind, address, count;
        } regions[]
            = { { 1, Mem::DetectorSerials, 16 }, { 3, Mem::SirenSerials, 4 }, { 0, Mem::RemoteSerials, 32 } };
        for (const auto& r : regions) {
            const QByteArray serials = s.sim.dump(r.address, 4 * r.count);
            QCOMPARE(serials.size(), 4 * r.count);
            for (int i = 0; i < r.count; ++i)
                if (serials.mid(4 * i, 4) != QByteArray(4, '\0'))
                    expected << QStringLiteral("%1/%2").arg(r.kind).arg(i + 1);
        }
        QStringList listed;
        // Listing stops at the first empty kind cell, so the page must show the devices in
        // contiguous rows from row 2 in the same order.
        for (int row = 2; row < DiagPage::RowCount && !diag.cellText(1, row).isEmpty(); ++row)
            listed << diag.cellText(1, row) + QLatin1Char('/') + diag.cellText(2, row);
        QCOMPARE(listed, expected);
        QTRY_VERIFY_WITH_TIMEOUT(diag.BB_kasRSSI->isEnabled(), 2000);
        QVERIFY(diag.BB_wykr->isEnabled());

        // A new level reaches its bar within a second or two.
        const int row = rowOf(diag, 1, 2);
        // Guards against rowOf's -1 as well as the two header rows.
        QVERIFY(row > 1);
        QVERIFY(s.sim.command(QStringLiteral("level 1 2 77")).startsWith(QLatin1String("OK")));
        QElapsedTimer clock;
        clock.start();
        // LevelTable is indexed from zero, so [1][1] is kind 1, slot 2, the device the level
        // command just set.
        QTRY_COMPARE_WITH_TIMEOUT(LevelSample(form.Live.LevelTable[1][1], 0), uint8_t(77), 2500);
        qInfo("level shown after %lld ms", clock.elapsed());
        QVERIFY(diag.SG_diagCellLook(7, row).levels);
        QVERIFY(diag.SG_diag->model()->index(row, 7).data().toString().startsWith(QStringLiteral("   26%")));

        // A trouble flag shows.
        QVERIFY(s.sim.command(QStringLiteral("trouble ftb 1 2 on")).startsWith(QLatin1String("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(diag.SG_diagCellLook(5, row).text, QStringLiteral("   !"), 3000);
        QCOMPARE(diag.SG_diagCellLook(5, row).fill, QColor(0xFF, 0, 0));
        // Waits for the periodic repaint so the screenshot shows the trouble flag.
        QTest::qWait(600); // one Timer1 repaint
        save(&form, "kvrsoft_diag.png");

        // "Kasuj pomiary" reaches kvrsim.
        diag.BB_kasRSSI->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.received().contains(QStringLiteral("FF FF 03 0E 02 0F")), 3000);

        // The "433 MHz" window charts kvrsim's RF level while it is open.
        diag.BB_wykr->click();
        TForm_RSSI& rf = *diag.Form_RSSI;
        QVERIFY(QTest::qWaitForWindowExposed(&rf));
        // Opening the window sets CB_RSSI; closing it at BitBtn1 clears it again.
        QVERIFY(form.Engine.CB_RSSI);
        QTRY_VERIFY_WITH_TIMEOUT(rf.PB1->surface().x >= 20, 5000);
        // Only requests after this count are checked, those sent while the window is open.
        const int requests = int(s.received().size());
        // No status request meanwhile: a new trouble waits for the window to close.
        QVERIFY(s.sim.command(QStringLiteral("trouble ftr 1 2 on")).startsWith(QLatin1String("OK")));
        QTest::qWait(1500);
        // Column 6 stays " OK" because, with the window open, the new trouble is not fetched.
        QCOMPARE(diag.SG_diagCellLook(6, row).text, QStringLiteral(" OK"));
        const QStringList during = s.received().mid(requests);
        QVERIFY(!during.isEmpty());
        // Every request during the window must carry this one prefix, so any status request in
        // between fails the test.
        for (const QString& r : during)
            QVERIFY2(r.startsWith(QLatin1String("FF FF 03 08")), qPrintable(r));
        save(&rf, "kvrsoft_rssi.png");
        const QImage chart = rf.PB1->surface().image;
        // Column x = 10 of the chart is scanned top to bottom until a cyan pixel is found.
        bool cyan = false;
        for (int y = 0; y < chart.height() && !cyan; ++y)
            cyan = chart.pixelColor(10, y) == QColor(0x00, 0xFF, 0xFF);
        QVERIFY(cyan);

        rf.BitBtn1->click();
        QVERIFY(!rf.isVisible());
        QVERIFY(!form.Engine.CB_RSSI);
        // Once the window closes, status requests resume and the earlier trouble reaches column 6.
        QTRY_COMPARE_WITH_TIMEOUT(diag.SG_diagCellLook(6, row).text, QStringLiteral("   !"), 3000);
    }

    void serviceChartPage()
    {
        Session s({ QStringLiteral("/qdkm") });
        QVERIFY2(!s.sim.portPath().isEmpty(), qPrintable(s.sim.startError()));
        TForm1& form = *s.form;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 40000);
        WykrPage& chart = *form.TS_wykr;
        form.PageControl1->setCurrentWidget(&chart);
        // Clicking CheckBox11 sets CB_DIAGNOSTICS; the second click at the end clears it.
        chart.CheckBox11->click();
        QVERIFY(form.Engine.CB_DIAGNOSTICS);
        // kvrsim sends six channels.
        QTRY_COMPARE_WITH_TIMEOUT(chart.CLB_w->count(), 6, 3000);
        // Channels 1 and 4 are checked; the text of item 3 is then expected to read "L4 B".
        chart.CLB_w->item(0)->setCheckState(Qt::Checked);
        chart.CLB_w->item(3)->setCheckState(Qt::Checked);
        QTRY_COMPARE_WITH_TIMEOUT(chart.CLB_w->item(3)->text(), QStringLiteral("L4 B"), 3000);
        // Waits until the chart surface has advanced at least 40 columns before checking the
        // label.
        QTRY_VERIFY_WITH_TIMEOUT(chart.PB1->surface().x >= 40, 5000);
        QVERIFY(chart.Label3->text().startsWith(QStringLiteral("0F 0B ")));
        QVERIFY(chart.Label3->text().contains(QStringLiteral(" A: ")));
        save(&form, "kvrsoft_wykr.png");
        chart.CheckBox11->click();
        QVERIFY(!form.Engine.CB_DIAGNOSTICS);
    }
};

KVR_E2E_MAIN(TestDiagSim)

#include "tst_diag_sim.moc"
