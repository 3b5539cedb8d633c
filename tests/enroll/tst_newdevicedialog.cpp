// The new-device wizard's steps with device reports fed in directly or
// through the engine, its waits, and how the main window opens it.
#include "app/mainwindow.h"
#include "config/datafilecommands.h"
#include "config/settings.h"
#include "enroll/newdevicedialog.h"
#include "fakeport.h"
#include "link/frame.h"
#include "recordinghost.h"
#include "status/livestatus.h"
#include "words/texts_report.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// Drives the new-device wizard with controller reports and checks its labels, colours, step
// counter, offered slots, and what reaches the memory image and the names file. Each test builds a
// Wizard fixture: a real command engine on a fake port, a recording host that forwards reply 09 to
// the dialog, and an engine wait hook that records each delay instead of sleeping. Reports reach
// the dialog either straight through feed or as framed bytes the engine parses through reply.
// duringWait lets a test act in the middle of a wait. The metatype declarations let ShortBytes and
// MsgAnswer serve as data columns.
Q_DECLARE_METATYPE(ShortBytes)
Q_DECLARE_METATYPE(MsgAnswer)

namespace
{
// Background colours the tests compare against. Silver is the message once a wait is over,
// NewGreen a new device's first report, Lime a device read twice and ready to store, and Yellow
// each warning these tests trigger: registered, other, refused or out of sync.
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor NewGreen(0x00, 0xBB, 0x5E);
const QColor Lime(0x00, 0xFF, 0x00);
const QColor Yellow(0xFF, 0xFF, 0x00);

// Passes reply 09 on to the wizard as the main window does.
class WizardHost : public RecordingHost
{
public:
    // Null until the fixture points it at its dialog; while null, reports are only recorded.
    TFormNewDev* wizard = nullptr;
    // Records the report first, so the host's log holds it whether or not a wizard is attached,
    // then hands it to the wizard.
    void Rx_NEW_DEVICE(const ShortBytes& p) override
    {
        RecordingHost::Rx_NEW_DEVICE(p);
        if (wizard)
            wizard->Rx_NEW_DEVICE(p);
    }
};

// Builds a reply 09 of report type 3, the type these tests use for a device being heard. Byte 2 is
// the kind, bytes 3 to 5 the serial with its high byte first, and byte 6 the model. For serial
// 70000 (0x011170) the serial bytes are 0x01, 0x11, 0x70; the casts drop any bits above 24.
ShortBytes heard(int kind, uint32_t serial, uint8_t model = 0)
{
    return ShortBytes { 0x09, 3, uint8_t(kind), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial),
        model };
}

// The colour the widget's palette gives for its background role; this is how the tests see the
// wizard repaint a field.
QColor colour(const QWidget* w)
{
    return w->palette().color(w->backgroundRole());
}

// Members are built in declaration order, and later ones take earlier ones by reference. settings
// needs dir, memory needs identity, the engine needs port, memory, identity and host, and the
// dialog needs all of them. Reordering these fields would hand out members that are not yet
// constructed.
struct Wizard {
    // Temporary folder for the settings file and the data folder, removed with the fixture, so a
    // names file written by one test never reaches another.
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    FakePort port;
    WizardHost host;
    ControllerIdentity identity;
    ControllerMemory memory { identity };
    NamesStore names;
    LiveStatus live;
    CommandEngine engine { port, memory, identity, host };
    TFormNewDev dialog { PageContext { memory, names, identity, engine, live, settings, host } };
    // Every wait the engine asked for, in milliseconds and in order; nothing actually sleeps.
    QList<int> delays;
    // Current nesting of waits and the deepest it reached; a deepest of 1 shows no wait ran inside
    // another.
    int depth = 0;
    int deepest = 0;
    // Runs inside the next wait, as an event handled during the pause would.
    std::function<void()> duringWait;

    Wizard()
    {
        // Points the data folder at the temporary folder, so the names file the wizard saves lands
        // there and namesFile finds it.
        settings.SetUpFolders(dir.path(), dir.path(), QDateTime::currentDateTime());
        host.wizard = &dialog;
        // Replaces the engine's wait. std::exchange empties duringWait before calling it, so the
        // hook runs once, in the first wait, and a wait started from inside the hook does not run
        // it again.
        engine.Delay = [this](int ms) {
            delays << ms;
            ++depth;
            deepest = std::max(deepest, depth);
            if (auto f = std::exchange(duringWait, nullptr))
                f();
            --depth;
        };
        // The dialog starts shown, so the isVisible checks after storing, closing or Escape start
        // from a visible dialog.
        dialog.show();
    }

