// kvrctl as a script runs it: the whole program against kvrsim on a
// pseudo-terminal, with settings and data folder kept apart from the user's.
#include "config/controlleridentity.h"
#include "config/controllermemory.h"
#include "config/datafile.h"
#include "config/memorymap.h"
#include "journal/journalstore.h"
#include "options.h"
#include "password.h"
#include "ptypair.h"
#include "ser2netprocess.h"
#include "simprocess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

namespace
{
// Outcome of one kvrctl run: status is -1 when the program timed out or did not exit normally; out
// stays raw bytes so binary and CSV output compare exactly.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Byte ConfigOffset + a of a data file holds controller address a, which is how the tests edit
// files and compare them to the simulator.
constexpr int ConfigOffset = DataFiles::ImagesOffset; // ConfigImage in a data file

// The journal of the export tests: 2026-11-01 10:00 UTC and on, one event of
// each kind of field CSV must quote, and one an hour old.
constexpr qint64 JournalT0 = 1793527200000;
// The CSV header the export writes after a UTF-8 byte order mark, with CRLF line ends.
const QByteArray CsvHeader = "Czas;Kontroler;Rodzaj;Urządzenie;Nr seryjny;Nazwa;Zdarzenie\r\n";

// slot < 0 gives a controller event with no device fields. Otherwise the kind is always 1, which
// the CSV shows as a detector with the slot counted from one: slot 2 is "Czujka nr 3".
JournalEvent journalEvent(qint64 t, uint32_t controller, JournalCode code, const char* text, int slot = -1,
    uint32_t serial = 0, const char* name = "")
{
    JournalEvent e;
    e.timeMs = t;
    e.controller = controller;
    e.code = code;
    e.text = QString::fromUtf8(text);
    if (slot >= 0) {
        e.deviceKind = 1;
        e.slot = slot;
        e.deviceSerial = serial;
        e.deviceName = QString::fromUtf8(name);
    }
    return e;
}

class TstKvrctl : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;
    // The journal of the filter table and the time of its newest event.
    QString filtersJournal_;
    // Zero until the first row of journalExportFilters builds the journal; rows share it, so the
    // journal is built once.
    qint64 recent_ = 0;

    // utc: the journal tests' times read the same on every machine.
    QProcessEnvironment env(const QByteArray& password = "72E4", bool utc = false) const
    {
        // Starts from the test's own environment and moves config, data and home into the
        // temporary folder, so the program never reads or writes the user's files.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Local time becomes UTC, so exported times match csvLine, which formats in UTC.
        if (utc)
            e.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        e.insert(QStringLiteral("HOME"), home_.path());
        // An empty password removes KVR_PASSWORD, leaving the program another source or a refusal.
        if (password.isEmpty())
            e.remove(QStringLiteral("KVR_PASSWORD"));
        else
            e.insert(QStringLiteral("KVR_PASSWORD"), QString::fromLatin1(password));
        return e;
    }

    // Standard input is the null device, so the program never sees a terminal and cannot prompt.
    void start(
        QProcess& p, const QStringList& args, const QByteArray& password = "72E4", bool utc = false) const
    {
        // KVRCTL_PATH is the built program, given to the test at build time.
        p.setProgram(QStringLiteral(KVRCTL_PATH));
        p.setArguments(args);
        p.setProcessEnvironment(env(password, utc));
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
    }

    // Waits up to timeoutMs; a run that overruns is killed and reported with status -1 and "timed
    // out" in err.
    Run run(const QStringList& args, const QByteArray& password = "72E4", int timeoutMs = 60000,
        bool utc = false) const
    {
        QProcess p;
        start(p, args, password, utc);
        Run r;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("timed out");
            return r;
        }
        // A crash gives -1, so it never passes for an exit code.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Every test file is placed in the temporary home.
    QString path(const QString& name) const { return home_.filePath(name); }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file yields an empty array, which then fails the comparisons.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // True only when the whole content was written.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private slots:
    // Every other test writes into this folder.
    void initTestCase() { QVERIFY(home_.isValid()); }

