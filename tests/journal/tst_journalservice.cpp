// The journal service as the window drives it, without widgets: a login's
// outcome, the devices a write enrols and deletes, a deleted siren, and the
// two settings (damaged values said and their defaults taken; applying
// switches recording off and on and prunes to a shorter retention).
#include "config/namesstore.h"
#include "config/settings.h"
#include "engineharness.h"
#include "journal/journalquery.h"
#include "journal/journalservice.h"
#include "journal/journalstore.h"
#include "protocol/connection.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Controller number the apply test logs in with; login events show it after "@", as in "@66051".
constexpr uint32_t Controller = 66051;

// A service on a journal file of its own.
struct World {
    // Declared before settings, and members are built in declaration order, so settings'
    // initializer can already take a path inside this folder. Removing the folder with the World
    // gives each case fresh files.
    QTemporaryDir dir;
    // The ini file lives in the temporary folder, so what one case writes never reaches the next.
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    // Supplies the identity, the controller memory and the transfer state the service is built on;
    // step() edits the memory and the transfer address directly.
    EngineHarness h;
    // Filled by the "name" step and handed to the service, which takes device names from it by
    // kind and serial.
    NamesStore names;
    // Empty until start(); events() and step() dereference it, so start() must come first.
    std::unique_ptr<JournalService> service;

    // Points the settings' two folders at subfolders of the temporary directory, with the current
    // time.
    World()
    {
        settings.SetUpFolders(dir.filePath(QStringLiteral("app")), dir.filePath(QStringLiteral("prog")),
            QDateTime::currentDateTime());
    }
    // Builds the service on this World's settings, harness and names, then starts it. A second
    // call replaces the earlier service.
    JournalService& start()
    {
        service = std::make_unique<JournalService>(settings, h.identity, h.memory, names, h.engine.Transfer);
        service->start();
        return *service;
    }
    // "code kind/slot serial name|text" (device events) or "code @controller|text", oldest first.
    QStringList events()
    {
        // The journal may be absent, so it is checked first; waiting for queued writes lets the
        // reader below see every event added so far.
        if (service->journal())
            service->journal()->waitWritten();
        // A separate read-only connection, opened anew on each call, reads what is on disk rather
        // than what the service holds.
        JournalStore reader(QStringLiteral("reader"));
        // A single "no file" entry makes the QCOMPARE that follows show the cause instead of an
        // empty list.
        if (!reader.openReadOnly(service->filePath()))
            return { QStringLiteral("no file") };
        QStringList out;
        // Reads up to 1000 rows with no filter from the first; prepending each row turns the
        // page's newest-first order into oldest first.
        for (const JournalRow& r : JournalQuery::Page(reader.database(), {}, 0, 1000)) {
            const JournalEvent& e = r.event;
            // A deviceKind of 0 or more marks a device event. Kind 1, slot 2, serial 1234567, name
            // Kuchnia gives "1/2 1234567 Kuchnia"; an empty name leaves a trailing space, which
            // the expected lists keep.
            const QString where = e.deviceKind >= 0 ? QStringLiteral("%1/%2 %3 %4")
                                                          .arg(e.deviceKind)
                                                          .arg(e.slot)
                                                          .arg(e.deviceSerial)
                                                          .arg(e.deviceName)
                                                    : QStringLiteral("@%1").arg(e.controller);
            // E.g. a login event becomes "<code> @66051|<text>".
            out.prepend(QStringLiteral("%1 %2|%3").arg(int(e.code)).arg(where, e.text));
        }
        return out;
    }
    // One step of a case: see serviceEvents_data.
    void step(const QString& s)
    {
        // Words are split on single spaces; n(i) reads word i as unsigned, and a missing or
        // non-numeric word reads as 0.
        const QStringList w = s.split(QLatin1Char(' '));
        const auto n = [&](int i) { return w.value(i).toUInt(); };
        // "had" puts a serial where the controller held it before (ModuleCopy) and "gets" where
        // the write will send it (ConfigImage); words 1 and 2 are kind and slot. "name" joins
        // every word from the fourth on, so a name may hold spaces.
        if (w[0] == QLatin1String("had"))
            WriteSerial(n(3), h.memory.ModuleCopy, ControllerMemory::SlotAddress(int(n(1)), int(n(2))));
        else if (w[0] == QLatin1String("gets"))
            WriteSerial(n(3), h.memory.ConfigImage, ControllerMemory::SlotAddress(int(n(1)), int(n(2))));
        else if (w[0] == QLatin1String("name"))
            names.SetName(int(n(1)), n(2), w.mid(3).join(QLatin1Char(' ')));
        else if (w[0] == QLatin1String("login"))
            service->login(
                w[1] == QLatin1String("ok") ? LoginOutcome::Accepted : LoginOutcome::Refused, n(2));
        else if (w[0] == QLatin1String("siren-deleted"))
            service->sirenDeleted(int(n(1)), n(2));
        else if (w[0] == QLatin1String("read") || w[0] == QLatin1String("write")) {
            // A transfer opens with progressSet and closes with progressCleared; between them
            // XferAddr decides whether the service reports it as finished or broken.
            service->progressSet(
                w[0] == QLatin1String("read") ? MemoryTransfer::ReadStart : Mem::WriteStartModes);
            // A complete transfer ends at address 0; a broken one where it stopped.
            h.engine.Transfer.XferAddr = w[1] == QLatin1String("ok") ? 0 : 0x1180;
            // Must come after XferAddr is set, since the outcome is read from it here.
            service->progressCleared();
        } else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + s));
    }
};

