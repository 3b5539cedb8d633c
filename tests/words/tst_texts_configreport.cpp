/*
 * Checks the configuration report. DescribeConfiguration turns a memory image and names into
 * titled sections of lines, DiffReports and DiffConfigurations list the changes between two such
 * states, and ReportHtml prints one. Each test builds a Config from a firmware version, a spec of
 * bytes poked into a zeroed image and a spec of names added over the defaults. It then compares
 * the lines of one section, the text of each change, the cell each change points at, or the HTML.
 * One sweep flips each byte of the config area alone and checks the changes against the write
 * range.
 */
#include "config/namesstore.h"
#include "words/texts_configreport.h"

#include <QtTest>

namespace
{
// Bytes written into an image: "116B:00003039 136D:02" puts the hex bytes
// after each colon at the address before it.
void poke(MemoryImage& image, const QString& spec)
{
    // Parts are split on spaces, and each writes its bytes to consecutive addresses: 13E9:000001
    // puts 00 at 0x13E9, 00 at 0x13EA and 01 at 0x13EB.
    for (const QString& part : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList p = part.split(u':');
        int address = p[0].toInt(nullptr, 16);
        const QByteArray bytes = QByteArray::fromHex(p[1].toLatin1());
        for (char b : bytes)
            image.at(size_t(address++)) = uint8_t(b);
    }
}

// "1:12345=Okno;5:1=Alarm" : kind:key=name.
void setNames(NamesStore& names, const QString& spec)
{
    // The spec only overrides names; every other device keeps its default name, which is why
    // unnamed inputs and outputs show texts such as Wejście IN 2.
    names.AddDefaultNames();
    for (const QString& part : spec.split(u';', Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(u':');
        const int eq = part.indexOf(u'=');
        // For 1:12345=Okno, colon is 1 and eq is 7, giving kind 1, key mid(2, 5) = 12345 and name
        // Okno.
        names.SetName(
            part.left(colon).toInt(), part.mid(colon + 1, eq - colon - 1).toUInt(), part.mid(eq + 1));
    }
}

QStringList sectionLines(const ConfigReport& report, const QString& title)
{
    // Only the first section with the title is used, put alone in a report so that lines() gives
    // just its lines; an absent title gives an empty list.
    for (const ReportSection& s : report.sections) {
        if (s.title != title)
            continue;
        ConfigReport one;
        one.sections.append(s);
        return one.lines();
    }
    return {};
}

struct Config {
    ControllerIdentity identity;
    // The image starts all zero, so only the poked bytes differ from an empty controller.
    MemoryImage image {};
    NamesStore names;
    Config(const char* version, const QString& bytes, const QString& nameSpec = {})
    {
        identity.versionText = version;
        poke(image, bytes);
        setNames(names, nameSpec);
    }
    ConfigReport report() const { return DescribeConfiguration(identity, image, names); }
};

// Each change becomes one line of text, in the order the diff returned it.
QStringList texts(const QList<ReportChange>& changes)
{
    QStringList out;
    for (const ReportChange& c : changes)
        out.append(c.text());
    return out;
}
} // namespace

class TestTextsConfigReport : public QObject
{
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("lines");

