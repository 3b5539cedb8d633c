/*
 * Checks the Polish texts shown for controller data: device kinds, detector models, function
 * codes, assignment bytes, output lists, key names and input signalling. Fixture builds a
 * ControllerMemory on an identity whose firmware version each test picks, because whether an
 * output reads as a state sum depends on that version. setKey and setPool write the two places a
 * key's assignments live: the key table, with one byte per key, and the assignment pool of
 * two-byte entries. KeyAssignmentsText is checked over both together.
 */
#include "words/texts.h"

#include <QtTest>

namespace
{
// Memory with an identity whose firmware version the test chooses.
struct Fixture {
    // identity is declared before memory, so it exists when memory is built from it; the version
    // is set in the body.
    explicit Fixture(const char* version = "") { identity.versionText = QByteArray(version); }
    ControllerIdentity identity;
    ControllerMemory memory { identity };
};

void setKey(ControllerMemory& m, int remote, int key, uint8_t a)
{
    // The keys of one remote sit next to each other: remote 4, key 2 is at KeyTable + 4 *
    // KeysPerRemote + 2.
    m.cfg(Mem::KeyTable + remote * Mem::KeysPerRemote + key) = a;
}

void setPool(ControllerMemory& m, int entry, int remote, int key, uint8_t a)
{
    // The first byte packs key and remote as key * 32 + remote, so remote must be 0 to 31; key 2
    // of remote 4 gives 68 (0x44). The second byte is the assignment itself.
    m.cfg(Mem::AssignmentPool + 2 * entry) = uint8_t(key * 32 + remote);
    m.cfg(Mem::AssignmentPool + 2 * entry + 1) = a;
}
} // namespace

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void deviceKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Pilot";
        QTest::newRow("1") << 1 << "Czujka";
        QTest::newRow("2") << 2 << "Klawiatura";
        QTest::newRow("3") << 3 << "Sygnalizator";
        // Kind 4 and kind 255 both give the unknown text.
        QTest::newRow("4") << 4 << "???";
        QTest::newRow("255") << 255 << "???";
    }
    void deviceKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QCOMPARE(DeviceKindText(kind), text);
    }

    void detectorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("type");
        QTest::newRow("0") << 0 << "brak"
                           << "0: brak";
        QTest::newRow("1") << 1 << "DKC-210"
                           << "1: DKC-210 (kontaktron)";
        QTest::newRow("2") << 2 << "DLN-210"
                           << "2: DLN-210 (PIR)";
        QTest::newRow("3") << 3 << "DHY-210"
                           << "3: DHY-210 (czujka dymu)";
        QTest::newRow("4") << 4 << "LBA-210"
                           << "4: LBA-210 (klawiatura)";
        QTest::newRow("5") << 5 << "DWA-210"
                           << "5: DWA-210 (cz. zalania)";
        QTest::newRow("6") << 6 << "DKC-212"
                           << "6: DKC-212 (roletowa)";
        QTest::newRow("7") << 7 << "DBR-210" << QString::fromUtf8("7: DBR-210 (cz. zbicia szkła)");
        // Unknown codes keep their number in the model text, which then equals the type text.
        QTest::newRow("8") << 8 << "8: ????"
                           << "8: ????";
        QTest::newRow("9") << 9 << "9: ????"
                           << "9: ????";
        QTest::newRow("255") << 255 << "255: ????"
                             << "255: ????";
    }
    void detectorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, model);
        QFETCH(QString, type);
        QCOMPARE(DetectorModelText(code), model);
        QCOMPARE(DetectorTypeText(code), type);
        // The siren model takes no code.
        QCOMPARE(SirenModelText(), QString("HRN-210"));
    }

    void functionText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "---";
        QTest::newRow("1") << 1 << QString::fromUtf8("Zał.");
        QTest::newRow("2") << 2 << QString::fromUtf8("Wył.");
        QTest::newRow("3") << 3 << QString::fromUtf8("Przeł.");
        QTest::newRow("4") << 4 << "PULS";
        QTest::newRow("5") << 5 << " 2 sek.";
        QTest::newRow("6") << 6 << "10 sek.";
        QTest::newRow("7") << 7 << "30 sek.";
        QTest::newRow("8") << 8 << " 1 min.";
        // Codes 9 to 16 are the timers T1 to T8, each with a trailing space; 17 and 31 give an
        // empty text.
        QTest::newRow("9") << 9 << "T1 ";
        QTest::newRow("16") << 16 << "T8 ";
        QTest::newRow("17") << 17 << "";
        QTest::newRow("31") << 31 << "";
    }
    void functionText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(FunctionText(code), text);
    }

    void assignment_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("longText");
        // An assignment byte splits into an output in the top three bits and a function in the low
        // five. 0x24 = 001 00100 is output index 1 (OUT2) with function 4 (PULS), and the code
        // text prints both parts as two hex digits: 01-04.
        QTest::newRow("pulse OUT2") << 0x24 << "OUT2, PULS"
                                    << "01-04"
                                    << "OUT2, PULS (01-04)";
        QTest::newRow("2 s OUT1") << 0x05 << "OUT1,  2 sek."
                                  << "00-05"
                                  << "OUT1,  2 sek. (00-05)";
        // 0xE9 = 111 01001 is OUT8 with function 9 (T1); the long text keeps T1's trailing space
        // before the bracket.
        QTest::newRow("T1 OUT8") << 0xE9 << "OUT8, T1 "
                                 << "07-09"
                                 << "OUT8, T1  (07-09)";
        QTest::newRow("T8 OUT3") << 0x50 << "OUT3, T8 "
                                 << "02-10"
                                 << "OUT3, T8  (02-10)";
        // Function 0, or a function with no text, gives empty short and long texts, while the code
        // text still shows the raw parts: 0x31 as 01-11 and 0xFF as 07-1F.
        QTest::newRow("none OUT2") << 0x20 << ""
                                   << "01-00"
                                   << "";
        QTest::newRow("17 OUT2") << 0x31 << ""
                                 << "01-11"
                                 << "";
        QTest::newRow("31 OUT8") << 0xFF << ""
                                 << "07-1F"
                                 << "";
    }
    void assignment()
    {
        QFETCH(int, a);
        QFETCH(QString, shortText);
        QFETCH(QString, code);
        QFETCH(QString, longText);
        Fixture f;
        QCOMPARE(AssignmentText(f.memory, uint8_t(a)), shortText);
        QCOMPARE(AssignmentCodeText(uint8_t(a)), code);
        QCOMPARE(AssignmentLongText(f.memory, uint8_t(a)), longText);
    }

    void sumOutputByVersion_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("longText");
        // An empty version and 1.00 ignore the output modes set below. From 1.01 on, OUT2 reads as
        // SUMA and the long text drops the bracketed code.
        QTest::newRow("none known") << QByteArray() << "OUT2, PULS"
                                    << "OUT2, PULS (01-04)";
        QTest::newRow("1.00") << QByteArray("1.00 2015-03-01") << "OUT2, PULS"
                              << "OUT2, PULS (01-04)";
        QTest::newRow("1.01") << QByteArray("1.01 2016-05-20") << "OUT2, SUMA"
                              << "OUT2, SUMA";
        QTest::newRow("1.10") << QByteArray("1.10 2019-01-01") << "OUT2, SUMA"
                              << "OUT2, SUMA";
    }
    void sumOutputByVersion()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, shortText);
        QFETCH(QString, longText);
        Fixture f(version.constData());
        // Mode 1 at OutputModes + 1 and + 2 marks OUT2 and OUT3, with OUT1 at offset 0.
        f.memory.cfg(Mem::OutputModes + 1) = 1;
        f.memory.cfg(Mem::OutputModes + 2) = 1;
        QCOMPARE(AssignmentText(f.memory, 0x24), shortText);
        QCOMPARE(AssignmentLongText(f.memory, 0x24), longText);
        // The output's mode decides, not the action; an empty action stays empty.
        QCOMPARE(AssignmentText(f.memory, 0x04), QString("OUT1, PULS"));
        // 0x40 is OUT3, a sum output, with function 0, and it still gives an empty text.
        QCOMPARE(AssignmentText(f.memory, 0x40), QString());
    }

    void outputList_data()
    {
        QTest::addColumn<QByteArray>("bits");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("text");
        const auto r = [](const char* utf8) { return QString::fromUtf8(utf8); };
        // Bit 0 of the first byte is output number first, and later bytes continue the count. 0x16
        // = 00010110 sets bits 1, 2 and 4, giving 2÷3,5; fromHex 8001 sets bits 7 and 8, giving
        // 8÷9.
        QTest::newRow("none") << QByteArray(1, 0) << 1 << "-";
        QTest::newRow("no bytes") << QByteArray() << 1 << "-";
        QTest::newRow("one") << QByteArray(1, 0x04) << 1 << "3 ";
        QTest::newRow("1,3") << QByteArray(1, 0x05) << 1 << "1,3 ";
        // Adjacent outputs join into a range with ÷; others are separated by commas.
        QTest::newRow("1-3") << QByteArray(1, 0x07) << 1 << r("1÷3 ");
        QTest::newRow("2-3,5") << QByteArray(1, 0x16) << 1 << r("2÷3,5 ");
        QTest::newRow("mixed") << QByteArray(1, char(0xBB)) << 1 << r("1÷2,4÷6,8 ");
        QTest::newRow("7-8 at end") << QByteArray(1, char(0xC0)) << 1 << r("7÷8");
        QTest::newRow("all") << QByteArray(1, char(0xFF)) << 1 << r("1÷8");
        QTest::newRow("last alone") << QByteArray(1, char(0x80)) << 1 << "8 ";
        QTest::newRow("run across bytes") << QByteArray::fromHex("8001") << 1 << r("8÷9 ");
        // With first set to 0, bits 0 and 1 read as 0÷1.
        QTest::newRow("from zero") << QByteArray(1, 0x03) << 0 << r("0÷1 ");
        // 0080 sets bit 15, which is output 16 when counting from 1.
        QTest::newRow("two bytes, last") << QByteArray::fromHex("0080") << 1 << "16 ";
    }
    void outputList()
    {
        QFETCH(QByteArray, bits);
        QFETCH(int, first);
        QFETCH(QString, text);
        // The bytes of the QByteArray are viewed through the span, not copied.
        const auto* data = reinterpret_cast<const uint8_t*>(bits.constData());
        QCOMPARE(OutputListText(std::span<const uint8_t>(data, size_t(bits.size())), first), text);
    }

    void keyAssignments()
    {
        Fixture f;
        AssignmentList list;
        // Empty key.
        QCOMPARE(KeyAssignmentsText(f.memory, 4, 2, &list), QString());
        QVERIFY(list.isEmpty());
        // One first assignment.
        setKey(f.memory, 4, 2, 0x41);
        // With one assignment, the cell shows its short text and the list holds its long text with
        // the byte.
        QCOMPARE(KeyAssignmentsText(f.memory, 4, 2, &list), QString::fromUtf8("OUT3, Zał."));
        QCOMPARE(list, AssignmentList({ { QString::fromUtf8("OUT3, Zał. (02-01)"), 0x41 } }));
        // Pool entries of this key, of another key and another remote, a free one.
        setPool(f.memory, 0, 4, 2, 0x02); // OUT1, Wył.
        setPool(f.memory, 1, 4, 3, 0x63); // other key
        setPool(f.memory, 2, 5, 2, 0x63); // other remote
        setPool(f.memory, 3, 4, 2, 0x20); // action 0: free
        setPool(f.memory, 99, 4, 2, 0x24); // last entry: OUT2, PULS
        // Several assignments switch the cell to the list of outputs touched, so OUT3, OUT1 and
        // OUT2 give OUT1÷3. The list puts the key-table entry first, then the pool entries in pool
        // order.
        QCOMPARE(KeyAssignmentsText(f.memory, 4, 2, &list), QString::fromUtf8("OUT1÷3 "));
        QCOMPARE(list,
            AssignmentList({ { QString::fromUtf8("OUT3, Zał. (02-01)"), 0x41 },
                { QString::fromUtf8("OUT1, Wył. (00-02)"), 0x02 }, { "OUT2, PULS (01-04)", 0x24 } }));
        // Without a list the cell text is the same.
        QCOMPARE(KeyAssignmentsText(f.memory, 4, 2), QString::fromUtf8("OUT1÷3 "));
        // Two entries for the same output count twice but show once.
        setKey(f.memory, 1, 5, 0x21);
        // 0x21 and 0x22 both go to OUT2, so OUT2 appears once.
        setPool(f.memory, 10, 1, 5, 0x22);
        QCOMPARE(KeyAssignmentsText(f.memory, 1, 5), QString("OUT2 "));
        // Non-adjacent outputs.
        setKey(f.memory, 31, 0, 0x21);
        // 0x81 = 100 00001 is OUT5, which is not next to OUT2, hence the comma.
        setPool(f.memory, 11, 31, 0, 0x81);
        QCOMPARE(KeyAssignmentsText(f.memory, 31, 0), QString("OUT2,5 "));
    }

    void keyAssignmentsPoolWithoutFirst()
    {
        Fixture f;
        setPool(f.memory, 5, 0, 0, 0x41);
        AssignmentList list;
        // A pool entry without a key-table assignment still enters the list, yet the cell stays
        // empty.
        QCOMPARE(KeyAssignmentsText(f.memory, 0, 0, &list), QString());
        QCOMPARE(list.size(), 1);
    }

    void keyAssignmentsOutOfRange()
    {
        Fixture f;
        AssignmentList list { { "stale", 1 } };
        // Key 6 lies past the keys 0 to 5, and the stale list is cleared rather than kept. Remotes
        // 32 and -1 lie outside 0 to 31.
        QCOMPARE(KeyAssignmentsText(f.memory, 0, 6, &list), QString());
        QVERIFY(list.isEmpty());
        QCOMPARE(KeyAssignmentsText(f.memory, 32, 0), QString());
        QCOMPARE(KeyAssignmentsText(f.memory, -1, 0), QString());
    }

    void keyAssignmentsReadsTheGivenImage()
    {
        Fixture f("1.01 2016-05-20");
        f.memory.cfg(Mem::OutputModes + 1) = 1;
        // The byte goes only into ModuleCopy. The overload given that image finds it; the default
        // one, which reads cfg, does not.
        f.memory.ModuleCopy[Mem::KeyTable] = 0x24;
        QCOMPARE(KeyAssignmentsText(f.memory, f.memory.ModuleCopy, 0, 0), QString("OUT2, SUMA"));
        QCOMPARE(KeyAssignmentsText(f.memory, 0, 0), QString());
    }

    void keyAssignmentsOnSumOutput()
    {
        Fixture f("1.01 2016-05-20");
        f.memory.cfg(Mem::OutputModes + 1) = 1;
        // With 1.01 firmware and mode 1, 0x24 on OUT2 reads as SUMA with no code. Together with
        // the pool's OUT1, the cell lists OUT1÷2.
        setKey(f.memory, 0, 4, 0x24);
        setPool(f.memory, 0, 0, 4, 0x03);
        AssignmentList list;
        QCOMPARE(KeyAssignmentsText(f.memory, 0, 4, &list), QString::fromUtf8("OUT1÷2 "));
        QCOMPARE(list,
            AssignmentList({ { "OUT2, SUMA", 0x24 }, { QString::fromUtf8("OUT1, Przeł. (00-03)"), 0x03 } }));
    }

    void keyName_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "1";
        QTest::newRow("3") << 3 << "4";
        // Keys 4 and 5 are combinations of two keys.
        QTest::newRow("4") << 4 << "1+2";
        QTest::newRow("5") << 5 << "1+3";
        QTest::newRow("6") << 6 << "???";
        QTest::newRow("-1") << -1 << "???";
    }
    void keyName()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(KeyNameText(key), text);
    }

    void inputSignalling_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
        QTest::newRow("0") << 0 << "BRAK";
        QTest::newRow("2") << 2 << u("Dźwięk A");
        QTest::newRow("3") << 3 << u("Dźwięk B");
        QTest::newRow("4") << 4 << u("Dźwięk C");
        QTest::newRow("5") << 5 << u("Dźwięk D");
        QTest::newRow("6") << 6 << u("Dźwięk F (sygn. pożarowa.)");
        QTest::newRow("8") << 8 << "Sygn. optyczna";
        QTest::newRow("10") << 10 << u("Dźwięk A + opt.");
        QTest::newRow("11") << 11 << u("Dźwięk B + opt.");
        QTest::newRow("12") << 12 << u("Dźwięk C + opt.");
        QTest::newRow("13") << 13 << u("Dźwięk D + opt.");
        QTest::newRow("14") << 14 << u("Dźwięk F + opt. (sygn. pożarowa.)");
        QTest::newRow("20") << 20 << u("Sygn. zał./wył. czuw. (akust.)");
        QTest::newRow("24") << 24 << u("Sygn. zał./wył. czuw. (opt.)");
        QTest::newRow("28") << 28 << u("Sygn. zał./wył. czuw. (akust.+opt.)");
        // These codes lie between and beyond the valid ones, and all give the unknown text.
        for (int bad : { 1, 7, 9, 15, 16, 18, 255 })
            QTest::newRow(qPrintable(QString("bad %1").arg(bad))) << bad << "???";
    }
    void inputSignalling()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(InputSignallingText(code), text);
        QCOMPARE(IsValidInputSignalling(code), text != "???");
    }

    void validSignalsAreExactlyTheValidCodes()
    {
        QList<int> valid;
        for (int code = 0; code < 256; ++code)
            if (IsValidInputSignalling(code))
                valid << code;
        // ValidInputSignals must list the codes accepted among 0 to 255 in ascending order, with
        // none missing and none extra.
        QCOMPARE(valid, QList<int>(ValidInputSignals.begin(), ValidInputSignals.end()));
    }
};

// Only a QCoreApplication is created; none of these texts needs a GUI.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
