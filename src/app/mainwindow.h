#pragma once
// The main window: toolbar, status strip, progress strip, the pages, the
// status bar, the menus and the timers. It owns the port, the engine and the
// configuration, and is the engine's and the status panel's host.
#include "config/controllermemory.h"
#include "config/datafile.h"
#include "config/datafilecommands.h"
#include "config/delay.h"
#include "config/namesstore.h"
#include "editors/page.h"
#include "link/comm64.h"
#include "protocol/commandengine.h"
#include "protocol/enginehost.h"
#include "protocol/levels.h"
#include "protocol/livestatus.h"
#include "status/statuspanelhost.h"
#include "status/testtools.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

class ClosingGuard;
class IndicatorLamp;
class JournalService;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class ReportCommands;
class Settings;
class StatusPanel;
class TAboutBox;
class TFormComm;
class TFormNewDev;
class TForm_Delay;
class TestPage;
class DiagPage;
class WykrPage;
class WavePlayer;

class TForm1 : public QMainWindow, public EngineHost, public StatusPanelHost
{
    Q_OBJECT
public:
    // arguments: the command line after the program name ("/qdkm" first for
    // service mode). portOverride, when not empty, replaces the stored "RS".
    TForm1(Settings& settings, const QStringList& arguments, const QString& portOverride = QString(),
        QWidget* parent = nullptr);
    ~TForm1() override;

    // Configuration and link, in the order they are built.
    ControllerIdentity Identity;
    ControllerMemory Memory { Identity };
    NamesStore Names;
    DataFiles Files;
    DataFileCommands FileCommands { Files, { Identity, Memory.ConfigImage, Memory.ModuleCopy, Names } };
    LiveStatus Live;
    TComm64 Comm;
    CommandEngine Engine { Comm, Memory, Identity, *this };

