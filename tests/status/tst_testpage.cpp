// The test and trace page: the decoders of the frames the controller sends
// unasked, the raw command sender, the siren test command and the switches
// that change the poll cycle.
#include "config/logfile.h"
#include "pageharness.h"
#include "status/testpage.h"
#include "status/tracememo.h"
#include "words/tracetexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>
#include <memory>

namespace
{
// The engine's host hands the trace frames to the page, as the main window does.
class PageHost : public RecordingHost
{
public:
    // Set by the Fixture constructor once the page exists.
    TestPage* page = nullptr;
    // Each override records the frame in RecordingHost first and then hands it to the page's
    // decoder, so tests can look at both.
    void DecodeTraceA0(const ShortBytes& b) override
    {
        RecordingHost::DecodeTraceA0(b);
        page->DecodeTraceA0(b);
    }
    void DecodeTrace90(const ShortBytes& p) override
    {
        RecordingHost::DecodeTrace90(p);
        page->DecodeTrace90(p);
    }
};

// Builds a second engine on the harness's port, memory and identity but with PageHost, so frames
// this engine decodes reach the page; the page is built on this engine, not the harness's own.
struct Fixture : PageHarness {
    PageHost pageHost;
    // pageHost is declared before pageEngine, which takes it by reference, and the page is made in
    // the constructor body after both exist.
    CommandEngine pageEngine { port, memory, identity, pageHost };
    std::unique_ptr<TestPage> page;

    Fixture()
    {
        // A no-op, so the engine's pauses return at once.
        pageEngine.Delay = [](int) {};
        PageContext c = context();
        // This is the harness context with the engine and host swapped for pageEngine and
        // pageHost; the last argument, true, is service mode, which the log-file check relies on.
        page = std::make_unique<TestPage>(
            PageContext { c.memory, c.names, c.identity, pageEngine, c.live, c.settings, pageHost, true });
        pageHost.page = page.get();
    }
    CommandEngine& e() { return pageEngine; }
    // Queues one framed payload on the fake port and calls the link's receive handler with the
    // pending byte count, as the port's receive event would.
    void replyTo(const ShortBytes& payload)
    {
        port.feed(BuildFrame(payload).toByteArray());
        pageEngine.Link.CommRxCharSignal(nullptr, port.pending());
    }
    // Empty lines are dropped, so an empty memo gives an empty list.
    QStringList lines(TraceMemo* memo) const { return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
};

ShortBytes bytes(const char* hexText)
{
    return ShortBytes::fromByteArray(QByteArray::fromHex(hexText));
}

// Texts longer than 60 stay whole, because leftJustified does not truncate unless asked.
QString padded(const QString& text)
{
    return text.leftJustified(60, u' ');
}
} // namespace

class TestTestPage : public QObject
{
    Q_OBJECT

private slots:
    // In these rows the byte after 0x90 selects the arrow (00 gives "->", 01 gives "<-", 07 gives
    // "?"), the next byte is printed as cnt, and the last four bytes are dumped after column 60.
    void trace90Text_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("text");
        QTest::newRow("alarm for sirens 1 and 2")
            << "900005A30021"
            << padded("KVR  -> HRN   cnt: 5   ALARM    : ON: 1 ON: 2     .     .") + "05 A3 00 21 ";
        QTest::newRow("siren answers")
            << "900100070000"
            << padded("KVR <-  HRN  " + QString(20, u' ') + "     .  OK:7     .     .") + "00 07 00 00 ";
        QTest::newRow("alarm off, counter 255")
            << "9000FFA80000"
            << padded("KVR  -> HRN   cnt: 255 ALARM    :     .     .     .   OFF") + "FF A8 00 00 ";
        QTest::newRow("config") << "9000011A1234"
                                << padded("KVR  -> HRN   cnt: 1   CONFIG1    ") + "01 1A 12 34 ";
        QTest::newRow("service") << "9000025F0000"
                                 << padded("KVR  -> HRN   cnt: 2    SERV    :") + "02 5F 00 00 ";
        QTest::newRow("arm") << "900003F10000"
                             << padded("KVR  -> HRN   cnt: 3  ARM/DISARM:") + "03 F1 00 00 ";
        QTest::newRow("A0 is not an alarm type")
            << "900004A0FFFF" << padded("KVR  -> HRN   cnt: 4   ???        ") + "04 A0 FF FF ";
        QTest::newRow("unclear direction") << "900705A30021" << padded("KVR ? HRN ") + "05 A3 00 21 ";
        // Five bytes, one fewer than every other row, decode to an empty string.
        QTest::newRow("short") << "9000050A00" << QString();
    }
    void trace90Text()
    {
        QFETCH(QString, payload);
        QFETCH(QString, text);
        QCOMPARE(Trace90Text(bytes(payload.toLatin1())), text);
    }

