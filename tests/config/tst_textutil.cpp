/*
 * Tests the text helpers for hex numbers, lenient count parsing, padding, capitalisation, base
 * names, input masks, file-safe names, time text, version strings and build time. Most checks are
 * data driven: each _data slot adds rows under named columns, and its partner slot fetches them by
 * those names, so a new case needs only a new row. The build-time slot changes the test program's
 * own modification time and puts it back before comparing.
 */
#include "buildinfo.h"
#include "config/programinfo.h"
#include "config/textutil.h"

#include <QtTest>

class TestTextUtil : public QObject
{
    Q_OBJECT

private slots:
    // HexText writes upper-case digits and pads to an even count. 0x123 has three digits and gets
    // one leading zero, 0x1000 has four and stays as it is, and zero prints as two digits.
    void hexText_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "00";
        QTest::newRow("one digit") << quint64(5) << "05";
        QTest::newRow("three digits") << quint64(0x123) << "0123";
        QTest::newRow("upper case") << quint64(0xABC) << "0ABC";
        QTest::newRow("even") << quint64(0x1000) << "1000";
        QTest::newRow("64 bits") << quint64(0xFEDCBA9876543210ull) << "FEDCBA9876543210";
        QTest::newRow("15 digits") << quint64(0x123456789ABCDEFull) << "0123456789ABCDEF";
    }
    void hexText()
    {
        QFETCH(quint64, value);
        QFETCH(QString, text);
        QCOMPARE(HexText(value), text);
    }

    // HexValue skips every character that is not a hex digit, x included. So "0x1F" reads as 01F,
    // which is 31, and "1 2-G3" reads as 0x123. More than 16 digits overflow 64 bits, and the
    // result is then 0, even when spaces separate the digits.
    void hexValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("value");
        QTest::newRow("empty") << "" << quint64(0);
        QTest::newRow("x dropped") << "0x1F" << quint64(31);
        QTest::newRow("lower case") << "ff" << quint64(255);
        QTest::newRow("noise between digits") << "1 2-G3" << quint64(0x123);
        QTest::newRow("no digits") << "xyz" << quint64(0);
        QTest::newRow("16 digits") << "FFFFFFFFFFFFFFFF" << quint64(0xFFFFFFFFFFFFFFFFull);
        QTest::newRow("17 digits") << "10000000000000000" << quint64(0);
        QTest::newRow("17 with noise") << "1000 0000 0000 0000 1" << quint64(0);
    }
    void hexValue()
    {
        QFETCH(QString, text);
        QFETCH(quint64, value);
        QCOMPARE(HexValue(text), value);
    }

    // ParseCount skips leading blanks and a plus sign, then reads digits up to the first
    // non-digit, so "1 2" gives 1. Letters, a lone sign or a minus give 0. Anything above
    // 4294967295 is clamped to that maximum instead of wrapping.
    void parseCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("value");
        QTest::newRow("unit after") << "12 min." << 12u;
        QTest::newRow("letters") << "abc" << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("blanks and plus") << "   +42x" << 42u;
        QTest::newRow("negative") << "-5" << 0u;
        QTest::newRow("sign only") << "-" << 0u;
        QTest::newRow("max") << "4294967295" << 4294967295u;
        QTest::newRow("above max") << "4294967296" << 4294967295u;
        QTest::newRow("far above max") << "99999999999999999999999999" << 4294967295u;
        QTest::newRow("blank inside") << "1 2" << 1u;
    }
    void parseCount()
    {
        QFETCH(QString, text);
        QFETCH(quint32, value);
        QCOMPARE(ParseCount(text), value);
    }

    // Padding only lengthens a text. One already at or past the width comes back unchanged and is
    // never cut.
    void padding()
    {
        QCOMPARE(ZeroPad("7", 3), QString("007"));
        QCOMPARE(ZeroPad("1234", 3), QString("1234"));
        QCOMPARE(PadLeft("ab", 4), QString("  ab"));
        QCOMPARE(PadRight("ab", 4), QString("ab  "));
        QCOMPARE(PadRight("abcde", 4), QString("abcde"));
        QCOMPARE(PadRightWith("ab", 5, QChar('.')), QString("ab..."));
    }

    // Only the first character is upper-cased, and that works for non-ASCII letters too. An empty
    // string or a first character that is not a letter passes through unchanged.
    void capitalizeFirst()
    {
        QCOMPARE(CapitalizeFirst(""), QString(""));
        QCOMPARE(CapitalizeFirst("pilot"), QString("Pilot"));
        QCOMPARE(CapitalizeFirst(QString::fromUtf8("źle")), QString::fromUtf8("Źle"));
        QCOMPARE(CapitalizeFirst("?ab"), QString("?ab"));
    }

    // Both slash and backslash count as separators. Only the last extension is dropped, and a dot
    // in a folder name is not taken for one.
    void baseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/home/a/dom.kvr"
                              << "dom";
        QTest::newRow("windows") << "C:\\Dane\\dom.kvr"
                                 << "dom";
        QTest::newRow("two dots") << "/x/a.b.kvr"
                                  << "a.b";
        QTest::newRow("dot in folder") << "/x.y/plik"
                                       << "plik";
        QTest::newRow("bare") << "plik.kvr"
                              << "plik";
    }
    void baseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(BaseName(path), name);
    }

    // Every character gets a backslash in front, so a Qt input mask shows it literally instead of
    // reading letters or the dot as mask codes.
    void escapeMask()
    {
        QCOMPARE(EscapeMask("min."), QString("\\m\\i\\n\\."));
        QCOMPARE(EscapeMask(""), QString(""));
    }

    // Each of the ten forbidden characters becomes "_". Other characters, spaces and brackets
    // included, stay as they are.
    void fileSafeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("log name") << "LOG_05.03.2024 14:07:09"
                                  << "LOG_05_03_2024 14_07_09";
        QTest::newRow("every forbidden") << "*,./:<>?\\|"
                                         << "__________";
        QTest::newRow("others stay") << "a-b_c (1)"
                                     << "a-b_c (1)";
        // Mapped first, then tested: the results are letters, never "_".
        QTest::newRow("map") << QString::fromUtf16(u"\u0090\u0098\u00A0\u00A4\u00A6\u00A7\u0104\u0141\u015B")
                             << QString::fromUtf8("ĘŚŹńźżŃÓŁ");
        // A fixed table replaces each listed character with one letter, and this row continues the
        // previous one.
        QTest::newRow("map 2") << QString::fromUtf16(
            u"\u0164\u0179\u017E\u02C7\u02D8\u2018\u2019\u2020\u2022")
                               << QString::fromUtf8("ćĄśŻóęłąĆ");
        // Each character is mapped once: Ś (U+015B) becomes Ł, not Ó.
        QTest::newRow("mapped once") << QString::fromUtf16(u"\u015B\u0179") << QString::fromUtf8("ŁĄ");
        // Characters that are themselves results of the mapping are left alone.
        QTest::newRow("targets themselves") << QString::fromUtf8("ĘŚŻ") << QString::fromUtf8("ĘŚŻ");
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileSafeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(FileSafeText(text), safe);
    }

    // In every listed locale the long time keeps minutes and seconds and contains no run of three
    // capitals, such as a zone name. Polish gives the plain 24-hour form.
    void longTimeHasNoZone()
    {
        const QTime t(14, 7, 9);
        for (const char* name : { "pl_PL", "en_US", "de_DE", "C" }) {
            const QString text = LongTimeText(t, QLocale(QString::fromLatin1(name)));
            QVERIFY2(text.contains("07") && text.contains("09"), qPrintable(text));
            QVERIFY2(!text.contains(QRegularExpression("[A-Z]{3}")), qPrintable(text));
        }
        QCOMPARE(LongTimeText(t, QLocale("pl_PL")), QString("14:07:09"));
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("dotted");
        QTest::addColumn<QString>("text");
        QTest::newRow("project") << "1.0.0.1"
                                 << "1.00.001";
        QTest::newRow("four-part version") << "1.0.2.17"
                                           << "1.02.017";
        QTest::newRow("two-digit build") << "1.0.0.45"
                                         << "1.00.045";
        QTest::newRow("three-digit build") << "2.1.3.123"
                                           << "2.13.123";
        // Only the low byte of the build number is used: 257 is 0x101, so its low byte 1 prints as
        // 001.
        QTest::newRow("low byte") << "1.0.0.257"
                                  << "1.00.001";
        QTest::newRow("three parts") << "1.0.0"
                                     << "x.xx.xxx";
        QTest::newRow("empty part") << "1..0.1"
                                    << "x.xx.xxx";
        QTest::newRow("empty") << ""
                               << "x.xx.xxx";
    }
    void versionText()
    {
        QFETCH(QString, dotted);
        QFETCH(QString, text);
        QCOMPARE(VersionTextFrom(dotted), text);
    }

    void programTexts()
    {
        QCOMPARE(FileVersionText(),
            FormatVersionText(KVR_VERSION_MAJOR, KVR_VERSION_MINOR, KVR_VERSION_PATCH, KVR_VERSION_TWEAK));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(BuildTimeText())
                    .hasMatch());
        // 86400 * 365 seconds is 365 days after the epoch in UTC. BuildTimeText turns it into
        // local time before formatting, so the expected text is built the same way.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(86400 * 365, Qt::UTC).toLocalTime();
        QCOMPARE(BuildTimeText(86400 * 365), local.toString("yyyy-MM-dd HH:mm:ss"));
    }

    // Without an argument, BuildTimeText follows the running program file's modification time.
    // Moving that time to three days past the build epoch must change the shown text to match.
    void buildTimeIsTheProgramFilesTime()
    {
        if (KVR_FIXED_BUILD_EPOCH != 0)
            QSKIP("a reproducible build shows its fixed time");
        // An incremental build relinks the program without configuring again:
        // the time shown must follow the program file, not the configure run.
        QFile program(QCoreApplication::applicationFilePath());
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QDateTime before = program.fileTime(QFileDevice::FileModificationTime);
        const QDateTime linked = QDateTime::fromSecsSinceEpoch(KVR_BUILD_EPOCH + 3600 * 24 * 3);
        QVERIFY(program.setFileTime(linked, QFileDevice::FileModificationTime));
        const QString shown = BuildTimeText();
        // The earlier file time is restored before the comparison, so a failing check does not
        // leave the program file changed.
        program.setFileTime(before, QFileDevice::FileModificationTime);
        QCOMPARE(shown, BuildTimeText(linked.toSecsSinceEpoch()));
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