        // Slot 1 holds bytes but no serial number, so it is left out. The serial 0x3039 = 12345
        // prints as 0012345, padded to seven digits, and takes the name given for kind 1, key
        // 12345.
        QTest::newRow("detector in slot 3, leftovers of an empty slot 1 left out")
            << ""
            << "116B:00003039 136D:02 138D:24 137D:05 136B:07 138B:21"
            << "1:12345=Okno"
            << "Czujki"
            << QStringList { "Czujka nr 3: Nazwa Okno", "Czujka nr 3: Nr seryjny 0012345",
                   "Czujka nr 3: Typ czujki 2: DLN-210 (PIR)", "Czujka nr 3: Wyjście OUT2, PULS",
                   "Czujka nr 3: Kontr. obecn. tak" };
        // 0x00BC614E = 12345678 has eight digits and is printed in full. With no model or output
        // byte, those lines are absent.
        QTest::newRow("detector without model or output")
            << ""
            << "119F:00BC614E"
            << ""
            << "Czujki"
            << QStringList { "Czujka nr 16: Nr seryjny 12345678", "Czujka nr 16: Kontr. obecn. nie" };
        // Bytes without any enrolled detector give no section at all.
        QTest::newRow("no detectors: no section") << ""
                                                  << "136B:01 138B:01"
                                                  << ""
                                                  << "Czujki" << QStringList {};
        // With 1.01 firmware and 10CA set, the detector's OUT3 reads as SUMA.
        QTest::newRow("detector on a state-sum output")
            << "1.01 2016-05-20"
            << "1163:00000001 138B:44 10CA:01"
            << ""
            << "Czujki"
            << QStringList { "Czujka nr 1: Nr seryjny 0000001", "Czujka nr 1: Wyjście OUT3, SUMA",
                   "Czujka nr 1: Kontr. obecn. nie" };
        // Remote 1 (serial 0x1388 = 5000) lists its own keys under ORG. Remote 2 (0x1770 = 6000)
        // shows only Konf. 1 and has no key lines of its own.
        QTest::newRow("remote with its own keys and one borrowing them")
            << ""
            << "10E3:00001388 10E7:00001770 11C4:01 11E3:04 12A3:0041 11EA:02 11F0:0A"
            << "0:5000=Brama"
            << "Piloty"
            << QStringList { "Pilot nr 1: Nazwa Brama", "Pilot nr 1: Nr seryjny 0005000",
                   "Pilot nr 1: Konf. ORG.", "Pilot nr 1: klawisz 1 OUT1, PULS (00-04); OUT3, Zał. (02-01)",
                   "Pilot nr 2: Nr seryjny 0006000", "Pilot nr 2: Konf. 1" };
        // Here the remote gets neither a configuration line nor key lines, only its serial.
        QTest::newRow("remote linked beyond 32, key combination")
            << ""
            << "115F:00000063 11E2:28 12A1:A3"
            << ""
            << "Piloty" << QStringList { "Pilot nr 32: Nr seryjny 0000099" };
        // The same key byte shows under key 1+3: 0xA3 = 101 00011 is OUT6 with function 3.
        QTest::newRow("remote key 1+3")
            << ""
            << "115F:00000063 12A2:A3"
            << ""
            << "Piloty"
            << QStringList { "Pilot nr 32: Nr seryjny 0000099", "Pilot nr 32: Konf. ORG.",
                   "Pilot nr 32: klawisz 1+3 OUT6, Przeł. (05-03)" };
        // The serial 0x309 = 777 takes the kind 3 name Garaż.
        QTest::newRow("siren 2") << ""
                                 << "11B7:00000309 13C4:86 13DB:011E"
                                 << "3:777=Garaż"
                                 << "Sygnalizatory"
                                 << QStringList { "Sygnalizator nr 2: Nazwa Garaż",
                                        "Sygnalizator nr 2: Nr seryjny 0000777", "Sygnalizator nr 2: IN1 nie",
                                        "Sygnalizator nr 2: IN2 tak",
                                        "Sygnalizator nr 2: Czas 1 min. 30 sek.",
                                        "Sygnalizator nr 2: Kontr. obecn. nie" };
        QTest::newRow("inputs") << ""
                                << "13ED:01 13EF:0A 10E2:01 13EE:07"
                                << "5:1=Drzwi"
                                << "Wejścia"
                                << QStringList { "IN1: Nazwa Drzwi", "IN1: NO/NC NO",
                                       "IN1: Sygn. akustyczna/optyczna ???", "IN1: Priorytet nie",
                                       "IN2: Nazwa Wejście IN 2", "IN2: NO/NC NC",
                                       "IN2: Sygn. akustyczna/optyczna Dźwięk A + opt.",
                                       "IN2: Priorytet tak" };
        // Only OUT3 reads Sumą stanów, since this firmware has output modes; TMP, FTR and FTB show
        // only a name and NO/NC.
        QTest::newRow("outputs, firmware with modes")
            << "1.01 2016-05-20"
            << "10CA:01 13E1:01 13E9:000001"
            << "4:2=Syrena"
            << "Wyjścia"
            << QStringList { "OUT1: Nazwa Wyjście OUT 1", "OUT1: NO/NC NC", "OUT1: Sterowanie Niezależnie",
                   "OUT2: Nazwa Syrena", "OUT2: NO/NC NO", "OUT2: Sterowanie Niezależnie",
                   "OUT3: Nazwa Wyjście OUT 3", "OUT3: NO/NC NO", "OUT3: Sterowanie Sumą stanów",
                   "OUT4: Nazwa Wyjście OUT 4", "OUT4: NO/NC NO", "OUT4: Sterowanie Niezależnie",
                   "OUT5: Nazwa Wyjście OUT 5", "OUT5: NO/NC NO", "OUT5: Sterowanie Niezależnie",
                   "OUT6: Nazwa Wyjście OUT 6", "OUT6: NO/NC NO", "OUT6: Sterowanie Niezależnie",
                   "OUT7: Nazwa Wyjście OUT 7", "OUT7: NO/NC NO", "OUT7: Sterowanie Niezależnie",
                   "OUT8: Nazwa Wyjście OUT 8", "OUT8: NO/NC NO", "OUT8: Sterowanie Niezależnie",
                   "TMP: Nazwa Wyjście sabotażowe", "TMP: NO/NC NO", "FTR: Nazwa Awaria łączności",
                   "FTR: NO/NC NO", "FTB: Nazwa Awaria baterii", "FTB: NO/NC NC" };
        // Timers take two bytes each, minutes then seconds, with T1 at 13C7. So 13C9:051E is T2 at
        // 05 min. 30 sek., and 13D5:6300 is T8 at 99 min. 00 sek.
        QTest::newRow("timers") << ""
                                << "13C9:051E 13D5:6300"
                                << ""
                                << "Czasy"
                                << QStringList { "T1: Czas 00 min. 00 sek.", "T2: Czas 05 min. 30 sek.",
                                       "T3: Czas 00 min. 00 sek.", "T4: Czas 00 min. 00 sek.",
                                       "T5: Czas 00 min. 00 sek.", "T6: Czas 00 min. 00 sek.",
                                       "T7: Czas 00 min. 00 sek.", "T8: Czas 99 min. 00 sek." };
        // 01 followed by 0x14 = 20 reads as 01 godz. 20 min.
        QTest::newRow("link loss") << ""
                                   << "13D7:0114"
                                   << ""
                                   << "Maks. czas braku łączności"
                                   << QStringList { "Maks. czas braku łączności: 01 godz. 20 min." };
        // The password line is masked whatever its bytes are.
        QTest::newRow("password hidden") << ""
                                         << "10D0:0B070E03"
                                         << ""
                                         << "Hasło serwisowe" << QStringList { "Hasło serwisowe: ****" };
    }
    void sections()
    {
        QFETCH(QString, version);
        QFETCH(QString, bytes);
        QFETCH(QString, names);
        QFETCH(QString, section);
        QFETCH(QStringList, lines);
        const Config c(version.toLatin1().constData(), bytes, names);
        QCOMPARE(sectionLines(c.report(), section), lines);
    }

