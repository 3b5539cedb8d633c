/*
 * Tests how data files are read, checked, indexed and saved, with every file built byte by byte by
 * the helpers in the anonymous namespace. A file is a 1288-byte identity record, then config and
 * module images of 8192 bytes each (17672 bytes so far), then 520-byte name records. DataFiles
 * reads, saves and indexes files, and DataFileCommands wraps it in open and save commands that ask
 * a dialog function for a path and load into a given identity, images and NamesStore. Most tests
 * check what a failure leaves behind: the loaded data, the current file name and the files on
 * disk.
 */
#include "config/datafile.h"
#include "config/datafilecommands.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Least significant byte first: 0xCAFE0001 goes in as 01 00 FE CA.
void putLe32(QByteArray& b, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Kind at byte 0, key at byte 4, text as UTF-16 little-endian from byte 8, the rest zero.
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
QByteArray handHeader(uint32_t serial, const QByteArray& password,
    const QByteArray& version = "1.01 2016-05-20", bool reservedTail = false)
{
    // Offsets: 0 a four-byte marker, 4 the serial, 8 the password length with its bytes from 9,
    // 264 the version length with its text from 265, and 520 to the end the reserved block, zero
    // unless reservedTail fills it with i * 7.
    QByteArray h(1288, '\0');
    putLe32(h, 0, 0xCAFE0001);
    putLe32(h, 4, serial);
    h[8] = char(password.size());
    h.replace(9, password.size(), password);
    h[264] = char(version.size());
    h.replace(265, version.size(), version);
    for (int i = 520; reservedTail && i < 1288; ++i)
        h[i] = char(i * 7);
    return h;
}

QByteArray handImages()
{
    // Byte i is (i * 31 + i / 8192) & 0xFF, so the second image gains 1 over the first pattern and
    // module byte 1 equals (31 * 8193 + 1) & 0xFF.
    QByteArray images(2 * 8192, '\0');
    for (int i = 0; i < images.size(); ++i)
        images[i] = char((i * 31 + i / 8192) & 0xFF);
    return images;
}

// A data file as any tool writes it: three detector names after the images.
QByteArray goodFile()
{
    // 1288 + 2 * 8192 = 17672 bytes come before the three 520-byte records.
    QByteArray full = handHeader(4242, "\x01\x01\x01\x01") + handImages();
    for (int i = 0; i < 3; ++i)
        full += handRecord(1, 100u + uint32_t(i), QStringLiteral("czujka"));
    return full;
}

#ifdef Q_OS_UNIX
// While it lives, the process is user and group "nobody" (root can come back:
// it stays the saved user).
struct AsUser {
    bool ok = false;
    // The group changes first because once the effective user is no longer root the group could
    // not be changed; saved IDs stay 0 so the destructor can return.
    AsUser() { ok = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0; }
    ~AsUser()
    {
        // Root comes back before the group for the same reason: only then may the group be
        // restored.
        [[maybe_unused]] const int u = setresuid(0, 0, 0);
        [[maybe_unused]] const int g = setresgid(0, 0, 0);
    }
};
#endif

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A device whose length is known only at its end, like standard input.
class Pipe : public QIODevice
{
public:
    explicit Pipe(QByteArray bytes)
        : bytes_(std::move(bytes))
    {
    }
    // Sequential, so a reader cannot seek or rely on size() and must read until the data runs out.
    bool isSequential() const override { return true; }
    // What readData has not yet handed out, plus whatever QIODevice already holds in its buffer.
    qint64 bytesAvailable() const override { return bytes_.size() - at_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Hands out at most what is left and returns 0 once all bytes are out.
        const qint64 n = std::min<qint64>(max, bytes_.size() - at_);
        std::copy_n(bytes_.constData() + at_, n, data);
        at_ += n;
        return n;
    }
    // Writes are refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

// Everything a load may touch, filled with stale content beforehand.
struct Targets {
    ControllerIdentity identity;
    MemoryImage config {};
    MemoryImage module {};
    NamesStore names;

    // Each target starts with recognisable content (serial 99, images of 0xAA and 0xBB, one remote
    // name) so any partial load would show.
    Targets()
    {
        identity.serial = 99;
        config.fill(0xAA);
        module.fill(0xBB);
        names.SetName(KindRemote, 1, QStringLiteral("stary"));
    }
};
} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    void identityRecord()
    {
        // Password bytes 1, 2, 15 and 0, and a filled reserved block, must survive fromRecord and
        // toRecord byte for byte.
        const QByteArray raw
            = handHeader(0x00123456, QByteArray("\x01\x02\x0f\x00", 4), "1.01 2016-05-20", true);
        const ControllerIdentity id = ControllerIdentity::fromRecord(raw);
        QCOMPARE(id.reserved0, 0xCAFE0001u);
        QCOMPARE(id.serial, 0x00123456u);
        QCOMPARE(id.password, QByteArray("\x01\x02\x0f\x00", 4));
        QCOMPARE(id.versionText, QByteArray("1.01 2016-05-20"));
        // reservedTail begins at record offset 520, so its byte 0 was built as 520 * 7 = 3640,
        // stored as 3640 & 0xFF = 56.
        QCOMPARE(id.reservedTail[0], uint8_t(520 * 7));
        QCOMPARE(id.toRecord(), raw);

        ControllerIdentity longText;
        longText.password = QByteArray(300, 'p'); // never more than the field holds
        const QByteArray rec = longText.toRecord();
        QCOMPARE(rec.size(), 1288);
        // A 300-byte password is cut to 255, and an empty version writes length 0.
        QCOMPARE(uint8_t(rec[8]), uint8_t(255));
        QCOMPARE(rec[264], '\0');
    }

    void roundTripAllKinds()
    {
        QTemporaryDir dir;
        QByteArray names;
        // Kinds 0 to 3 get keys 0x00A00000 + kind, kind 4 key 5 and kind 5 key 2, one record each.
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

        DataFileRead read = DataFiles::ReadDataFile(path);
        QVERIFY2(read.content, qPrintable(read.error));
        const DataFileContent& t = *read.content;
        QCOMPARE(t.identity.serial, 0x00ABCDEFu);
        QCOMPARE(t.config[0], uint8_t(0));
        QCOMPARE(t.config[1], uint8_t(31));
        // The module image follows the config image, so its byte 1 was built as index 8193.
        QCOMPARE(t.module[1], uint8_t((31 * 8193 + 1) & 0xFF));
        QCOMPARE(t.names.NameText(KindSiren, 0x00A00003), QStringLiteral("Nazwa ąę 3"));
        QCOMPARE(t.names.NameText(KindInput, 2), QStringLiteral("Nazwa ąę 5"));
        // The file's names first, then defaults for the other outputs and inputs.
        QCOMPARE(t.names.count(), 6 + 7 + 1);
        // A file with no output or input names gets 10 defaults (see goodLengths); here the file's
        // output and input leave 7 + 1, and the first default, output key 1, follows the file's
        // six records.
        QCOMPARE(t.names.records()[6].kind, uint8_t(KindOutput));
        QCOMPARE(t.names.records()[6].key, 1u);

        const QString copy = dir.filePath(QStringLiteral("b.kvr"));
        NamesStore fileNames; // exactly the file's records, without defaults
        for (int i = 0; i < 6; ++i)
            fileNames.appendRecord(t.names.records()[size_t(i)]);
        // Saving only the six file records must give back the input file byte for byte, so no
        // defaults may reach the file.
        QVERIFY(DataFiles::SaveDataFile(copy, t.identity, t.config, fileNames, t.module));
        QCOMPARE(readAll(copy), file);
    }

#ifdef Q_OS_UNIX
    void newFileIsForItsOwnerOnly()
    {
        // The file holds the service password in the clear.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.kvr"));
        // With umask 022 a plain create would allow group and other read, so owner-only access has
        // to come from the save itself.
        const mode_t oldMask = umask(022);
        Targets t;
        const bool saved = DataFiles::SaveDataFile(path, t.identity, t.config, t.names, t.module);
        umask(oldMask);
        QVERIFY(saved);
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
            | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & (owner | others), owner);

        // A file its owner chose to share keeps that choice when saved again.
        QVERIFY(QFile::setPermissions(path, owner | QFileDevice::ReadGroup));
        QVERIFY(DataFiles::SaveDataFile(path, t.identity, t.config, t.names, t.module));
        QCOMPARE(QFile::permissions(path) & (owner | others), owner | QFileDevice::ReadGroup);
    }
