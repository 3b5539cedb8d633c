// The journal in a real window against kvrsim: what kvrsim is told to do
// appears on the "Dziennik" page in order with the devices' names, the kind
// filter and the CSV export hold exactly the expected rows, and screenshots
// of the page and the radio history are saved under build/screenshots.
// KVR_JOURNAL_SHOTS=1 keeps the window running for three minutes first, so
// that the radio history has minutes to show.
#include "app/mainwindow.h"
#include "config/deviceplacement.h"
#include "journal/journalservice.h"
#include "journalrows.h"
#include "messageanswerer.h"
#include "simwindow.h"
#include "status/journalmodel.h"
#include "status/journalpage.h"
#include "status/levelhistorychart.h"

#include <QComboBox>
#include <QDir>
#include <QTabWidget>

class TestJournalSim : public QObject
{
    Q_OBJECT

private slots:
    void eventsFilterExportAndShots()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display");
        // The demo installation, with kvrsim's port as the one to open.
        struct Setup : WindowEnv {
            SimProcess sim { { QStringLiteral("--demo") } };
            Setup() { settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim.portPath()); }
        } setup;
        MessageAnswerer answers;
        TForm1 form(setup.settings, {});
        form.resize(1200, 860);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected && form.Engine.Transfer.DataLoaded, 40000);
        const bool shots = qEnvironmentVariableIntValue("KVR_JOURNAL_SHOTS") == 1;
        // The demo's first detector: its level drifts, the installer names it
        // (as on the "Czujki" page), and its flags are raised.
        int slot = 0;
        while (slot < Mem::DetectorCount
            && ReadSerial(form.Memory.ConfigImage, ControllerMemory::SlotAddress(KindDetector, slot)) == 0)
            ++slot;
        QVERIFY(slot < Mem::DetectorCount);
        const uint32_t serial
            = ReadSerial(form.Memory.ConfigImage, ControllerMemory::SlotAddress(KindDetector, slot));
        form.Names.SetName(KindDetector, serial, QStringLiteral("Kuchnia"));
        const QString n = QString::number(slot + 1);
        QCOMPARE(setup.sim.command(QStringLiteral("drift 1 %1 10").arg(n)), QStringLiteral("OK"));
        const QStringList steps { QStringLiteral("input 1 on"), QStringLiteral("tamper on"),
            QStringLiteral("trouble tamper 1 %1 on").arg(n), QStringLiteral("trouble ftb 1 %1 on").arg(n),
            QStringLiteral("trouble tamper 1 %1 off").arg(n), QStringLiteral("tamper off"),
            QStringLiteral("input 1 off") };
        for (const QString& step : steps) {
            QCOMPARE(setup.sim.command(step), QStringLiteral("OK"));
            QTest::qWait(700); // a status cycle sees each step on its own
        }
        if (shots)
            QTest::qWait(180000);
        auto* page = qobject_cast<JournalPage*>(form.page("TS_dziennik"));
        QVERIFY(page);
        form.PageControl1->setCurrentWidget(page);
        const QString name = form.Names.SlotName(KindDetector, slot, form.Memory.ConfigImage);
        QCOMPARE(name, QStringLiteral("Kuchnia"));
        const QString detector = QStringLiteral("Czujka nr %1, \"Kuchnia\": ").arg(n);
        // Newest first, each in the order kvrsim was told.
        const QStringList expected { QStringLiteral("IN1: spoczynek"), QStringLiteral("TMP: OK"),
            detector + QString::fromUtf8("sabotaż OK"), detector + QString::fromUtf8("FTB: słaba bateria"),
            detector + QString::fromUtf8("sabotaż naruszony"), QStringLiteral("TMP: otwarty"),
            QStringLiteral("IN1: naruszone"), QString::fromUtf8("Połączono"),
            QString::fromUtf8("Logowanie: hasło przyjęte") };
        QTRY_VERIFY_WITH_TIMEOUT(JournalTexts(*page->model()).contains(expected.first()), 5000);
        const QStringList all = JournalTexts(*page->model());
        int at = -1;
        for (const QString& t : expected) {
            const int i = int(all.indexOf(t, at + 1));
            QVERIFY2(i > at, qPrintable(t + QStringLiteral(" | ") + all.join(QStringLiteral(" | "))));
            at = i;
        }
        const JournalRow& tamperRow = page->model()->rowAt(int(all.indexOf(expected[4])));
        QCOMPARE(tamperRow.event.deviceName, name);
        QCOMPARE(tamperRow.event.deviceSerial, serial);
        QCOMPARE(tamperRow.event.controller, form.Identity.serial);
        // The login names its controller before any status reply does.
        const JournalRow& loginRow = page->model()->rowAt(int(all.indexOf(expected.last())));
        QCOMPARE(loginRow.event.controller, form.Identity.serial);

        // The kind filter and its export: exactly the tamper rows.
        page->CB_rodzaj->setCurrentText(QString::fromUtf8("Sabotaż"));
        const QStringList tamper { expected[1], expected[2], detector + QString::fromUtf8("pamięć sabotażu"),
            expected[4], expected[5] };
        QCOMPARE(
            JournalTexts(*page->model()).join(QStringLiteral(" | ")), tamper.join(QStringLiteral(" | ")));
        QVERIFY(QDir().mkpath(QStringLiteral(TEST_BUILD_DIR "/screenshots")));
        const QString csv = QStringLiteral(TEST_BUILD_DIR "/screenshots/journal.csv");
        QVERIFY(page->exportCsv(csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines
            = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + tamper.size());
        for (int i = 0; i < tamper.size(); ++i)
            QVERIFY2(lines[i + 1].endsWith(QLatin1Char(';') + JournalQuery::CsvField(tamper[i])),
                qPrintable(lines[i + 1]));

        // A detector put in a free slot as the wizard puts it is enrolled
        // once the write has taken it to the controller.
        page->CB_rodzaj->setCurrentIndex(0);
        const QStringList free = form.Memory.FreeSlots(KindDetector);
        QVERIFY(!free.isEmpty());
        constexpr uint32_t NewSerial = 7654321;
        QVERIFY(PlaceDevice(form.Memory, form.Names, KindDetector, 0, free.first().toInt(),
            QString::fromUtf8("Garaż"), NewSerial));
        const int newSlot = free.first().toInt() - 1;
        form.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(
            !form.Memory.Differs(ControllerMemory::SlotAddress(KindDetector, newSlot), 4), 15000);
        const QString enrolled
            = QString::fromUtf8("Dodano urządzenie: Czujka nr %1, \"Garaż\"").arg(free.first());
        QTRY_VERIFY_WITH_TIMEOUT(JournalTexts(*page->model()).contains(enrolled), 5000);
        const JournalRow& enrolledRow
            = page->model()->rowAt(int(JournalTexts(*page->model()).indexOf(enrolled)));
        QCOMPARE(enrolledRow.event.deviceSerial, NewSerial);
        QCOMPARE(enrolledRow.event.slot, newSlot);
        QCOMPARE(enrolledRow.event.category(), JournalCategory::Programming);

        page->CB_czas->setCurrentText(QStringLiteral("Ostatnie 24 h"));
        page->CB_radio->setCurrentIndex(std::max(0, page->CB_radio->findData(serial)));
        QTest::qWait(300);
        const QString shot = QStringLiteral(TEST_BUILD_DIR "/screenshots/journal.png");
        QVERIFY(form.grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
        if (shots)
            QVERIFY(!page->Chart_radio->rows().empty());
    }
};

KVR_E2E_MAIN(TestJournalSim)
#include "tst_journal_sim.moc"
