/*
 * Builds and runs the main window around one serial port and one command engine. The pages share
 * the engine through pageContext. The engine calls back here for progress, status frames, messages
 * and port events, and the window passes them on to the status panel, the journal service and the
 * pages. The event loop's idle moments open the port and refresh the title, status panel and
 * button states. A close goes through ClosingGuard before the place and port settings are written.
 * Service mode adds three pages and the transmitter-empty event.
 */
#include "app/mainwindow.h"

#include "app/aboutbox.h"
#include "app/accessiblenames.h"
#include "app/closingguard.h"
#include "app/portdialog.h"
#include "app/progressdialog.h"
#include "app/reportcommands.h"
#include "app/toolicons.h"
#include "app/waveplayer.h"
#include "config/delay.h"
#include "config/programinfo.h"
#include "config/settings.h"
#include "config/textutil.h"
#include "editors/detectorspage.h"
#include "editors/hexpage.h"
#include "editors/inputspage.h"
#include "editors/outputspage.h"
#include "editors/remotespage.h"
#include "enroll/newdevicedialog.h"
#include "journal/journalservice.h"
#include "link/frame.h"
#include "link/portnames.h"
#include "protocol/loginfiles.h"
#include "status/diagpage.h"
#include "status/journalpage.h"
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "status/testpage.h"
#include "status/wykrpage.h"
#include "ui/pagekeys.h"
#include "ui/windowplace.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const QString Caption = QStringLiteral("KVR soft");
const QColor LampGray(0x80, 0x80, 0x80);
const QColor LampGreen(0x00, 0x80, 0x00);
const QColor LampTeal(0x00, 0x80, 0x80);

// Unpacks a 0xRRGGBB value: for example, 0x123456 gives red 18, green 52 and blue 86. BlinkLamp
// packs colours the other way.
QColor rgb(uint32_t c)
{
    return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
}

// One tab as built: the object name used by page lookups, the tab caption, and whether the tab
// exists only in service mode.
struct PageInfo {
    const char* name;
    const char* caption;
    bool serviceOnly;
};
// The pages of PageControl1, in order.
const PageInfo Pages[] = {
    { "TS_OUTS", "Czasy/Wyjścia", false },
    { "TS_czujki", "Czujki", false },
    { "TS_PLT", "Piloty", false },
    { "TS_SYG", "Wejścia/sygnalizatory", false },
    { "TS_diag", "Diagnostyka", false },
    { "TS_dziennik", "Dziennik", false },
    { "TS_HEX", "HEX", true },
    { "TS_testy", "Testy", true },
    { "TS_wykr", "TS_wykr", true },
};
} // namespace

// Build order matters. The toolbar comes before its panel is laid out. The journal service comes
// before buildPages, because the journal page takes it. The pages come before buildMenus, because
// the reports use PageControl1. buildMenus comes before FormCreate, whose buildStyles fills Styl1.
TForm1::TForm1(Settings& settings, const QStringList& arguments, const QString& portOverride, QWidget* parent)
    : QMainWindow(parent)
    , settings_(settings)
{
    setObjectName(QStringLiteral("Form1"));
    player_ = new WavePlayer(this);
    Comm.setBaudRate(cbr4800);
    Comm.setDatabits(da8);
    Comm.setParity(paNone);
    Comm.setStopbits(sb1_0);
    // Received bytes and an empty transmitter go to the engine, and loss of the port goes to
    // CommLost. The destructor clears these callbacks before closing the port.
    Comm.OnRxCharSignal = [this](TComm64* sender, int count) { Engine.Link.CommRxCharSignal(sender, count); };
    Comm.OnTxEmptySignal = [this](TComm64*) { Engine.TxEmptyHandler(); };
    Comm.OnPortLost = [this](TComm64*) { CommLost(); };
    Engine.Delay = [this](int ms) { delayer_.Delay(ms); };
    Engine.Conn.Files = DataFileLogin(Files, settings_, Names, Identity, Memory, *this);
    // The overwrite question defaults to No, so only an explicit Yes replaces the names.
    FileCommands.ConfirmNamesOverwrite = [this](const QString& question) {
        return ask(question, MsgKind::Warning, true) == MsgAnswer::Yes;
    };
    Engine.Conn.SetInitialPassword(ReadInitialPassword(settings_));

    // Service mode needs /qdkm as exactly the first argument. Anywhere else in the list it has no
    // effect.
    serviceMode_ = !arguments.isEmpty() && arguments.first() == QLatin1String("/qdkm");
    // Modem lines and line errors are not watched: the event thread sleeps
    // until bytes come. An empty transmitter matters only to "TX only", a
    // service switch; elsewhere it would wake the window once a request.
    Comm.setMonitorEvents(serviceMode_ ? EventSet({ evRxChar, evTxEmpty }) : EventSet({ evRxChar }));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    setCentralWidget(central);
    buildToolbar();
    col->addWidget(Panel9);
    Panel13 = new StatusPanel(*this, Identity, Memory, Names, Live, central);
    col->addWidget(Panel13);
    PanelProgress = new QWidget(central);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    auto* pl = new QHBoxLayout(PanelProgress);
    pl->setContentsMargins(2, 2, 2, 2);
    PgBar1 = new QProgressBar(PanelProgress);
    PgBar1->setObjectName(QStringLiteral("PgBar1"));
    PgBar1->setMaximumHeight(18);
    PgBar1->setAccessibleName(QStringLiteral("Postęp transmisji"));
    pl->addWidget(PgBar1);
    col->addWidget(PanelProgress);
    Journal = new JournalService(settings_, Identity, Memory, Names, Engine.Transfer, this);
    connect(Journal, &JournalService::notice, this, &TForm1::showRadioEvent);
    Engine.Conn.LoginDone
        = [this](LoginOutcome outcome, uint32_t serial) { Journal->login(outcome, serial); };
    buildPages();
    col->addWidget(PageControl1, 1);
    buildStatusBar();
    buildMenus();

    // Filtering the whole application lets eventFilter see shortcut overrides from every widget.
    // eventFilter itself acts only on widgets in this window.
    qApp->installEventFilter(this);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // RW_Timer and MsgTimer are wired to their handlers by the engine itself.

    FormCreate(portOverride);
    Journal->start();

    FormComm = new TFormComm(
        Comm, [] { return PortNames(); }, this);
    FormNewDev = new TFormNewDev(pageContext(), this);
    // Opens the enrolment dialog only when the engine may start a new action. Both the toolbar and
    // the test page go through here.
    ShowNewDeviceDialog = [this] {
        if (Engine.MayStart())
            FormNewDev->open();
    };
    Form_Delay = new TForm_Delay(this);
    Closing = new ClosingGuard(Engine, Memory, *this, [this] { TB_saveClick(); });
    // Pages are named from their tabs first, so that fields which fall back to their page's name
    // find one.
    NameForAssistiveTools(PageControl1);
    NameForAssistiveTools(this);
    // Timer1 starts last, once everything its handler touches exists.
    Timer1.start();
}

