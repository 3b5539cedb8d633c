/*
 * Tests the settings store, the data and log file locations, file listing, log writing and an
 * event-loop delay. Settings keeps strings, integers and byte arrays in an INI file and accepts
 * values only under the key Settings::Key() returns. DataFolderFor picks a fixed subfolder of the
 * user data folder and falls back to the program's folder. Each slot makes its own temporary
 * directories, so no slot sees another's files. The folder test calls SetUpFolders before it reads
 * DataFolder and LogFilePath.
 */
#include "config/delay.h"
#include "config/folders.h"
#include "config/logfile.h"
#include "config/settings.h"

#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Writes through one Settings object and reads through a second one on the same file. The
    // inner scope destroys the writer before the reader opens, so the reads cannot come from the
    // first object's memory.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("kvrsoft.ini");
        // A fixed 16-byte value, used only to check that the binary accessors return it unchanged.
        const QByteArray placement = QByteArray::fromHex("0a000000f6ffffff2003000058020000");
        {
            Settings s(ini);
            // A new file gives empty results: an empty string, an absent optional for integers and
            // an empty byte array. A caller can therefore tell a value that was never written from
            // a stored zero.
            QCOMPARE(s.ReadSetting(Settings::Key(), "RS"), QString());
            QVERIFY(!s.ReadSettingInt(Settings::Key(), "KVR softmx").has_value());
            QVERIFY(s.ReadSettingBytes(Settings::Key(), "KVR soft").isEmpty());
            s.WriteSetting(Settings::Key(), "RS", "/dev/ttyUSB0");
            s.WriteSetting(Settings::Key(), "dse3", QString::fromUtf8("źdźbło 100"));
            s.WriteSettingBytes(Settings::Key(), "KVR soft", placement);
            // Both 1 and 0 are written, so reading 0 back as a present optional shows that zero is
            // stored as a real value and is not treated as missing.
            s.WriteSettingInt(Settings::Key(), "KVR softmx", 1);
            s.WriteSettingInt(Settings::Key(), "433 MHzmx", 0);
        }
        Settings again(ini);
        QCOMPARE(again.ReadSetting(Settings::Key(), "RS"), QString("/dev/ttyUSB0"));
        QCOMPARE(again.ReadSetting(Settings::Key(), "dse3"), QString::fromUtf8("źdźbło 100"));
        QCOMPARE(again.ReadSettingBytes(Settings::Key(), "KVR soft"), placement);
        QCOMPARE(again.ReadSettingInt(Settings::Key(), "KVR softmx"), std::optional<int32_t>(1));
        QCOMPARE(again.ReadSettingInt(Settings::Key(), "433 MHzmx"), std::optional<int32_t>(0));
        // Value names that differ only by a suffix stay apart.
        QCOMPARE(again.ReadSetting(Settings::Key(), "RS2"), QString());
    }

    // Writes and reads under a key other than Settings::Key() are dropped: the write has no effect
    // and the read returns empty, even under the same value name.
    void otherKeysCannotBeOpened()
    {
        QTemporaryDir dir;
        Settings s(dir.filePath("kvrsoft.ini"));
        s.WriteSetting("Software\\Other", "RS", "COM9");
        QCOMPARE(s.ReadSetting("Software\\Other", "RS"), QString());
        QCOMPARE(s.ReadSetting(Settings::Key(), "RS"), QString());
        // This lower-case, slash-separated spelling reaches the accepted key, since the value is
        // read back through Settings::Key().
        s.WriteSetting("software/norel/kvrsoft", "RS", "COM3");
        QCOMPARE(s.ReadSetting(Settings::Key(), "RS"), QString("COM3"));
    }

    void unwritableSettingsReadEmpty()
    {
        // A folder under /proc that does not exist cannot be created, so the write fails without
        // an error and the read gives empty.
        Settings s("/proc/nonexistent/kvrsoft.ini");
        s.WriteSetting(Settings::Key(), "RS", "COM3");
        QCOMPARE(s.ReadSetting(Settings::Key(), "RS"), QString());
    }

    // The fixed subfolder is created under the user data folder and returned with a trailing
    // slash. A missing parent folder or an empty input falls back to the program's folder.
    void dataFolder()
    {
        QTemporaryDir appData;
        QTemporaryDir program;
        const QString programFolder = program.path() + "/";
        const QString expected = appData.path() + "/KVRsoft/";
        QCOMPARE(DataFolderFor(appData.path(), programFolder), expected);
        QVERIFY(QFileInfo(expected).isDir());
        // Existing folder is kept as it is.
        QFile marker(expected + "names.dat");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        // A trailing slash on the input gives the same result, and the existing folder keeps its
        // file.
        QCOMPARE(DataFolderFor(appData.path() + "/", programFolder), expected);
        QVERIFY(QFileInfo::exists(expected + "names.dat"));
        // Missing parents are not created; the program's folder stands in.
        const QString missing = appData.path() + "/no/such";
        QCOMPARE(DataFolderFor(missing, programFolder), programFolder);
        QVERIFY(!QFileInfo::exists(missing));
        // With an empty user folder the program path comes back with a slash added.
        QCOMPARE(DataFolderFor(QString(), program.path()), programFolder);
    }

