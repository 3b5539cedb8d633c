// Every user action fired while a read, and while a write, is on the line,
// in a real window against kvrsim: the transfer ends byte-exact (and a
// write with its 04), or as a failure the user is told about. Never a half
// read image that counts as loaded, never a half written controller in
// silence.
#include "app/mainwindow.h"
#include "app/portdialog.h"
#include "editors/gridview.h"
#include "editors/inputspage.h"
#include "enroll/newdevicedialog.h"
#include "simwindow.h"
#include "status/diagpage.h"
#include "status/lamp.h"
#include "status/testpage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace
{
using Action = std::function<void(TForm1&)>;

// Looks up a descendant of the window by type and object name, so the actions can reach menu
// entries and widgets that the window does not expose as members.
template <class T> T* child(TForm1& f, const char* name)
{
    return f.findChild<T*>(QString::fromLatin1(name));
}

// Used for the menu entries under the communication menu. "menu Otwórz" triggers its action
// directly, without calling this menu handler first.
void trigger(TForm1& f, const char* name)
{
    // As the menu opened by the user would be: its handler runs first.
    f.Komunikacja1Click();
    child<QAction>(f, name)->trigger();
}

// Makes the named tab current before a button on it is clicked, as a user would have to.
void showPage(TForm1& f, const char* name)
{
    f.PageControl1->setCurrentWidget(child<QWidget>(f, name));
}

// One row of the table: the name becomes part of the data tag, and the action is what the row
// fires mid-transfer.
struct Named {
    const char* name;
    Action act;
};

// The list is built again on every call. The data function stores an index into it and the test
// calls userActions()[action], so both calls must give the same order. For example, index 2 is
// always "toolbar Dodaj".
QList<Named> userActions()
{
    return {
        { "toolbar Odczytaj", [](TForm1& f) { f.TB_RD->click(); } },
        { "toolbar Zapisz", [](TForm1& f) { f.TB_WR->click(); } },
        { "toolbar Dodaj", [](TForm1& f) { f.TB_add->click(); } },
        { "menu Odczyt (Ctrl+O)", [](TForm1& f) { trigger(f, "Odczyt1"); } },
        { "menu Zapis (Ctrl+Z)", [](TForm1& f) { trigger(f, "Zapis1"); } },
        { "menu Dodaj (Ctrl+D)", [](TForm1& f) { trigger(f, "Dodaj1"); } },
        { "menu Synchronizuj", [](TForm1& f) { trigger(f, "Synchronizujwszystkieurzdzenia1"); } },
        { "menu Ustawienia producenta", [](TForm1& f) { trigger(f, "Ustawieniaproducenta1"); } },
        { "menu Otwórz", [](TForm1& f) { child<QAction>(f, "Otwrz1")->trigger(); } },
        { "Kasuj pomiary",
            [](TForm1& f) {
                showPage(f, "TS_diag");
                f.TS_diag->BB_kasRSSI->click();
            } },
        { "Kasuj pamięć sab.",
            [](TForm1& f) {
                showPage(f, "TS_diag");
                f.TS_diag->BB_KasMTMP->click();
            } },
        { "433 MHz",
            [](TForm1& f) {
                showPage(f, "TS_diag");
                f.TS_diag->BB_wykr->click();
            } },
        { "usuń sygnalizator",
            [](TForm1& f) {
                showPage(f, "TS_SYG");
                auto* page = child<InputsPage>(f, "TS_SYG");
                // A grid cell is selected first, so that the delete button has a chosen row to act
                // on.
                page->SG_syg->setCurrentCell(1, 1);
                page->BB_usyg->click();
            } },
        { "Testy SendCmd",
            [](TForm1& f) {
                f.TS_testy->Edit1->setText(QStringLiteral("02"));
                f.TS_testy->Button3->click();
            } },
        { "Testy TX only", [](TForm1& f) { f.TS_testy->CB_TX->setChecked(true); } },
        { "Testy 0C", [](TForm1& f) { f.TS_testy->Button1->click(); } },
        { "Testy HRN",
            [](TForm1& f) {
                f.TS_testy->setSirenItem(0, 1);
                f.TS_testy->Btn_HRNsen->click();
            } },
        { "Testy resync zmienione", [](TForm1& f) { f.TS_testy->Button2->click(); } },
        { "Testy resync wszystkie", [](TForm1& f) { f.TS_testy->Button4->click(); } },
        { "Testy nowe urządzenie", [](TForm1& f) { f.TS_testy->Button5->click(); } },
        { "wskaźnik portu", [](TForm1& f) { QTest::mouseClick(f.Com_ind, Qt::LeftButton); } },
        { "port RS-232",
            [](TForm1& f) {
                // The accept is queued before the click so that it fires while the port dialog is
                // open, and the click's call can then return.
                QTimer::singleShot(300, f.FormComm, &QDialog::accept);
                f.TB_RS232->click();
            } },
        { "toolbar Przerwij", [](TForm1& f) { f.TB_br->click(); } },
        { "menu Przerwij (Ctrl+P)", [](TForm1& f) { trigger(f, "Przerwij1"); } },
    };
}

constexpr int Slow = 150; // ms a reply: a read of 8 blocks takes over a second
// AreaStart and AreaEnd form a half-open range: AreaEnd is one past Mem::ConfigAreaEnd, so end
// minus start is a byte count for bytesOf and sim dumps.
constexpr int AreaStart = Mem::ConfigAreaStart;
constexpr int AreaEnd = Mem::ConfigAreaEnd + 1;

// Copies bytes [from, to) of the image. With from 0x1000 and to 0x1010, that is 16 bytes.
QByteArray bytesOf(const MemoryImage& image, int from, int to)
{
    return QByteArray(reinterpret_cast<const char*>(image.data() + from), to - from);
}
} // namespace