    // Modes are octal: 0600 lets only the owner read, 0640 adds the group and 0604 others; both of
    // those are refused as readable by others.
    void passwordFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode"); // -1: no file
        QTest::addColumn<QString>("complaint"); // empty: accepted
        QTest::newRow("digits") << QByteArray("72E4") << 0600 << QString();
        QTest::newRow("trailing newline") << QByteArray("0a1B\n") << 0400 << QString();
        QTest::newRow("missing") << QByteArray() << -1 << QStringLiteral("nie istnieje");
        QTest::newRow("group may read") << QByteArray("72E4") << 0640 << QStringLiteral("inni");
        QTest::newRow("others may read") << QByteArray("72E4") << 0604 << QStringLiteral("inni");
        QTest::newRow("five digits") << QByteArray("72E41") << 0600 << QStringLiteral("cztery cyfry");
        QTest::newRow("not hex") << QByteArray("72G4") << 0600 << QStringLiteral("cztery cyfry");
        QTest::newRow("two newlines") << QByteArray("72E4\n\n") << 0600 << QStringLiteral("cztery cyfry");
        QTest::newRow("empty") << QByteArray() << 0600 << QStringLiteral("cztery cyfry");
    }

    void passwordFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, complaint);
        // One file per row, named after its tag with spaces turned into underscores.
        const QString file = path(QStringLiteral("pwd-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        if (mode >= 0) {
            QVERIFY(writeBytes(file, content));
            // chmod sets the mode exactly, whatever the umask gave the new file.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        }
        const PasswordResult r = PasswordFromFile(file);
        if (complaint.isEmpty()) {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QVERIFY(r.digits.has_value());
            QCOMPARE(r.digits->size(), 4);
            // Digits are hex values, letters of either case: the second digit of "72E4" is 2, that
            // of "0a1B" is 0x0A.
            QCOMPARE(r.digits->at(1), uint8_t(content.startsWith("72") ? 0x02 : 0x0A));
        } else {
            QVERIFY(!r.digits);
            // The error starts with the file's path and names the complaint.
            QVERIFY2(r.error.startsWith(file) && r.error.contains(complaint), qPrintable(r.error));
        }
    }

    // The whole program refuses the same files with status 2, before it
    // touches a port, and never takes the password as an argument.
    void refusedPasswordSources()
    {
        // Mode 0644 lets others read, so the file is refused. The empty password passed to run()
        // unsets KVR_PASSWORD, leaving the file the only source.
        const QString open = path(QStringLiteral("open-pwd"));
        QVERIFY(writeBytes(open, "72E4"));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0644) == 0);
        Run r = run({ QStringLiteral("status"), QStringLiteral("--port"), QStringLiteral("/nonexistent"),
                        QStringLiteral("--password-file"), open },
            QByteArray());
        // Status 2, not the 3 of a port that fails, shows the refusal comes before the port is
        // opened.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(open), qPrintable(r.err));

        // Five digits in KVR_PASSWORD are refused, and the message names the variable.
        r = run(
            { QStringLiteral("status"), QStringLiteral("--port"), QStringLiteral("/nonexistent") }, "12345");
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("KVR_PASSWORD")), qPrintable(r.err));

        // A password given as an argument is refused without being echoed.
        r = run({ QStringLiteral("status"), QStringLiteral("--password"), QStringLiteral("72E4") });
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.contains(QStringLiteral("72E4")));
    }

    // Each row must end with status 2 and a message.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList { QStringLiteral("frobnicate") };
        QTest::newRow("unknown option")
            << QStringList { QStringLiteral("ports"), QStringLiteral("--colour") };
        QTest::newRow("read without output")
            << QStringList { QStringLiteral("read"), QStringLiteral("--port"), QStringLiteral("/dev/null") };
        // The missing output folder is caught before the missing port.
        QTest::newRow("read into a missing folder") << QStringList { QStringLiteral("read"),
            QStringLiteral("--port"), QStringLiteral("/nonexistent/tty"), QStringLiteral("-o"),
            QStringLiteral("/nonexistent/site.kvr") };
        QTest::newRow("server address without a port") << QStringList { QStringLiteral("status"),
            QStringLiteral("--port"), QStringLiteral("socket://127.0.0.1") };
        QTest::newRow("server address with an open bracket")
            << QStringList { QStringLiteral("report"), QStringLiteral("port:rfc2217://[::1:4001") };
        // diff needs two operands.
        QTest::newRow("diff of one") << QStringList { QStringLiteral("diff"), QStringLiteral("a.kvr") };
        QTest::newRow("report of a missing file")
            << QStringList { QStringLiteral("report"), QStringLiteral("/nonexistent/site.kvr") };
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.isEmpty());
    }

    // A port that does not open is status 3, apart from usage errors' 2.
    void portThatCannotOpen()
    {
        const Run r
            = run({ QStringLiteral("status"), QStringLiteral("--port"), QStringLiteral("/nonexistent/tty") });
        QCOMPARE(r.status, 3);
        QVERIFY(!r.err.isEmpty());
    }

    // read, edit the file, write it, read again: the controller holds exactly
    // the edited bytes, and a dry run before writes nothing.
    void readWriteRead()
    {
        // The simulator runs with its demo contents; an empty port path means it did not start.
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString first = path(QStringLiteral("first.kvr"));
        Run r = run({ QStringLiteral("read"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("-o"),
            first });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QByteArray file = fileBytes(first);
        // The file must reach at least the names section.
        QVERIFY(file.size() >= DataFiles::NamesOffset);
        // 0x400 bytes from address 0x1000 of the file's image equal the simulator's memory there.
        QCOMPARE(file.mid(ConfigOffset + 0x1000, 0x400), sim.dump(0x1000, 0x400));
        QVERIFY(r.err.isEmpty()); // no bar when standard error is not a terminal

        // A detector's serial and an output time.
        const int serialAt = ControllerMemory::SlotAddress(KindDetector, 5);
        // Serial bytes 00 12 34 56 read as 0x123456, i.e. 1193046, which the dry run must list.
        const QByteArray edited("\x00\x12\x34\x56", 4);
        file.replace(ConfigOffset + serialAt, 4, edited);
        // One byte just after OutputTimers is set to 0x2A.
        file[ConfigOffset + Mem::OutputTimers + 1] = char(0x2A);
        const QString changed = path(QStringLiteral("changed.kvr"));
        QVERIFY(writeBytes(changed, file));

        // Snapshot to show that neither the dry run nor the refused write touch the controller.
        const QByteArray before = sim.dump(0x1000, 0x400);
        r = run({ QStringLiteral("write"), changed, QStringLiteral("--port"), sim.portPath(),
            QStringLiteral("--dry-run") });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("1193046"), r.out.constData()); // 0x123456 in the changes list
        QCOMPARE(sim.dump(0x1000, 0x400), before);

        // No terminal to ask and no --yes: refused, nothing written.
        r = run({ QStringLiteral("write"), changed, QStringLiteral("--port"), sim.portPath() });
        QCOMPARE(r.status, 2);
        QCOMPARE(sim.dump(0x1000, 0x400), before);

        r = run({ QStringLiteral("write"), changed, QStringLiteral("--port"), sim.portPath(),
            QStringLiteral("--yes") });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(sim.dump(serialAt, 4), edited);
        QCOMPARE(sim.dump(Mem::OutputTimers + 1, 1), QByteArray(1, char(0x2A)));

        const QString again = path(QStringLiteral("again.kvr"));
        r = run({ QStringLiteral("read"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("-o"),
            again });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QByteArray reread = fileBytes(again);
        // Only the span from WriteStartModes up to SyncFlags is compared between the re-read and
        // the edited file.
        const int from = Mem::WriteStartModes, to = Mem::SyncFlags;
        QCOMPARE(reread.mid(ConfigOffset + from, to - from), file.mid(ConfigOffset + from, to - from));
    }

    // diff as diff(1) counts: 0 same, 1 different; a controller is port:P.
    void diffAgainstPort()
    {
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString site = path(QStringLiteral("site.kvr"));
        Run r = run(
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), site });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The "port:" prefix makes diff read this operand from the controller.
        const QString port = QStringLiteral("port:") + sim.portPath();
        r = run({ QStringLiteral("diff"), site, port });
        QVERIFY2(r.status == 0, qPrintable(r.err + QString::fromUtf8(r.out)));

        const int at = ControllerMemory::SlotAddress(KindRemote, 7);
        // The simulator's memory is changed behind the file's back, so diff must find a
        // difference.
        QVERIFY(sim.poke(at, QByteArray("\x00\x0A\xBC\xDE", 4)));
        r = run({ QStringLiteral("diff"), site, port, QStringLiteral("--json") });
        QCOMPARE(r.status, 1);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // The default of true makes a missing "same" key fail too.
        QCOMPARE(o.value(QStringLiteral("same")).toBool(true), false);
        QVERIFY(!o.value(QStringLiteral("changes")).toArray().isEmpty());

        // Writing the file back makes the two sides equal again.
        r = run(
            { QStringLiteral("write"), site, QStringLiteral("-p"), sim.portPath(), QStringLiteral("-y") });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({ QStringLiteral("diff"), site, port });
        QVERIFY2(r.status == 0, qPrintable(r.err + QString::fromUtf8(r.out)));
    }

    // Every enrolled device of the demo appears in the report JSON, and a PDF is made without a
    // display.
    void reportJsonNamesEveryDevice()
    {
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString site = path(QStringLiteral("report.kvr"));
        Run r = run(
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), site });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({ QStringLiteral("report"), site, QStringLiteral("--json") });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QStringList values;
        // Walks sections, their items and the items' fields, collecting every field value.
        for (const QJsonValue& s : doc.object().value(QStringLiteral("sections")).toArray())
            for (const QJsonValue& item : s.toObject().value(QStringLiteral("items")).toArray())
                for (const QJsonValue& f : item.toObject().value(QStringLiteral("fields")).toArray())
                    values << f.toObject().value(QStringLiteral("value")).toString();

        // The whole image is copied into a MemoryImage so ReadSerial can read each slot.
        const QByteArray memory = sim.dump(0, Mem::ImageSize);
        MemoryImage image {};
        std::copy(memory.begin(), memory.end(), image.begin());
        int devices = 0;
        for (int kind : { KindRemote, KindDetector, KindSiren })
            for (int slot = 0; slot < ControllerMemory::SlotCount(kind); ++slot) {
                const uint32_t serial = ReadSerial(image, ControllerMemory::SlotAddress(kind, slot));
                // Serial 0 marks an empty slot.
                if (serial == 0)
                    continue;
                ++devices;
                // The report writes serials as seven zero-padded digits: 4100 would be "0004100".
                const QString text = QString::number(serial).rightJustified(7, QLatin1Char('0'));
                QVERIFY2(values.contains(text), qPrintable(text));
            }
        // Guards against a pass with nothing checked.
        QVERIFY(devices > 0);
        // The service password is never spelled out.
        QVERIFY(!r.out.contains("\"72E4\""));

        // The window's PDF, without a display.
        const QString pdf = path(QStringLiteral("report.pdf"));
        QProcess p;
        // Started directly to read the exit code and standard error separately.
        start(p, { QStringLiteral("report"), site, QStringLiteral("--pdf"), pdf });
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // A PDF file begins with "%PDF".
        QVERIFY(fileBytes(pdf).startsWith("%PDF"));
        // The text check runs only where pdftotext is installed.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (!pdftotext.isEmpty()) {
            QProcess text;
            text.start(pdftotext, { pdf, QStringLiteral("-") });
            QVERIFY(text.waitForFinished(30000));
            QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                        .contains(QStringLiteral("Raport konfiguracji")));
        }
    }

    // A cell that acknowledges a write but does not keep it: the read-back
    // finds it, status 5, and the address is named.
    void verificationFails()
    {
        // No demo contents here: the test reads whatever the simulator starts with.
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString site = path(QStringLiteral("stuck.kvr"));
        Run r = run(
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), site });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QByteArray file = fileBytes(site);
        const int at = Mem::OutputTimers + 1;
        // The byte becomes 0x11 or 0x12, whichever it is not, so the file always differs from the
        // controller.
        file[ConfigOffset + at] = char(file[ConfigOffset + at] == 0x11 ? 0x12 : 0x11);
        QVERIFY(writeBytes(site, file));
        // The simulator takes the address in hex and answers "OK".
        QCOMPARE(sim.command(QStringLiteral("fault stuck %1 on").arg(at, 0, 16)), QStringLiteral("OK"));
        r = run(
            { QStringLiteral("write"), site, QStringLiteral("-p"), sim.portPath(), QStringLiteral("--yes") });
        QCOMPARE(r.status, 5);
        // The address is written in hex, padded with spaces to four places and upper-cased, e.g.
        // 0x2a1 becomes " 2A1".
        QVERIFY2(r.err.contains(QStringLiteral("%1").arg(at, 4, 16).toUpper()), qPrintable(r.err));
    }

    void wrongPassword()
    {
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString out = path(QStringLiteral("refused.kvr"));
        // A wrong password is status 4; the message says so without echoing it, and no file is
        // made.
        const Run r
            = run({ QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), out },
                "1111");
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains(QString::fromUtf8("Błędne hasło serwisowe")), qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("1111")));
        QVERIFY(!QFile::exists(out));
    }

    // A pulled line in the middle of a read: status 3, and a file already
    // under the target name stays as it was.
    void pulledLine()
    {
        SimProcess sim({ QStringLiteral("--baud"), QStringLiteral("1200") }); // a read of some 10 s
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString target = path(QStringLiteral("pulled.kvr"));
        // Known contents to show the target is left alone.
        QVERIFY(writeBytes(target, "previous"));
        QProcess p;
        start(p,
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), target });
        QVERIFY(p.waitForStarted());
        // Two seconds in, the slow read is under way; it must still be running.
        QTest::qWait(2000);
        QCOMPARE(p.state(), QProcess::Running);
        // The simulator hangs up the line; only its first two letters are checked.
        QCOMPARE(sim.command(QStringLiteral("fault hangup")).left(2), QStringLiteral("OK"));
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 3);
        QCOMPARE(fileBytes(target), QByteArray("previous"));
        // The hidden-files filter and the wildcard also catch a temporary file left beside the
        // target; only the target may remain.
        QCOMPARE(QDir(home_.path()).entryList({ QStringLiteral("pulled.kvr*") }, QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("pulled.kvr") });
    }

    // Ctrl+C in the middle of a read: the port is closed and no file appears.
    void interruptedRead()
    {
        SimProcess sim({ QStringLiteral("--baud"), QStringLiteral("1200") }); // a read of some 10 s
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        const QString target = path(QStringLiteral("interrupted.kvr"));
        QProcess p;
        start(p,
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), target });
        QVERIFY(p.waitForStarted());
        QTest::qWait(2000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 130 is 128 plus SIGINT's number 2; a normal exit shows the program caught the signal
        // itself.
        QCOMPARE(p.exitCode(), 130);
        QVERIFY(!QFile::exists(target));
    }

    void statusWatchFollowsTrigger()
    {
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        // Once, in words: one line and done.
        const Run once = run({ QStringLiteral("status"), QStringLiteral("-p"), sim.portPath() });
        QVERIFY2(once.status == 0, qPrintable(once.err));
        // Without --watch, status prints one line and exits.
        QCOMPARE(once.out.count('\n'), 1);
        QVERIFY2(once.out.startsWith("SN: 123456  KVR: v1.02"), once.out.constData());

        QProcess p;
        start(p,
            { QStringLiteral("status"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("--watch"),
                QStringLiteral("--json") });
        QVERIFY(p.waitForStarted());
        QByteArray pending;
        // Reads until a full line arrives or the deadline passes, then parses and removes that
        // line. A timeout or a line that is not JSON gives an empty object; the wait is at least 1
        // ms so it never drops to 0.
        const auto nextLine = [&](int timeoutMs) -> QJsonObject {
            QDeadlineTimer deadline(timeoutMs);
            while (!pending.contains('\n') && !deadline.hasExpired())
                if (p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                    pending += p.readAllStandardOutput();
            const int end = int(pending.indexOf('\n'));
            if (end < 0)
                return {};
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError)
                qWarning("not JSON: %s", line.constData());
            return doc.object();
        };
        // The first line may take up to 15 s and must carry the serial.
        const QJsonObject first = nextLine(15000);
        QVERIFY2(first.contains(QStringLiteral("serial")), p.readAllStandardError().constData());

        // After the simulator's trigger command, up to 20 lines are read, each within 5 s, until
        // one has a radioEvent for a detector in slot 2.
        QCOMPARE(sim.command(QStringLiteral("trigger 2 2")).left(2), QStringLiteral("OK"));
        bool seen = false;
        for (int i = 0; i < 20 && !seen; ++i) {
            const QJsonObject o = nextLine(5000);
            QVERIFY(!o.isEmpty());
            const QJsonObject e = o.value(QStringLiteral("radioEvent")).toObject();
            seen = e.value(QStringLiteral("kind")).toInt() == KindDetector
                && e.value(QStringLiteral("slot")).toInt() == 2;
        }
        QVERIFY(seen);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    // On a terminal: the password is asked for (the answer never shown) and
    // the read draws its bar on standard error; standard output stays clean.
    void onATerminal()
    {
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        PtyPair terminal;
        QVERIFY(terminal.isOpen());
        const QString site = path(QStringLiteral("terminal.kvr"));
        QProcess p;
        p.setProgram(QStringLiteral(KVRCTL_PATH));
        p.setArguments(
            { QStringLiteral("read"), QStringLiteral("-p"), sim.portPath(), QStringLiteral("-o"), site });
        // No KVR_PASSWORD, so the program has to ask on the terminal.
        p.setProcessEnvironment(env(QByteArray()));
        // Input and standard error go to the pseudo-terminal; standard output stays a pipe to
        // check it is empty.
        p.setStandardInputFile(terminal.slavePath());
        p.setStandardErrorFile(terminal.slavePath(), QIODevice::Append);
        p.start();
        QVERIFY(p.waitForStarted());
        QByteArray seen;
        QDeadlineTimer deadline(15000);
        // The prompt is read a byte at a time until its ": " appears, or 15 s pass.
        while (!seen.contains(": ") && !deadline.hasExpired())
            seen += terminal.read(1, 200);
        QVERIFY2(seen.contains(QString::fromUtf8("Hasło serwisowe").toUtf8()), seen.constData());
        // The answer is typed as on a keyboard, with a newline.
        QVERIFY(terminal.write("72E4\n"));
        QVERIFY(p.waitForFinished(60000));
        // Gathers the bar and whatever else was drawn after the answer.
        seen += terminal.read(4096, 500);
        QVERIFY2(p.exitCode() == 0, seen.constData());
        QVERIFY2(seen.contains("Odczyt [") && seen.contains("100%"), seen.constData());
        QVERIFY(!seen.contains("72E4"));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The read produced a full file.
        QVERIFY(QFileInfo(site).size() > DataFiles::NamesOffset);
    }

    // A journal file of the events the export tests expect, written as the
    // program writes it; an hour-old event last, for --since.
    QString makeJournal(const QString& name, qint64 recentMs)
    {
        const QString file = path(name);
        // Each file has its own connection name, so journals made by different tests do not
        // collide.
        JournalStore store(QStringLiteral("make-") + name);
        if (!store.open(file))
            return QString();
        // One hour in ms.
        const qint64 h = 3600000;
        // Events chosen for CSV: a ';' in a name, quotes in a name, a newline in the text and a
        // '%' in the text.
        const std::vector<JournalEvent> events {
            journalEvent(JournalT0, 4242, JournalCode::OutputOn, "OUT1: załączone"),
            journalEvent(JournalT0 + h + 250, 4242, JournalCode::DeviceTamperSet, "Sabotaż: naruszony", 2,
                1234567, "Kuchnia; okno"),
            journalEvent(JournalT0 + 24 * h, 5151, JournalCode::BatterySet, "FTB: słaba bateria", 3, 7654321,
                "Salon \"duży\""),
            journalEvent(JournalT0 + 26 * h, 4242, JournalCode::ReadFinished, "Odczyt zakończony 50%"),
            journalEvent(JournalT0 + 27 * h, 4242, JournalCode::PortHungUp, "Port zamknięty:\nrozłączony"),
            journalEvent(recentMs, 4242, JournalCode::InputOn, "IN1: naruszone"),
        };
        // An empty path on any failure, which callers check.
        return store.write(events, {}) == JournalStore::WriteResult::Ok ? file : QString();
    }

    // The CSV line of each event of makeJournal, by number (1 = oldest).
    static QByteArray csvLine(int n, qint64 recentMs)
    {
        // Fields holding ';', quotes or a newline are quoted, with inner quotes doubled: a name
        // written as Salon "duży" becomes "Salon ""duży""".
        const char* const lines[] = {
            "2026-11-01 10:00:00.000;4242;Alarmy i wyjścia;;;;OUT1: załączone",
            "2026-11-01 11:00:00.250;4242;Sabotaż;Czujka nr 3;1234567;\"Kuchnia; okno\";Sabotaż: naruszony",
            "2026-11-02 10:00:00.000;5151;Usterki;Czujka nr 4;7654321;\"Salon \"\"duży\"\"\";FTB: słaba "
            "bateria",
            "2026-11-02 12:00:00.000;4242;Programowanie;;;;Odczyt zakończony 50%",
            "2026-11-02 13:00:00.000;4242;Połączenie;;;;\"Port zamknięty:\nrozłączony\"",
        };
        // Events 1 to 5 have fixed times; event 6 is formatted from recentMs in UTC.
        if (n <= 5)
            return QByteArray(lines[n - 1]) + "\r\n";
        return QDateTime::fromMSecsSinceEpoch(recentMs, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                   .toUtf8()
            + ";4242;Alarmy i wyjścia;;;;IN1: naruszone\r\n";
    }

    // Always the export subcommand, the default password and UTC.
    Run runJournal(const QStringList& args) const
    {
        return run(
            QStringList { QStringLiteral("journal"), QStringLiteral("export") } + args, "72E4", 60000, true);
    }

    // Each filter of the journal page, from the command line: exactly its
    // rows, newest first, in the page's CSV.
    void journalExportFilters_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("events");
        // Turns UTF-8 literals into a QStringList.
        const auto a = [](std::initializer_list<const char*> list) {
            QStringList out;
            for (const char* s : list)
                out << QString::fromUtf8(s);
            return out;
        };
        QTest::newRow("everything") << QStringList() << QList<int> { 6, 5, 4, 3, 2, 1 };
        // Events 1 to 5 are long past; only event 6, an hour old, is inside the last 24 hours, and
        // likewise the last 90 minutes.
        QTest::newRow("since 24h") << a({ "--since", "24h" }) << QList<int> { 6 };
        QTest::newRow("since minutes") << a({ "--since=90m" }) << QList<int> { 6 };
        QTest::newRow("from a date") << a({ "--from", "2026-11-02" }) << QList<int> { 6, 5, 4, 3 };
        // A date-only --to covers the whole day: events 3, 4 and 5 of the second day.
        QTest::newRow("one whole day")
            << a({ "--from", "2026-11-02", "--to", "2026-11-02" }) << QList<int> { 5, 4, 3 };
        // Event 2 is 250 ms past the given minute and is left out, so a --to with a time is not
        // widened to the minute's end.
        QTest::newRow("to a minute") << a({ "--to", "2026-11-01 11:00" }) << QList<int> { 1 };
        // Event 4 falls exactly on the --to time and is left out, while event 2 is 250 ms after
        // --from and kept.
        QTest::newRow("from-to seconds")
            << a({ "--from", "2026-11-01T11:00:00", "--to", "2026-11-02 12:00:00" }) << QList<int> { 3, 2 };
        QTest::newRow("controller") << a({ "--controller", "5151" }) << QList<int> { 3 };
        // Device names match regardless of case.
        QTest::newRow("device by name") << a({ "--device", "kuchnia" }) << QList<int> { 2 };
        QTest::newRow("device by serial") << a({ "--device", "7654321" }) << QList<int> { 3 };
        // A kind given without Polish letters still matches.
        QTest::newRow("kind") << a({ "--kind", "sabotaz" }) << QList<int> { 2 };
        QTest::newRow("kinds") << a({ "--kind", "usterki,programowanie" }) << QList<int> { 4, 3 };
        QTest::newRow("kind in the page's words") << a({ "--kind", "Połączenie" }) << QList<int> { 5 };
        QTest::newRow("search") << a({ "--search", "BATERIA" }) << QList<int> { 3 };
        // "%" matches only event 4's text, so it is taken literally; as a wildcard it would match
        // every row.
        QTest::newRow("search short") << a({ "--search", "%" }) << QList<int> { 4 };
        QTest::newRow("search quotes") << a({ "--search", "\"duży\"" }) << QList<int> { 3 };
        QTest::newRow("search polish") << a({ "--search", "naruszon" }) << QList<int> { 6, 2 };
        // Case folding covers Polish letters: "SŁABA" finds "słaba".
        QTest::newRow("search polish capitals") << a({ "--search", "SŁABA" }) << QList<int> { 3 };
        QTest::newRow("device in capitals") << a({ "--device", "SALON \"DUŻY\"" }) << QList<int> { 3 };
        QTest::newRow("search found nowhere") << a({ "--search", "nic takiego" }) << QList<int> {};
        // Filters combine: only event 2 meets all three.
        QTest::newRow("combined") << a({ "--controller", "4242", "--kind", "sabotaz,alarmy", "--search",
            "okno" }) << QList<int> { 2 };
        // "-o -" sends the CSV to standard output.
        QTest::newRow("to standard output") << a({ "-o", "-", "--kind", "alarmy" }) << QList<int> { 6, 1 };
    }

    void journalExportFilters()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, events);
        if (filtersJournal_.isEmpty()) {
            // Event 6 is an hour old, so --since 24h and 90m both include it.
            recent_ = QDateTime::currentMSecsSinceEpoch() - 3600000;
            filtersJournal_ = makeJournal(QStringLiteral("filters.db"), recent_);
            QVERIFY(!filtersJournal_.isEmpty());
        }
        // Expected output: byte order mark, header, then the rows in the listed order.
        QByteArray expected = "\xEF\xBB\xBF" + CsvHeader;
        for (int n : events)
            expected += csvLine(n, recent_);
        const Run r = runJournal(args + QStringList { QStringLiteral("--journal"), filtersJournal_ });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, expected);
    }

    // From the program's own data folder into a file; the journal is read,
    // never migrated or changed, even when an older program wrote it.
    void journalExportReadsWithoutChanging()
    {
        // The data folder under XDG_DATA_HOME, where the export looks when no --journal is given.
        const QString data = path(QStringLiteral("data/KVRsoft"));
        QVERIFY(QDir().mkpath(data));
        const QString file = QDir(data).filePath(JournalStore::FileName());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // Schema one version older than the program's.
            QVERIFY(JournalStore::Migrate(db, JournalStore::SchemaVersion - 1));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO events (time_ms, controller, category, code, text)"
                                          " VALUES (%1, 4242, 1, 1, 'OUT1: załączone')")
                               .arg(JournalT0)));
            db.close();
        }
        // The connection is removed only after the database object has gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        const QByteArray before = fileBytes(file);
        const QString csv = path(QStringLiteral("older.csv"));
        // An existing output file is expected to be overwritten.
        QVERIFY(writeBytes(csv, "previous"));
        const Run r = runJournal(
            { QStringLiteral("--search"), QString::fromUtf8("ZAłącz"), QStringLiteral("-o"), csv });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // With -o naming a file, standard output stays empty.
        QVERIFY(r.out.isEmpty());
        // recentMs matters only for event 6, so 0 is passed.
        QCOMPARE(fileBytes(csv), "\xEF\xBB\xBF" + CsvHeader + csvLine(1, 0));
        // Byte-for-byte equality shows the older journal was neither migrated nor written.
        QCOMPARE(fileBytes(file), before);
    }

    // A journal that is not there is said so, and not made.
    void journalExportWithoutAJournal()
    {
        // An empty data home, so the default journal does not exist.
        QTemporaryDir home;
        QProcess p;
        p.setProgram(QStringLiteral(KVRCTL_PATH));
        p.setArguments({ QStringLiteral("journal"), QStringLiteral("export") });
        QProcessEnvironment e = env();
        e.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        p.setProcessEnvironment(e);
        p.start();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("journal.db")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The missing journal is not created by the attempt.
        QVERIFY(!QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("KVRsoft/journal.db"))));

        const QString missing = path(QStringLiteral("nowhere/journal.db"));
        const Run r = runJournal({ QStringLiteral("--journal"), missing });
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(missing), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(missing));

        // 4096 bytes of 'x' are not a journal.
        const QString notJournal = path(QStringLiteral("not-a-journal.db"));
        QVERIFY(writeBytes(notJournal, QByteArray(4096, 'x')));
        const Run bad = runJournal({ QStringLiteral("--journal"), notJournal });
        QCOMPARE(bad.status, 2);
        QVERIFY2(bad.err.contains(notJournal), qPrintable(bad.err));
        // A rejected file is left as it was.
        QCOMPARE(fileBytes(notJournal), QByteArray(4096, 'x'));
    }

    void journalExportBadValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named"); // what the message must name
        const auto a = [](std::initializer_list<const char*> list) {
            QStringList out;
            for (const char* s : list)
                out << QString::fromUtf8(s);
            return out;
        };
        QTest::newRow("from words") << a({ "--from", "wczoraj" }) << QStringLiteral("--from wczoraj");
        QTest::newRow("no such month") << a({ "--to", "2026-13-01" }) << QStringLiteral("--to 2026-13-01");
        QTest::newRow("since unit") << a({ "--since", "5y" }) << QStringLiteral("--since 5y");
        // --since and --from together are refused, naming --since.
        QTest::newRow("since and from")
            << a({ "--since", "7d", "--from", "2026-11-01" }) << QStringLiteral("--since");
        // --from after --to is refused, naming --to.
        QTest::newRow("from after to")
            << a({ "--from", "2026-11-03", "--to", "2026-11-02" }) << QStringLiteral("--to");
        QTest::newRow("controller text")
            << a({ "--controller", "abc" }) << QStringLiteral("--controller abc");
        QTest::newRow("controller zero") << a({ "--controller", "0" }) << QStringLiteral("--controller 0");
        // 4294967296 is 2^32, one past the largest 32-bit number.
        QTest::newRow("controller too big")
            << a({ "--controller", "4294967296" }) << QStringLiteral("--controller 4294967296");
        // Only the unknown kind of the list is named.
        QTest::newRow("kind") << a({ "--kind", "alarmy,pożar" }) << QString::fromUtf8("--kind pożar");
        QTest::newRow("value missing") << a({ "--search" }) << QStringLiteral("--search");
        QTest::newRow("output folder")
            << a({ "-o", "/nonexistent/out.csv" }) << QStringLiteral("/nonexistent");
    }

    void journalExportBadValues()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        // A journal per row, so one row's run cannot affect the next.
        const QString journal = makeJournal(
            QStringLiteral("bad-%1.db").arg(QTest::currentDataTag()).replace(' ', '_'), JournalT0);
        QVERIFY(!journal.isEmpty());
        const QByteArray before = fileBytes(journal);
        const Run r = runJournal(QStringList { QStringLiteral("--journal"), journal } + args);
        // Each bad value gives status 2, no output and an unchanged journal.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(fileBytes(journal), before);
    }

    void journalWithoutExport()
    {
        // "journal" alone and an unknown journal subcommand both point at "journal export".
        for (const QStringList& args : { QStringList { QStringLiteral("journal") },
                 QStringList { QStringLiteral("journal"), QStringLiteral("import") } }) {
            const Run r = run(args);
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains(QStringLiteral("journal export")), qPrintable(r.err));
        }
    }

    static void schemes()
    {
        QTest::addColumn<bool>("telnet");
        QTest::newRow("socket://") << false;
        QTest::newRow("rfc2217://") << true;
    }

    void networkReadWrite_data() { schemes(); }

    // Through a serial device server (ser2net on loopback): a memory full of
    // 0xFF puts Telnet's IAC into every frame, and 0D 00 / 0D 0A are Telnet's
    // line ends; the file and the controller must match byte for byte.
    void networkReadWrite()
    {
        if (!Ser2NetProcess::available())
            QSKIP("needs ser2net (scripts/kvr test installs it)");
        QFETCH(bool, telnet);
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        Ser2NetProcess server(sim.portPath());
        QVERIFY2(server.startError().isEmpty(), qPrintable(server.startError()));
        // The server offers a raw and a Telnet port; the row picks one.
        const QString port = telnet ? server.telnetName() : server.rawName();

        QVERIFY(FillWithTelnetBytes(sim));

        const QString site = path(QStringLiteral("net-%1.kvr").arg(telnet));
        Run r = run({ QStringLiteral("read"), QStringLiteral("-p"), port, QStringLiteral("-o"), site });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QByteArray file = fileBytes(site);
        // Compared as hex so a mismatch shows readably.
        QCOMPARE(file.mid(ConfigOffset + Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex(),
            sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex());

        const int at = 0x1300;
        // The edit holds 0D 00, 0D 0A, 00 FF and a lone 0D at the end, which must each reach the
        // controller unchanged.
        const QByteArray edit = QByteArray::fromHex("0d000d0a00ff0d0a0d");
        file.replace(ConfigOffset + at, int(edit.size()), edit);
        QVERIFY(writeBytes(site, file));
        r = run({ QStringLiteral("write"), site, QStringLiteral("-p"), port, QStringLiteral("--yes") });
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(sim.dump(at, int(edit.size())).toHex(), edit.toHex());
        const int from = Mem::WriteStartModes, to = Mem::SyncFlags;
        // The whole written span must match the file afterwards.
        QCOMPARE(sim.dump(from, to - from).toHex(), file.mid(ConfigOffset + from, to - from).toHex());
    }

    void networkServerKilled_data() { schemes(); }

    // The server dies in the middle of a read: the port's own end, not the
    // engine's silence limit, ends it; status 3 with the reason, and a file
    // already under the target name stays as it was.
    void networkServerKilled()
    {
        if (!Ser2NetProcess::available())
            QSKIP("needs ser2net (scripts/kvr test installs it)");
        QFETCH(bool, telnet);
        SimProcess sim({ QStringLiteral("--baud"), QStringLiteral("1200") }); // a read of some 10 s
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        Ser2NetProcess server(sim.portPath());
        QVERIFY2(server.startError().isEmpty(), qPrintable(server.startError()));
        const QString port = telnet ? server.telnetName() : server.rawName();
        const QString target = path(QStringLiteral("killed-%1.kvr").arg(telnet));
        QVERIFY(writeBytes(target, "previous"));
        QProcess p;
        start(p, { QStringLiteral("read"), QStringLiteral("-p"), port, QStringLiteral("-o"), target });
        QVERIFY(p.waitForStarted());
        // Three seconds in, the slow read is under way.
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);
        // Times the kill up to the program's exit.
        QElapsedTimer t;
        t.start();
        server.kill();
        QVERIFY(p.waitForFinished(20000));
        const qint64 took = t.elapsed();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(err.contains(QString::fromUtf8("serwer zakończył połączenie")), qPrintable(err));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(fileBytes(target), QByteArray("previous"));
        // Catches a temporary file left beside the target.
        const QString pattern = QFileInfo(target).fileName() + QLatin1Char('*');
        QCOMPARE(QDir(home_.path()).entryList({ pattern }, QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(target).fileName() });
    }

    // Nobody listens, or a Telnet server never answers the option offer: the
    // reason in words within the connect bound, status 3.
    void networkUnreachable_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("words");
        const QString refused = QString::fromUtf8("serwer odmówił połączenia");
        QTest::newRow("socket:// refused") << "socket" << false << refused;
        QTest::newRow("rfc2217:// refused") << "rfc2217" << false << refused;
        QTest::newRow("rfc2217:// silent")
            << "rfc2217" << true << QString::fromUtf8("brak odpowiedzi serwera w ciągu 3 s");
    }

    void networkUnreachable()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, silent);
        QFETCH(QString, words);
        SilentListener listener;
        // A silent row uses the listener, which never answers; otherwise a free port where nothing
        // listens, so the connection is refused.
        const int tcp = silent ? listener.port() : Ser2NetProcess::freePort();
        QVERIFY(tcp > 0);
        const QString port = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(tcp);
        QElapsedTimer t;
        t.start();
        const Run r = run({ QStringLiteral("status"), QStringLiteral("-p"), port });
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(words) && r.err.contains(port), qPrintable(r.err));
        // The limit is 6 s for the silent server and 3 s for a refusal.
        QVERIFY2(t.elapsed() < (silent ? 6000 : 3000), qPrintable(QString::number(t.elapsed())));
    }

    void ports()
    {
        // Listing ports needs no password or port and succeeds.
        const Run r = run({ QStringLiteral("ports") });
        QCOMPARE(r.status, 0);
        // Stable names, where any exist, come before the others.
        const QList<QByteArray> lines = r.out.split('\n');
        bool otherSeen = false;
        for (const QByteArray& l : lines) {
            if (l.isEmpty())
                continue;
            const bool stable = l.startsWith("/dev/serial/by-id/");
            // Fails as soon as a stable name follows any other.
            QVERIFY(!(stable && otherSeen));
            otherSeen = otherSeen || !stable;
        }
    }
};
} // namespace

QTEST_GUILESS_MAIN(TstKvrctl)
#include "tst_kvrctl.moc"
