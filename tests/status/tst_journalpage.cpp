// The "Dziennik" page over a journal file: newest first, loaded a page at a
// time, new events on top, each filter showing exactly its rows, and the CSV
// export holding exactly what the filter shows.
#include "journal/journalservice.h"
#include "journal/journaltexts.h"
#include "journalrows.h"
#include "pagefixture.h"
#include "status/journalmodel.h"
#include "status/journalpage.h"
#include "status/levelhistorychart.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace
{
// Tests the journal page over a JournalService started on temporary folders: events are written
// through the service's journal, the page is created after them and refreshed, and its
// JournalModel is read directly. The model loads newest first in pages of PageRows through
// canFetchMore and fetchMore, holds at most MaxRows, and picks up events added later without a new
// refresh, which is why those checks poll with QTRY. Filters are driven through the page's named
// controls, and both exports are written to the fixture's directory and read back.
constexpr qint64 Hour = 3600000;

JournalEvent makeEvent(qint64 t, uint32_t controller, JournalCode code, const QString& text, int kind = -1,
    int slot = -1, uint32_t serial = 0, const QString& name = QString())
{
    JournalEvent e;
    e.timeMs = t;
    e.controller = controller;
    e.code = code;
    e.text = text;
    e.deviceKind = kind;
    e.slot = slot;
    e.deviceSerial = serial;
    e.deviceName = name;
    return e;
}

} // namespace

class TestJournalPage : public QObject
{
    Q_OBJECT

    struct World {
        // Members are built in order and destroyed in reverse: the fixture outlives the service
        // built from its settings, memory and names, and the page goes first.
        PageFixture f;
        std::unique_ptr<JournalService> service;
        std::unique_ptr<JournalPage> page;
        // Fixed once, so every event time in a test is relative to the same instant.
        qint64 now = QDateTime::currentMSecsSinceEpoch();

        World()
        {
            // The folders are set up before the service is built and started.
            f.settings.SetUpFolders(f.dir.filePath(QStringLiteral("app")),
                f.dir.filePath(QStringLiteral("prog")), QDateTime::currentDateTime());
            service = std::make_unique<JournalService>(
                f.settings, f.h.identity, f.h.memory, f.names, f.h.engine.Transfer);
            service->start();
        }
        void add(const std::vector<JournalEvent>& events)
        {
            for (const JournalEvent& e : events)
                service->journal()->add(e);
            // Waiting for the write lets a page opened afterwards read the events.
            service->journal()->waitWritten();
        }
        JournalPage& open()
        {
            // Each call builds a fresh page over the service and refreshes it, so events added
            // before open are loaded by that refresh.
            page = std::make_unique<JournalPage>(f.context(), *service);
            page->refresh();
            return *page;
        }
    };

