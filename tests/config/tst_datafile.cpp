#include "config/datafile.h"
#include "config/datafilecommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
void putLe32(QByteArray& b, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray handRecord(uint8_t kind, uint32_t key, const QString& text)
{
    QByteArray r(520, '\0');
    r[0] = char(kind);
    putLe32(r, 4, key);
    for (int i = 0; i < text.size(); ++i) {
        r[8 + 2 * i] = char(text[i].unicode() & 0xFF);
        r[9 + 2 * i] = char(text[i].unicode() >> 8);
    }
    return r;
}

// Identity, both images and the name records, laid out by hand.
QByteArray handHeader(
    uint32_t serial, const QByteArray& password, const QByteArray& version = "1.01 2016-05-20")
{
    QByteArray h(1288, '\0');
    putLe32(h, 0, 0xCAFE0001);
    putLe32(h, 4, serial);
    h[8] = char(password.size());
    h.replace(9, password.size(), password);
    h[264] = char(version.size());
    h.replace(265, version.size(), version);
    for (int i = 520; i < 1288; ++i)
        h[i] = char(i * 7);
    return h;
}

QByteArray handImages()
{
    QByteArray images(2 * 8192, '\0');
    for (int i = 0; i < images.size(); ++i)
        images[i] = char((i * 31 + i / 8192) & 0xFF);
    return images;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool isZero(const MemoryImage& image)
{
    return std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0; });
}

bool onlyDefaultNames(const NamesStore& names)
{
    NamesStore defaults;
    defaults.AddDefaultNames();
    if (names.count() != defaults.count())
        return false;
    for (int i = 0; i < names.count(); ++i)
        if (names.records()[size_t(i)].toBytes() != defaults.records()[size_t(i)].toBytes())
            return false;
    return true;
}

// Everything a load may touch, filled with stale content beforehand.
struct Targets {
    ControllerIdentity identity;
    MemoryImage config {};
    MemoryImage module {};
    NamesStore names;