TForm1::~TForm1()
{
    // The idle handlers use members, so they are disconnected from the dispatcher before those
    // members go. FormDestroy runs here only if closeEvent has not already run it.
    stopIdleWatch();
    if (!destroyed_)
        FormDestroy();
    Engine.RW_Timer.stop();
    Engine.MsgTimer.stop();
    // The port callbacks are cleared before Close, so the port no longer calls into this window
    // while it is being destroyed.
    Comm.OnRxCharSignal = nullptr;
    Comm.OnTxEmptySignal = nullptr;
    Comm.OnPortLost = nullptr;
    Comm.Close();
}

void TForm1::buildToolbar()
{
    Panel9 = new QWidget(this);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    auto* row = new QHBoxLayout(Panel9);
    row->setContentsMargins(2, 2, 8, 2);
    ToolBar1 = new QToolBar(Panel9);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(48, 48));
    // Each button is 103 by 54 with a 48-pixel icon, and its hint is its tooltip. Because it has
    // no text, assistive tools name it from that hint.
    auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& hint,
                      void (TForm1::*handler)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(48, 48));
        b->setFixedSize(103, 54);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, handler);
        ToolBar1->addWidget(b);
        return b;
    };
    TB_load = button(
        "TB_load", QStyle::SP_DialogOpenButton, QStringLiteral("Otwórz plik danych"), &TForm1::TB_loadClick);
    TB_save = button(
        "TB_save", QStyle::SP_DialogSaveButton, QStringLiteral("Zapisz plik danych"), &TForm1::TB_saveClick);
    ToolBar1->addSeparator();
    TB_RD = button(
        "TB_RD", QStyle::SP_ArrowDown, QStringLiteral("Odczytaj dane z modułu"), &TForm1::TB_RDClick);
    TB_WR = button("TB_WR", QStyle::SP_ArrowUp, QStringLiteral("Zapisz dane do modułu"), &TForm1::TB_WRClick);
    TB_br
        = button("TB_br", QStyle::SP_BrowserStop, QStringLiteral("Przerwij transmisję"), &TForm1::TB_brClick);
    ToolBar1->addSeparator();
    TB_add = button(
        "TB_add", QStyle::SP_FileDialogNewFolder, QStringLiteral("Dodaj urządzenie"), &TForm1::TB_addClick);
    ToolBar1->addSeparator();
    TB_RS232
        = button("TB_RS232", QStyle::SP_ComputerIcon, QStringLiteral("Port RS-232"), &TForm1::TB_RS232Click);
    // The standard icon given above is replaced by the serial-port picture.
    TB_RS232->setIcon(SerialPortIcon());
    ToolBar1->addSeparator();
    row->addWidget(ToolBar1);
    row->addStretch(1);

    Com_ind = new IndicatorLamp(QStringLiteral("Com_ind"), Panel9);
    Com_ind->setOpaqueOnWindow(true);
    Com_ind->setFixedSize(130, 40);
    Com_ind->setFocusPolicy(Qt::StrongFocus);
    Com_ind->setFontColour(Qt::yellow);
    Com_ind->setBold(true);
    Com_ind->setFill(LampGray);
    // Pressing turns the lamp teal and releasing toggles the port. Hovering turns its text white,
    // and leaving turns it back to yellow.
    connect(Com_ind, &IndicatorLamp::pressed, this, [this](QMouseEvent*) { Com_indMouseDown(); });
    connect(Com_ind, &IndicatorLamp::released, this, [this](QMouseEvent*) { Com_indMouseUp(); });
    connect(Com_ind, &IndicatorLamp::entered, this, [this] { Com_ind->setFontColour(Qt::white); });
    connect(Com_ind, &IndicatorLamp::left, this, [this] { Com_ind->setFontColour(Qt::yellow); });
    row->addWidget(Com_ind);
    // The first entry of dataButtons_ is always TB_add. setPage cuts the list back to it and
    // refills the rest.
    dataButtons_.push_back(TB_add);
}