    void controllerSection()
    {
        Config c("1.01 2016-05-20", "");
        // Without a serial no controller has been read, so the section is missing.
        QVERIFY(sectionLines(c.report(), "Kontroler").isEmpty()); // no controller seen yet
        c.identity.serial = 123456;
        QCOMPARE(sectionLines(c.report(), "Kontroler"),
            (QStringList { "Kontroler: SN 123456", "Kontroler: KVR v1.01 2016-05-20" }));
    }

    void emptyImageHasNoDevices()
    {
        const Config c("", "");
        QStringList titles;
        for (const ReportSection& s : c.report().sections)
            titles.append(s.title);
        // These five sections appear even for a zero image, in this order; a device section needs
        // an enrolled device.
        QCOMPARE(titles,
            (QStringList { "Hasło serwisowe", "Wyjścia", "Czasy", "Maks. czas braku łączności", "Wejścia" }));
    }

    // The digits never show: not in the lines, the printed page or a comparison.
    void passwordNeverInClear()
    {
        // The digits to hide are the low hex digit of each byte: 0B 07 0E 03 gives B7E3, and 0C 00
        // 0F 0A gives C0FA.
        Config before("1.01 2016-05-20", "10D0:0B070E03 1163:00000001");
        before.identity.serial = 4242;
        before.identity.password = QByteArray::fromHex("0B070E03");
        Config after("1.01 2016-05-20", "10D0:0C000F0A 1163:00000001");
        after.identity.serial = 4242;
        const ConfigReport report = before.report();
        const QString html
            = ReportHtml(report, ReportTitleText(), ReportHeaderLines("1.01.2026", 4242, "dom.kvr"));
        // The change names the password but shows neither value.
        const QStringList changes = texts(DiffReports(report, after.report()));
        QCOMPARE(changes, QStringList { "Hasło serwisowe: zmienione" });
        for (const QString& digits : { QStringLiteral("B7E3"), QStringLiteral("C0FA") }) {
            QVERIFY(!report.lines().join(u'\n').contains(digits));
            QVERIFY(!html.contains(digits));
            QVERIFY(!changes.join(u'\n').contains(digits));
        }
    }