// Expected events start with the number of their code, as events() prints them.
const QString Login = QString::number(int(JournalCode::Login));
const QString Refused = QString::number(int(JournalCode::LoginRefused));
const QString Enrolled = QString::number(int(JournalCode::DeviceEnrolled));
const QString Deleted = QString::number(int(JournalCode::DeviceDeleted));
// Transfer events carry controller 0 here, hence "@0".
const QString WriteStart
    = QString::number(int(JournalCode::WriteStarted)) + QStringLiteral(" @0|Zapis: start");
const QString WriteDone
    = QString::number(int(JournalCode::WriteFinished)) + QString::fromUtf8(" @0|Zapis: zakończony");
} // namespace

class TestJournalService : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a list of steps for step() and the events expected afterwards, oldest first.
    void serviceEvents_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected"); // after a write's start: its changes are not compared
        // Text prefixes of the enrol and delete events, written after the "|".
        const QString added = QString::fromUtf8("|Dodano urządzenie: ");
        const QString removed = QString::fromUtf8("|Usunięto urządzenie: ");
        QTest::newRow("login accepted")
            << QStringList { "login ok 66051" }
            << QStringList { Login + QString::fromUtf8(" @66051|Logowanie: hasło przyjęte") };
        QTest::newRow("login refused")
            << QStringList { "login refused 66051" }
            << QStringList { Refused + QString::fromUtf8(" @66051|Logowanie: błędne hasło serwisowe") };
        // Slots show one-based: slot 2 of kind 1 reads "Czujka nr 3". Device events come after the
        // write's finish.
        QTest::newRow("a write enrols a detector")
            << QStringList { "gets 1 2 1234567", "name 1 1234567 Kuchnia", "write ok" }
            << QStringList { WriteStart, WriteDone,
                   Enrolled + " 1/2 1234567 Kuchnia" + added
                       + QString::fromUtf8("Czujka nr 3, \"Kuchnia\"") };
        // The serial is only in ModuleCopy, so the write removes it; the event takes the name the
        // store holds for that old serial.
        QTest::newRow("a write deletes a remote under its old name")
            << QStringList { "had 0 0 2200333", "name 0 2200333 Jan", "write ok" }
            << QStringList { WriteStart, WriteDone,
                   Deleted + " 0/0 2200333 Jan" + removed + "Pilot nr 1, \"Jan\"" };
        // The old serial has no name, so its event has an empty name field and no quoted name;
        // slot 1 reads "nr 2".
        QTest::newRow("a write puts another siren in a slot")
            << QStringList { "had 3 1 4100111", "gets 3 1 4100222", "name 3 4100222 Hol", "write ok" }
            << QStringList { WriteStart, WriteDone, Deleted + " 3/1 4100111 " + removed + "Sygnalizator nr 2",
                   Enrolled + " 3/1 4100222 Hol" + added + "Sygnalizator nr 2, \"Hol\"" };
        // The transfer stops at a non-zero address, so WriteFailed replaces WriteFinished and no
        // device event follows.
        QTest::newRow("a broken write enrols nothing")
            << QStringList { "gets 1 0 1234567", "write fails" }
            << QStringList { WriteStart,
                   QString::number(int(JournalCode::WriteFailed)) + " @0|Zapis: przerwany" };
        // The same change as an enrolling write, but a read reports no devices.
        QTest::newRow("a read enrols nothing")
            << QStringList { "gets 1 0 1234567", "read ok" }
            << QStringList { QString::number(int(JournalCode::ReadStarted)) + " @0|Odczyt: start",
                   QString::number(int(JournalCode::ReadFinished))
                       + QString::fromUtf8(" @0|Odczyt: zakończony") };
        // serviceEvents copies ConfigImage into ModuleCopy after the first "write ok", so the
        // second write finds nothing changed and logs only its start and end.
        QTest::newRow("the next write tells only its own")
            << QStringList { "gets 1 0 1234567", "write ok", "write ok" }
            << QStringList { WriteStart, WriteDone, Enrolled + " 1/0 1234567 " + added + "Czujka nr 1",
                   WriteStart, WriteDone };
        // No write is involved: sirenDeleted with slot 1 and the serial yields kind 3 and takes
        // the name from the store by serial.
        QTest::newRow("a siren deleted by the controller, named by its serial")
            << QStringList { "name 3 4100111 Brama", "siren-deleted 1 4100111" }
            << QStringList { Deleted + " 3/1 4100111 Brama" + removed + "Sygnalizator nr 2, \"Brama\"" };
    }

    void serviceEvents()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        // A fresh World per row, so no row sees another's journal or settings.
        World w;
        w.start();
        for (const QString& s : steps) {
            w.step(s);
            // A write after a completed one starts from what the controller has.
            if (s.startsWith(QLatin1String("write ok")))
                w.h.memory.ModuleCopy = w.h.memory.ConfigImage;
        }
        // Read after every step, so all events written so far are included.
        QStringList got = w.events();
        // A write's start lists its changes in the changes list's words; other tests read those.
        for (QString& g : got)
            if (g.startsWith(WriteStart))
                g = WriteStart;
        // Order counts: the comparison is oldest first.
        QCOMPARE(got, expected);
    }

    // Rows give the stored texts, the values read back and the keys named in problems. Defaults
    // are on and 365 days; 1 to 3650 days are kept.
    void settingsRead_data()
    {
        QTest::addColumn<QString>("enabledText"); // "-" = not stored
        QTest::addColumn<QString>("daysText");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("damaged"); // what the problems name
        // Nothing written for either key: both defaults, no problem.
        QTest::newRow("nothing stored") << "-"
                                        << "-" << true << 365 << QStringList {};
        QTest::newRow("switched off") << "0"
                                      << "30" << false << 30 << QStringList {};
        // Spaces around a value are trimmed before it is parsed.
        QTest::newRow("blanks around") << " 1 "
                                       << " 45 " << true << 45 << QStringList {};
        QTest::newRow("bounds") << "1"
                                << "3650" << true << 3650 << QStringList {};
        QTest::newRow("on/off not a number") << "tak"
                                             << "-" << true << 365 << QStringList { "\"Dziennik\": \"tak\"" };
        QTest::newRow("on/off out of range") << "7"
                                             << "-" << true << 365 << QStringList { "\"Dziennik\": \"7\"" };
        // Only the damaged key falls back: the valid "0" still switches recording off while the
        // days become 365.
        QTest::newRow("days not a number") << "0" << QString::fromUtf8("dużo") << false << 365
                                           << QStringList { QString::fromUtf8("\"DziennikDni\": \"dużo\"") };
        // Zero, negative and overflowing day counts are each rejected in favour of 365.
        QTest::newRow("days zero") << "-"
                                   << "0" << true << 365 << QStringList { "\"DziennikDni\": \"0\"" };
        QTest::newRow("days negative") << "-"
                                       << "-5" << true << 365 << QStringList { "\"DziennikDni\": \"-5\"" };
        QTest::newRow("days too many")
            << "-"
            << "99999999999" << true << 365 << QStringList { "\"DziennikDni\": \"99999999999\"" };
        // Two problems, in key order: the on/off key first, then the days key.
        QTest::newRow("both damaged")
            << "x"
            << "1.5" << true << 365 << QStringList { "\"Dziennik\": \"x\"", "\"DziennikDni\": \"1.5\"" };
    }

    void settingsRead()
    {
        QFETCH(QString, enabledText);
        QFETCH(QString, daysText);
        QFETCH(bool, enabled);
        QFETCH(int, days);
        QFETCH(QStringList, damaged);
        World w;
        // "-" leaves the key unwritten, so read() meets a missing value.
        if (enabledText != QLatin1String("-"))
            w.settings.WriteSetting(Settings::Key(), QStringLiteral("Dziennik"), enabledText);
        if (daysText != QLatin1String("-"))
            w.settings.WriteSetting(Settings::Key(), QStringLiteral("DziennikDni"), daysText);
        const JournalSettings s = JournalSettings::read(w.settings);
        QCOMPARE(s.enabled, enabled);
        QCOMPARE(s.retentionDays, days);
        // One problem per damaged key, matched in order below.
        QCOMPARE(s.problems.size(), damaged.size());
        for (int i = 0; i < damaged.size(); ++i) {
            QVERIFY2(s.problems[i].contains(damaged[i]), qPrintable(s.problems[i]));
            // Each problem also carries the fixed phrase saying the default was taken.
            QVERIFY2(s.problems[i].contains(QString::fromUtf8("Przyjęto wartość domyślną")),
                qPrintable(s.problems[i]));
        }
        // The service starts on the defaults and says what was wrong.
        JournalService& service = w.start();
        // Recording runs exactly when the read value says so, damaged or not.
        QCOMPARE(service.running(), enabled);
        // The notice is all problems joined by single spaces; empty when there are none.
        QCOMPARE(service.noticeText(), s.problems.join(QLatin1Char(' ')));
    }

    void applyTakesEffectAtOnce()
    {
        World w;
        // A damaged day count gives the service a notice to clear later.
        w.settings.WriteSetting(Settings::Key(), QStringLiteral("DziennikDni"), QStringLiteral("abc"));
        JournalService& service = w.start();
        QVERIFY(service.running());
        QVERIFY(!service.noticeText().isEmpty());
        // Two events of three days ago and one of now.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Three days is 3 * 86400000 ms. The two old events are 1 ms apart, so both fall outside a
        // two-day retention and the newest stays.
        for (qint64 t : { now - 3 * 86400000LL, now - 3 * 86400000LL + 1, now }) {
            JournalEvent e;
            e.timeMs = t;
            e.code = JournalCode::Connected;
            e.text = QString::number(t);
            // Written straight into the journal, not through a login.
            service.journal()->add(e);
        }
        QCOMPARE(w.events().size(), 3);

        // Off: nothing is recorded, the file stays to be read.
        service.apply({ false, 365, {} });
        QVERIFY(!service.running());
        QCOMPARE(service.noticeText(), QString()); // the damaged value is stored anew
        // apply writes both keys, so the damaged "abc" is replaced by 365.
        QCOMPARE(w.settings.ReadSetting(Settings::Key(), QStringLiteral("Dziennik")), QStringLiteral("0"));
        QCOMPARE(
            w.settings.ReadSetting(Settings::Key(), QStringLiteral("DziennikDni")), QStringLiteral("365"));
        // Recording is off, so this login leaves the count at 3.
        service.login(LoginOutcome::Accepted, Controller);
        QCOMPARE(w.events().size(), 3);
        // Switching off keeps the file's contents.
        QVERIFY(service.fileSize() > 0);

        // On again: recorded again.
        service.apply({ true, 365, {} });
        QVERIFY(service.running());
        service.login(LoginOutcome::Accepted, Controller);
        // 3 earlier events plus this login give 4; the login made while off was never stored.
        QCOMPARE(w.events().size(), 4);

        // A shorter retention prunes without a restart.
        service.apply({ true, 2, {} });
        QVERIFY(service.running());
        // Pruning may finish later, so the count is retried: of 4 events the two three-day-old
        // ones go, leaving 2.
        QTRY_COMPARE(w.events().size(), 2);
        // The new retention is also stored in the settings.
        QCOMPARE(JournalSettings::read(w.settings).retentionDays, 2);
        // Out of bounds is brought within them, never stored as given.
        service.apply({ true, 0, {} });
        // 0 is stored as the minimum, and reading it back raises no problem.
        QCOMPARE(JournalSettings::read(w.settings).retentionDays, JournalSettings::MinRetentionDays);
        QVERIFY(JournalSettings::read(w.settings).problems.isEmpty());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestJournalService)
#include "tst_journalservice.moc"