void TForm1::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Every shortcut given is recorded in menuShortcuts_, so eventFilter can give the menu
    // precedence over text fields.
    auto item = [this](QMenu* menu, const char* name, const QString& text, void (TForm1::*handler)(),
                    const QKeySequence& shortcut = QKeySequence()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        if (!shortcut.isEmpty())
            menuShortcuts_.append(shortcut);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* plik = bar->addMenu(QStringLiteral("&Plik"));
    plik->setObjectName(QStringLiteral("Plik1"));
    item(plik, "Otwrz1", QStringLiteral("Otwórz"), &TForm1::TB_loadClick);
    item(plik, "Zapisz1", QStringLiteral("Zapisz"), &TForm1::TB_saveClick);
    item(plik, "Zapiszjako1", QStringLiteral("Zapisz jako..."), &TForm1::Zapiszjako1Click);
    // The reports get the data, the page control, a getter for the data folder, and an open-file
    // chooser that starts in a given folder.
    Reports = new ReportCommands(
        { Identity, Memory, Names, Files, Engine.Transfer.WriteStart }, PageControl1,
        [this] { return settings_.DataFolder(); },
        [this](const QString& folder) { return chooseFile(false, folder, QString()); }, this);
    Reports->ShowError = [this](const QString& text) { MessageDlg(text, MsgKind::Error, MsgButtons::Ok); };
    const auto reportItem
        = [&](QMenu* menu, const char* name, const QString& text, void (ReportCommands::*f)()) {
              menu->addAction(text, Reports, f)->setObjectName(QString::fromLatin1(name));
          };
    reportItem(
        plik, "Porownaj1", QStringLiteral("Porównaj z plikiem danych..."), &ReportCommands::compareWithFile);
    reportItem(plik, "Raport1", QStringLiteral("Raport konfiguracji..."), &ReportCommands::showReport);
    reportItem(
        plik, "RaportPDF1", QStringLiteral("Zapisz raport jako PDF..."), &ReportCommands::saveReportPdf);
    item(plik, "Wyj1", QStringLiteral("Wyjście"), &TForm1::Wyj1Click);

    Komunikacja1 = bar->addMenu(QStringLiteral("Kom&unikacja"));
    Komunikacja1->setObjectName(QStringLiteral("Komunikacja1"));
    connect(Komunikacja1, &QMenu::aboutToShow, this, &TForm1::Komunikacja1Click);
    item(Komunikacja1, "Odczyt1", QStringLiteral("Odczyt"), &TForm1::TB_RDClick,
        QKeySequence(Qt::CTRL | Qt::Key_O));
    item(Komunikacja1, "Zapis1", QStringLiteral("Zapis"), &TForm1::TB_WRClick,
        QKeySequence(Qt::CTRL | Qt::Key_Z));
    item(Komunikacja1, "Przerwij1", QStringLiteral("Przerwij"), &TForm1::TB_brClick,
        QKeySequence(Qt::CTRL | Qt::Key_P));
    item(Komunikacja1, "Dodaj1", QStringLiteral("Dodaj"), &TForm1::TB_addClick,
        QKeySequence(Qt::CTRL | Qt::Key_D));
    item(Komunikacja1, "Ustawieniaproducenta1", QStringLiteral("Ustawienia producenta"),
        &TForm1::Ustawieniaproducenta1Click);
    reportItem(Komunikacja1, "Zmiany1", QStringLiteral("Zmiany do zapisu..."), &ReportCommands::showChanges);
    Synchronizujwszystkieurzdzenia1 = item(Komunikacja1, "Synchronizujwszystkieurzdzenia1",
        QStringLiteral("Synchronizuj wszystkie urządzenia"), &TForm1::Synchronizujwszystkieurzdzenia1Click);

    QMenu* konf = bar->addMenu(QStringLiteral("Konfiguracja"));
    konf->setObjectName(QStringLiteral("Konfiguracja1"));
    item(konf, "RS2321", QStringLiteral("RS-232"), &TForm1::TB_RS232Click);
    Styl1 = konf->addMenu(QStringLiteral("Styl..."));
    Styl1->setObjectName(QStringLiteral("Styl1"));
    // The style menu stays hidden; the style itself follows the "stn" setting.
    Styl1->menuAction()->setVisible(false);

    QMenu* pomoc = bar->addMenu(QStringLiteral("P&omoc"));
    pomoc->setObjectName(QStringLiteral("Pomoc1"));
    item(pomoc, "O1", QStringLiteral("O..."), &TForm1::O1Click);
}