#endif

    void goodLengths_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("fileNames");
        QTest::addColumn<QString>("ignored"); // what the notes must say, empty: no notes
        // 17672 bytes is the identity and both images with no name records.
        QTest::newRow("no names") << qint64(17672) << 0 << QString();
        // One stray byte after the images is ignored, and the notes name the file and the byte
        // count.
        QTest::newRow("one byte long") << qint64(17673) << 0 << QStringLiteral("końcowe 1 bajtów");
        // 600 bytes is one 520-byte record plus 80 trailing bytes, which are ignored.
        QTest::newRow("partial record") << qint64(17672 + 600) << 1 << QStringLiteral("końcowe 80 bajtów");
        QTest::newRow("three records") << qint64(17672 + 3 * 520) << 3 << QString();
    }

    void goodLengths()
    {
        QFETCH(qint64, size);
        QFETCH(int, fileNames);
        QFETCH(QString, ignored);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.kvr"));
        QVERIFY(writeAll(path, goodFile().left(size)));
        DataFileRead read = DataFiles::ReadDataFile(path);
        QVERIFY2(read.content, qPrintable(read.error));
        QVERIFY(read.error.isEmpty());
        const DataFileContent& got = *read.content;
        QCOMPARE(got.identity.serial, 4242u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.config.data()), 8192), handImages().left(8192));
        // goodFile names only detectors, so all 10 output and input defaults are added.
        QCOMPARE(got.names.count(), fileNames + 10);
        if (ignored.isEmpty()) {
            QVERIFY(read.notes.isEmpty());
        } else {
            QVERIFY2(read.notes.contains(path), qPrintable(read.notes));
            QVERIFY2(read.notes.contains(ignored), qPrintable(read.notes));
        }
        ControllerIdentity header;
        // ReadDataFileHeader reads only the identity and must accept each of these lengths too.
        QVERIFY(DataFiles::ReadDataFileHeader(path, header));
        QCOMPARE(header.serial, 4242u);

        // The same through a pipe, whose length is known only at its end.
        Pipe pipe(goodFile().left(size));
        QVERIFY(pipe.open(QIODevice::ReadOnly));
        const DataFileRead piped = DataFiles::ReadDataFile(pipe, QStringLiteral("-"));
        QVERIFY2(piped.content, qPrintable(piped.error));
        QCOMPARE(piped.content->names.count(), fileNames + 10);
    }

    // Whatever is wrong with a file, it is refused with a message naming it
    // and the reason, and what was loaded stays exactly as it was.
    void badFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("special"); // "folder", "fifo", "unreadable", "missing", or empty
        QTest::addColumn<QString>("reason");

        const QByteArray good = goodFile();
        const QByteArray images = handImages();
        const QString notData = QStringLiteral("to nie jest plik danych KVR");
        const auto tooShort
            = [](int n) { return QStringLiteral("za krótki: %1 z co najmniej 17672 bajtów").arg(n); };
        const auto row = [](const char* name, const QByteArray& bytes, const QString& reason) {
            QTest::newRow(name) << bytes << QString() << reason;
        };
        // The cuts land inside and at the end of the identity (1288), inside and at the end of the
        // config image (9480 = 1288 + 8192), inside the module image, and one byte short of 17672.
        for (const int n : { 0, 1, 100, 1287, 1288, 1288 + 4000, 9480, 9480 + 100, 17671 })
            row(qPrintable(QStringLiteral("cut at %1").arg(n)), good.left(n), tooShort(n));

        // The fixed seed gives the same noise on each run; 17672 + 3 * 520 = 19232 bytes is a
        // whole number of 32-bit words, so fillRange covers it all.
        QRandomGenerator random(28);
        QByteArray noise(17672 + 3 * 520, '\0');
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        row("random bytes", noise, notData);

        // The images and records stay good, so each of these rows fails on its header alone.
        const QByteArray records = good.mid(17672);
        const auto withHeader = [&](const QByteArray& header) { return header + images + records; };
        row("password of 5", withHeader(handHeader(1, "\x01\x02\x03\x04\x05")),
            QStringLiteral("hasło ma 5 bajtów"));
        row("password of 68", withHeader(handHeader(1, QByteArray(68, '\x01'))),
            QStringLiteral("hasło ma 68"));
        row("password digit 16", withHeader(handHeader(1, "\x01\x10\x03\x04")),
            QStringLiteral("spoza 0..15"));
        row("long version", withHeader(handHeader(1, "", QByteArray(40, 'v'))),
            QStringLiteral("wersji ma 40"));
        row("version with control", withHeader(handHeader(1, "", "1.01\x01 2016")),
            QStringLiteral("niedrukowalne"));
        row("reserved block", withHeader(handHeader(1, "", "1.01 2016-05-20", true)),
            QStringLiteral("zarezerwowany"));

        const QByteArray head = handHeader(4242, "\x01\x01\x01\x01") + images;
        // Records after a good header: a kind above 5, key 0, a lone high surrogate in the text,
        // and a bad record after a good one, which must be reported by its 1-based number.
        row("name kind 6", head + handRecord(6, 5, QStringLiteral("x")), QStringLiteral("rodzaj nazwy 6"));
        row("name key 0", head + handRecord(1, 0, QStringLiteral("x")), QStringLiteral("kluczu 0"));
        row("lone surrogate", head + handRecord(1, 5, QString(QChar(0xD800)) + QStringLiteral("a")),
            QStringLiteral("UTF-16"));
        row("bad second record", head + handRecord(1, 5, QStringLiteral("x")) + handRecord(9, 5, QString()),
            QStringLiteral("rekord nazwy nr 2"));

        // These rows build no file from the bytes column; the test makes the path missing, a
        // folder or a FIFO itself, and the unreadable row gets good bytes so only permissions can
        // fail.
        QTest::newRow("missing") << QByteArray() << "missing" << QStringLiteral("nie istnieje");
        QTest::newRow("folder") << QByteArray() << "folder" << QStringLiteral("folder");
        QTest::newRow("fifo") << QByteArray() << "fifo" << QStringLiteral("nie jest zwykły plik");
        QTest::newRow("unreadable") << good << "unreadable" << QStringLiteral("brak uprawnień do odczytu");
    }

    void badFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, special);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("dom.kvr"));
        QVERIFY(writeAll(good, goodFile()));
        const QString bad = dir.filePath(QStringLiteral("zły.kvr"));
        if (special.isEmpty() || special == QLatin1String("unreadable"))
            QVERIFY(writeAll(bad, bytes));
        else if (special == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zły.kvr")));
#ifdef Q_OS_UNIX
        else if (special == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
#endif

        Targets t;
        DataFiles files;
        DataFileCommands commands(files, { t.identity, t.config, t.module, t.names });
        QString answer = good;
        const FileDialogFunction dialog = [&](const QString&, const QString&) { return answer; };
        // A good file is opened first so the state under guard is a real load, and it is then
        // edited without saving.
        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::Done);
        t.names.SetName(KindRemote, 77, QStringLiteral("dopisany"));
        t.config[0x1100] = 0x42; // an edit not yet saved
        // The snapshot is taken after the edits, so a failed open must keep unsaved edits as well.
        const QByteArray identityBefore = t.identity.toRecord();
        const MemoryImage configBefore = t.config;
        const MemoryImage moduleBefore = t.module;
        const std::vector<NameRecord> namesBefore = t.names.records();

        answer = bad;
        FileCommandResult result = FileCommandResult::Done;
        {
#ifdef Q_OS_UNIX
            std::optional<AsUser> user;
            if (special == QLatin1String("unreadable")) {
                // Write-only for its owner: the file exists but cannot be read.
                QVERIFY(QFile::setPermissions(bad, QFileDevice::WriteOwner));
                if (geteuid() == 0) {
                    // root reads any file: look as an ordinary user would.
                    QVERIFY(QFile::setPermissions(dir.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | QFileDevice::ExeOther));
                    // Others may only enter the folder, enough to reach the file by name, so the
                    // open as an ordinary user fails on the file's own permissions.
                    user.emplace();
                    if (!user->ok)
                        QSKIP("cannot act as an ordinary user");
                }
            }
#endif
            // The block ends before the checks, so AsUser gives root back first, also when QSKIP
            // returns early.
            result = commands.open(dir.path(), dialog);
        }
        QCOMPARE(result, FileCommandResult::ReadFailed);
        // The message has a fixed first line, then the file line, then the reason line.
        const QString expectedHead
            = QStringLiteral("Odczyt nie powiódł się....\nPlik: %1\nPrzyczyna: ").arg(bad);
        QVERIFY2(commands.Error.startsWith(expectedHead), qPrintable(commands.Error));
        QVERIFY2(commands.Error.contains(reason), qPrintable(commands.Error));

        QCOMPARE(t.identity.toRecord(), identityBefore);
        QVERIFY(t.config == configBefore);
        QVERIFY(t.module == moduleBefore);
        QCOMPARE(t.names.count(), int(namesBefore.size()));
        for (size_t i = 0; i < namesBefore.size(); ++i)
            QCOMPARE(t.names.records()[i].toBytes(), namesBefore[i].toBytes());
        // The current file stays the good one that was loaded.
        QCOMPARE(files.CurrentDataFile, good);
        // The file itself is left as it was.
        if (special.isEmpty())
            QCOMPARE(readAll(bad), bytes);
    }

    void hugeFileOfZerosIsRefusedQuickly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.kvr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(handHeader(1, "") + handImages() + handRecord(0, 5, QStringLiteral("pierwszy"))));
        // The file grows with zeros, so everything after the first record reads as zero records.
        QVERIFY(f.resize(qint64(4) << 30)); // sparse: 4 GB of zero records
        f.close();

        const DataFileRead read = DataFiles::ReadDataFile(path);
        QVERIFY(!read.content);
        // The error names record 2, the first all-zero one.
        QVERIFY2(read.error.contains(QStringLiteral("rekord nazwy nr 2")), qPrintable(read.error));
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

        // Not data files: a long password, a reserved block that is not zero.
        QVERIFY(writeAll(folder + "/long.kvr", handHeader(500, QByteArray(12, '\x01')) + body));
        QVERIFY(writeAll(folder + "/tail.kvr", handHeader(500, "", "1.01", true) + body));

        DataFiles files;
        files.BuildDataFileIndex(folder);
        // Only first, second and other count: short.kvr lacks the images, wrong.txt the extension,
        // folder.kvr is a folder, and long.kvr and tail.kvr break header rules.
        QCOMPARE(files.DataFileIndex.size(), size_t(3));
        QMap<QString, QByteArray> passwords;
        for (const DataFileIndexEntry& e : files.DataFileIndex)
            passwords.insert(e.fileName, e.password);
        QCOMPARE(passwords.value("second.kvr"), QByteArray());
        QCOMPARE(passwords.value("first.kvr"), QByteArray("\x01\x02\x03\x04"));

        // true starts a search and false continues it; the two files with serial 500 may come in
        // either order, hence the set below.
        const auto a = files.FindDataFileBySerial(true, 500);
        const auto b = files.FindDataFileBySerial(false, 500);
        QVERIFY(a.first && b.first);
        QCOMPARE(QSet<QString>({ a.second, b.second }), QSet<QString>({ "first.kvr", "second.kvr" }));
        // Once both are returned, continuing keeps failing, and a fresh start gives the first
        // result again.
        QVERIFY(!files.FindDataFileBySerial(false, 500).first);
        QVERIFY(!files.FindDataFileBySerial(false, 500).first);
        QCOMPARE(files.FindDataFileBySerial(true, 500), a);
        QCOMPARE(files.FindDataFileBySerial(true, 600), std::make_pair(true, QStringLiteral("other.kvr")));
        QVERIFY(!files.FindDataFileBySerial(true, 700).first);

        // Rebuilding on a missing folder empties the index rather than keeping the old entries.
        files.BuildDataFileIndex(folder + "/nowhere");
        QVERIFY(files.DataFileIndex.empty());
    }

    // Every name comes back exactly as the folder lists it, blanks and all.
    void lookupKeepsNamesExactly()
    {
        QTemporaryDir dir;
        // Leading blanks, a blank before the extension and a run of inner blanks.
        const QStringList names { "  dom.kvr", "ogród .kvr", "x        y.kvr" };
        for (const QString& name : names)
            QVERIFY(writeAll(dir.filePath(name), handHeader(700, "\x0f\x0f\x0f\x0f") + handImages()));
        DataFiles files;
        files.BuildDataFileIndex(dir.path());
        QStringList found;
        // Walks every match by starting once and continuing until the search fails.
        for (auto next = files.FindDataFileBySerial(true, 700); next.first;
             next = files.FindDataFileBySerial(false, 700))
            found << next.second;
        found.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(found, expected);
        for (const QString& name : found)
            QVERIFY(DataFiles::ReadDataFile(dir.filePath(name)).content);
    }

    void withKvrExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Only the last dot in the file name counts, a dot in a folder name is not an extension,
        // and an empty path yields bare ".kvr".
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
        // 10 defaults plus the remote 1 name from Targets give 11 records, so the first saved file
        // is 17672 + 11 * 520 bytes.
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
        // names.dat receives only the remote record, not the 10 defaults.
        QCOMPARE(readAll(namesDat), handRecord(0, 1, QStringLiteral("stary")));

        // The file exists now: no dialog; a foreign extension is replaced.
        files.CurrentDataFile = folder + "/conf.bak";
        t.names.SetName(KindRemote, 2, QStringLiteral("nowy"));
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::Done);
        // Still 2: only the cancelled save and the first real save asked.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(files.CurrentDataFile, answer);
        // The name for remote 2 brings names.dat to two records.
        QCOMPARE(readAll(namesDat).size(), 2 * 520);

        // "Zapisz jako..." always asks and leaves names.dat alone.
        QVERIFY(QFile::remove(namesDat));
        answer = folder + "/copy.kvr";
        QCOMPARE(commands.saveAs(folder, dialog), FileCommandResult::Done);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(files.CurrentDataFile, answer);
        // saveAs writes the same data as the last save of conf.kvr.
        QCOMPARE(readAll(answer), readAll(folder + "/conf.kvr"));
        QVERIFY(!QFile::exists(namesDat));
        answer.clear();
        QCOMPARE(commands.saveAs(folder, dialog), FileCommandResult::Cancelled);
        QCOMPARE(files.CurrentDataFile, folder + "/copy.kvr");

        // A failed save reports it and still writes names.dat; the file that
        // was never written does not become the current one.
        files.CurrentDataFile.clear();
        answer = folder + "/missing/x.kvr";
        QCOMPARE(commands.save(folder, dialog), FileCommandResult::WriteFailed);
        QCOMPARE(readAll(namesDat).size(), 2 * 520);
        QVERIFY(files.CurrentDataFile.isEmpty());
        QVERIFY2(commands.Error.startsWith(
                     QStringLiteral("Zapis nie powiódł się....\nPlik: %1\nPrzyczyna: folder ").arg(answer)),
            qPrintable(commands.Error));
        QVERIFY2(commands.Error.contains(QStringLiteral("nie istnieje")), qPrintable(commands.Error));

        files.CurrentDataFile = folder + "/conf.kvr";
        answer = folder + "/missing/y.kvr";
        // A failed saveAs keeps conf.kvr current and names the new path in the error.
        QCOMPARE(commands.saveAs(folder, dialog), FileCommandResult::WriteFailed);
        QCOMPARE(files.CurrentDataFile, folder + "/conf.kvr");
        QVERIFY(commands.Error.contains(answer));
    }

    void writeFailuresNameTheReason_data()
    {
        QTest::addColumn<QString>("target"); // relative to a fresh folder
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "f.kvr"
                                  << "folder"
                                  << "to jest folder";
        QTest::newRow("no such folder") << "brak/f.kvr"
                                        << ""
                                        << "nie istnieje";
        // ro allows reading and entering but not writing, so creating f.kvr fails on the folder.
        QTest::newRow("read-only folder") << "ro/f.kvr"
                                          << "read-only folder"
                                          << "tylko do odczytu";
        // Here ro is writable by all, so the failure can only come from the file being read-only.
        QTest::newRow("read-only file") << "ro/f.kvr"
                                        << "read-only file"
                                        << "brak uprawnień do zapisu";
    }

    void writeFailuresNameTheReason()
    {
        QFETCH(QString, target);
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(target);
        const QString ro = dir.filePath(QStringLiteral("ro"));
        const auto open
            = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        if (setup.startsWith(QLatin1String("read-only"))) {
            QVERIFY(QDir().mkdir(ro));
            if (setup == QLatin1String("read-only file")) {
                QVERIFY(writeAll(path, goodFile()));
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
                QVERIFY(QFile::setPermissions(ro, open | QFileDevice::WriteOwner | QFileDevice::WriteOther));
            } else {
                QVERIFY(QFile::setPermissions(ro, open));
            }
            // The parent loses write for everyone but its owner, and others may still enter it to
            // reach ro.
            QVERIFY(QFile::setPermissions(dir.path(), open | QFileDevice::WriteOwner));
        }
        Targets t;
        QString error;
        bool saved = true;
        {
#ifdef Q_OS_UNIX
            std::optional<AsUser> user;
            if (setup.startsWith(QLatin1String("read-only")) && geteuid() == 0) {
                user.emplace(); // root may write anywhere
                if (!user->ok)
                    QSKIP("cannot act as an ordinary user");
            }
#endif
            saved = DataFiles::SaveDataFile(path, t.identity, t.config, t.names, t.module, &error);
        }
        // Gives ro its owner write back so QTemporaryDir can remove it; for rows without ro the
        // call just fails.
        QFile::setPermissions(ro, open | QFileDevice::WriteOwner);
        QVERIFY(!saved);
        QVERIFY2(
            error.startsWith(QStringLiteral("Zapis nie powiódł się....\nPlik: %1\nPrzyczyna: ").arg(path)),
            qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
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

        // An empty answer is a cancel, and nothing is loaded.
        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::Cancelled);
        QCOMPARE(t.config[0], uint8_t(0xAA));

        // 17000 bytes is below 17672, so bad.kvr is refused as too short.
        answer = dir.filePath(QStringLiteral("bad.kvr"));
        QCOMPARE(commands.open(dir.path(), dialog), FileCommandResult::ReadFailed);
        QCOMPARE(files.CurrentDataFile, QStringLiteral("/earlier.kvr"));
        QCOMPARE(t.config[0], uint8_t(0xAA));
        QCOMPARE(t.names.NameText(KindRemote, 1), QStringLiteral("stary"));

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

        // path is a regular file, so nothing can be created under it.
        QVERIFY(!DataFiles::SaveDataFile(path + "/x.kvr", t.identity, t.config, t.names, t.module));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.kvr")));
        QVERIFY(!DataFiles::SaveDataFile(
            dir.filePath(QStringLiteral("folder.kvr")), t.identity, t.config, t.names, t.module));
        // The failed save must leave the folder in place, not replace it with a file.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.kvr"))).isDir());

#ifdef Q_OS_UNIX
        // The disk fills up half-way through the names.
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // 17672 + 5 * 520 = 20272 bytes holds only five records, while the 20 remote names need
        // 20, so the save runs out part way.
        small.rlim_cur = 17672 + 5 * 520;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = DataFiles::SaveDataFile(path, t.identity, t.config, t.names, t.module);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
#endif
        // Neither failure may change the earlier file.
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "conf.kvr" })); // no leftovers
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