#ifndef Q_OS_WIN
    // Points XDG_DATA_HOME at a folder whose parents do not exist yet. UserAppDataFolder reports
    // it as it is, and the data folder under it ends up existing.
    void missingDataHomeIsCreated()
    {
        QTemporaryDir dir;
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const QString home = dir.path() + "/fresh/share";
        qputenv("XDG_DATA_HOME", home.toLocal8Bit());
        const QString reported = UserAppDataFolder();
        const QString folder = DataFolderFor(reported, dir.path());
        // The variable is restored before any check, because a failing QCOMPARE returns at once
        // and would leave the changed environment to later slots.
        if (wasSet)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
        QCOMPARE(reported, home);
        QCOMPARE(folder, home + "/KVRsoft/");
        QVERIFY(QFileInfo(folder).isDir());
    }
#endif

    void folderAndLogPath()
    {
        QTemporaryDir appData;
        QTemporaryDir program;
        Settings s(appData.filePath("kvrsoft.ini"));
        // A fixed start time makes the log name predictable: 14:07:09 must show up as 14_07_09.
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
        s.SetUpFolders(appData.path(), program.path(), start);
        QCOMPARE(s.DataFolder(), appData.path() + "/KVRsoft/");
        QVERIFY(s.LogFilePath().startsWith(s.DataFolder() + "LOG_"));
        QVERIFY(s.LogFilePath().endsWith(".txt"));
        const QString name = QFileInfo(s.LogFilePath()).fileName();
        QVERIFY2(name.contains("14_07_09"), qPrintable(name));
        for (QChar c : QStringLiteral("*,/:<>?\\|"))
            QVERIFY2(!name.contains(c), qPrintable(name));
        // A single dot shows that the separators in the name were replaced as well, leaving only
        // the dot of the .txt extension.
        QCOMPARE(name.count('.'), 1);
        // Nothing is created before the first line.
        QVERIFY(!QFileInfo::exists(s.LogFilePath()));
    }

    // Matching ignores case, so B.KVR is found, and the directory d.kvr is skipped. Results are
    // bare names, not paths, and they are sorted before the compare because their order is not
    // relied on. An empty folder gives an empty list.
    void listFiles()
    {
        QTemporaryDir dir;
        for (const char* n : { "a.kvr", "B.KVR", "c.txt" }) {
            QFile f(dir.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir("d.kvr"));
        QStringList found = ListFiles(dir.path(), "*.kvr");
        found.sort();
        QCOMPARE(found, QStringList({ "B.KVR", "a.kvr" }));
        QCOMPARE(ListFiles(dir.path() + "/", "*.txt"), QStringList({ "c.txt" }));
        QVERIFY(ListFiles(QString(), "*").isEmpty());
    }

    void appendLogLine_data()
    {
        QTest::addColumn<bool>("createOnFailure");
        QTest::newRow("plain") << false;
        QTest::newRow("create on failure") << true;
    }
    // Runs once for each createOnFailure value. Both must end lines with CRLF, append in order,
    // and return false when the path is a folder or its parent folder is missing.
    void appendLogLine()
    {
        QFETCH(bool, createOnFailure);
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        // The first line creates the file; later lines are appended.
        QVERIFY(AppendLogLine(path, "first", createOnFailure));
        QVERIFY(AppendLogLine(path, QString::fromUtf8("drugi"), createOnFailure));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("first\r\ndrugi\r\n"));
        // Nothing can be opened at a folder's path or in a missing folder:
        // the line is lost without harm.
        QVERIFY(!AppendLogLine(dir.path(), "lost", createOnFailure));
        QVERIFY(QFileInfo(dir.path()).isDir());
        QVERIFY(!AppendLogLine(dir.filePath("none/log.txt"), "lost", createOnFailure));
    }

    void writeLogLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("LOG.txt");
        // The time goes in front of the text, followed by ": ". For 08:05:03 only "05:03" is
        // checked, not how the hour is written.
        QVERIFY(WriteLogLine(path, QString::fromUtf8("S1 alarm"), QTime(8, 5, 3)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray line = f.readAll();
        QVERIFY2(line.endsWith(": S1 alarm\r\n"), line.constData());
        QVERIFY2(line.contains("05:03"), line.constData());
    }

    // Delay(0) still runs queued events, so the zero-interval timer posted before it fires during
    // the call. At least 4 ms also pass, so the call is more than an event pump.
    void delayRunsPendingEventsOnce()
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        EventLoopDelayer delayer;
        QElapsedTimer clock;
        clock.start();
        delayer.Delay(0);
        QVERIFY(ran);
        QVERIFY(clock.elapsed() >= 4);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