void TForm1::buildPages()
{
    PageControl1 = new QTabWidget(centralWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    AddPageKeys(PageControl1);
    // In normal mode the service pages are not created at all, so no key or
    // gesture on the tab bar can reach them.
    for (const PageInfo& info : Pages) {
        if (info.serviceOnly && !serviceMode_)
            continue;
        auto* w = new QWidget(PageControl1);
        w->setObjectName(QString::fromLatin1(info.name));
        PageControl1->addTab(w, QString::fromUtf8(info.caption));
    }
    // Each placeholder tab made above is swapped for its real page by name. Service pages are
    // swapped only in service mode, the only mode in which their placeholders exist.
    setPage("TS_OUTS", new OutputsPage(Memory, Names));
    setPage("TS_czujki", new DetectorsPage(pageContext()));
    setPage("TS_PLT", new RemotesPage(pageContext()));
    setPage("TS_SYG", new InputsPage(pageContext()));
    setPage("TS_diag", TS_diag = new DiagPage(pageContext()));
    setPage("TS_dziennik", new JournalPage(pageContext(), *Journal));
    if (serviceMode_) {
        setPage("TS_HEX", new HexPage(pageContext()));
        setPage("TS_testy", TS_testy = new TestPage(pageContext()));
        tests_ = TS_testy;
        connect(TS_testy, &TestPage::newDeviceDialogRequested, this, [this] {
            if (ShowNewDeviceDialog)
                ShowNewDeviceDialog();
        });
        // The chart page shares the diagnostics page's Charts, so TS_diag must already be built.
        setPage("TS_wykr", TS_wykr = new WykrPage(pageContext(), TS_diag->Charts));
        // One "DIAGNOSTICS" switch shown on two pages.
        connect(TS_wykr->CheckBox11, &QCheckBox::toggled, TS_testy->CB_DIAGNOSTICS, &QCheckBox::setChecked);
        connect(TS_testy->CB_DIAGNOSTICS, &QCheckBox::toggled, TS_wykr->CheckBox11, &QCheckBox::setChecked);
    }
    // Every change of tab refreshes the page just shown. setPage blocks signals while it swaps, so
    // swaps do not trigger this.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

// Searches by object name. It returns null when the page was never created, as with a service page
// in normal mode.
QWidget* TForm1::page(const char* name) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == QLatin1String(name))
            return PageControl1->widget(i);
    return nullptr;
}

// Keeps the tab's position, caption, visibility and selection. Signals are blocked so that the
// removal and insertion do not report a tab change.
void TForm1::setPage(const char* name, QWidget* newPage)
{
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* old = PageControl1->widget(i);
        if (old->objectName() != QLatin1String(name))
            continue;
        const bool visible = PageControl1->isTabVisible(i);
        const QString text = PageControl1->tabText(i);
        const bool current = PageControl1->currentIndex() == i;
        newPage->setObjectName(QString::fromLatin1(name));
        PageControl1->blockSignals(true);
        PageControl1->removeTab(i);
        PageControl1->insertTab(i, newPage, text);
        PageControl1->setTabVisible(i, visible);
        if (current)
            PageControl1->setCurrentIndex(i);
        PageControl1->blockSignals(false);
        // Until it is gone, lookups by name must find the new page.
        old->setObjectName(QString());
        // The old page is deleted on a later pass of the event loop, not at once.
        old->deleteLater();
        break;
    }
    // Rebuilt after every swap: cut back to TB_add, then refilled with the named buttons found
    // anywhere below the window. Buttons on a newly inserted page join the list this way.
    dataButtons_.resize(1);
    for (const char* n : { "BB_kasRSSI", "BB_KasMTMP", "BB_wykr" })
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(n)))
            dataButtons_.push_back(w);
}

void TForm1::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // The third panel takes the remaining width (stretch 1). It holds the radio-event line that
    // Timer1Timer blanks.
    const int widths[3] = { 150, 150, 50 };
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(l, i == 2 ? 1 : 0);
        StatusPanels[i] = l;
    }
}

void TForm1::FormCreate(const QString& portOverride)
{
    // 2. Service mode (serviceMode_ is known before the pages are built).
    if (serviceMode_)
        Engine.Transfer.WriteStart = Mem::WriteStartService;
    // 3. First page; the idle handler runs whenever the event loop is about to wait.
    PageControl1->setCurrentIndex(0);
    // Idle time begins once the window is up: the splash pumps events for a
    // second before that, and the port must not open (and the read offer must
    // not appear) behind it.
    const auto idle = [this] {
        // Refreshes only while the window is visible, so the port does not open behind the splash.
        // The clock restarts on every idle pass either way.
        if (isVisible())
            IdleRefresh();
        sinceIdle_.start();
    };
    auto* dispatcher = QAbstractEventDispatcher::instance();
    idleConnections_[0] = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, idle);
    // Event loops that never wait (nested pumping, tests) never say they
    // block: those are refreshed every IdleEveryMs while they run. A clock,
    // not a timer, so that each pass of a waiting loop costs nothing more.
    idleConnections_[1] = connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this, idle] {
        // Runs idle only when no idle pass has happened for IdleEveryMs. Each wake costs only one
        // clock read.
        if (sinceIdle_.hasExpired(IdleEveryMs))
            idle();
    });
    // Starts the clock, so the first wake measures from construction.
    sinceIdle_.start();
    // 4. Caption and placement.
    resize(1000, 720);
    setWindowTitle(Caption);
    // Stored placement comes after the default size of 1000 by 720, so a stored place overrides
    // it.
    PlaceWindow(*this, settings_);
    // 5. Port name; an override (the demo controller, a port given on the
    // command line) wins over the stored one but is not stored in its place.
    storedPort_ = settings_.ReadSetting(Settings::Key(), QStringLiteral("RS"));
    // An empty stored name leaves the port's device name as it was.
    if (!storedPort_.isEmpty())
        Comm.setDeviceName(storedPort_);
    portOverride_ = portOverride;
    // An override replaces the stored name for this run only. FormDestroy decides whether to store
    // the name.
    if (!portOverride_.isEmpty())
        Comm.setDeviceName(portOverride_);
    // 7. Data folder and log file.
    Files.CurrentDataFile.clear();
    settings_.SetUpFolders();
    // 8.-9. The chart page keeps its own settings.
    // 10.-11. Indicators and the not-connected state.
    STATupdate(ShortBytes());
    // 13.
    PBar_clr();
    // 15. Names and the data-file index.
    Names.LoadNamesFile(DataFileCommands::NamesFilePath(settings_.DataFolder()));
    Names.AddDefaultNames();
    Files.BuildDataFileIndex(settings_.DataFolder());
    // 16. Hints.
    Com_ind->setToolTip(QStringLiteral("Otwórz/zamknij port RS-232"));
    // The lamp shows the device name, so a port given as an override is the one displayed.
    Com_ind->setCaption(Comm.DeviceName());
    // 17. Visual style.
    buildStyles();
}