    void differences_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("withNames");
        QTest::addColumn<QStringList>("changes");

        const QString detector = "116B:00003039 136D:02 137D:01";
        QTest::newRow("same") << detector << detector << true << QStringList {};
        // DiffReports compares only report lines, so bytes that no line shows give no change.
        QTest::newRow("bytes no page shows")
            << detector << detector + " 1000:FF 13F0:80 1380:07 11A3:00000005" << true << QStringList {};
        // A deleted detector lists each of its lines as the old value → (brak).
        QTest::newRow("detector deleted")
            << detector << "136D:02 137D:01" << true
            << QStringList { "Czujka nr 3: Nazwa Okno → (brak)", "Czujka nr 3: Nr seryjny 0012345 → (brak)",
                   "Czujka nr 3: Typ czujki 2: DLN-210 (PIR) → (brak)",
                   "Czujka nr 3: Kontr. obecn. tak → (brak)" };
        // With withNames false, only the name line is dropped.
        QTest::newRow("detector deleted, names left out")
            << detector << "136D:02 137D:01" << false
            << QStringList { "Czujka nr 3: Nr seryjny 0012345 → (brak)",
                   "Czujka nr 3: Typ czujki 2: DLN-210 (PIR) → (brak)",
                   "Czujka nr 3: Kontr. obecn. tak → (brak)" };
        // A new detector goes the other way: (brak) → the new value.
        QTest::newRow("detector enrolled") << ""
                                           << "1163:00000007" << true
                                           << QStringList { "Czujka nr 1: Nr seryjny (brak) → 0000007",
                                                  "Czujka nr 1: Kontr. obecn. (brak) → nie" };
        // The changes come page by page, with times before detectors here.
        QTest::newRow("one field each on two pages")
            << detector << detector + " 137D:00 13C7:000A" << true
            << QStringList { "T1: Czas 00 min. 00 sek. → 00 min. 10 sek.",
                   "Czujka nr 3: Kontr. obecn. tak → nie" };
        QTest::newRow("key assignment added")
            << "10E3:00001388 11E3:04"
            << "10E3:00001388 11E3:04 12A5:0041" << true
            << QStringList {
                   "Pilot nr 1: klawisz 1 OUT1, PULS (00-04) → OUT1, PULS (00-04); OUT3, Zał. (02-01)"
               };
        // Borrowing a configuration turns the remote's own key line into (brak).
        QTest::newRow("remote borrows a configuration")
            << "10E3:00001388 10E7:00001770 11E9:01"
            << "10E3:00001388 10E7:00001770 11E9:01 11C4:01" << true
            << QStringList { "Pilot nr 2: Konf. ORG. → 1",
                   "Pilot nr 2: klawisz 1 OUT1, Zał. (00-01) → (brak)" };
        QTest::newRow("siren trigger and link loss")
            << "11B3:00000001 13D7:0014"
            << "11B3:00000001 13D7:0100 13C3:01" << true
            << QStringList { "Maks. czas braku łączności: 00 godz. 20 min. → 01 godz. 00 min.",
                   "Sygnalizator nr 1: IN1 nie → tak" };
        // Setting the state sum changes both the output line and the line of the detector that
        // drives it.
        QTest::newRow("state sum changes the words of what drives the output")
            << "1163:00000001 138B:44"
            << "1163:00000001 138B:44 10CA:01" << true
            << QStringList { "OUT3: Sterowanie Niezależnie → Sumą stanów",
                   "Czujka nr 1: Wyjście OUT3, PULS → OUT3, SUMA" };
    }
    void differences()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, withNames);
        QFETCH(QStringList, changes);
        // Both sides use 1.01 firmware and the same names, so only the bytes differ.
        const Config b("1.01 2016-05-20", before, "1:12345=Okno");
        const Config a("1.01 2016-05-20", after, "1:12345=Okno");
        QCOMPARE(texts(DiffReports(b.report(), a.report(), withNames)), changes);
    }

    void changesPointAtTheirCells()
    {
        const Config b("", "1163:00000001 10E3:00000002 11B3:00000003");
        const Config a(
            "", "1163:00000009 10E3:00000002 11E4:03 11B3:00000003 13D9:0100 13E1:01 13C9:0001 13D7:0101");
        QList<ReportCell> cells;
        for (const ReportChange& c : DiffReports(b.report(), a.report()))
            cells.append(c.cell);
        // QCOMPARE checks both the order of the changes and all four fields of each cell.
        const QList<ReportCell> expected {
            { "TS_OUTS", "SG_OUTS", 2, 1 },
            { "TS_OUTS", "SG_TMS", 1, 2 },
            { "TS_OUTS", "ME_TRG", -1, -1 },
            { "TS_czujki", "SG_CZ", 2, 1 },
            { "TS_PLT", "SG_plt", 5, 1 },
            { "TS_SYG", "SG_syg", 5, 1 },
        };
        QCOMPARE(cells, expected);
    }

    // The changes a write would send, byte by byte: over every address of the
    // write range of both firmware families, one byte changed alone gives a
    // list, and every line of it stands for that byte (names aside). The
    // same for a comparison with a data file, which also compares names.
    void everyWrittenByteIsListedAndNothingElse_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("writeStart");
        QTest::addColumn<bool>("withNames");
        for (const bool withNames : { false, true }) {
            const char* what = withNames ? "data file, " : "to be written, ";
            QTest::addRow("%sfirmware 1.00", what)
                << "1.00 2015-01-10" << int(Mem::WriteStartOld) << withNames;
            QTest::addRow("%sfirmware 1.02", what)
                << "1.02 2016-05-20" << int(Mem::WriteStartModes) << withNames;
        }
    }
    void everyWrittenByteIsListedAndNothingElse()
    {
        QFETCH(QString, version);
        QFETCH(int, writeStart);
        QFETCH(bool, withNames);
        // Devices of every kind, keys in the table and the pool, a remote
        // that borrows, a deleted detector whose settings stay.
        const Config base(version.toLatin1().constData(),
            "10C8:0100 10D0:07020E04 10E1:0100 10E3:00001388 10E7:00001770 11C4:01 11E3:2104 12A3:2043 "
            "1163:00003039 1167:00000000 136B:0200 137B:0101 138B:4421 11A3:00000777 11B3:00000001 "
            "13BF:01 13C3:03 13C7:001E 13D7:0014 13D9:000A 13E1:0001 13EE:0304 13F0:00000001",
            "1:12345=Okno");
        // end is one past the last config address; it is the exclusive bound of both the sweep and
        // the compared range.
        const int end = Mem::ConfigAreaEnd + 1;
        for (int a = Mem::ConfigAreaStart; a < end; ++a) {
            // 0x01 and 0x80 flip the lowest and the highest bit, so a field read from only part of
            // a byte is still caught.
            for (const uint8_t delta : { uint8_t(0x01), uint8_t(0x80) }) {
                // A fresh copy is made each time, so exactly one byte differs from base.
                MemoryImage after = base.image;
                after[size_t(a)] ^= delta;
                const QList<ReportChange> changes = DiffConfigurations(base.identity, base.image, base.names,
                    base.identity, after, base.names, writeStart, end, withNames);
                // The failure message gives the address in hex, the flipped bit and the changes
                // found.
                const QString where = QStringLiteral("0x%1 ^ %2: ").arg(a, 4, 16).arg(delta)
                    + texts(changes).join(QStringLiteral(" | "));
                // Bytes below the write start must give no change; each byte from the write start
                // on must give at least one.
                QVERIFY2(changes.isEmpty() == (a < writeStart), qPrintable(where));
                // A name is the user's text on the PC; a file compares it with
                // the device it belongs to, by serial number.
                for (const ReportChange& c : changes)
                    QVERIFY2((c.isName && withNames) || (!c.isName && c.addresses.contains(a)),
                        qPrintable(where + " <- " + c.text()));
            }
        }
    }

    // What the pages do not show is listed by what it is.
    void unshownBytesInWords_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("a device marked for synchronisation")
            << "13F3:04 13F6:80"
            << QStringList { "Pilot nr 3: Synchronizacja nie → tak",
                   "Czujka nr 16: Synchronizacja nie → tak" };
        // 0x777 = 1911, printed as 0001911.
        QTest::newRow("a keypad") << "11A7:00000777"
                                  << QStringList { "Klawiatura nr 2: Nr seryjny (brak) → 0001911" };
        QTest::newRow("the password's high half")
            << "10D0:17" << QStringList { "Hasło serwisowe: zmienione" };
        // A byte that no field reads is reported raw, with its address and its old and new hex
        // values.
        QTest::newRow("a byte nothing reads") << "10D5:12" << QStringList { "Pamięć: adres 0x10D5 00 → 12" };
        QTest::newRow("a siren's seconds beyond a minute")
            << "13DA:46" << QStringList { "Czasy sygnalizatorów: adres 0x13DA 0A → 46" };
        // Clearing the serial gives a change only on the serial line; the detector's other bytes
        // stay as they were.
        QTest::newRow("a deleted detector keeps its settings")
            << "1163:00000000" << QStringList { "Czujka nr 1: Nr seryjny 0012345 → (brak)" };
    }
    void unshownBytesInWords()
    {
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        // The before state has a password, a detector on an output and a siren byte of 0x0A; each
        // row pokes one thing into a copy of it.
        const Config b(
            "1.02 2016-05-20", "10D0:07020E04 1163:00003039 136B:02 138B:44 11B3:00000001 13DA:0A");
        Config a = b;
        poke(a.image, after);
        // The comparison runs from WriteStartModes to 0x1400 without names.
        QCOMPARE(texts(DiffConfigurations(b.identity, b.image, b.names, a.identity, a.image, a.names,
                     Mem::WriteStartModes, 0x1400, false)),
            changes);
    }

    // A user's name is text: the printed page must not take it for markup.
    void htmlEscapesNames()
    {
        const Config c("", "1163:00000001", "1:1=<b>Okno & drzwi</b>");
        const QString html = ReportHtml(c.report(), ReportTitleText(), ReportHeaderLines("x", 0, ""));
        // The name is HTML-escaped.
        QVERIFY(html.contains("&lt;b&gt;Okno &amp; drzwi&lt;/b&gt;"));
        // An empty file name and serial 0 print placeholders.
        QVERIFY(html.contains("Plik danych: (brak)"));
        QVERIFY(html.contains("Kontroler SN: ---"));
    }
};

// No application object is created; nothing here needs one.
QTEST_APPLESS_MAIN(TestTextsConfigReport)
#include "tst_texts_configreport.moc"