    // In these rows the slot printed is one more than its byte (02 gives 03, 1F gives 32, FF gives
    // 256), the event text is padded to 35, and the dump holds every byte after A0.
    void traceA0Text_data()
    {
        QTest::addColumn<QString>("fromLength");
        QTest::addColumn<QString>("text");
        const auto event = [](const char* t) { return QString::fromUtf8(t).leftJustified(35, u' '); };
        QTest::newRow("detector 3, 16<Δ<32000")
            << "06A0010202"
            << padded("Czujka nr 03 : " + event("Licznik synchr. 16<Δ<32000")) + " : 01 02 02 ";
        QTest::newRow("remote 32, unknown key, extra bytes")
            << "08A0001F05AABB"
            << padded("Pilot nr 32 : " + event("pilot: kod klawisza nieznany")) + " : 00 1F 05 AA BB ";
        QTest::newRow("unknown kind and event")
            << "06A00909FF" << padded("??? nr 10 : " + event("???")) + " : 09 09 FF ";
        QTest::newRow("slot 256") << "06A003FF07"
                                  << padded(
                                         "Sygnalizator nr 256 : " + event("błąd porownania numeru seryjnego"))
                + " : 03 FF 07 ";
        // A leading byte larger than the bytes given still decodes the bytes present.
        QTest::newRow("length byte past the received bytes")
            << "20A0010200" << padded("Czujka nr 03 : " + event("Licznik synchr.    Δ=0 ")) + " : 01 02 00 ";
        QTest::newRow("short") << "05A00102" << QString();
    }
    void traceA0Text()
    {
        QFETCH(QString, fromLength);
        QFETCH(QString, text);
        QCOMPARE(TraceA0Text(bytes(fromLength.toLatin1())), text);
    }

    // Both frames go through the engine's link rather than straight to the decoders. The A0 line
    // gets a time prefix of two digits, a colon and three digits, while the 90 line in Memo5 is
    // exactly Trace90Text's output.
    void traceFramesReachTheMemos()
    {
        Fixture f;
        f.replyTo(bytes("A0010202"));
        const QStringList a0 = f.lines(f.page->Memo4);
        QCOMPARE(a0.size(), 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d:\\d\\d\\d  : Czujka nr 03 : Licznik synchr. 16<Δ<32000"))
                     .match(a0[0])
                     .hasMatch(),
            qPrintable(a0[0]));
        QVERIFY(a0[0].endsWith(QStringLiteral(" : 01 02 02 ")));

        f.replyTo(bytes("900005A30021"));
        QCOMPARE(f.lines(f.page->Memo5), QStringList { Trace90Text(bytes("900005A30021")) });
        // Service mode: the line goes to this run's log file too, with the time.
        QFile log(f.settings.LogFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromLocal8Bit(log.readAll());
        // In the log, the same text follows ": " and ends with CR LF.
        QVERIFY2(logged.endsWith(
                     QStringLiteral(": ") + Trace90Text(bytes("900005A30021")) + QStringLiteral("\r\n")),
            qPrintable(logged));
    }

    void trace90ResendsListening_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("sent");
        QTest::newRow("wizard listening") << "09"
                                          << "0900";
        QTest::newRow("status cycle") << "06"
                                      << "06";
    }
    void trace90ResendsListening()
    {
        QFETCH(QString, active);
        QFETCH(QString, sent);
        Fixture f;
        // This makes the given code the request in progress; the count is taken afterwards, so
        // only the reaction to the 90 frame is measured.
        f.e().BuildRequest(bytes(active.toLatin1()), 1);
        const int before = f.sentCount();
        f.replyTo(bytes("900100070000"));
        // Listening: sent again at once, and only once (the poll turn that
        // follows waits for its fifth turn). Otherwise the request in progress
        // is repeated as for any unmatched frame.
        QCOMPARE(f.sentCount(), before + 1);
        QCOMPARE(f.lastSent().toHex().toUpper(), sent.toLatin1());
        // The frame is also decoded into exactly one Memo5 line.
        QCOMPARE(f.lines(f.page->Memo5).size(), 1);
    }