// A stored style is applied only when it differs from the current one and the style factory knows
// it, compared without case. The menu lists every available style, with Windows first and the rest
// in string order, and checks the active one.
void TForm1::buildStyles()
{
    const QString stored = settings_.ReadSetting(Settings::Key(), QStringLiteral("stn"));
    if (!stored.isEmpty() && stored.compare(QApplication::style()->name(), Qt::CaseInsensitive) != 0)
        if (QStyleFactory::keys().contains(stored, Qt::CaseInsensitive))
            QApplication::setStyle(stored);
    QStringList names = QStyleFactory::keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aw = a == QLatin1String("Windows"), bw = b == QLatin1String("Windows");
        if (aw != bw)
            return aw;
        // Upper case sorts before lower case: for example, Fusion, Windows and windowsvista are
        // listed as Windows, Fusion, windowsvista.
        return a < b;
    });
    // The action group makes the style actions exclusive, so only one stays checked.
    auto* group = new QActionGroup(Styl1);
    for (const QString& n : names) {
        QAction* a = Styl1->addAction(n);
        a->setToolTip(n);
        a->setCheckable(true);
        a->setChecked(n.compare(QApplication::style()->name(), Qt::CaseInsensitive) == 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { Styl1Click(n); });
    }
}

void TForm1::Styl1Click(const QString& styleName)
{
    if (QStyleFactory::keys().contains(styleName, Qt::CaseInsensitive))
        QApplication::setStyle(styleName);
    // Stores the active style spelled as its factory key. A style that reports its name in lower
    // case is written with the key's spelling. An unknown name changes nothing and stores the
    // current style.
    QString active = QApplication::style()->name();
    for (const QString& k : QStyleFactory::keys())
        if (k.compare(active, Qt::CaseInsensitive) == 0)
            active = k;
    settings_.WriteSetting(Settings::Key(), QStringLiteral("stn"), active);
}

void TForm1::FormShow()
{
    Update_();
}

void TForm1::showEvent(QShowEvent* e)
{
    // The base class runs first, then FormShow refreshes every displayed value.
    QMainWindow::showEvent(e);
    FormShow();
}

void TForm1::FormDestroy()
{
    // Marks the teardown as done, so closeEvent and the destructor do not repeat it.
    destroyed_ = true;
    setWindowTitle(Caption);
    SaveWindowPlace(*this, settings_);
    // The port name is stored unless it is exactly this run's override. A port chosen in the
    // dialog during the run is therefore stored even when an override was given.
    if (portOverride_.isEmpty() || Comm.DeviceName() != portOverride_)
        settings_.WriteSetting(Settings::Key(), QStringLiteral("RS"), Comm.DeviceName());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The menu's keys win over a text field's own use of them wherever the
    // focus is in this window: Ctrl+Z is "Zapis", never undo, so a typed value
    // cannot be silently taken back.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only widgets whose top-level window is this one are affected, so dialogs keep their own
        // keys. Ignoring the override and returning true lets the menu shortcut fire instead of
        // the focused widget's handling.
        if (w && w->window() == this && menuShortcuts_.contains(QKeySequence(key->keyCombination()))) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // A refused close is ignored, and the guard may close the window itself later. Once
    // FormDestroy has run, the guard is not asked again.
    if (!destroyed_ && !Closing->mayClose()) {
        e->ignore();
        return;
    }
    if (!destroyed_)
        FormDestroy();
    stopIdleWatch();
    QMainWindow::closeEvent(e);
}

void TForm1::stopIdleWatch()
{
    for (const auto& c : idleConnections_)
        QObject::disconnect(c);
}

void TForm1::IdleRefresh()
{
    // Tag 0 marks the first idle pass with the window visible. The port is opened and the
    // names-file warning shown only then, and later passes only refresh.
    if (Tag == 0) {
        Tag = 1;
        CommOpen();
        // Once, now that the window is there to own the box.
        if (!Names.NamesFileDamage().isEmpty())
            MessageDlg(Names.NamesFileDamage(), MsgKind::Warning, MsgButtons::Ok);
    }
    showPortAndActions();
}