    // Eight hours of a small installation, oldest first.
    static void fill(World& w)
    {
        // Seven events an hour apart starting eight hours ago: four from controller 111, three
        // from 222; two carry a device kind, slot, serial and name, the rest none.
        const qint64 t = w.now - 8 * Hour;
        w.add({ makeEvent(t, 111, JournalCode::Connected, QString::fromUtf8("Połączono")),
            makeEvent(t + 1 * Hour, 111, JournalCode::OutputOn, QString::fromUtf8("OUT1: załączone")),
            makeEvent(t + 2 * Hour, 111, JournalCode::DeviceTamperSet,
                QString::fromUtf8("Czujka nr 3, \"Kuchnia\": sabotaż naruszony"), 1, 2, 1234567,
                QStringLiteral("Kuchnia")),
            makeEvent(t + 3 * Hour, 111, JournalCode::LinkTroubleSet,
                QString::fromUtf8("Czujka nr 4, \"Garaż\": FTR: brak łączności"), 1, 3, 7654321,
                QString::fromUtf8("Garaż")),
            makeEvent(t + 4 * Hour, 222, JournalCode::Connected, QString::fromUtf8("Połączono")),
            makeEvent(t + 5 * Hour, 222, JournalCode::WriteStarted,
                QStringLiteral("Zapis: start: OUT1: Czas 10; \"cudzysłów\"")),
            makeEvent(
                t + 6 * Hour, 222, JournalCode::ControllerTamperOpen, QStringLiteral("TMP: otwarty")) });
    }

private slots:
    void newestFirstAndNewEventsOnTop()
    {
        World w;
        fill(w);
        JournalPage& page = w.open();
        const JournalModel& m = *page.model();
        QCOMPARE(m.rowCount(), 7);
        // Newest first: the event at t + 6 h is row 0 and the first Połączono, at t, is row 6.
        QCOMPARE(m.rowAt(0).event.text, QStringLiteral("TMP: otwarty"));
        QCOMPARE(m.rowAt(6).event.text, QString::fromUtf8("Połączono"));
        // Row 2 is the second Connected event, which has no device; row 3 is the link trouble
        // event of the detector named Garaż.
        QCOMPARE(m.data(m.index(2, JournalModel::DeviceCol), Qt::DisplayRole).toString(), QString());
        QCOMPARE(m.data(m.index(3, JournalModel::DeviceCol), Qt::DisplayRole).toString(),
            QString::fromUtf8("Czujka nr 4, \"Garaż\""));
        w.add({ makeEvent(w.now, 222, JournalCode::OutputOff, QString::fromUtf8("OUT1: wyłączone")) });
        // The new event reaches the model asynchronously, so the count is polled.
        QTRY_COMPARE(m.rowCount(), 8);
        QCOMPARE(m.rowAt(0).event.text, QString::fromUtf8("OUT1: wyłączone"));
    }

    void loadedAPageAtATime()
    {
        World w;
        std::vector<JournalEvent> many;
        for (int i = 0; i < 1000; ++i)
            many.push_back(makeEvent(w.now - 1000 + i, 111, JournalCode::OutputOn, QString::number(i)));
        w.add(many);
        JournalPage& page = w.open();
        JournalModel& m = *page.model();
        QCOMPARE(m.rowCount(), JournalModel::PageRows);
        QCOMPARE(m.rowAt(0).event.text, QStringLiteral("999"));
        QVERIFY(m.canFetchMore(QModelIndex()));
        m.fetchMore(QModelIndex());
        QCOMPARE(m.rowCount(), 2 * JournalModel::PageRows);
        // After two pages the oldest row held is event 1000 - 2 × PageRows.
        QCOMPARE(m.rowAt(m.rowCount() - 1).event.text, QString::number(1000 - 2 * JournalModel::PageRows));
        while (m.canFetchMore(QModelIndex()))
            m.fetchMore(QModelIndex());
        QCOMPARE(m.rowCount(), 1000);
        QCOMPARE(m.rowAt(999).event.text, QStringLiteral("0"));
    }

    void heldRowsStayAtTheCap()
    {
        World w;
        std::vector<JournalEvent> many;
        // 250 more events than the model may hold.
        const int total = JournalModel::MaxRows + 250;
        for (int i = 0; i < total; ++i)
            many.push_back(makeEvent(w.now - total + i, 111, JournalCode::OutputOn, QString::number(i)));
        w.add(many);
        JournalPage& page = w.open();
        JournalModel& m = *page.model();
        while (m.canFetchMore(QModelIndex()))
            m.fetchMore(QModelIndex());
        QCOMPARE(m.rowCount(), JournalModel::MaxRows);
        QCOMPARE(m.rowAt(0).event.text, QString::number(total - 1));
        // Fetching stops at the cap, so the oldest row held is "250" and events 0 to 249 never
        // load.
        QCOMPARE(m.rowAt(JournalModel::MaxRows - 1).event.text, QString::number(250));
        // New events come in on top; the oldest held go.
        w.add({ makeEvent(w.now, 111, JournalCode::OutputOff, QStringLiteral("new")) });
        // The count stays at MaxRows, so one old row is dropped for the new one.
        QTRY_COMPARE(m.rowAt(0).event.text, QStringLiteral("new"));
        QCOMPARE(m.rowCount(), JournalModel::MaxRows);
    }