    Targets()
    {
        identity.serial = 99;
        config.fill(0xAA);
        module.fill(0xBB);
        names.SetName(KindRemote, 1, QStringLiteral("stary"));
    }
    bool load(const QString& path) { return DataFiles::LoadDataFile(path, identity, &names, module, config); }
};
} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    void identityRecord()
    {
        const QByteArray raw = handHeader(0x00123456, QByteArray("\x01\x02\x0f\x00", 4));
        const ControllerIdentity id = ControllerIdentity::fromRecord(raw);
        QCOMPARE(id.reserved0, 0xCAFE0001u);
        QCOMPARE(id.serial, 0x00123456u);
        QCOMPARE(id.password, QByteArray("\x01\x02\x0f\x00", 4));
        QCOMPARE(id.versionText, QByteArray("1.01 2016-05-20"));
        QCOMPARE(id.reservedTail[0], uint8_t(520 * 7));
        QCOMPARE(id.toRecord(), raw);

        ControllerIdentity longText;
        longText.password = QByteArray(300, 'p'); // never more than the field holds
        const QByteArray rec = longText.toRecord();
        QCOMPARE(rec.size(), 1288);
        QCOMPARE(uint8_t(rec[8]), uint8_t(255));
        QCOMPARE(rec[264], '\0');
    }

    void roundTripAllKinds()
    {
        QTemporaryDir dir;
        QByteArray names;
        for (uint8_t kind = 0; kind <= 5; ++kind)
            names += handRecord(kind,
                kind < 4        ? 0x00A00000u + kind
                    : kind == 4 ? 5u
                                : 2u,
                QStringLiteral("Nazwa ąę %1").arg(kind));
        const QByteArray file
            = handHeader(0x00ABCDEF, QByteArray("\x05\x06\x07\x08", 4)) + handImages() + names;
        const QString path = dir.filePath(QStringLiteral("a.kvr"));
        QVERIFY(writeAll(path, file));

        Targets t;
        QVERIFY(t.load(path));
        QCOMPARE(t.identity.serial, 0x00ABCDEFu);
        QCOMPARE(t.config[0], uint8_t(0));
        QCOMPARE(t.config[1], uint8_t(31));
        QCOMPARE(t.module[1], uint8_t((31 * 8193 + 1) & 0xFF));
        QCOMPARE(t.names.NameText(KindSiren, 0x00A00003), QStringLiteral("Nazwa ąę 3"));
        QCOMPARE(t.names.NameText(KindInput, 2), QStringLiteral("Nazwa ąę 5"));
        // The file's names first, then defaults for the other outputs and inputs.
        QCOMPARE(t.names.count(), 6 + 7 + 1);
        QCOMPARE(t.names.records()[6].kind, uint8_t(KindOutput));
        QCOMPARE(t.names.records()[6].key, 1u);

        const QString copy = dir.filePath(QStringLiteral("b.kvr"));
        NamesStore fileNames; // exactly the file's records, without defaults
        for (int i = 0; i < 6; ++i)
            fileNames.appendRecord(t.names.records()[size_t(i)]);
        QVERIFY(DataFiles::SaveDataFile(copy, t.identity, t.config, fileNames, t.module));
        QCOMPARE(readAll(copy), file);
    }

    void lengthsAndBadFiles_data()
    {
        QTest::addColumn<qint64>("size"); // -1: no file, -2: a folder, -3: a pipe
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("identityRead");
        QTest::addColumn<int>("fileNames");

        QTest::newRow("missing") << qint64(-1) << false << false << 0;
        QTest::newRow("folder named .kvr") << qint64(-2) << false << false << 0;
        QTest::newRow("pipe named .kvr") << qint64(-3) << false << false << 0;
        QTest::newRow("empty") << qint64(0) << false << false << 0;
        QTest::newRow("partial identity") << qint64(1000) << false << false << 0;
        QTest::newRow("identity only") << qint64(1288) << false << true << 0;
        QTest::newRow("config image cut") << qint64(1288 + 8191) << false << true << 0;
        QTest::newRow("one byte short") << qint64(17671) << false << true << 0;
        QTest::newRow("no names") << qint64(17672) << true << true << 0;
        QTest::newRow("partial record") << qint64(17672 + 600) << true << true << 1;
        QTest::newRow("three records") << qint64(17672 + 3 * 520) << true << true << 3;
    }

    void lengthsAndBadFiles()
    {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        QFETCH(bool, identityRead);
        QFETCH(int, fileNames);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.kvr"));
        QByteArray full = handHeader(4242, "\x01\x01\x01\x01") + handImages();
        for (int i = 0; i < 3; ++i)
            full += handRecord(1, 100u + uint32_t(i), QStringLiteral("czujka"));
        if (size >= 0)
            QVERIFY(writeAll(path, full.left(size)));
        else if (size == -2)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.kvr")));
#ifdef Q_OS_UNIX
        else if (size == -3)
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif

        Targets t;
        QCOMPARE(t.load(path), loads);
        QCOMPARE(t.identity.serial, identityRead ? 4242u : 99u);
        if (loads) {
            QCOMPARE(
                QByteArray(reinterpret_cast<const char*>(t.config.data()), 8192), handImages().left(8192));
            QCOMPARE(t.names.count(), fileNames + 10);
            QCOMPARE(t.names.NameText(KindRemote, 1), QString());
        } else {
            QVERIFY(isZero(t.config));
            QVERIFY(isZero(t.module));
            QVERIFY(onlyDefaultNames(t.names));
        }
        ControllerIdentity header;
        QCOMPARE(DataFiles::ReadDataFileHeader(path, header), loads);
    }

    void hugeFileStopsAtRecordLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.kvr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(handHeader(1, "") + handImages() + handRecord(0, 5, QStringLiteral("pierwszy"))));
        QVERIFY(f.resize(qint64(4) << 30)); // sparse: 4 GB of zero records
        f.close();

        Targets t;
        QVERIFY(t.load(path));
        QCOMPARE(t.names.count(), NamesStore::MaxRecords + 10);
        QCOMPARE(t.names.NameText(KindRemote, 5), QStringLiteral("pierwszy"));
    }

    void indexAndLookup()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QByteArray body = handImages();
        QVERIFY(writeAll(folder + "/first.kvr", handHeader(500, "\x01\x02\x03\x04") + body));
        QVERIFY(writeAll(folder + "/second.kvr", handHeader(500, "") + body));
        QVERIFY(writeAll(folder + "/other.kvr", handHeader(600, "\x09\x09\x09\x09") + body));
        QVERIFY(writeAll(folder + "/short.kvr", handHeader(500, "\x01\x02\x03\x04"))); // header only
        QVERIFY(writeAll(folder + "/wrong.txt", handHeader(500, "\x01\x02\x03\x04") + body));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.kvr")));

        DataFiles files;
        files.BuildDataFileIndex(folder);
        QCOMPARE(files.DataFileIndex.size(), size_t(3));
        QStringList texts;
        for (const DataFileIndexEntry& e : files.DataFileIndex)
            texts << e.text;
        QVERIFY(texts.contains(QStringLiteral("          second.kvr")));
        QVERIFY(texts.contains(QString::fromLatin1("\x01\x02\x03\x04      first.kvr")));

        const auto a = files.FindDataFileBySerial(true, 500);
        const auto b = files.FindDataFileBySerial(false, 500);
        QVERIFY(a.first && b.first);
        QCOMPARE(QSet<QString>({ a.second, b.second }), QSet<QString>({ "first.kvr", "second.kvr" }));
        QVERIFY(!files.FindDataFileBySerial(false, 500).first);
        QVERIFY(!files.FindDataFileBySerial(false, 500).first);
        QCOMPARE(files.FindDataFileBySerial(true, 500), a);
        QCOMPARE(files.FindDataFileBySerial(true, 600), std::make_pair(true, QStringLiteral("other.kvr")));
        QVERIFY(!files.FindDataFileBySerial(true, 700).first);

        files.BuildDataFileIndex(folder + "/nowhere");
        QVERIFY(files.DataFileIndex.empty());
    }

    void withKvrExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << ".kvr";
        QTest::newRow("other extension") << "/d/conf.bak"
                                         << "/d/conf.kvr";
        QTest::newRow("none") << "/d.x/conf"
                              << "/d.x/conf.kvr";
        QTest::newRow("last dot only") << "/d/a.tar.gz"
                                       << "/d/a.tar.kvr";
        QTest::newRow("already") << "/d/a.kvr"
                                 << "/d/a.kvr";
    }

    void withKvrExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(DataFileCommands::WithKvrExtension(path), expected);
    }

    void saveCommands()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString namesDat = folder + "/names.dat";
        DataFiles files;
        Targets t;
        t.names.AddDefaultNames();
        DataFileCommands commands(files, { t.identity, t.config, t.module, t.names });
        QStringList asked;
        QString answer;
        const FileDialogFunction dialog = [&](const QString& initial, const QString&) {
            asked << initial;
            return answer;
        };

        // Nothing saved yet: the dialog is shown; cancelling writes nothing.
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::Cancelled);
        QCOMPARE(asked, QStringList({ folder }));
        QVERIFY(!QFile::exists(namesDat));
        QVERIFY(files.CurrentDataFile.isEmpty());

        answer = folder + "/conf.kvr";
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::Done);
        QCOMPARE(files.CurrentDataFile, answer);
        QCOMPARE(readAll(answer).size(), 17672 + 11 * 520);
        QCOMPARE(readAll(namesDat), handRecord(0, 1, QStringLiteral("stary")));

        // The file exists now: no dialog; a foreign extension is replaced.
        files.CurrentDataFile = folder + "/conf.bak";
        t.names.SetName(KindRemote, 2, QStringLiteral("nowy"));
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::Done);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(files.CurrentDataFile, answer);
        QCOMPARE(readAll(namesDat).size(), 2 * 520);

        // "Zapisz jako..." always asks and leaves names.dat alone.
        QVERIFY(QFile::remove(namesDat));
        answer = folder + "/copy.kvr";
        QCOMPARE(commands.saveAs(folder, dialog), FileCommandResult::Done);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(files.CurrentDataFile, answer);
        QCOMPARE(readAll(answer), readAll(folder + "/conf.kvr"));
        QVERIFY(!QFile::exists(namesDat));
        answer.clear();
        QCOMPARE(commands.saveAs(folder, dialog), FileCommandResult::Cancelled);
        QCOMPARE(files.CurrentDataFile, folder + "/copy.kvr");

        // A failed save reports it and still writes names.dat.
        files.CurrentDataFile.clear();
        answer = folder + "/missing/x.kvr";
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::WriteFailed);
        QCOMPARE(readAll(namesDat).size(), 2 * 520);
    }

    void openCommand()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.kvr"));
        QVERIFY(writeAll(
            good, handHeader(31337, "") + handImages() + handRecord(2, 8, QStringLiteral("klawiatura"))));
        QVERIFY(writeAll(dir.filePath(QStringLiteral("bad.kvr")), QByteArray(17000, '\1')));
        DataFiles files;
        files.CurrentDataFile = QStringLiteral("/earlier.kvr");
        Targets t;
        DataFileCommands commands(files, { t.identity, t.config, t.module, t.names });
        QString answer;
        const FileDialogFunction dialog = [&](const QString&, const QString&) { return answer; };

        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::Cancelled);
        QCOMPARE(t.config[0], uint8_t(0xAA));

        answer = dir.filePath(QStringLiteral("bad.kvr"));
        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::ReadFailed);
        QCOMPARE(files.CurrentDataFile, QStringLiteral("/earlier.kvr"));
        QVERIFY(isZero(t.config));
        QVERIFY(onlyDefaultNames(t.names));

        answer = good;
        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::Done);
        QCOMPARE(files.CurrentDataFile, good);
        QCOMPARE(t.identity.serial, 31337u);
        QCOMPARE(t.names.NameText(KindKeypad, 8), QStringLiteral("klawiatura"));
    }

    void failedSaveKeepsEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.kvr"));
        const QByteArray earlier = handHeader(1, "") + handImages();
        QVERIFY(writeAll(path, earlier));
        Targets t;
        for (uint32_t key = 1; key <= 20; ++key)
            t.names.SetName(KindRemote, key, QStringLiteral("pilot"));

        QVERIFY(!DataFiles::SaveDataFile(path + "/x.kvr", t.identity, t.config, t.names, t.module));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.kvr")));
        QVERIFY(!DataFiles::SaveDataFile(
            dir.filePath(QStringLiteral("folder.kvr")), t.identity, t.config, t.names, t.module));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.kvr"))).isDir());

#ifdef Q_OS_UNIX
        // The disk fills up half-way through the names.
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 17672 + 5 * 520;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = DataFiles::SaveDataFile(path, t.identity, t.config, t.names, t.module);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
#endif
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "conf.kvr" })); // no leftovers
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