void TForm1::showPortAndActions()
{
    // Texts are built only when what they show changed.
    IdleShown& shown = idleShown_;
    // Each part is rebuilt only when its inputs changed or the cache is not yet valid. For
    // example, loading a data file makes the title the caption, then ": ", then the file's base
    // name.
    if (!shown.valid || shown.dataFile != Files.CurrentDataFile) {
        QString caption = Caption;
        if (!Files.CurrentDataFile.isEmpty())
            caption += QStringLiteral(": ") + BaseName(Files.CurrentDataFile);
        if (windowTitle() != caption)
            setWindowTitle(caption);
        shown.dataFile = Files.CurrentDataFile;
    }
    const bool open = Comm.Enabled();
    if (!shown.valid || shown.open != open || shown.device != Comm.DeviceName()) {
        setStatusPanel(0, Comm.DeviceName() + (open ? QStringLiteral(" open") : QStringLiteral(" closed")));
        if (Com_ind->caption() != Comm.DeviceName())
            Com_ind->setCaption(Comm.DeviceName());
        shown.open = open;
        shown.device = Comm.DeviceName();
    }
    shown.valid = true;
    // A teal lamp, meaning a press in progress, is left alone. Otherwise a closed port shows gray.
    if (!open && Com_ind->fill() != LampTeal)
        Com_ind->setFill(LampGray);
    const bool connected = Engine.Conn.Connected;
    // The engine's timer is restarted while there is no connection, but not while a message box is
    // open: a box opened with the timer stopped keeps it stopped until it is answered.
    if (!connected && openBoxes_ == 0 && !Engine.RW_Timer.isActive())
        Engine.RW_Timer.start();
    // Reading, writing and stopping all need a connection.
    for (QToolButton* b : { TB_RD, TB_WR, TB_br })
        if (b->isEnabled() != connected)
            b->setEnabled(connected);
    // The data buttons also need loaded data and no transfer running. Entries that have become
    // null are skipped.
    const bool loaded = connected && Engine.Transfer.DataLoaded && !Engine.TransferInProgress();
    for (const auto& w : dataButtons_)
        if (w && w->isEnabled() != loaded)
            w->setEnabled(loaded);
}

void TForm1::setStatusPanel(int index, const QString& text)
{
    // The text is set only when it changes, so the idle passes do not repaint it each time.
    if (StatusPanels[index]->text() != text)
        StatusPanels[index]->setText(text);
}

void TForm1::PageControl1Change()
{
    // Only tabs that are Page objects are refreshed.
    if (auto* p = qobject_cast<Page*>(PageControl1->currentWidget()))
        p->refresh();
}

PageContext TForm1::pageContext()
{
    // Form_Delay is read when the callback runs, so pages built before the dialog existed can
    // still use it. The dialog is shown modally with the given caption.
    return { Memory, Names, Identity, Engine, Live, settings_, *this, serviceMode_,
        [this](const QString& caption) {
            Form_Delay->setWindowTitle(caption);
            Form_Delay->exec();
        } };
}

void TForm1::Timer1Timer()
{
    Panel13->countDownSirens();
    // Runs every 500 ms. After showRadioEvent sets the count to 10, the panel stays for ten ticks
    // and is blanked on the next one, about five and a half seconds later.
    if (StatusBarTag >= 1)
        --StatusBarTag;
    else
        setStatusPanel(2, QStringLiteral(" "));
    // Only the page currently shown ticks.
    if (auto* p = qobject_cast<Page*>(PageControl1->currentWidget()))
        p->tick();
}

void TForm1::CommOpen()
{
    // Only a closed port is opened, and the journal records whether the open succeeded or failed.
    if (!Comm.Enabled()) {
        Comm.Open();
        if (Comm.Enabled())
            Journal->portOpened(Comm.DeviceName());
        else
            Journal->portOpenFailed(Comm.DeviceName(), Comm.LastError());
    }
    if (Comm.Enabled()) {
        portLost_ = false;
        // DTR and RTS are raised after every successful open, and also when the port was already
        // open.
        Comm.DTR(1);
        Comm.RTS(1);
        StatusPanels[0]->setToolTip(QString());
    } else {
        // Why, in plain words (for example a missing permission).
        StatusPanels[0]->setToolTip(Comm.LastError());
        showRadioEvent(Comm.LastError());
        // On failure the engine is told the port is closed, and the indicators are updated at
        // once.
        PortClosed();
    }
}

void TForm1::PortClosed()
{
    Engine.PortClosed();
    showPortAndActions();
}

void TForm1::CommLost()
{
    // Shown closed at once, with the reason; the indicator or the port
    // dialog opens it again once the adapter is back.
    portLost_ = true;
    Journal->portLost(Comm.DeviceName(), Comm.LastError());
    Memo1Add(TraceStamp() + QStringLiteral(">> ") + Comm.LastError());
    StatusPanels[0]->setToolTip(Comm.LastError());
    showRadioEvent(Comm.LastError());
    PortClosed();
}

void TForm1::Com_indMouseDown()
{
    // The teal fill marks a press in progress until the release sets green or gray.
    Com_ind->setFill(LampTeal);
}