    // Layout.
    QWidget* Panel9 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* TB_load = nullptr;
    QToolButton* TB_save = nullptr;
    QToolButton* TB_RD = nullptr;
    QToolButton* TB_WR = nullptr;
    QToolButton* TB_br = nullptr;
    QToolButton* TB_add = nullptr;
    QToolButton* TB_RS232 = nullptr;
    IndicatorLamp* Com_ind = nullptr;
    StatusPanel* Panel13 = nullptr;
    QWidget* PanelProgress = nullptr;
    QProgressBar* PgBar1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TestPage* TS_testy = nullptr; // service mode only
    DiagPage* TS_diag = nullptr;
    WykrPage* TS_wykr = nullptr; // service mode only
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] {};
    int StatusBarTag = 0;
    QMenu* Komunikacja1 = nullptr;
    QAction* Synchronizujwszystkieurzdzenia1 = nullptr;
    QMenu* Styl1 = nullptr;

    // Report, "changes to be written" and the comparison with a data file.
    ReportCommands* Reports = nullptr;
    TFormComm* FormComm = nullptr;
    TFormNewDev* FormNewDev = nullptr;
    TForm_Delay* Form_Delay = nullptr;
    ClosingGuard* Closing = nullptr;
    JournalService* Journal = nullptr; // "Dziennik"
    QTimer Timer1;

    // The pages in their order; later pages replace the empty placeholders.
    QWidget* page(const char* name) const;
    void setPage(const char* name, QWidget* page);
    // What the pages are built with.
    PageContext pageContext();

    // Handlers.
    void FormShow();
    void FormDestroy();
    void IdleRefresh();
    void PageControl1Change();
    void Timer1Timer();
    void CommOpen();
    void CommLost();
    // Every way the port closes ends here, so panel, actions and any offer
    // still waiting show the port closed.
    void PortClosed();
    void Com_indMouseDown();
    void Com_indMouseUp();
    void TB_RDClick();
    void TB_WRClick();
    void TB_brClick();
    void TB_addClick();
    void TB_RS232Click();
    void TB_loadClick();
    void TB_saveClick();
    void Zapiszjako1Click();
    void Wyj1Click();
    void Komunikacja1Click();
    void Synchronizujwszystkieurzdzenia1Click();
    void Ustawieniaproducenta1Click();
    void O1Click();
    void Styl1Click(const QString& styleName);
    bool serviceMode() const { return serviceMode_; }

    // Tests answer the modal boxes through this instead of a person.
    std::function<MsgAnswer(const QString& text, MsgKind kind, MsgButtons buttons, bool defaultNo)>
        MessageHook;
    // File dialogs the same way: (folder, proposed name) -> chosen path.
    std::function<QString(bool save, const QString& folder, const QString& name)> FileDialogHook;
    // Opens the new-device wizard; TB_addClick only when nothing is queued,
    // the test page's Button5 without that check.
    std::function<void()> ShowNewDeviceDialog;

    // A modal Yes/No question; defaultNo makes No the Return answer.
    MsgAnswer ask(const QString& text, MsgKind kind, bool defaultNo);
    MsgAnswer showMessage(const QString& text, MsgKind kind, MsgButtons buttons, bool defaultNo);

    // EngineHost
    void STATupdate(const ShortBytes& frame) override;
    void Memo1Add(const QString& line) override { tests_->Memo1Add(line); }
    bool Memo1Kept() override { return tests_->Memo1Kept(); }
    void Memo4Add(const QString& line) override { tests_->Memo4Add(line); }
    void Memo5Add(const QString& line) override { tests_->Memo5Add(line); }
    void DecodeTraceA0(const ShortBytes& fromLength) override { tests_->DecodeTraceA0(fromLength); }
    void DecodeTrace90(const ShortBytes& payload) override { tests_->DecodeTrace90(payload); }
    MsgAnswer MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons) override;
    void ShowRefusal(const QString& why) override;
    void PBar_set(int min, int max) override;
    void PBar_clr() override;
    void PBar_position(int position) override;
    void Update_() override { PageControl1Change(); }
    void BlinkLamp() override;
    void LinkStale(const QString& why) override { showRadioEvent(why); }
    void Rx_NEW_DEVICE(const ShortBytes& payload) override;
    void LevelReply(const ShortBytes& payload) override;
    void RfLevel(uint8_t level) override;
    void Wykres(const ShortBytes& frame) override;
    void SirenDeleted(int sirenIndex, int progressValue, uint32_t serial) override;
    ShortBytes RawCommand() override { return tests_->RawCommand(); }

    // StatusPanelHost
    bool portOpen() override;
    void closePortByIndicator() override { Com_indMouseUp(); }
    void showStatusError(const QString& text) override { MessageDlg(text, MsgKind::Error, MsgButtons::Ok); }
    bool hexPageShown() override;
    void linkDown() override;
    void controllerSupported(const QByteArray& versionText, bool hexShown) override;
    void queueSirenCommand(const ShortBytes& command) override { Engine.ForceCommand(command); }
    bool PlayWave(const QString& name) override;
    void beep() override;
    void showRadioEvent(const QString& text) override;
    void addRadioEventLine(const QString& line) override { tests_->Memo2Add(line); }
    void setUptimeText(const QString& text) override { tests_->setUptimeText(text); }
    bool alarmOut1Checked() override { return tests_->alarmOut1Checked(); }
    bool alarmIn2Checked() override { return tests_->alarmIn2Checked(); }
    bool rxBeepChecked() override { return tests_->rxBeepChecked(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate(const QString& portOverride);
    void buildToolbar();
    void buildMenus();
    void buildPages();
    void buildStatusBar();
    void buildStyles();
    void setStatusPanel(int index, const QString& text);
    QString chooseFile(bool save, const QString& folder, const QString& name);
    void afterFileCommand(FileCommandResult result);

    Settings& settings_;
    EventLoopDelayer delayer_;
    WavePlayer* player_ = nullptr;
    bool serviceMode_ = false;
    // The test page in service mode, else a stand-in without widgets.
    TestTools noTestPage_;
    TestTools* tests_ = &noTestPage_;
    bool destroyed_ = false;
    QString portOverride_;
    QString storedPort_;
    // Form's Tag: the idle handler has opened the port once.
    int Tag = 0;
    // What the idle handler last showed: it runs after every received byte.
    struct IdleShown {
        bool valid = false;
        bool open = false;
        QString dataFile, device;
    } idleShown_;
    // The port went away by itself; the port dialog opens it again.
    bool portLost_ = false;
    // Message boxes open now (nested ones count each).
    int openBoxes_ = 0;
    QMetaObject::Connection idleConnections_[2]; // aboutToBlock, awake
    static constexpr int IdleEveryMs = 100;
    QElapsedTimer sinceIdle_;
    void stopIdleWatch();
    // The idle refresh without its one-time opening of the port.
    void showPortAndActions();
    QList<QKeySequence> menuShortcuts_;
    std::vector<QPointer<QWidget>> dataButtons_; // TB_add, BB_kasRSSI, BB_KasMTMP, BB_wykr
};