    // Each row names a control by object name, or "range", the value to set, and the texts the
    // model must show, newest first, after filtering fill's events.
    void filtersShowExactlyTheirRows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("kind: tamper")
            << "CB_rodzaj" << QString::fromUtf8("Sabotaż")
            << QStringList { QStringLiteral("TMP: otwarty"),
                   QString::fromUtf8("Czujka nr 3, \"Kuchnia\": sabotaż naruszony") };
        QTest::newRow("kind: radio link")
            << "CB_rodzaj" << QString::fromUtf8("Łączność radiowa")
            << QStringList { QString::fromUtf8("Czujka nr 4, \"Garaż\": FTR: brak łączności") };
        // The lower-case "kuch" matches the name Kuchnia.
        QTest::newRow("device by name")
            << "ED_urzadzenie" << QStringLiteral("kuch")
            << QStringList { QString::fromUtf8("Czujka nr 3, \"Kuchnia\": sabotaż naruszony") };
        QTest::newRow("device by serial")
            << "ED_urzadzenie" << QStringLiteral("7654321")
            << QStringList { QString::fromUtf8("Czujka nr 4, \"Garaż\": FTR: brak łączności") };
        // Controller 111 owns the four oldest events.
        QTest::newRow("controller") << "CB_kontroler" << QStringLiteral("111")
                                    << QStringList { QString::fromUtf8(
                                                         "Czujka nr 4, \"Garaż\": FTR: brak łączności"),
                                           QString::fromUtf8("Czujka nr 3, \"Kuchnia\": sabotaż naruszony"),
                                           QString::fromUtf8("OUT1: załączone"),
                                           QString::fromUtf8("Połączono") };
        // Search matches the event text: both events mentioning OUT1, the write start at t + 5 h
        // first.
        QTest::newRow("search") << "ED_szukaj" << QStringLiteral("OUT1")
                                << QStringList { QStringLiteral("Zapis: start: OUT1: Czas 10; \"cudzysłów\""),
                                       QString::fromUtf8("OUT1: załączone") };
        // From 2.5 h to 4.5 h after the first event.
        QTest::newRow("a range") << "range" << QString()
                                 << QStringList { QString::fromUtf8("Połączono"),
                                        QString::fromUtf8("Czujka nr 4, \"Garaż\": FTR: brak łączności") };
    }

    void filtersShowExactlyTheirRows()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        World w;
        fill(w);
        JournalPage& page = w.open();
        // A combo box filters as soon as its index changes; currentIndex above 0 shows the value
        // was found and is not the first entry. A line edit needs applyFilter to take effect.
        if (auto* box = page.findChild<QComboBox*>(control)) {
            box->setCurrentIndex(box->findText(value));
            QVERIFY(box->currentIndex() > 0);
        } else if (auto* edit = page.findChild<QLineEdit*>(control)) {
            edit->setText(value);
            page.applyFilter();
        } else {
            // The remaining case sets a time range: the display format shows milliseconds, and the
            // bounds are 2.5 h and 4.5 h after the first event.
            const qint64 first = w.now - 8 * Hour;
            page.CB_czas->setCurrentText(QStringLiteral("Zakres"));
            page.DT_od->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            page.DT_do->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            page.DT_od->setDateTime(QDateTime::fromMSecsSinceEpoch(first + 5 * Hour / 2));
            page.DT_do->setDateTime(QDateTime::fromMSecsSinceEpoch(first + 9 * Hour / 2));
        }
        QCOMPARE(JournalTexts(*page.model()), expected);

        // The export holds exactly what the filter shows, newest first.
        const QString path = w.f.dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(page.exportCsv(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file opens with the UTF-8 byte order mark and every line ends in CRLF, so splitting
        // leaves an empty last piece, with the header first.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(),
            QString::fromUtf8("Czas;Kontroler;Rodzaj;Urządzenie;Nr seryjny;Nazwa;Zdarzenie"));
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Section 6 takes everything from the seventh field on, so the semicolon inside the
            // quoted write-start text stays in; quoted fields are unwrapped and doubled quotes
            // undone, turning ""cudzysłów"" back into "cudzysłów".
            QString last = lines[i].section(QLatin1Char(';'), 6);
            if (last.startsWith(QLatin1Char('"')))
                last = last.mid(1, last.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            QCOMPARE(last, expected[i]);
        }
    }

    void pdfOfWhatTheFilterShows()
    {
        World w;
        fill(w);
        JournalPage& page = w.open();
        const QString path = w.f.dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(page.exportPdf(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file begins with %PDF-.
        QVERIFY(f.read(5) == "%PDF-");
    }

    void radioHistoryOfAChosenDevice()
    {
        World w;
        // Times are in minutes since the epoch; the 20 records cover the minutes starting half an
        // hour ago.
        const qint64 minute = w.now / 60000 - 30;
        for (int i = 0; i < 20; ++i)
            w.service->journal()->addLevels(
                { 111, 1, 2, 1234567, minute + i, 50 + i, 60 + i, 110 + 2 * i, 2 });
        // The event has the same controller, kind, slot and serial, which gives the chooser the
        // name Kuchnia for that device.
        w.add({ makeEvent(w.now - 60000, 111, JournalCode::BatterySet, QStringLiteral("x"), 1, 2, 1234567,
            QStringLiteral("Kuchnia")) });
        JournalPage& page = w.open();
        // One device with level records gives one chooser entry.
        QCOMPARE(page.CB_radio->count(), 1);
        QVERIFY(page.CB_radio->currentText().contains(QStringLiteral("Kuchnia")));
        // The chart fills asynchronously: one row per stored minute.
        QTRY_COMPARE(int(page.Chart_radio->rows().size()), 20);
    }

    void radioHistoryOfALongTimeIsReadAsSpans()
    {
        World w;
        // Three times what the chart holds, with a gap: spans keep each
        // span's weakest and strongest sample and every sample's count.
        const int minutes = 3 * JournalPage::LevelChartRows + 7;
        const qint64 first = w.now / 60000 - minutes - 100;
        int weakest = 0, strongest = 1000;
        qint64 samples = 0;
        for (int i = 0; i < minutes; ++i) {
            if (i >= 500 && i < 900)
                continue;
            // Levels run from 40 to 89; each record, as the checks below read it, holds min =
            // level, max = level + 5, sum = 3 × level and count 3.
            const int level = 40 + (i * 7) % 50;
            w.service->journal()->addLevels(
                { 111, 1, 2, 1234567, first + i, level, level + 5, 3 * level, 3 });
            // weakest ends as the largest max field and strongest as the smallest min field,
            // whatever their names suggest.
            weakest = std::max(weakest, level + 5);
            strongest = std::min(strongest, level);
            samples += 3;
        }
        // An empty add only waits for the level records to be written.
        w.add({});
        JournalPage& page = w.open();
        const std::vector<JournalLevelRow>& rows = page.Chart_radio->rows();
        QVERIFY(!rows.empty());
        QVERIFY(int(rows.size()) <= JournalPage::LevelChartRows);
        qint64 counted = 0;
        int minSeen = 1000, maxSeen = 0;
        for (const JournalLevelRow& r : rows) {
            counted += r.count;
            minSeen = std::min(minSeen, r.min);
            maxSeen = std::max(maxSeen, r.max);
            // A span's sum must lie between min × count and max × count, and the spans' counts
            // must add up to every sample stored.
            QVERIFY(r.sum >= qint64(r.min) * r.count && r.sum <= qint64(r.max) * r.count);
        }
        QCOMPARE(counted, samples);
        QCOMPARE(minSeen, strongest);
        QCOMPARE(maxSeen, weakest);
        page.resize(1000, 700);
        page.show();
        // The chart is shown and saved as a PNG in the build directory; the test fails if saving
        // fails.
        QVERIFY(page.Chart_radio->grab().save(QStringLiteral(TEST_BUILD_DIR "/journal_radio_spans.png")));
    }
};

QTEST_MAIN(TestJournalPage)
#include "tst_journalpage.moc"
