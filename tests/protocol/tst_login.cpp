/*
 * Drives the login exchange through EngineHarness. A status reply with error 17 makes the engine
 * send login request 05 with the built-in password, and the login reply 05 carries a result (19
 * accepted, 18 refused) and a three-byte serial. On a refusal the engine first retries with the
 * password in the working image, unless that is the one just sent. It then has DataFileLogin offer
 * indexed data files with the refused serial in Yes/No boxes, one at a time, until one is taken,
 * fails to load or the box is closed. When nothing is left it warns and leaves Halt pending.
 * LoginFixture supplies the temporary data folder, the saved files and the index, and has to be
 * wired after every save.
 */
#include "config/datafile.h"
#include "config/namesstore.h"
#include "config/settings.h"
#include "engineharness.h"
#include "protocol/loginfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Login replies carry it as the three bytes 01 02 03, high byte first.
constexpr uint32_t Serial = 0x010203; // 66051

// The four bytes at Mem::ServicePassword are the image password that the login sends after a
// refusal.
void setPassword(MemoryImage& image, std::array<uint8_t, 4> digits)
{
    for (int i = 0; i < 4; ++i)
        image[size_t(Mem::ServicePassword + i)] = digits[size_t(i)];
}

// A data folder with files saved for controllers, the index built over it,
// and the login wired to it.
struct LoginFixture {
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    DataFiles files;
    NamesStore names;
    EngineHarness h;

    LoginFixture()
    {
        // The first two folder arguments are both the temporary directory, so DataFolder()
        // followed by a file name finds the files that save() writes.
        settings.SetUpFolders(dir.path() + QLatin1Char('/'), dir.path() + QLatin1Char('/'), {});
    }