// Every row shares one kvrsim and one window, in the order QtTest runs them. Each row starts by
// restoring a known state through ready().
class TestBusySim : public QObject
{
    Q_OBJECT

    QTemporaryDir logDir_;
    // kvrsim is started with --log into logDir_, so the write rows can read back the frames it
    // saw.
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<WindowEnv> env_;
    std::unique_ptr<TForm1> form_;
    // Holds the texts of the message boxes since the row began. The hook records them and answers
    // them.
    QStringList messages_;
    // Every 1.5 s, rejects whatever modal dialog is active, so an action that opens a dialog
    // cannot block the row.
    QTimer closer_;
    // Counts the rows run so far, so each row writes a byte value no earlier row used.
    int round_ = 0;

    QString logPath() const { return logDir_.filePath(QStringLiteral("sim.log")); }

    // The rig as the previous row may have left it: dialogs closed, the port
    // open, logged in, the configuration read, nothing in flight.
    bool ready()
    {
        TForm1& f = *form_;
        // Clears the slow mode or any other fault that a failed earlier row left on.
        sim_->command(QStringLiteral("fault none"));
        f.TS_testy->CB_TX->setChecked(false);
        if (f.FormNewDev->isVisible())
            f.FormNewDev->reject();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form_RSSI"))
                w->close();
        // Reopens the port the way a user would, by clicking the port indicator.
        if (!f.Comm.Enabled())
            QTest::mouseClick(f.Com_ind, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return f.Engine.Conn.Connected; }, 15000))
            return false;
        const auto idle = [&] { return !f.Engine.TransferInProgress() && f.Engine.NothingQueued(); };
        // An earlier row may have cut a read short. In that case the image is read again, starting
        // only on an idle line.
        if (!f.Engine.Transfer.DataLoaded) {
            if (!QTest::qWaitFor(idle, 10000))
                return false;
            f.TB_RDClick();
            if (!QTest::qWaitFor([&] { return f.Engine.Transfer.DataLoaded && idle(); }, 20000))
                return false;
        }
        // Ready only when no transfer runs and nothing is queued.
        return QTest::qWaitFor(idle, 10000);
    }

    // Plain substring match over every recorded message text.
    bool told(const char* what) const
    {
        for (const QString& m : messages_)
            if (m.contains(QString::fromUtf8(what)))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        sim_ = std::make_unique<SimProcess>(QStringList { QStringLiteral("--log"), logPath() });
        QVERIFY2(!sim_->portPath().isEmpty(), qPrintable(sim_->startError()));
        // A siren to delete.
        QVERIFY(sim_->poke(Mem::SirenSerials, QByteArray::fromHex("00000001")));
        env_ = std::make_unique<WindowEnv>();
        env_->settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim_->portPath());
        form_ = std::make_unique<TForm1>(env_->settings, QStringList { QStringLiteral("/qdkm") });
        TForm1& f = *form_;
        // Answers Yes to every box, so confirmation prompts let the action go ahead. The text is
        // kept for told().
        f.MessageHook = [this](const QString& text, MsgKind, MsgButtons, bool) {
            messages_ << text;
            return MsgAnswer::Yes;
        };
        // Every file dialog returns an empty path.
        f.FileDialogHook = [](bool, const QString&, const QString&) { return QString(); };
        // A dialog an action left open (the wizard, a progress box) is closed
        // as a person would after a moment.
        closer_.setInterval(1500);
        connect(&closer_, &QTimer::timeout, this, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        closer_.start();
        f.resize(1100, 760);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Yes to the prompt after login lets the first connection load the configuration before
        // any row runs.
        QTRY_VERIFY_WITH_TIMEOUT(f.Engine.Transfer.DataLoaded, 40000);
    }

    void cleanupTestCase()
    {
        closer_.stop();
        form_.reset();
        sim_.reset();
    }

    // Gives two rows per action, one during a read ("odczyt") and one during a write ("zapis").
    // With the 24 actions listed, that is 48 rows.
    void actionDuringTransfer_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("action");
        const QList<Named> all = userActions();
        for (const bool write : { false, true })
            for (int i = 0; i < all.size(); ++i)
                QTest::addRow("%s: %s", write ? "zapis" : "odczyt", all[i].name) << write << i;
    }
    void actionDuringTransfer()
    {
        QFETCH(bool, write);
        QFETCH(int, action);
        TForm1& f = *form_;
        CommandEngine& e = f.Engine;
        QVERIFY(ready());
        messages_.clear();
        ++round_;
        // Round 1 gives 0x41. Across the 48 rows the mark stays below 0x71, so it never repeats.
        const uint8_t mark = uint8_t(0x40 + round_);
        // Bytes in several blocks, so a transfer cut short shows.
        const int spots[] = { 0x10E1, 0x1250, 0x1390, 0x13C8 };
        // For a write, the mark goes into the window's image so that the write must carry it. For
        // a read, it is put into the controller so that the read must bring it back.
        if (write) {
            for (int a : spots)
                f.Memory.cfg(a) = mark;
        } else {
            for (int a : spots)
                QVERIFY(sim_->poke(a, QByteArray(1, char(mark))));
        }
        // Slow replies stretch the transfer so that the action lands in the middle of it.
        QVERIFY(sim_->command(QStringLiteral("fault slow %1").arg(Slow)).startsWith(QLatin1String("OK")));
        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Seeks to the end, so the later readAll holds only this row's frames.
        log.seek(log.size());

        if (write)
            f.TB_WRClick();
        else
            f.TB_RDClick();
        // The first block is in, the rest is still to come.
        const auto onLine
            = [&](uint8_t code) { return !e.ActiveCommand.isEmpty() && e.ActiveCommand[0] == code; };
        // Waits until the transfer is past its first block. For a write, the first spot no longer
        // differs. For a read, a block read is active and XferAddr has reached 0x1080.
        QTRY_VERIFY_WITH_TIMEOUT(write ? onLine(Cmd::WriteBlock) && !f.Memory.Differs(spots[0], 1)
                                       : onLine(Cmd::ReadBlock) && e.Transfer.XferAddr >= 0x1080,
            5000);
        QVERIFY(e.TransferInProgress());
        QVERIFY2(!e.Transfer.DataLoaded || write, "a read under way counts as loaded");

        userActions()[action].act(f);
        if (write && QByteArray(QTest::currentDataTag()).endsWith("toolbar Dodaj"))
            f.grab().save(QStringLiteral(TEST_BUILD_DIR "/busy_refused.png"));

        // After the transfer ends, the fault is lifted and the test waits two slow replies (300
        // ms) so any late reply has landed before the check.
        QTRY_VERIFY_WITH_TIMEOUT(!e.TransferInProgress(), 20000);
        sim_->command(QStringLiteral("fault none"));
        QTest::qWait(Slow * 2);

        if (!write) {
            // Pending synchronisation flags are not read back.
            const int end = f.Memory.SyncFlagsPending() ? int(Mem::SyncFlags) : AreaEnd;
            // A read that counts as loaded must match the controller byte for byte in both copies.
            // Otherwise the user must have been told the read was cut short.
            if (e.Transfer.DataLoaded) {
                const QByteArray controller = sim_->dump(AreaStart, end - AreaStart);
                QCOMPARE(bytesOf(f.Memory.ModuleCopy, AreaStart, end).toHex(), controller.toHex());
                QCOMPARE(bytesOf(f.Memory.ConfigImage, AreaStart, end).toHex(), controller.toHex());
            } else {
                QVERIFY2(told("Odczyt danych przerwany"), qPrintable(messages_.join(" | ")));
            }
            return;
        }
        const int from = e.Transfer.WriteStart;
        const QByteArray controller = sim_->dump(from, AreaEnd - from);
        // The user's values are still there, sent or to be sent.
        for (int a : spots)
            QCOMPARE(f.Memory.cfg(a), mark);
        // Finds the last logged block frame, then looks for the write's closing frame after it. If
        // the controller differs from the image, or that closing frame is missing, the user must
        // have been told.
        const QString frames = QString::fromLatin1(log.readAll());
        const qsizetype lastBlock
            = frames.lastIndexOf(QRegularExpression(QStringLiteral(" RX FF FF .. 01 ")));
        const bool closed = frames.indexOf(QStringLiteral(" RX FF FF 03 04"), lastBlock) > lastBlock;
        if (controller != bytesOf(f.Memory.ConfigImage, from, AreaEnd) || !closed)
            QVERIFY2(told("Zapis danych przerwany"),
                qPrintable(QStringLiteral("controller %1 04, told: ").arg(closed ? "got" : "missed")
                    + messages_.join(" | ")));
    }
};

KVR_E2E_MAIN(TestBusySim)

#include "tst_busy_sim.moc"
