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
#include "status/livestatus.h"
#include "status/statuspanelhost.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

class IndicatorLamp;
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
class TForm_Delay;
class TestPage;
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
    TestPage* TS_testy = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] {};
    int StatusBarTag = 0;
    QMenu* Komunikacja1 = nullptr;
    QAction* Synchronizujwszystkieurzdzenia1 = nullptr;
    QMenu* Styl1 = nullptr;

    // Texts of the chart page's scale boxes (SpinEdit3..12) and pacing box
    // (SpinEdit2), kept with the settings until that page shows them.
    QStringList diagSE;
    QString SpinEdit2;

    // Report, "changes to be written" and the comparison with a data file.
    ReportCommands* Reports = nullptr;
    TFormComm* FormComm = nullptr;
    TForm_Delay* Form_Delay = nullptr;
    QTimer Timer1;
    QTimer IdleTimer;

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
    // The new-device wizard, when it exists.
    std::function<void()> ShowNewDeviceDialog;

    // A modal Yes/No question; defaultNo makes No the Return answer.
    MsgAnswer ask(const QString& text, MsgKind kind, bool defaultNo);
    MsgAnswer showMessage(const QString& text, MsgKind kind, MsgButtons buttons, bool defaultNo);

    // EngineHost
    void STATupdate(const ShortBytes& frame) override;
    void Memo1Add(const QString& line) override;
    void Memo4Add(const QString& line) override;
    void Memo5Add(const QString& line) override;
    void DecodeTraceA0(const ShortBytes&) override { }
    void DecodeTrace90(const ShortBytes&) override { }
    MsgAnswer MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons) override;
    void PBar_set(int min, int max) override;
    void PBar_clr() override;
    void PBar_position(int position) override;
    void Update_() override { PageControl1Change(); }
    void BlinkLamp() override;
    void Rx_NEW_DEVICE(const ShortBytes&) override { }
    void LevelReply(const ShortBytes&) override { }
    void RfLevel(uint8_t) override { }
    void Wykres(const ShortBytes&) override { Engine.ActiveCommand = ShortBytes { Cmd::None }; }
    void SirenDeleted(int sirenIndex, int progressValue) override;
    ShortBytes RawCommand() override { return ShortBytes { Cmd::Status }; }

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
    void addRadioEventLine(const QString& line) override;
    void setUptimeText(const QString& text) override;
    bool alarmOut1Checked() override;
    bool alarmIn2Checked() override;
    bool rxBeepChecked() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate(const QStringList& arguments, const QString& portOverride);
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
    bool destroyed_ = false;
    QString portOverride_;
    QString storedPort_;
    // Form's Tag: the idle handler has opened the port once.
    int Tag = 0;
    // Message boxes open now (nested ones count each).
    int openBoxes_ = 0;
    QMetaObject::Connection idleConnection_;
    std::vector<QPointer<QWidget>> dataButtons_; // TB_add, BB_kasRSSI, BB_KasMTMP, BB_wykr
};