    void save(const QString& name, uint32_t serial, std::array<uint8_t, 4> password)
    {
        ControllerIdentity id;
        id.serial = serial;
        MemoryImage image {};
        setPassword(image, password);
        // The serial decides whether a refusal offers this file; the password in its image is what
        // a Yes sends.
        QVERIFY(DataFiles::SaveDataFile(settings.DataFolder() + name, id, image, NamesStore(), image));
    }
    void wire()
    {
        // The index is read from the folder at this point, so files saved later are not offered
        // and files removed later are still listed.
        files.BuildDataFileIndex(settings.DataFolder());
        // Replaces the engine's file handling with one that looks through this index.
        h.engine.Conn.Files = DataFileLogin(files, settings, names, h.identity, h.memory, h.host);
    }
    // Status, error 17, login with the built-in password.
    void reachLogin()
    {
        h.tick();
        h.reply({ 0x80, 17 });
        // 05, the built-in password 07 02 0E 04, then 00 and 01; the last byte follows CB_DEB, as
        // loginRequestLayout shows.
        QCOMPARE(h.lastSent(), hex("0507020e040001"));
    }
    // Result 18 is a refusal; each call feeds one more login reply to the engine.
    void refuse() { h.reply({ 0x05, 18, uint8_t(Serial >> 16), uint8_t(Serial >> 8), uint8_t(Serial) }); }
    QStringList offeredFiles() const
    {
        QStringList out;
        for (const auto& m : h.host.messages) {
            // The file name is the text between the first two double quotes of a message; messages
            // without a quote are skipped.
            const int q = m.text.indexOf(QLatin1Char('"'));
            if (q >= 0)
                out << m.text.mid(q + 1, m.text.indexOf(QLatin1Char('"'), q + 1) - q - 1);
        }
        return out;
    }
};
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Result 19 is an acceptance. The engine records the serial, asks for status with 02 and
    // starts MsgTimer at 50 ms to ask about reading once the controller is identified.
    void acceptedPathOffersRead()
    {
        EngineHarness h;
        h.tick();
        h.reply({ 0x80, 17 });
        h.reply({ 0x05, 19, 0x01, 0x02, 0x03 });
        QCOMPARE(h.lastSent(), hex("02"));
        QCOMPARE(h.identity.serial, Serial);
        QVERIFY(h.host.memo1Contains(QStringLiteral("Rx SN    : 66051")));
        QVERIFY(h.engine.MsgTimer.isActive());
        QCOMPARE(h.engine.MsgTimer.interval(), 50);

        h.engine.MsgTimerTimer(); // not yet identified: nothing happens
        QVERIFY(h.host.messages.isEmpty());
        QVERIFY(h.engine.MsgTimer.isActive());

        h.reply(EngineHarness::statusPayload());
        QCOMPARE(h.host.decodedStatusCount(), 1);
        h.engine.Conn.Identified(QStringLiteral("1.01 2016-05-20"), false); // as the status decoder does
        // After Identified the identity holds the password that was accepted, the built-in one.
        QCOMPARE(h.identity.password, QByteArray::fromHex("07020e04"));
        h.host.answers = { MsgAnswer::Yes };
        h.engine.MsgTimerTimer();
        QVERIFY(!h.engine.MsgTimer.isActive());
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.messages.first().text,
            QString::fromUtf8(
                "\nPołączono z kontrolerem: KVR-210 v.1.01 2016-05-20, SN 66051\n\nOdczytać dane?"));
        QCOMPARE(h.host.messages.first().buttons, MsgButtons::YesNo);
        // The Yes answer queues a block read and stops the timer.
        QCOMPARE(h.engine.PendingCommand, ShortBytes { Cmd::ReadBlock });
    }

    void refusedThroughTwoFilesToHalt()
    {
        LoginFixture f;
        f.save(QStringLiteral("first.kvr"), Serial, { 1, 2, 3, 4 });
        f.save(QStringLiteral("other.kvr"), Serial + 1, { 1, 1, 1, 1 });
        f.save(QStringLiteral("second.kvr"), Serial, { 5, 6, 7, 8 });
        f.wire();
        EngineHarness& h = f.h;
        setPassword(h.memory.ConfigImage, { 9, 9, 9, 9 });
        f.reachLogin();
        // The first refusal resends with the working image's password 09 09 09 09 and asks nothing
        // of the user.
        f.refuse();
        QCOMPARE(h.lastSent(),
            hex("0509090909"
                "0001")); // the working image's password
        QVERIFY(h.host.messages.isEmpty());
        // Both offers, and the warning after them, happen inside the next refusal; the file saved
        // for Serial + 1 is never offered.
        h.host.answers = { MsgAnswer::No, MsgAnswer::No };
        f.refuse();
        QCOMPARE(h.host.messages.size(), 3);
        QStringList offered = f.offeredFiles();
        // The test does not rely on the order of the offers, so it sorts the names, which appear
        // without the .kvr ending.
        offered.sort();
        QCOMPARE(offered, (QStringList { "first", "second" }));
        QCOMPARE(h.host.messages.first().text,
            QString::fromUtf8(
                "Niezgodne hasło serwisowe.\r\rOdebrano zgłoszenie modułu KVR-210, numer seryjny: "
                "66051.\r\rOtworzyć plik danych \"%1\" modułu z tym numerem seryjnym?")
                .arg(f.offeredFiles().first()));
        QCOMPARE(h.host.messages.first().buttons, MsgButtons::YesNo);
        QCOMPARE(h.host.messages.last().text, QString::fromUtf8("Brak połączenia\n\nBłędne hasło serwisowe"));
        QCOMPARE(h.host.messages.last().kind, MsgKind::Warning);
        // Halt is left pending, and the ticks below send nothing more.
        QCOMPARE(h.engine.PendingCommand, ShortBytes { Cmd::Halt });

        const int sent = h.sentCount();
        for (int i = 0; i < 5; ++i)
            h.tick();
        QCOMPARE(h.sentCount(), sent);
        // Opening the port again (or a data file) queues 02 and the cycle restarts.
        h.engine.ForceCommand(ShortBytes { Cmd::Status });
        h.tick();
        QCOMPARE(h.lastSent(), hex("02"));
    }

    void acceptedFileLogsInWithItsPassword()
    {
        LoginFixture f;
        // Blanks around the name are part of it: the file is found as listed.
        const QString site = QStringLiteral("  site .kvr");
        f.save(site, Serial, { 1, 2, 3, 4 });
        f.wire();
        EngineHarness& h = f.h;
        f.reachLogin(); // the empty image's password 00 00 00 00 comes next
        f.refuse();
        // The empty image's 00 00 00 00 differs from the built-in password, so it is tried before
        // any file.
        QCOMPARE(h.lastSent(), hex("05000000000001"));
        h.host.answers = { MsgAnswer::Yes };
        // Cleared so that the checks below see only what the Yes answer caused: the message event
        // first, then STAT-.
        h.host.statusFrames.clear();
        h.host.events.clear();
        f.refuse();
        QCOMPARE(f.files.CurrentDataFile, f.settings.DataFolder() + site);
        QCOMPARE(h.host.events.mid(0, 2), (QStringList { "MSG", "STAT-" }));
        QVERIFY(h.host.updates >= 1);
        // The login is resent with the file's password 01 02 03 04, which also becomes
        // SentPassword, and result 19 then leads to 02.
        QCOMPARE(h.lastSent(), hex("05010203040001"));
        QCOMPARE(h.engine.Conn.SentPassword, (ShortBytes { 1, 2, 3, 4 }));
        h.reply({ 0x05, 19, 0x01, 0x02, 0x03 });
        QCOMPARE(h.lastSent(), hex("02"));
    }

    // A file deleted after indexing fails to load when taken, and an answer other than Yes or No
    // ends the offer just as a load failure does.
    void unusableFileEndsTheOffer_data()
    {
        QTest::addColumn<bool>("deleteFile");
        QTest::addColumn<int>("answer");
        QTest::newRow("file gone since indexing") << true << int(MsgAnswer::Yes);
        QTest::newRow("box closed without Yes or No") << false << int(MsgAnswer::Other);
    }
    void unusableFileEndsTheOffer()
    {
        QFETCH(bool, deleteFile);
        QFETCH(int, answer);
        LoginFixture f;
        f.save(QStringLiteral("a.kvr"), Serial, { 1, 2, 3, 4 });
        f.save(QStringLiteral("b.kvr"), Serial, { 1, 2, 3, 4 });
        f.wire();
        if (deleteFile) {
            QFile::remove(f.settings.DataFolder() + QStringLiteral("a.kvr"));
            QFile::remove(f.settings.DataFolder() + QStringLiteral("b.kvr"));
        }
        EngineHarness& h = f.h;
        // A serial unlike the refused one, so a stray load from a file would show.
        h.identity.serial = 1234;
        f.reachLogin();
        f.refuse();
        // A marker byte that a loaded file would overwrite.
        h.memory.ConfigImage[0x1100] = 0x77;
        h.host.answers = { MsgAnswer(answer) };
        f.refuse();
        // The file that could not be read changed nothing.
        QCOMPARE(h.memory.ConfigImage[0x1100], uint8_t(0x77));
        QCOMPARE(h.identity.serial, 1234u);
        QVERIFY(f.files.CurrentDataFile.isEmpty());
        QStringList texts;
        for (const auto& m : h.host.messages)
            texts << m.text;
        if (deleteFile)
            QVERIFY(texts.at(1).startsWith(DataFiles::ReadFailedText() + QStringLiteral("\nPlik: ")));
        // Deleted file: offer, read failure, warning. Closed box: offer, warning. Either way the
        // second matching file is never offered.
        QCOMPARE(texts.size(), deleteFile ? 3 : 2); // one offer only
        QCOMPARE(texts.last(), QString::fromUtf8("Brak połączenia\n\nBłędne hasło serwisowe"));
        QCOMPARE(h.engine.PendingCommand, ShortBytes { Cmd::Halt });
    }

    // The working image holds the password already sent: files at once, from the start.
    void samePasswordGoesStraightToFiles()
    {
        LoginFixture f;
        f.save(QStringLiteral("a.kvr"), Serial, { 1, 2, 3, 4 });
        f.wire();
        EngineHarness& h = f.h;
        setPassword(h.memory.ConfigImage, { 7, 2, 0x0E, 4 });
        f.reachLogin();
        // The image already holds 07 02 0E 04, the password just refused, so the first refusal
        // goes straight to the file offer without a resend.
        f.refuse();
        QCOMPARE(f.offeredFiles(), QStringList { "a" });
        // A second refusal continues the lookup after the first file.
        h.host.messages.clear();
        f.refuse();
        // a.kvr was the only match, so the only message left is the warning.
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.messages.first().kind, MsgKind::Warning);
    }

    void otherResultLeavesLoginInProgress()
    {
        EngineHarness h;
        h.tick();
        h.reply({ 0x80, 17 });
        const int sent = h.sentCount();
        // Result 0x20 is neither 18 nor 19: nothing is sent, Login stays active and no message is
        // shown.
        h.reply({ 0x05, 0x20, 0, 0, 1 });
        QCOMPARE(h.sentCount(), sent);
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::Login));
        QVERIFY(h.host.messages.isEmpty());
    }

    // Only what became of the login is told, never a try on the way.
    void outcomeTold_data()
    {
        QTest::addColumn<bool>("imageHasSentPassword");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QStringList>("told");
        const QString ok = QStringLiteral("accepted 66051");
        const QString no = QStringLiteral("refused 66051");
        // LoginDone fires once, with the final outcome. A refusal followed by the image password's
        // acceptance counts only as the 19, and with no files saved two refusals end refused.
        // Result 0x20 fires nothing.
        QTest::newRow("accepted") << false << QList<int> { 19 } << QStringList { ok };
        QTest::newRow("image password accepted") << false << QList<int> { 18, 19 } << QStringList { ok };
        QTest::newRow("image password refused too") << false << QList<int> { 18, 18 } << QStringList { no };
        QTest::newRow("image has the same password") << true << QList<int> { 18 } << QStringList { no };
        QTest::newRow("other result") << false << QList<int> { 0x20 } << QStringList {};
    }

    void outcomeTold()
    {
        QFETCH(bool, imageHasSentPassword);
        QFETCH(QList<int>, results);
        QFETCH(QStringList, told);
        LoginFixture f;
        f.wire();
        EngineHarness& h = f.h;
        setPassword(h.memory.ConfigImage,
            imageHasSentPassword ? std::array<uint8_t, 4> { 7, 2, 0x0E, 4 }
                                 : std::array<uint8_t, 4> { 9, 9, 9, 9 });
        QStringList heard;
        // The callback formats each outcome with the serial taken from the reply.
        h.engine.Conn.LoginDone = [&](LoginOutcome outcome, uint32_t serial) {
            heard << (outcome == LoginOutcome::Accepted ? QStringLiteral("accepted %1")
                                                        : QStringLiteral("refused %1"))
                         .arg(serial);
        };
        f.reachLogin();
        for (int result : results)
            h.reply({ 0x05, uint8_t(result), uint8_t(Serial >> 16), uint8_t(Serial >> 8), uint8_t(Serial) });
        QCOMPARE(heard, told);
    }

    void loginRequestLayout_data()
    {
        QTest::addColumn<ShortBytes>("password");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QByteArray>("request");
        // Request layout: 05, four password bytes, 00, then 01 when CB_DEB is set and 00
        // otherwise. A two-byte password is padded with blanks (0x20).
        QTest::newRow("built-in, debug") << ShortBytes { 7, 2, 0x0E, 4 } << true << hex("0507020e040001");
        QTest::newRow("no debug") << ShortBytes { 1, 2, 3, 4 } << false << hex("05010203040000");
        QTest::newRow("short is blank-padded") << ShortBytes { 1, 2 } << false << hex("05010220200000");
    }
    void loginRequestLayout()
    {
        QFETCH(ShortBytes, password);
        QFETCH(bool, debug);
        QFETCH(QByteArray, request);
        EngineHarness h;
        h.engine.CB_DEB = debug;
        h.engine.Conn.SentPassword = password;
        h.engine.LinkCountdown = 3; // a lost link would reset the password
        h.engine.ForceCommand(ShortBytes { Cmd::Login });
        h.tick();
        QCOMPARE(h.lastSent(), request);
        // The padding is kept: SentPassword itself becomes four bytes.
        QCOMPARE(h.engine.Conn.SentPassword.size(), 4);
        // The log line for the request does not carry the password in hex.
        QVERIFY(!h.host.memo1.last().contains(HexDump(password).trimmed()));
    }

    void initialPasswordFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ShortBytes>("password");
        // The pwd setting gives one byte per hex digit, so 1a2B becomes 01 0A 02 0B. A missing
        // value, fewer than four digits or a non-hex digit all fall back to 07 02 0E 04.
        QTest::newRow("missing") << QString() << ShortBytes { 7, 2, 0x0E, 4 };
        QTest::newRow("set") << "1a2B" << ShortBytes { 1, 0x0A, 2, 0x0B };
        QTest::newRow("too short") << "12" << ShortBytes { 7, 2, 0x0E, 4 };
        QTest::newRow("not hex") << "12G4" << ShortBytes { 7, 2, 0x0E, 4 };
    }
    void initialPasswordFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(ShortBytes, password);
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("s.ini")));
        if (!stored.isNull())
            settings.WriteSetting(Settings::Key(), QStringLiteral("pwd"), stored);
        EngineHarness h;
        h.engine.Conn.SetInitialPassword(ReadInitialPassword(settings));
        QCOMPARE(h.engine.Conn.SentPassword, password);
        // NotConnectedUpdate puts the initial password back after SentPassword was changed.
        h.engine.Conn.SentPassword = ShortBytes { 0, 0, 0, 0 };
        h.engine.NotConnectedUpdate();
        QCOMPARE(h.engine.Conn.SentPassword, password);
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