    // Hands a report straight to the wizard, bypassing the port, the engine and the recording
    // host.
    void feed(const ShortBytes& payload) { dialog.Rx_NEW_DEVICE(payload); }
    // The reply on the wire, dispatched by the engine.
    void reply(const ShortBytes& payload)
    {
        // Frames the payload, queues its bytes in the fake port, then calls the link's receive
        // handler with the pending count. The engine then parses the frame and dispatches reply 09
        // to WizardHost, which forwards it to the dialog.
        port.feed(BuildFrame(payload).toByteArray());
        engine.Link.CommRxCharSignal(nullptr, port.pending());
    }
    QByteArray lastSent() const
    {
        // Strips three leading and two trailing bytes of the last frame written, leaving the
        // payload; the Listen command shows here as 0900. A write shorter than five bytes gives an
        // empty array.
        const QByteArray w = port.lastWrite();
        return w.size() >= 5 ? w.mid(3, w.size() - 5) : QByteArray();
    }
    // True when the engine's queued command is exactly that single code. Listen queued means the
    // wizard is listening; Status means polling has taken over.
    bool pending(uint8_t code) const { return IsSingle(engine.PendingCommand, code); }
    QString namesFile() const { return DataFileCommands::NamesFilePath(settings.DataFolder()); }
    // Both reports of one device: step 4, ready to store.
    void read(int kind, uint32_t serial, uint8_t model = 0)
    {
        // The first report moves the wizard to step 2, and the identical second one moves it to
        // step 4.
        feed(heard(kind, serial, model));
        feed(heard(kind, serial, model));
    }
};
} // namespace

class TestNewDeviceDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs the whole way through the engine: the queued Listen goes out on the timer tick, each
    // report arrives as a frame, and OK stores the device in the chosen slot and its name on disk.
    void sameDetectorTwiceThroughTheEngine()
    {
        Wizard w;
        // Serials take four bytes a slot, so offset 4 is the slot shown as 2, and the offer below
        // leaves it out.
        WriteSerial(4242, w.memory.ConfigImage, Mem::DetectorSerials + 4); // slot 2 taken
        QCOMPARE(w.dialog.step, 1);
        QCOMPARE(w.dialog.windowTitle(), QString::fromUtf8("Nowe urządzenie"));
        QCOMPARE(w.dialog.Label_cmd->text(),
            QString::fromUtf8("Otwórz sabotaż urządzenia lub naciśnij przycisk pilota"));
        // Opening the dialog only queues Listen. Nothing is sent until the engine's read-write
        // timer fires, which the test does by hand.
        QVERIFY(w.pending(Cmd::Listen));
        QVERIFY(w.engine.ActiveCommand.isEmpty());
        QVERIFY(w.engine.RW_Timer.isActive());
        w.engine.RW_TimerTimer();
        QCOMPARE(w.lastSent(), QByteArray::fromHex("0900"));

        QString firstMessage;
        QColor firstColour;
        // The first-report message and its green last only during the 1000 ms wait and are cleared
        // to Silver afterwards, so they are captured from inside the wait.
        w.duringWait = [&] {
            firstMessage = w.dialog.Label_msg->text();
            firstColour = colour(w.dialog.Label_msg);
        };
        w.reply(heard(KindDetector, 70000, 2));
        QCOMPARE(w.delays, QList<int> { 1000 });
        QCOMPARE(
            firstMessage, QString::fromUtf8("Odebrano sygnał nowego urządzenia: \nCzujka, Typ: DLN-210"));
        QCOMPARE(firstColour, NewGreen);
        QCOMPARE(w.dialog.step, 2);
        QCOMPARE(w.dialog.Label_cmd->text(), QStringLiteral("Jeszcze raz..."));
        QCOMPARE(w.dialog.Label_msg->text(), QString());
        QCOMPARE(colour(w.dialog.Label_msg), Silver);
        QCOMPARE(colour(w.dialog.Edit_typ), NewGreen);
        QCOMPARE(colour(w.dialog.Edit_SN), NewGreen);
        QCOMPARE(w.dialog.Edit_typ->text(), QStringLiteral("DLN-210"));
        QCOMPARE(w.dialog.Edit_SN->text(), QStringLiteral("70000"));
        QCOMPARE(w.dialog.Edit_Name->text(), QStringLiteral("DLN-210: 70000"));
        QVERIFY(w.pending(Cmd::Listen));
        QVERIFY(!w.dialog.BitBtn_ok->isVisible());

        // Listen stays queued after the first report and goes out again on the next tick.
        w.engine.RW_TimerTimer();
        QCOMPARE(w.lastSent(), QByteArray::fromHex("0900"));
        w.reply(heard(KindDetector, 70000, 2));
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.Label_cmd->text(), QString::fromUtf8("Urządzenie wczytano!"));
        QCOMPARE(w.dialog.Label_msg->text(),
            QString::fromUtf8("Odebrano sygnał urządzenia: \nCzujka, Typ: DLN-210"));
        QCOMPARE(colour(w.dialog.Label_msg), Lime);
        QCOMPARE(colour(w.dialog.Edit_typ), Lime);
        QCOMPARE(colour(w.dialog.Edit_SN), Lime);
        // Slot 2 holds serial 4242, so the offer is 1 and then 3 to 16, with 1, the first free
        // slot, preselected.
        QStringList offered;
        for (int i = 0; i < w.dialog.CB_nr->count(); ++i)
            offered << w.dialog.CB_nr->itemText(i);
        QStringList expected { "1" };
        for (int s = 3; s <= 16; ++s)
            expected << QString::number(s);
        QCOMPARE(offered, expected);
        QCOMPARE(w.dialog.CB_nr->currentText(), QStringLiteral("1"));
        QVERIFY(w.dialog.BitBtn_ok->isVisible());
        QVERIFY(!w.dialog.BitBtn_out->isVisible());
        QVERIFY(w.dialog.BitBtn_next->isEnabled());
        QVERIFY(w.dialog.Edit_Name->isEnabled());
        // With the device read, listening stops and Status is queued instead.
        QVERIFY(w.pending(Cmd::Status));

        // Slot 3 is serial offset 8 (four bytes a slot), and offset 2 for model and supervision
        // (one byte a slot). The spaces around the typed name are trimmed when it is stored.
        w.dialog.CB_nr->setCurrentText(QStringLiteral("3"));
        w.dialog.Edit_Name->setText(QStringLiteral("  Salon  "));
        QTest::mouseClick(w.dialog.BitBtn_ok, Qt::LeftButton);
        QVERIFY(!w.dialog.isVisible());
        QCOMPARE(ReadSerial(w.memory.ConfigImage, Mem::DetectorSerials + 8), 70000u);
        QCOMPARE(w.memory.cfg(Mem::DetectorModels + 2), 2);
        QCOMPARE(w.memory.cfg(Mem::DetectorSupervision + 2), 1);
        QCOMPARE(w.names.NameText(KindDetector, 70000), QStringLiteral("Salon"));
        QCOMPARE(w.host.updates, 1);
        // A fresh store loaded from the file shows the name was saved to disk, not only kept in
        // memory.
        NamesStore saved;
        saved.LoadNamesFile(w.namesFile());
        QCOMPARE(saved.NameText(KindDetector, 70000), QStringLiteral("Salon"));
        // Status polling resumes.
        QVERIFY(IsSingle(w.engine.ActiveCommand, Cmd::None));
        QVERIFY(w.pending(Cmd::Status));
        QVERIFY(w.engine.RW_Timer.isActive());
    }

    // Slot index 4 (offset 16) holds the serial, so the report names it Czujka nr 5 with its
    // stored name, shows it in yellow during a 2000 ms wait, and leaves the wizard at step 1.
    void registeredDetectorNamesItsSlot()
    {
        Wizard w;
        WriteSerial(70000, w.memory.ConfigImage, Mem::DetectorSerials + 4 * 4);
        w.names.SetName(KindDetector, 70000, QStringLiteral("Kuchnia"));
        QColor during;
        w.duringWait = [&] { during = colour(w.dialog.Label_msg); };
        w.feed(heard(KindDetector, 70000, 2));
        QCOMPARE(w.dialog.Label_msg->text(),
            QString::fromUtf8("Odebrano sygnał urządzenia już zarejestrowanego: \nCzujka nr 5\nKuchnia"));
        QCOMPARE(during, Yellow);
        QCOMPARE(w.delays, QList<int> { 2000 });
        QCOMPARE(w.dialog.step, 1);
        // A registered device is not taken as the first report, so no serial is remembered.
        QCOMPARE(w.dialog.Rx__SN, 0u);
        QVERIFY(w.dialog.Edit_SN->text().isEmpty());
        QVERIFY(w.pending(Cmd::Listen));
        QVERIFY(w.engine.ActiveCommand.isEmpty());
    }

    void keypadsAreNotCalledRegistered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        QTest::newRow("keypad") << 2 << QStringLiteral("Klawiatura");
        QTest::newRow("unknown kind") << 9 << QStringLiteral("???");
    }

    // A keypad or unknown kind is refused in yellow at step 1, listening goes on, and the first
    // keypad serial in memory stays zero.
    void keypadsAreNotCalledRegistered()
    {
        QFETCH(int, kind);
        QFETCH(QString, word);
        Wizard w;
        w.feed(heard(kind, 123456));
        QCOMPARE(w.dialog.Label_msg->text(),
            QString::fromUtf8(
                "Odebrano sygnał urządzenia: \n%1, nr seryjny 123456\nTego urządzenia nie można "
                "dodać w tym programie.")
                .arg(word));
        QCOMPARE(colour(w.dialog.Label_msg), Yellow);
        QCOMPARE(w.dialog.step, 1);
        QVERIFY(w.pending(Cmd::Listen));
        QCOMPARE(ReadSerial(w.memory.ConfigImage, Mem::KeypadSerials), 0u);
    }

    // The second report comes either from another serial or from the same serial under another
    // kind; both count as another device.
    void anotherDeviceKeepsWaitingForTheFirst_data()
    {
        QTest::addColumn<int>("otherKind");
        QTest::addColumn<uint32_t>("otherSerial");
        QTest::newRow("other serial") << int(KindDetector) << 555u;
        QTest::newRow("same serial, other kind") << int(KindRemote) << 70000u;
    }

    // The other device adds a 2000 ms wait after the first report's 1000 ms, and the wizard keeps
    // step 2 and the first serial. The first device's second report then still completes step 4
    // with all 16 slots free.
    void anotherDeviceKeepsWaitingForTheFirst()
    {
        QFETCH(int, otherKind);
        QFETCH(uint32_t, otherSerial);
        Wizard w;
        w.feed(heard(KindDetector, 70000, 1));
        const ShortBytes other = heard(otherKind, otherSerial, 1);
        QColor during;
        w.duringWait = [&] { during = colour(w.dialog.Label_msg); };
        w.feed(other);
        QCOMPARE(w.dialog.Label_msg->text(),
            QString::fromUtf8("Odebrany sygnał urządzenia innego, niż poprzednio odebrany!\n")
                + ReportTexts(other, w.names).description);
        QCOMPARE(during, Yellow);
        QCOMPARE(w.delays, (QList<int> { 1000, 2000 }));
        QCOMPARE(w.dialog.step, 2);
        QCOMPARE(w.dialog.LastSN, 70000u);
        QCOMPARE(w.dialog.Edit_SN->text(), QStringLiteral("70000"));
        QVERIFY(w.pending(Cmd::Listen));

        w.feed(heard(KindDetector, 70000, 1));
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.CB_nr->count(), 16);
    }

    // Report type 5 carries a kind and a slot. The expected flag is bit slot%8 of byte SyncFlags +
    // 4*kind + 3 - slot/8: detector slot 3 is bit 0x08 of SyncFlags+7, and siren slot 1 is bit
    // 0x02 of SyncFlags+15. The No answer, slot 40 (whose slot/8 of 5 points outside the kind's
    // four bytes), slot 200 and kind 7 expect no flag.
    void outOfSyncQuestion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<bool>("marked");
        QTest::newRow("detector, yes") << 1 << 3 << MsgAnswer::Yes << true;
        QTest::newRow("siren, yes") << 3 << 1 << MsgAnswer::Yes << true;
        QTest::newRow("detector, no") << 1 << 3 << MsgAnswer::No << false;
        QTest::newRow("slot the kind lacks") << 1 << 40 << MsgAnswer::Yes << false;
        QTest::newRow("slot beyond every mask") << 0 << 200 << MsgAnswer::Yes << false;
        QTest::newRow("unknown kind") << 7 << 0 << MsgAnswer::Yes << false;
    }

    void outOfSyncQuestion()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(MsgAnswer, answer);
        QFETCH(bool, marked);
        Wizard w;
        w.feed(heard(KindDetector, 70000, 1)); // step 2: the step must survive
        // Cleared so lastSent below sees only what is written while the question is open.
        w.port.clearWritten();
        bool pollingDuringQuestion = false;
        // The host answers with the row's answer; onMessage runs while the question is open.
        w.host.answers = { answer };
        // While the question is open, the wizard keeps a 1111 ms timer running. The test notes
        // that and fires one tick by hand, which writes payload 02.
        w.host.onMessage = [&](const RecordingHost::Message&) {
            pollingDuringQuestion = w.dialog.Timer1.isActive() && w.dialog.Timer1.interval() == 1111;
            w.dialog.Timer1Timer();
        };
        w.feed(ShortBytes { 0x09, 5, uint8_t(kind), uint8_t(slot), 0x01 });
        QCOMPARE(w.host.messages.size(), 1);
        QCOMPARE(w.host.messages[0].text,
            QString::fromUtf8("Urządzenie rozsynchronizowane.\n\nWykonać ponowną synchronizację?"));
        QCOMPARE(w.host.messages[0].buttons, MsgButtons::YesNo);
        QVERIFY(pollingDuringQuestion);
        QCOMPARE(w.lastSent(), QByteArray::fromHex("02"));
        // Once the question is answered, the timer no longer runs.
        QVERIFY(!w.dialog.Timer1.isActive());
        QVERIFY(w.dialog.Label_msg->text().startsWith(
            QString::fromUtf8("Odebrano sygnał urządzenia już zarejestrowanego: \n")));
        QCOMPARE(colour(w.dialog.Label_msg), Yellow);
        // The mark is the one bit where the configuration image differs from the module image.
        QCOMPARE(w.memory.SyncFlagsPending(), marked);
        if (marked) {
            const int address = Mem::SyncFlags + 4 * kind + 3 - slot / 8;
            QCOMPARE(w.memory.cfg(address) ^ w.memory.module(address), 1 << (slot % 8));
        }
        QCOMPARE(w.dialog.step, 2);
        QCOMPARE(w.dialog.LastSN, 70000u);
        QVERIFY(w.pending(Cmd::Listen));
    }

    // In step 2, a registered report for detector index 2 names slot 3 with the model set in
    // memory just before (3 shows as DHY-210). It waits 2000 ms, asks nothing and keeps the step.
    void registeredReportWaitsAndKeepsTheStep()
    {
        Wizard w;
        w.feed(heard(KindRemote, 9, 1));
        w.memory.cfg(Mem::DetectorModels + 2) = 3;
        w.feed(ShortBytes { 0x09, 2, 1, 2, 0x05 });
        QCOMPARE(w.delays, (QList<int> { 1000, 2000 }));
        QCOMPARE(w.dialog.Label_msg->text(),
            QString::fromUtf8(
                "Odebrano sygnał urządzenia już zarejestrowanego: \nCzujka nr 3,  \nTyp: DHY-210"));
        QCOMPARE(w.dialog.step, 2);
        QVERIFY(w.host.messages.isEmpty());
        QVERIFY(w.pending(Cmd::Listen));
    }

    // Report types other than those the wizard reacts to, each tried at step 1 and at step 2.
    void otherReportTypesChangeNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("inStep2");
        for (int type : { 0, 1, 4, 6, 0xFF })
            for (bool inStep2 : { false, true })
                QTest::addRow("type %d, step %d", type, inStep2 ? 2 : 1) << type << inStep2;
    }

    void otherReportTypesChangeNothing()
    {
        QFETCH(int, type);
        QFETCH(bool, inStep2);
        Wizard w;
        if (inStep2)
            w.feed(heard(KindSiren, 31, 0));
        // A code the wizard never queues: if the report queued Listen again, pending(0x42) below
        // would fail.
        w.engine.PendingCommand = ShortBytes { 0x42 };
        const MemoryImage before = w.memory.ConfigImage;
        const QString cmd = w.dialog.Label_cmd->text();
        const QString msg = w.dialog.Label_msg->text();
        const int delays = int(w.delays.size());
        w.feed(ShortBytes { 0x09, uint8_t(type), 1, 0, 0, 5, 1 });
        QCOMPARE(w.dialog.step, inStep2 ? 2 : 1);
        QCOMPARE(w.dialog.Label_cmd->text(), cmd);
        QCOMPARE(w.dialog.Label_msg->text(), msg);
        QCOMPARE(int(w.delays.size()), delays);
        QVERIFY(w.pending(0x42));
        QVERIFY(w.memory.ConfigImage == before);
        QVERIFY(w.host.messages.isEmpty());
    }

    // 0x0A0B0C is 658188, the number the proposed name shows.
    void sirenPlacedInSlot2()
    {
        Wizard w;
        w.read(KindSiren, 0x0A0B0C);
        QCOMPARE(w.dialog.Edit_typ->text(), QStringLiteral("HRN-210"));
        QCOMPARE(w.dialog.Edit_Name->text(), QStringLiteral("HRN-210: 658188"));
        w.dialog.CB_nr->setCurrentText(QStringLiteral("2"));
        // Next stores and starts over with the dialog open, unlike OK, which stores and closes.
        QTest::mouseClick(w.dialog.BitBtn_next, Qt::LeftButton);
        QCOMPARE(ReadSerial(w.memory.ConfigImage, 0x11B7), 0x0A0B0Cu);
        QCOMPARE(w.memory.cfg(0x13DB), 0);
        QCOMPARE(w.memory.cfg(0x13DC), 10);
        QCOMPARE(w.memory.cfg(0x13C0), 1);
        QCOMPARE(w.names.NameText(KindSiren, 0x0A0B0C), QStringLiteral("HRN-210: 658188"));
        // Next starts over for the next device, the dialog stays open.
        QVERIFY(w.dialog.isVisible());
        QCOMPARE(w.dialog.step, 1);
        QVERIFY(w.dialog.Edit_SN->text().isEmpty());
        QVERIFY(!w.dialog.BitBtn_ok->isVisible());
        QVERIFY(!w.dialog.CB_nr->isEnabled());
        QVERIFY(w.pending(Cmd::Listen));
        // The same siren again is now registered.
        w.feed(heard(KindSiren, 0x0A0B0C));
        QVERIFY(w.dialog.Label_msg->text().contains(QStringLiteral("Sygnalizator nr 2")));
    }

    // All Mem::DetectorCount slots hold serials from 100 upward, so the read detector has nowhere
    // to go.
    void noFreeSlotStoresNothing()
    {
        Wizard w;
        for (int s = 0; s < Mem::DetectorCount; ++s)
            WriteSerial(100 + s, w.memory.ConfigImage, Mem::DetectorSerials + 4 * s);
        const MemoryImage before = w.memory.ConfigImage;
        w.read(KindDetector, 70000, 1);
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.CB_nr->count(), 0);
        QVERIFY(w.dialog.CB_nr->currentText().isEmpty());
        QVERIFY(!QFile::exists(w.namesFile()));
        // Said plainly, with the way out; nothing looks as if it would store.
        QCOMPARE(w.dialog.Label_cmd->text(), QString::fromUtf8("Brak wolnego miejsca!"));
        QVERIFY(w.dialog.Label_msg->text().contains(QString::fromUtf8("„Czujka” są zajęte")));
        QVERIFY(w.dialog.Label_msg->text().contains(QString::fromUtf8("na stronie „Czujki”")));
        QVERIFY(!w.dialog.BitBtn_ok->isVisible());
        QVERIFY(!w.dialog.BitBtn_next->isEnabled());
        QVERIFY(w.dialog.BitBtn_out->isVisible());
        QVERIFY(!w.dialog.Edit_Name->isEnabled());
        // Saved as a picture in the build folder to look at; nothing checks it.
        w.dialog.grab().save(QStringLiteral(TEST_BUILD_DIR "/newdevice_no_free_slot.png"));
        // With no slot offered, neither Next nor Return stores anything.
        QTest::mouseClick(w.dialog.BitBtn_next, Qt::LeftButton);
        QTest::keyClick(&w.dialog, Qt::Key_Return);
        QVERIFY(w.memory.ConfigImage == before);
        QCOMPARE(w.names.FindName(KindDetector, 70000), nullptr);
        QCOMPARE(w.dialog.step, 4);
        QVERIFY(w.pending(Cmd::Status)); // listening is over
    }

    // Once the device is read, a registered device heard late changes
    // nothing: no yellow message, no listening again, no question.
    void registeredReportAfterTheDeviceIsRead_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("registered") << int(Report::Registered);
        QTest::newRow("out of synchronisation") << int(Report::OutOfSync);
    }
    // Slot 0 holds 77, so the late detector report at index 0 names a registered device. The typed
    // name Brama shows that nothing resets the edit.
    void registeredReportAfterTheDeviceIsRead()
    {
        QFETCH(int, type);
        Wizard w;
        WriteSerial(77, w.memory.ConfigImage, Mem::DetectorSerials);
        w.read(KindRemote, 12, 1);
        QCOMPARE(w.dialog.step, 4);
        const QString msg = w.dialog.Label_msg->text();
        const int delays = int(w.delays.size());
        w.dialog.Edit_Name->setText(QStringLiteral("Brama"));
        w.feed(ShortBytes { 0x09, uint8_t(type), KindDetector, 0, 0x05 });
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.Label_msg->text(), msg);
        QCOMPARE(colour(w.dialog.Label_msg), Lime);
        QCOMPARE(int(w.delays.size()), delays);
        QVERIFY(w.pending(Cmd::Status));
        QVERIFY(w.host.messages.isEmpty());
        QCOMPARE(w.dialog.Edit_Name->text(), QStringLiteral("Brama"));
    }

    // A slot keeps what a deleted device was set to; the wizard says what the
    // new device will do there before it is stored.
    void slotSettingsAreShown_data()
    {
        // bytes holds address:hex parts written into the configuration image before the read;
        // slot1 and slot2 are the settings lines expected for each slot.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("slot1");
        QTest::addColumn<QString>("slot2");
        QTest::newRow("detector") << int(KindDetector) << "138B:21"
                                  << "Wyjście: OUT2, Zał."
                                  << "Wyjście: brak";
        QTest::newRow("remote") << int(KindRemote) << "11E3:0124"
                                << "Klawisze: klawisz 1: OUT1, Zał.; klawisz 2: OUT2, PULS"
                                << "Klawisze: brak";
        QTest::newRow("borrowing remote") << int(KindRemote) << "11C3:03"
                                          << "Konf.: jak pilot nr 3"
                                          << "Klawisze: brak";
        QTest::newRow("siren") << int(KindSiren) << "13C3:03"
                               << "Wejścia: IN1, IN2"
                               << "Wejścia: brak";
    }
    void slotSettingsAreShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, bytes);
        QFETCH(QString, slot1);
        QFETCH(QString, slot2);
        Wizard w;
        // Each part is four hex digits of address, a colon, then bytes written from that address
        // upward: 11E3:0124 puts 0x01 at 0x11E3 and 0x24 at 0x11E4.
        for (const QString& part : bytes.split(u' ')) {
            int a = part.left(4).toInt(nullptr, 16);
            for (char b : QByteArray::fromHex(part.mid(5).toLatin1()))
                w.memory.ConfigImage[size_t(a++)] = uint8_t(b);
        }
        const MemoryImage before = w.memory.ConfigImage;
        w.read(kind, 4321, 1);
        QCOMPARE(w.dialog.CB_nr->currentText(), QStringLiteral("1"));
        QCOMPARE(w.dialog.Label_slot->text(), QStringLiteral("Ustawienia miejsca nr 1: ") + slot1);
        if (kind == KindRemote)
            w.dialog.grab().save(QStringLiteral(TEST_BUILD_DIR "/newdevice_slot_settings.png"));
        w.dialog.CB_nr->setCurrentText(QStringLiteral("2"));
        QCOMPARE(w.dialog.Label_slot->text(), QStringLiteral("Ustawienia miejsca nr 2: ") + slot2);
        // The settings line must carry an accessible name.
        QVERIFY(!w.dialog.Label_slot->accessibleName().isEmpty());
        // The kept bytes stay: the installer decides.
        w.dialog.CB_nr->setCurrentText(QStringLiteral("1"));
        QTest::mouseClick(w.dialog.BitBtn_next, Qt::LeftButton);
        // Storing into slot 1 leaves every preset address as it was.
        for (int a : { 0x138B, 0x11E3, 0x11E5, 0x11C3, 0x13C3 })
            QCOMPARE(w.memory.cfg(a), before[size_t(a)]);
        // The line is cleared when the wizard starts over.
        QVERIFY(w.dialog.Label_slot->text().isEmpty());
    }

    void reportTexts_data()
    {
        QTest::addColumn<ShortBytes>("report");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("modelText");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("remote") << heard(0, 12345, 4) << QString() << 0
                                << QStringLiteral("Pilot, klawisz: 1+2") << QStringLiteral("pilot")
                                << QStringLiteral("Pilot: 12345");
        QTest::newRow("detector") << heard(1, 0xFFFFFF, 7) << QString() << 7
                                  << QStringLiteral("Czujka, Typ: DBR-210") << QStringLiteral("DBR-210")
                                  << QStringLiteral("DBR-210: 16777215");
        QTest::newRow("unknown detector model")
            << heard(1, 8, 9) << QString() << 9 << QStringLiteral("Czujka, Typ: 9: ????")
            << QStringLiteral("9: ????") << QStringLiteral("9: ????: 8");
        QTest::newRow("siren") << heard(3, 5, 0x33) << QString() << 0x33
                               << QStringLiteral("Sygnalizator HRN-210") << QStringLiteral("HRN-210")
                               << QStringLiteral("HRN-210: 5");
        QTest::newRow("stored name wins")
            << heard(0, 77, 0) << QStringLiteral("Brama") << 0 << QStringLiteral("Pilot, klawisz: 1")
            << QStringLiteral("pilot") << QStringLiteral("Brama");
        QTest::newRow("keypad") << heard(2, 5, 1) << QString() << 0 << QString() << QString() << QString();
    }

    void reportTexts()
    {
        QFETCH(ShortBytes, report);
        QFETCH(QString, storedName);
        QFETCH(int, model);
        QFETCH(QString, description);
        QFETCH(QString, modelText);
        QFETCH(QString, proposed);
        NamesStore names;
        // The serial is put back together high byte first: 0xFF, 0xFF, 0xFF gives 16777215.
        const uint32_t serial = uint32_t(report[3]) << 16 | uint32_t(report[4]) << 8 | report[5];
        names.SetName(report[2], serial, storedName);
        const ReportTextsResult t = ReportTexts(report, names);
        QCOMPARE(t.kind, int(report[2]));
        QCOMPARE(t.serial, serial);
        QCOMPARE(int(t.model), model);
        QCOMPARE(t.description, description);
        QCOMPARE(t.modelText, modelText);
        QCOMPARE(t.proposedName, proposed);
        // Six bytes lack the model byte, and ReportTexts answers with kind -1.
        QCOMPARE(ReportTexts(report.mid(0, 6), names).kind, -1);
    }

    // Events handled during a wait must not run a step inside another.
    void reportDuringAWaitIsHandledAfterIt()
    {
        Wizard w;
        w.duringWait = [&] { w.feed(heard(KindDetector, 70000, 1)); };
        w.feed(ShortBytes { 0x09, 2, 0, 0, 1 }); // registered remote: waits 2000
        // The detector report fed during the 2000 ms wait is handled only after that wait, so its
        // own 1000 ms wait comes second and never inside it; deepest stays 1.
        QCOMPARE(w.delays, (QList<int> { 2000, 1000 }));
        QCOMPARE(w.deepest, 1);
        QCOMPARE(w.dialog.step, 2);
        QCOMPARE(w.dialog.LastSN, 70000u);

        // The first device again while the "other device" message waits.
        w.duringWait = [&] { w.feed(heard(KindDetector, 70000, 1)); };
        // Another detector makes the wizard wait 2000 ms. The first device, fed during that wait,
        // is handled afterwards and completes step 4, leaving the screen green for it.
        w.feed(heard(KindDetector, 555, 1));
        QCOMPARE(w.deepest, 1);
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.Edit_SN->text(), QStringLiteral("70000"));
        QCOMPARE(colour(w.dialog.Label_msg), Lime);
    }

    // Both reports of remote 4 arrive in one wait and are handled in arrival order after it. The
    // second completes the read without a wait of its own, so only one 1000 follows the 2000.
    void twoReportsInOneWaitKeepTheirOrder()
    {
        Wizard w;
        w.duringWait = [&] {
            w.feed(heard(KindRemote, 4, 1));
            w.feed(heard(KindRemote, 4, 2));
        };
        w.feed(ShortBytes { 0x09, 2, 0, 0, 1 });
        QCOMPARE(w.delays, (QList<int> { 2000, 1000 }));
        QCOMPARE(w.dialog.step, 4);
        QCOMPARE(w.dialog.Edit_Name->text(), QStringLiteral("Pilot: 4"));
    }

    // Clicking the repeat button during the first report's wait must leave nothing of that report
    // behind once the wait returns.
    void repeatDuringAWaitStartsOverCleanly()
    {
        Wizard w;
        w.duringWait = [&] { QTest::mouseClick(w.dialog.BitBtn_res, Qt::LeftButton); };
        w.feed(heard(KindDetector, 70000, 1));
        QCOMPARE(w.dialog.step, 1);
        QCOMPARE(w.dialog.LastSN, 0u);
        QVERIFY(w.dialog.Edit_SN->text().isEmpty());
        QCOMPARE(w.dialog.Label_cmd->text(),
            QString::fromUtf8("Otwórz sabotaż urządzenia lub naciśnij przycisk pilota"));
        // The next device is heard as a first report again.
        w.feed(heard(KindDetector, 555, 1));
        QCOMPARE(w.dialog.step, 2);
        QCOMPARE(w.dialog.LastSN, 555u);
    }

    // Closing inside each kind of wait: a new device's first report, a registered report, and
    // another device after a first one.
    void closingDuringAWaitLeavesPollingOn_data()
    {
        QTest::addColumn<ShortBytes>("report");
        QTest::addColumn<bool>("firstHeard");
        QTest::newRow("new device") << heard(1, 70000, 1) << false;
        QTest::newRow("registered report") << ShortBytes { 0x09, 2, 1, 0, 1 } << false;
        QTest::newRow("other device") << heard(1, 555, 1) << true;
    }

    void closingDuringAWaitLeavesPollingOn()
    {
        QFETCH(ShortBytes, report);
        QFETCH(bool, firstHeard);
        Wizard w;
        if (firstHeard)
            w.feed(heard(KindDetector, 70000, 1));
        // Closing during a wait must still leave the engine idle, with Status queued, once the
        // wait returns.
        w.duringWait = [&] { w.dialog.close(); };
        w.feed(report);
        QVERIFY(!w.dialog.isVisible());
        QVERIFY(IsSingle(w.engine.ActiveCommand, Cmd::None));
        QVERIFY(w.pending(Cmd::Status));
        // Reports after closing are not the wizard's.
        w.feed(heard(KindDetector, 777, 1));
        QVERIFY(w.pending(Cmd::Status));
    }

    // Slot 1 (offset 0) gets serial 70000 and model 2 from the device read, not detector 555 heard
    // afterwards.
    void aLaterReportDoesNotReplaceTheDeviceRead()
    {
        Wizard w;
        w.read(KindDetector, 70000, 2);
        w.feed(heard(KindDetector, 555, 5));
        QTest::mouseClick(w.dialog.BitBtn_next, Qt::LeftButton);
        QCOMPARE(ReadSerial(w.memory.ConfigImage, Mem::DetectorSerials), 70000u);
        QCOMPARE(w.memory.cfg(Mem::DetectorModels), 2);
    }

    void keyboardAndNames()
    {
        Wizard w;
        w.read(KindRemote, 12, 1);
        QVERIFY(w.dialog.BitBtn_next->isDefault());
        QVERIFY(w.dialog.BitBtn_next->font().bold());
        // Every widget that takes focus needs an accessible name; labels and Qt's own children,
        // whose names start with qt_, are skipped.
        for (QWidget* c : w.dialog.findChildren<QWidget*>())
            if (c->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(c)
                && !c->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
        // Return is Next: stored, and the wizard starts over.
        QTest::keyClick(&w.dialog, Qt::Key_Return);
        QCOMPARE(ReadSerial(w.memory.ConfigImage, Mem::RemoteSerials), 12u);
        QCOMPARE(w.dialog.step, 1);
        // Escape closes and polling resumes.
        QTest::keyClick(&w.dialog, Qt::Key_Escape);
        QVERIFY(!w.dialog.isVisible());
        QVERIFY(w.pending(Cmd::Status));
        QVERIFY(IsSingle(w.engine.ActiveCommand, Cmd::None));
    }

    void mainWindowOpensTheWizard()
    {
        QTemporaryDir dir;
        // Points the data home at the temporary folder, so data paths resolved through it fall
        // there.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        TForm1 form(settings, {}, dir.filePath(QStringLiteral("no-such-port")));
        // The wizard exists as soon as the main window does, as its child.
        QVERIFY(form.FormNewDev);
        QCOMPARE(form.FormNewDev->parent(), &form);

        // With Login still queued, the toolbar action does not open the wizard.
        form.Engine.PendingCommand = ShortBytes { Cmd::Login };
        form.TB_addClick();
        QVERIFY(!form.FormNewDev->isVisible());

        // The test page's way: no queue check.
        form.ShowNewDeviceDialog();
        QVERIFY(form.FormNewDev->isVisible());
        QVERIFY(IsSingle(form.Engine.PendingCommand, Cmd::Listen));
        // The main window passes reply 09 on to its wizard.
        form.Rx_NEW_DEVICE(heard(KindRemote, 12, 1));
        QCOMPARE(form.FormNewDev->step, 2);
        form.FormNewDev->close();

        // With nothing queued, the action opens the wizard again, back at step 1.
        form.Engine.PendingCommand = ShortBytes { Cmd::None };
        form.TB_addClick();
        QVERIFY(form.FormNewDev->isVisible());
        QCOMPARE(form.FormNewDev->step, 1);
        form.FormNewDev->close();

        // Never under a read or a write: listening would drop it half done.
        for (const uint8_t code : { Cmd::ReadBlock, Cmd::WriteBlock, Cmd::EndOfWrite }) {
            // Each of these active commands blocks both ways of opening, stays active, and puts a
            // message starting with Trwa in the third status panel.
            form.Engine.ActiveCommand = ShortBytes { code };
            form.TB_addClick();
            form.ShowNewDeviceDialog();
            QVERIFY(!form.FormNewDev->isVisible());
            QVERIFY(IsSingle(form.Engine.ActiveCommand, code));
            QVERIFY(form.StatusPanels[2]->text().startsWith(QStringLiteral("Trwa ")));
        }
    }
};

QTEST_MAIN(TestNewDeviceDialog)
#include "tst_newdevicedialog.moc"
