/*
 * Tests the names store. A NameRecord is a fixed 520-byte layout: a kind byte, three reserved
 * bytes, a little-endian 32-bit key and 256 UTF-16 units stored low byte first. NamesStore keys
 * records by kind and key: it trims and cuts names, adds default output and input names, and reads
 * names.dat record by record. It stops at a damaged record and keeps a damage report that mentions
 * the path. Saving over a damaged file needs one confirmation through SaveNamesFileAsked. A failed
 * save leaves the earlier file as it was.
 */
#include "config/namesstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A record laid out byte by byte, independent of NameRecord's own writer.
QByteArray handRecord(uint8_t kind, uint32_t key, const QString& text)
{
    // The size is 8 header bytes plus 256 text units of 2 bytes each: 8 + 512 = 520.
    QByteArray r(520, '\0');
    r[0] = char(kind);
    for (int i = 0; i < 4; ++i)
        r[4 + i] = char((key >> (8 * i)) & 0xFF);
    // Text longer than 256 units is cut, and unused units stay zero.
    for (int i = 0; i < text.size() && i < 256; ++i) {
        r[8 + 2 * i] = char(text[i].unicode() & 0xFF);
        r[9 + 2 * i] = char(text[i].unicode() >> 8);
    }
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class TestNamesStore : public QObject
{
    Q_OBJECT

private slots:
    void recordLayout()
    {
        // The emoji takes two UTF-16 units, so the layout must keep a surrogate pair as two stored
        // units.
        const QString text = QStringLiteral("Brama ż😀");
        NameRecord r;
        r.kind = KindSiren;
        r.key = 0x01020304;
        r.setText(text);
        QCOMPARE(r.toBytes(), handRecord(3, 0x01020304, text));
        QByteArray raw = handRecord(1, 0xA1B2C3D4, text);
        raw[1] = 'x'; // reserved bytes are ignored when read and written as zero
        const NameRecord back = NameRecord::fromBytes(raw);
        QCOMPARE(back.kind, uint8_t(1));
        QCOMPARE(back.key, 0xA1B2C3D4u);
        QCOMPARE(back.text(), text);
        // Writing back must zero the reserved byte that was read as 'x'.
        QCOMPARE(back.toBytes(), handRecord(1, 0xA1B2C3D4, text));
    }

    void setName_data()
    {
        QTest::addColumn<QString>("before"); // existing name of (0, 5000), or null for none
        QTest::addColumn<uint32_t>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("stored");

        const QString longText = QString(300, QLatin1Char('a'));
        QTest::newRow("trims blanks") << QString() << 5000u << " \t Pilot\r\n " << 1 << "Pilot";
        QTest::newRow("trims control characters")
            << QString() << 5000u << "\x01Pilot 1\x7f" << 1 << "Pilot 1";
        QTest::newRow("inner blanks kept") << QString() << 5000u << " a  b " << 1 << "a  b";
        // Key 0 is never stored: no record is made and lookups of key 0 return a null string.
        QTest::newRow("key 0 ignored") << QString() << 0u << "Pilot" << 0 << QString();
        // Text that trims to nothing creates no record, but when a record already exists it is
        // kept with an empty name.
        QTest::newRow("empty creates nothing") << QString() << 5000u << "   " << 0 << QString();
        QTest::newRow("empty keeps record") << "Stary" << 5000u << "" << 1 << "";
        QTest::newRow("overwrites") << "Stary" << 5000u << "Nowy" << 1 << "Nowy";
        // 300 units are cut to the 256 a record holds.
        QTest::newRow("cut at 256 units") << QString() << 5000u << longText << 1 << longText.left(256);
    }

    void setName()
    {
        QFETCH(QString, before);
        QFETCH(uint32_t, key);
        QFETCH(QString, text);
        QFETCH(int, records);
        QFETCH(QString, stored);

        NamesStore s;
        if (!before.isNull())
            s.SetName(KindRemote, 5000, before);
        s.SetName(KindRemote, key, text);
        QCOMPARE(s.count(), records);
        QCOMPARE(s.NameText(KindRemote, key), stored);
        if (records > 0) {
            const NameRecord& r = s.records().front();
            // Nothing of an earlier, longer name survives behind the new one.
            for (int i = int(stored.size()); i < NameRecord::TextUnits; ++i)
                QCOMPARE(r.name[size_t(i)], char16_t(0));
        }
        QVERIFY(!s.FindName(KindRemote, 0));
        QCOMPARE(s.NameText(KindRemote, 0), QString());
    }

    void defaultsWithoutNamesFile()
    {
        QTemporaryDir dir;
        NamesStore s;
        s.SetName(KindRemote, 7, QStringLiteral("x"));
        // Loading a missing file empties the store, so the name set just before is gone.
        s.LoadNamesFile(dir.filePath(QStringLiteral("names.dat")));
        QCOMPARE(s.count(), 0);
        s.AddDefaultNames();
        // The defaults are 8 outputs with keys 1–8, then 2 inputs with keys 1–2: index 8 gives key
        // 8 - 7 = 1.
        QCOMPARE(s.count(), 10);
        QCOMPARE(s.NameText(KindOutput, 3), QStringLiteral("Wyjście OUT 3"));
        QCOMPARE(s.NameText(KindInput, 2), QStringLiteral("Wejście IN 2"));
        for (int i = 0; i < 10; ++i) {
            const NameRecord& r = s.records()[size_t(i)];
            QCOMPARE(r.kind, uint8_t(i < 8 ? KindOutput : KindInput));
            QCOMPARE(r.key, uint32_t(i < 8 ? i + 1 : i - 7));
        }
        // Existing names are not replaced, missing ones are appended.
        NamesStore t;
        t.SetName(KindOutput, 2, QStringLiteral("Brama"));
        t.AddDefaultNames();
        QCOMPARE(t.count(), 10);
        QCOMPARE(t.NameText(KindOutput, 2), QStringLiteral("Brama"));
        // The existing output 2 stays at index 0, and the defaults missing from the store follow
        // it, so output 1 comes next.
        QCOMPARE(t.records()[1].key, 1u);
    }

    void namesFileShortTailAndRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.dat"));
        const QByteArray first = handRecord(0, 5000, QStringLiteral("Pilot Łukasza"));
        const QByteArray second = handRecord(1, 0x00ABCDEF, QString());
        // The 260-byte tail is shorter than one record and yields no record, so only the two whole
        // records load.
        writeAll(path, first + second + QByteArray(260, '\x55'));

        NamesStore s;
        s.LoadNamesFile(path);
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.NameText(KindRemote, 5000), QStringLiteral("Pilot Łukasza"));
        QVERIFY(s.FindName(KindDetector, 0x00ABCDEF));

        s.AddDefaultNames(); // outputs and inputs never go to names.dat
        QVERIFY(s.SaveNamesFile(path));
        // After adding defaults, the saved file holds only the two loaded records, byte for byte.
        QCOMPARE(readAll(path), first + second);
    }

    void duplicateKeysFirstWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.dat"));
        writeAll(
            path, handRecord(1, 42, QStringLiteral("pierwszy")) + handRecord(1, 42, QStringLiteral("drugi")));
        NamesStore s;
        s.LoadNamesFile(path);
        // Of two records with the same kind and key, lookups find the earlier one.
        QCOMPARE(s.NameText(KindDetector, 42), QStringLiteral("pierwszy"));
        // Renaming changes only the first record and leaves the duplicate's text as it was.
        s.SetName(KindDetector, 42, QStringLiteral("zmieniony"));
        QCOMPARE(s.records()[0].text(), QStringLiteral("zmieniony"));
        QCOMPARE(s.records()[1].text(), QStringLiteral("drugi"));
    }

    void unreadableNamesFiles()
    {
        QTemporaryDir dir;
        NamesStore s;
        s.SetName(KindRemote, 1, QStringLiteral("x"));
        // A folder path and an empty file both leave the store empty.
        s.LoadNamesFile(dir.path()); // a folder
        QCOMPARE(s.count(), 0);
        writeAll(dir.filePath(QStringLiteral("empty.dat")), QByteArray());
        s.LoadNamesFile(dir.filePath(QStringLiteral("empty.dat")));
        QCOMPARE(s.count(), 0);
    }

    void damagedNamesFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("records"); // read before the damage
        QTest::addColumn<QString>("reason"); // empty: nothing to report
        const QByteArray a = handRecord(0, 5000, QStringLiteral("a"));
        const QByteArray b = handRecord(3, 6000, QStringLiteral("b"));
        QTest::newRow("empty") << QByteArray() << false << 0 << QString();
        QTest::newRow("two records") << a + b << false << 2 << QString();
        QTest::newRow("odd tail") << a + b + QByteArray(180, 'x') << false << 2
                                  << QStringLiteral("końcowe 180 bajtów");
        // Kind 7 stops reading at record 2, so record b after it is never read and only one record
        // loads.
        QTest::newRow("kind 7") << a + handRecord(7, 1, QString()) + b << false << 1
                                << QStringLiteral("rekord nazwy nr 2");
        // A record with key 0 is treated as damage, so nothing loads.
        QTest::newRow("key 0") << handRecord(1, 0, QStringLiteral("x")) << false << 0
                               << QStringLiteral("kluczu 0");
        QTest::newRow("folder") << QByteArray() << true << 0 << QStringLiteral("folder");
    }

    void damagedNamesFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, folder);
        QFETCH(int, records);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.dat"));
        if (folder)
            QVERIFY(QDir().mkdir(path));
        else
            writeAll(path, bytes);

        NamesStore s;
        s.LoadNamesFile(path);
        QCOMPARE(s.count(), records);
        // Files read without damage must leave no report.
        if (reason.isEmpty()) {
            QVERIFY(s.NamesFileDamage().isEmpty());
            return;
        }
        QVERIFY2(s.NamesFileDamage().contains(path), qPrintable(s.NamesFileDamage()));
        QVERIFY2(s.NamesFileDamage().contains(reason), qPrintable(s.NamesFileDamage()));

        // Not replaced while the user declines; once agreed, no more questions.
        s.SetName(KindRemote, 1, QStringLiteral("nowy"));
        QStringList asked;
        bool agree = false;
        const auto confirm = [&](const QString& q) {
            asked << q;
            return agree;
        };
        // A declined confirmation keeps the file. A null callback keeps it too without asking, so
        // only one question is recorded.
        QCOMPARE(s.SaveNamesFileAsked(path, confirm), NamesFileWrite::Kept);
        QCOMPARE(s.SaveNamesFileAsked(path, nullptr), NamesFileWrite::Kept);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].contains(path));
        // The damaged file must be untouched. The folder is removed so that the agreed write below
        // can create the file.
        if (!folder)
            QCOMPARE(readAll(path), bytes);
        else
            QVERIFY(QDir().rmdir(path));
        agree = true;
        // Once agreed, the file holds the loaded records plus the new one: (records + 1) * 520
        // bytes.
        QCOMPARE(s.SaveNamesFileAsked(path, confirm), NamesFileWrite::Written);
        QCOMPARE(readAll(path).size(), (records + 1) * 520);
        // A second save writes without asking again, so the question count stays at 2.
        QCOMPARE(s.SaveNamesFileAsked(path, confirm), NamesFileWrite::Written);
        QCOMPARE(asked.size(), 2);
        // What the store knows about names.dat outlives a data file's names.
        s.TakeRecords(NamesStore());
        QVERIFY(s.NamesFileDamage().isEmpty());
    }

    // A name the store holds always saves to a record that opens again.
    void namesAreAlwaysValidText()
    {
        NamesStore s;
        const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x91"); // a pair
        // A lone low surrogate is stored as U+FFFD.
        s.SetName(KindRemote, 1, QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"));
        // 255 units plus a two-unit pair make 257, and cutting at 256 would split the pair, so the
        // whole pair is dropped. With 254 units the pair fits exactly.
        s.SetName(KindRemote, 2, QString(255, QLatin1Char('x')) + emoji);
        s.SetName(KindRemote, 3, QString(254, QLatin1Char('x')) + emoji);
        // Every record the store holds must report no problem.
        for (const NameRecord& r : s.records())
            QVERIFY2(r.problem().isEmpty(), qPrintable(r.problem()));
        QCOMPARE(s.NameText(KindRemote, 1), QStringLiteral("a\uFFFDb"));
        QCOMPARE(s.NameText(KindRemote, 2), QString(255, QLatin1Char('x')));
        QCOMPARE(s.NameText(KindRemote, 3), QString(254, QLatin1Char('x')) + emoji);
    }

    void slotName()
    {
        MemoryImage config {};
        // Only the siren 3 slot holds serial 777, so other slots read as empty.
        WriteSerial(777, config, ControllerMemory::SlotAddress(KindSiren, 3));
        NamesStore s;
        s.SetName(KindSiren, 777, QStringLiteral("Syrena"));
        // A remote with the same serial must not be returned for the siren, because lookup uses
        // the kind as well as the key.
        s.SetName(KindRemote, 777, QStringLiteral("Pilot"));
        QCOMPARE(s.SlotName(KindSiren, 3, config), QStringLiteral("Syrena"));
        QCOMPARE(s.SlotName(KindSiren, 2, config), QString()); // empty slot
        // Kind Output has no slot in the image, so no name is found.
        QCOMPARE(s.SlotName(KindOutput, 0, config), QString());
    }

    void failedSaveKeepsEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.dat"));
        const QByteArray earlier = handRecord(0, 1, QStringLiteral("stary"));
        writeAll(path, earlier);
        NamesStore s;
        s.SetName(KindRemote, 2, QStringLiteral("nowy"));

        // Three targets cannot be written: a path under a file, a path in a missing folder, and an
        // existing folder.
        QVERIFY(!s.SaveNamesFile(dir.filePath(QStringLiteral("names.dat/x")))); // parent is a file
        QVERIFY(!s.SaveNamesFile(dir.filePath(QStringLiteral("missing/names.dat"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.dat")));
        QVERIFY(!s.SaveNamesFile(dir.filePath(QStringLiteral("folder.dat"))));
        // The failed save must leave the folder in place, the earlier names.dat unchanged and the
        // store's record intact.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.dat"))).isDir());
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(s.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNamesStore)
#include "tst_namesstore.moc"