void TForm1::Com_indMouseUp()
{
    if (Comm.Enabled()) {
        Comm.Close();
        Journal->portClosed(Comm.DeviceName());
        PortClosed();
    } else {
        CommOpen();
    }
    const bool open = Comm.Enabled();
    Com_ind->setFill(open ? LampGreen : LampGray);
    // After an open, a status request is forced at once.
    if (open)
        Engine.ForceCommand(ShortBytes { Cmd::Status });
}

void TForm1::BlinkLamp()
{
    const QColor c = Com_ind->fill();
    // Packs the lamp colour as 0xRRGGBB, the form rgb() unpacks, and asks LinkLamp for the next
    // colour.
    const uint32_t current = uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue());
    Com_ind->setFill(rgb(LinkLamp::NextColour(current)));
}

void TForm1::TB_RDClick()
{
    Engine.Transfer.TB_RDClick();
}

void TForm1::TB_WRClick()
{
    Engine.Transfer.TB_WRClick();
}

void TForm1::TB_brClick()
{
    Engine.AbortTransfer();
}

void TForm1::TB_addClick()
{
    // The toolbar needs an empty queue as well as the callback's own MayStart check.
    if (Engine.NothingQueued() && ShowNewDeviceDialog)
        ShowNewDeviceDialog();
}

void TForm1::Rx_NEW_DEVICE(const ShortBytes& payload)
{
    if (FormNewDev)
        FormNewDev->Rx_NEW_DEVICE(payload);
}

void TForm1::TB_RS232Click()
{
    // A lost port counts as open, so it is reopened after the dialog even if the dialog is
    // cancelled.
    const bool wasOpen = Comm.Enabled() || portLost_;
    if (Comm.Enabled())
        Journal->portClosed(Comm.DeviceName());
    // The port is closed before the dialog, so the dialog can change its settings.
    Comm.Close();
    PortClosed();
    // OK on a chosen port means "use it": also the way to a port that could
    // not be opened at start.
    if (FormComm->exec() == QDialog::Accepted || wasOpen)
        CommOpen();
}

QString TForm1::chooseFile(bool save, const QString& folder, const QString& name)
{
    // When a hook is set it replaces the dialog.
    if (FileDialogHook)
        return FileDialogHook(save, folder, name);
    QFileDialog dialog(this);
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setNameFilter(QStringLiteral("KVR (*.kvr)"));
    dialog.setDefaultSuffix(QStringLiteral("kvr"));
    dialog.setDirectory(folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!name.isEmpty())
        dialog.selectFile(name);
    // Cancelling, or choosing no file, gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TForm1::afterFileCommand(FileCommandResult result)
{
    if (result == FileCommandResult::ReadFailed || result == FileCommandResult::WriteFailed)
        MessageDlg(FileCommands.Error, MsgKind::Error, MsgButtons::Ok);
    else if (result == FileCommandResult::Done && !FileCommands.Notes.isEmpty())
        MessageDlg(FileCommands.Notes, MsgKind::Information, MsgButtons::Ok);
}

void TForm1::TB_loadClick()
{
    // Nothing happens while the engine may not start an action.
    if (!Engine.MayStart())
        return;
    const FileCommandResult r = FileCommands.open(settings_.DataFolder(),
        [this](const QString& folder, const QString& name) { return chooseFile(false, folder, name); });
    afterFileCommand(r);
    if (r == FileCommandResult::Done) {
        // A loaded file becomes the data's origin and the new saved copy for ClosingGuard.
        Engine.Origin.fromFile(Files.CurrentDataFile, Identity.serial);
        Closing->markSaved();
    }
    // The not-connected view and every page are refreshed whatever the result. A status request
    // follows when the port is open.
    Engine.NotConnectedUpdate();
    Update_();
    if (Comm.Enabled())
        Engine.ForceCommand(ShortBytes { Cmd::Status });
}

void TForm1::TB_saveClick()
{
    if (!Engine.MayStart())
        return;
    const FileCommandResult r = FileCommands.save(settings_.DataFolder(),
        [this](const QString& folder, const QString& name) { return chooseFile(true, folder, name); });
    afterFileCommand(r);
    if (r == FileCommandResult::Done)
        Closing->markSaved();
    // A names-file failure is reported even when the data file itself was saved, unless the user
    // cancelled.
    if (r != FileCommandResult::Cancelled && FileCommands.NamesFileWritten == NamesFileWrite::Failed)
        MessageDlg(NamesStore::WriteFailedText(), MsgKind::Error, MsgButtons::Ok);
}

void TForm1::Zapiszjako1Click()
{
    if (!Engine.MayStart())
        return;
    const FileCommandResult r = FileCommands.saveAs(settings_.DataFolder(),
        [this](const QString& folder, const QString& name) { return chooseFile(true, folder, name); });
    afterFileCommand(r);
    if (r == FileCommandResult::Done)
        Closing->markSaved();
}

void TForm1::Wyj1Click()
{
    close();
}

void TForm1::Komunikacja1Click()
{
    // The synchronise item is enabled each time the menu is about to show, from the transfer's
    // answer at that moment.
    Synchronizujwszystkieurzdzenia1->setEnabled(Engine.Transfer.Komunikacja1Click());
}

void TForm1::Synchronizujwszystkieurzdzenia1Click()
{
    Engine.Transfer.Synchronizujwszystkieurzdzenia1Click();
}

void TForm1::Ustawieniaproducenta1Click()
{
    if (!Engine.MayStart())
        return;
    // No is the default answer here: the action erases the controller.
    if (ask(QStringLiteral("Przywrócić ustawienia fabryczne modułu?"), MsgKind::Confirmation, true)
        != MsgAnswer::Yes)
        return;
    if (ask(QStringLiteral(
                "Przywrócenie ustawień fabrycznych skasuje wszystkie wprowadzone dane.\nKontynuować?"),
            MsgKind::Warning, true)
        != MsgAnswer::Yes)
        return;
    Engine.ForceCommand(ShortBytes { Cmd::FactoryReset }, false);
}

void TForm1::O1Click()
{
    // A modal about box. Any click on its contents, or any key, accepts it.
    TAboutBox box(FileVersionText(), BuildTimeText(), this);
    box.exec();
}

MsgAnswer TForm1::ask(const QString& text, MsgKind kind, bool defaultNo)
{
    return showMessage(text, kind, MsgButtons::YesNo, defaultNo);
}

MsgAnswer TForm1::MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons)
{
    return showMessage(text, kind, buttons, false);
}