    void sendCmd_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("command");
        // Lower case is as good as upper case: "0e" is never "00".
        QTest::newRow("lower case") << "0e"
                                    << "0E"
                                    << "0E";
        QTest::newRow("lower case with blanks") << "0d a1 00 01"
                                                << "0DA10001"
                                                << "0DA10001";
        // Blanks are dropped, digits are upper-cased and an odd count gets a trailing 0, so "abc"
        // becomes "ABC0".
        QTest::newRow("lower case only") << "abc"
                                         << "ABC0"
                                         << "ABC0";
        QTest::newRow("odd count") << "1234567"
                                   << "12345670"
                                   << "12345670";
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "";
        // All 120 digits stay in the edit, but only the first 102, that is 51 bytes, are queued.
        QTest::newRow("at most 51 bytes") << QString(120, u'F') << QString(120, u'F') << QString(102, u'F');
    }
    void sendCmd()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QFETCH(QString, command);
        Fixture f;
        f.e().PendingCommand = ShortBytes { 0x0E }; // overwritten without a check
        f.page->Edit1->setText(typed);
        QTest::mouseClick(f.page->Button3, Qt::LeftButton);
        QCOMPARE(f.page->Edit1->text(), cleaned);
        QCOMPARE(f.e().PendingCommand.toByteArray().toHex().toUpper(), command.toLatin1());
        // Only an empty text leaves the queue empty.
        QCOMPARE(f.e().NothingQueued(), command.isEmpty());
        // The timer runs after every click, even with nothing typed.
        QVERIFY(f.e().RW_Timer.isActive());
    }

    // Text that is not hex digits and blanks is refused with the place of
    // the first wrong character; nothing of it goes out, the text stays.
    void sendCmdRefusesWhatIsNotHex_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("separators") << "0D A2-00:B0"
                                    << "„-” na pozycji 6";
        QTest::newRow("a letter past F") << "0g"
                                         << "„g” na pozycji 2";
        QTest::newRow("a prefix") << "0x0E"
                                  << "„x” na pozycji 2";
    }
    void sendCmdRefusesWhatIsNotHex()
    {
        QFETCH(QString, typed);
        QFETCH(QString, wrong);
        Fixture f;
        f.e().PendingCommand = ShortBytes { 0x0E };
        f.page->Edit1->setText(typed);
        QTest::mouseClick(f.page->Button3, Qt::LeftButton);
        // Exactly one message box, naming the bad character and its place counted from 1.
        QCOMPARE(f.pageHost.messages.size(), 1);
        QVERIFY2(f.pageHost.messages[0].text.contains(wrong), qPrintable(f.pageHost.messages[0].text));
        QCOMPARE(f.page->Edit1->text(), typed);
        QCOMPARE(f.e().PendingCommand, ShortBytes { 0x0E });
        // Nor does "TX only" send it.
        const int before = f.sentCount();
        f.page->CB_TX->setChecked(true);
        // Checking "TX only" with a bad text is undone: the box unchecks itself, the engine flag
        // stays false and nothing is written.
        QVERIFY(!f.page->CB_TX->isChecked());
        QVERIFY(!f.e().CB_TX);
        QCOMPARE(f.sentCount(), before);
    }

    void sendToSirens_data()
    {
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QString>("command");
        // Item 15 is NOP, the last of the sixteen choices that sirenGroups checks.
        const int nop = 15;
        // In these rows the low digit of the second byte has one bit per siren that is not NOP:
        // siren 2 alone gives A2, sirens 1 and 4 give A9, and all four give AF.
        QTest::newRow("siren 2 on SB+O") << QList<int> { nop, 10, nop, nop } << "0D A2 00 B0 ";
        QTest::newRow("all NOP") << QList<int> { nop, nop, nop, nop } << "";
        QTest::newRow("OFF and DIS+O") << QList<int> { 0, nop, nop, 14 } << "0D A9 F0 00 ";
        QTest::newRow("every siren") << QList<int> { 1, 7, 8, 13 } << "0D AF E9 71 ";
    }
    void sendToSirens()
    {
        QFETCH(QList<int>, items);
        QFETCH(QString, command);
        Fixture f;
        // Preset so the test sees the label replaced, and cleared when every siren is NOP.
        f.page->Label16->setText(QStringLiteral("old"));
        for (int i = 0; i < 4; ++i)
            f.page->setSirenItem(i, items[i]);
        QTest::mouseClick(f.page->Btn_HRNsen, Qt::LeftButton);
        QCOMPARE(f.page->Label16->text(), command);
        if (command.isEmpty()) {
            // With every siren on NOP, nothing is queued and the timer stays off.
            QVERIFY(IsSingle(f.e().PendingCommand, Cmd::None));
            QVERIFY(!f.e().RW_Timer.isActive());
        } else {
            QCOMPARE(HexDump(f.e().PendingCommand), command);
            QVERIFY(f.e().RW_Timer.isActive());
        }
    }

    // Item indexes are positions in this list, so 0 is OFF, 10 is SB+O, 14 is DIS+O and 15 is NOP.
    // Each of the four groups starts on NOP.
    void sirenGroups()
    {
        Fixture f;
        const QStringList expected { "OFF", "ARM", "SA", "SB", "SC", "SD", "FIRE", "DIS", "ARM+O", "SA+O",
            "SB+O", "SC+O", "SD+O", "FIRE+O", "DIS+O", "NOP" };
        for (int i = 0; i < 4; ++i) {
            QGroupBox* g = f.page->RG_S[size_t(i)];
            QCOMPARE(g->objectName(), QStringLiteral("RG_S%1").arg(i + 1));
            QStringList texts;
            for (auto* b : g->findChildren<QAbstractButton*>())
                texts << b->text();
            QCOMPARE(texts, expected);
            QCOMPARE(f.page->sirenItem(i), 15);
        }
    }

    void switchesReachTheEngine()
    {
        Fixture f;
        // Debug output starts switched on.
        QVERIFY(f.e().CB_DEB);
        f.page->CB_DEB->setChecked(false);
        QVERIFY(!f.e().CB_DEB);
        f.page->CB_stop->setChecked(true);
        f.page->CB_echo->setChecked(true);
        f.page->CB_DIAGNOSTICS->setChecked(true);
        QVERIFY(f.e().CB_stop && f.e().CB_echo && f.e().CB_DIAGNOSTICS);
        f.page->CB_echo->setChecked(false);
        f.page->CB_DIAGNOSTICS->setChecked(false);
        QVERIFY(!f.e().CB_echo && !f.e().CB_DIAGNOSTICS);
        // Stopped by hand, so the test can see that unchecking "stop" starts it again.
        f.e().RW_Timer.stop();
        f.page->CB_stop->setChecked(false);
        QVERIFY(!f.e().CB_stop);
        QVERIFY(f.e().RW_Timer.isActive());

        // The block size starts at 128.
        QCOMPARE(int(f.e().Transfer.BlockSize), 128);
        f.page->SpinEdit1->setValue(16);
        QCOMPARE(int(f.e().Transfer.BlockSize), 16);
        // SpinEdit13 runs the same handler, which reads SpinEdit1.
        f.page->SpinEdit13->setValue(100);
        QCOMPARE(int(f.e().Transfer.BlockSize), 16);
        f.page->SpinEdit1->setValue(0);
        // Setting 0 ends up as a block size of 1.
        QCOMPARE(int(f.e().Transfer.BlockSize), 1);
    }

    void txOnly()
    {
        Fixture f;
        f.page->Edit1->setText(QStringLiteral("0a1B"));
        const int before = f.sentCount();
        // Checking the box cleans the edit to upper case and writes its bytes once, straight away;
        // nothing is left pending.
        f.page->CB_TX->setChecked(true);
        QVERIFY(f.e().CB_TX);
        QCOMPARE(f.page->Edit1->text(), QStringLiteral("0A1B"));
        QCOMPARE(f.sentCount(), before + 1);
        QCOMPARE(f.lastSent(), QByteArray::fromHex("0A1B"));
        QVERIFY(IsSingle(f.e().PendingCommand, Cmd::None));
        // Every transmit-empty event sends it again; poll turns send nothing.
        f.e().TxEmptyHandler();
        QCOMPARE(f.sentCount(), before + 2);
        f.e().RW_TimerTimer();
        QCOMPARE(f.sentCount(), before + 2);
        // Stopped so the restart on unchecking is visible.
        f.e().RW_Timer.stop();
        f.page->CB_TX->setChecked(false);
        QVERIFY(!f.e().CB_TX);
        QVERIFY(f.e().RW_Timer.isActive());
        f.e().TxEmptyHandler();
        // Once unchecked, a transmit-empty event sends nothing.
        QCOMPARE(f.sentCount(), before + 2);
    }

    void configureSirens()
    {
        Fixture f;
        f.e().PendingCommand = ShortBytes { 0x06 };
        f.page->CheckBox[0]->setChecked(true);
        f.page->CheckBox[2]->setChecked(true);
        // This spin box also runs the block-size handler, which reads SpinEdit1, so 300 does not
        // become a block size.
        f.page->SpinEdit13->setValue(300);
        QTest::mouseClick(f.page->Button1, Qt::LeftButton);
        // The siren configuration replaces the pending 06 and starts the timer.
        QCOMPARE(HexDump(f.e().PendingCommand), QStringLiteral("0C 05 80 "));
        QVERIFY(f.e().RW_Timer.isActive());
    }

    void resync()
    {
        Fixture f;
        // Siren 2 present and unchanged, siren 3 newly placed.
        const int siren2 = Mem::SirenSerials + 4, siren3 = Mem::SirenSerials + 8;
        WriteSerial(0x111111, f.memory.ConfigImage, siren2);
        WriteSerial(0x111111, f.memory.ModuleCopy, siren2);
        WriteSerial(0x222222, f.memory.ConfigImage, siren3);

        QTest::mouseClick(f.page->Button2, Qt::LeftButton);
        // Unlike Button1, this request does not start the timer; before queuing, it marks
        // differences in the sirens' sync flags.
        QCOMPARE(HexDump(f.e().PendingCommand), QStringLiteral("0C 04 00 "));
        QVERIFY(!f.e().RW_Timer.isActive());
        QVERIFY(f.memory.Differs(Mem::SyncFlags + 12, 4)); // the sirens' flags

        // Reset so Button4's request is seen on its own.
        f.e().PendingCommand = ShortBytes { Cmd::None };
        QTest::mouseClick(f.page->Button4, Qt::LeftButton);
        QCOMPARE(HexDump(f.e().PendingCommand), QStringLiteral("0C 06 00 "));
        QVERIFY(!f.e().RW_Timer.isActive());

        // Nothing changed and no siren present: nothing queued.
        Fixture g;
        QTest::mouseClick(g.page->Button2, Qt::LeftButton);
        QTest::mouseClick(g.page->Button4, Qt::LeftButton);
        QVERIFY(IsSingle(g.e().PendingCommand, Cmd::None));
    }

    void memos_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cap");
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << int(TestPage::Memo1Lines);
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << int(TestPage::Memo2Lines);
        QTest::newRow("Memo4") << QStringLiteral("Memo4") << int(TestPage::Memo4Lines);
        QTest::newRow("Memo5") << QStringLiteral("Memo5") << int(TestPage::Memo5Lines);
    }

    void memos()
    {
        QFETCH(QString, name);
        QFETCH(int, cap);
        Fixture f;
        auto* m = f.page->findChild<TraceMemo*>(name);
        QVERIFY(m);
        // Every memo needs a non-empty accessible name.
        QVERIFY(!m->accessibleName().isEmpty());
        // Shown at a fixed size so the viewport and scroll bars have real geometry for the
        // scrolling checks.
        f.page->resize(1100, 600);
        f.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        m->appendPlainText(QStringLiteral("line"));
        // Both a double-click and the Delete key clear the memo.
        QTest::mouseDClick(m->viewport(), Qt::LeftButton);
        QVERIFY(m->toPlainText().isEmpty());
        m->appendPlainText(QStringLiteral("line"));
        QTest::keyClick(m, Qt::Key_Delete);
        QVERIFY(m->toPlainText().isEmpty());

        // Fed past its cap, a memo holds the cap and the newest lines.
        const int extra = 57;
        for (int i = 0; i < cap + extra; ++i)
            m->appendPlainText(QStringLiteral("line %1").arg(i));
        QCOMPARE(m->lines().rowCount(), cap);
        QCOMPARE(m->lines().line(0), QStringLiteral("line %1").arg(extra));
        QCOMPARE(m->lines().line(cap - 1), QStringLiteral("line %1").arg(cap + extra - 1));
        // A view at the end follows the new lines.
        QScrollBar* bar = m->verticalScrollBar();
        // QTRY because the view scrolls to the end only after the events have been processed.
        QTRY_COMPARE(bar->value(), bar->maximum());
        const auto shown = [m](QPoint at) { return m->indexAt(at).data().toString(); };
        // True when the last row's rectangle lies wholly inside the viewport.
        const auto lastShown = [m] {
            const int last = m->lines().rowCount() - 1;
            return m->viewport()->rect().contains(m->visualRect(m->lines().index(last)));
        };
        QTRY_VERIFY(lastShown());

        // One scrolled back keeps its lines in place while older ones go.
        bar->setValue(bar->maximum() / 2);
        const QString top = shown(QPoint(2, 2));
        for (int i = 0; i < 10; ++i)
            m->appendPlainText(QStringLiteral("more %1").arg(i));
        QCOMPARE(m->lines().rowCount(), cap);
        // The row at the top keeps its text while ten new lines push the oldest ones out.
        QTRY_COMPARE(shown(QPoint(2, 2)), top);
        // Back at the end it follows again.
        bar->setValue(bar->maximum());
        m->appendPlainText(QStringLiteral("last"));
        QTRY_VERIFY(lastShown());
        QCOMPARE(m->lines().line(cap - 1), QStringLiteral("last"));

        // A line longer than the view can be scrolled to.
        m->appendPlainText(QString(400, u'X'));
        QTRY_VERIFY(m->horizontalScrollBar()->maximum() > 0);

        // The selected lines are copied in order.
        m->clearSelection();
        // Row cap - 2 is selected before cap - 3, yet the clipboard has cap - 3 first, so copying
        // follows row order, not the order of selection.
        m->selectionModel()->select(m->lines().index(cap - 2), QItemSelectionModel::Select);
        m->selectionModel()->select(m->lines().index(cap - 3), QItemSelectionModel::Select);
        m->setFocus();
        QTest::keySequence(m, QKeySequence::Copy);
        QCOMPARE(
            QApplication::clipboard()->text(), m->lines().line(cap - 3) + u'\n' + m->lines().line(cap - 2));
    }

    void button5IgnoresTheQueue()
    {
        Fixture f;
        // A pending command is set to show that the click opens the dialog anyway, exactly once.
        f.e().PendingCommand = ShortBytes { 0x01 };
        int opened = 0;
        connect(f.page.get(), &TestPage::newDeviceDialogRequested, this, [&] { ++opened; });
        QTest::mouseClick(f.page->Button5, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    // Fills every memo, through frames and through Memo1Add and Memo2Add, sends SB+O to siren 2
    // and saves an image in the build folder; only the save is checked.
    void screenshot()
    {
        Fixture f;
        f.page->resize(1100, 520);
        f.page->show();
        f.replyTo(bytes("A0010202"));
        f.replyTo(bytes("900005A30021"));
        f.replyTo(bytes("900100070000"));
        f.page->Memo1Add(QStringLiteral("12:345 Tx       : FF FF 03 02 01 05 "));
        f.page->Memo2Add(QStringLiteral("Czujka nr 3: OK."));
        f.page->setSirenItem(1, 10);
        QTest::mouseClick(f.page->Btn_HRNsen, Qt::LeftButton);
        QVERIFY(f.page->grab().save(QStringLiteral(TEST_BUILD_DIR "/testpage.png")));
    }
};

QTEST_MAIN(TestTestPage)
#include "tst_testpage.moc"