MsgAnswer TForm1::showMessage(const QString& text, MsgKind kind, MsgButtons buttons, bool defaultNo)
{
    // Many boxes are asked inside a receive event with RW_Timer stopped; the
    // idle handler leaves it stopped until the user has answered.
    ++openBoxes_;
    // The count stays raised for the whole call, hook included. The scope guard lowers it on every
    // return.
    const auto answered = qScopeGuard([this] { --openBoxes_; });
    // YesNoDefaultNo becomes YesNo with No as the default before the hook sees it, so the hook
    // never receives that value.
    if (buttons == MsgButtons::YesNoDefaultNo) {
        buttons = MsgButtons::YesNo;
        defaultNo = true;
    }
    if (MessageHook)
        return MessageHook(text, kind, buttons, defaultNo);
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("MessageDlg"));
    box.setWindowTitle(Caption);
    box.setIcon(kind == MsgKind::Warning    ? QMessageBox::Warning
            : kind == MsgKind::Error        ? QMessageBox::Critical
            : kind == MsgKind::Confirmation ? QMessageBox::Question
                                            : QMessageBox::Information);
    box.setText(text);
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
        break;
    case MsgButtons::Yes: box.setStandardButtons(QMessageBox::Yes); break;
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // A box closed any other way reports Other.
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Ok: return MsgAnswer::Ok;
    default: return MsgAnswer::Other;
    }
}

void TForm1::STATupdate(const ShortBytes& frame)
{
    Panel13->STATupdate(frame);
    Journal->STATupdate(frame);
}

void TForm1::LevelReply(const ShortBytes& payload)
{
    StoreLevelReply(Live, payload);
    Journal->levelReply(payload);
}

void TForm1::PBar_set(int min, int max)
{
    // The journal is told of each new range and of each clear. Positions within the range go only
    // to the bar.
    Journal->progressSet(min);
    PgBar1->setRange(min, max);
    PgBar1->setValue(min);
    PgBar1->setTextVisible(true);
}

void TForm1::PBar_clr()
{
    Journal->progressCleared();
    PgBar1->setTextVisible(false);
    PgBar1->setValue(PgBar1->minimum());
}

void TForm1::PBar_position(int position)
{
    PgBar1->setValue(position);
}

void TForm1::RfLevel(uint8_t level)
{
    TS_diag->Charts.RfLevel(level);
}

void TForm1::Wykres(const ShortBytes& frame)
{
    // The chart page exists only in service mode.
    if (TS_wykr)
        TS_wykr->Wykres(frame);
}

void TForm1::SirenDeleted(int sirenIndex, int progressValue, uint32_t serial)
{
    Journal->sirenDeleted(sirenIndex, serial);
    Form_Delay->setMaximum(progressValue);
    // Repaints the sirens grid on the inputs page, provided both exist.
    if (QWidget* p = page("TS_SYG"))
        if (auto* grid = p->findChild<QWidget*>(QStringLiteral("SG_syg")))
            grid->update();
}

bool TForm1::portOpen()
{
    return Comm.Enabled();
}

bool TForm1::hexPageShown()
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == QLatin1String("TS_HEX"))
            return PageControl1->isTabVisible(i);
    return false;
}

void TForm1::linkDown()
{
    Engine.Conn.ResetLink();
}

void TForm1::controllerSupported(const QByteArray& versionText, bool hexShown)
{
    const QByteArray before = Identity.versionText;
    // Update_ runs only when identification changed the version text, as on the first
    // identification after connecting.
    Engine.Conn.Identified(QString::fromLatin1(versionText), hexShown);
    // What the pages offer depends on the firmware: show the one just named.
    if (Identity.versionText != before)
        Update_();
}

bool TForm1::PlayWave(const QString& name)
{
    return player_->PlayWave(name);
}

void TForm1::beep()
{
    QApplication::beep();
}

void TForm1::ShowRefusal(const QString& why)
{
    showRadioEvent(why);
    beep();
}

void TForm1::showRadioEvent(const QString& text)
{
    // One line in the panel; the full text stays in the hint.
    QString line = text;
    // Newlines become spaces: "A\nB" shows as "A B". The count of 10 keeps the line for ten Timer1
    // ticks.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setStatusPanel(2, line);
    StatusPanels[2]->setToolTip(text);
    StatusBarTag = 10;
}
