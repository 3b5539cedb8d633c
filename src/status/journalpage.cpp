/*
 * Builds the journal page: filter controls above a table of events, and below them one device's
 * radio-level chart with export and settings buttons. The page owns a read-only JournalStore
 * (reader_). openReader opens it only once the service reports a file path, and on first success
 * hands its database to the model. Every control change ends in applyFilter, which builds a
 * JournalFilter from the controls, gives it to the model and redraws the chart. The service's
 * committed signal makes the model take rows newer than the ones it shows. Both exports use the
 * filter last given to the model, not the controls as they stand.
 */
#include "status/journalpage.h"

#include "config/settings.h"
#include "journal/journalservice.h"
#include "journal/journaltexts.h"
#include "protocol/enginehost.h"
#include "status/journalmodel.h"
#include "status/journalsettingsdialog.h"
#include "status/levelhistorychart.h"
#include "words/texts.h"
#include "words/texts_configreport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Span values are the CB_czas item indexes in the order the items are added below, and filter()
// switches on that index, so the two lists must stay in step.
enum Span { Today, Last24h, Last7Days, Range, Everything };
const QString ExportFailed = QString::fromUtf8("Nie udało się zapisać pliku %1.");
// Milliseconds in 24 hours (24 × 60 × 60 × 1000). It sets the Last24h and Last7Days bounds and the
// shortest span the chart shows.
constexpr qint64 Day = 86400000;
// The PDF is for reading: the newest rows that fit a sensible report.
constexpr int PdfRows = 5000;
} // namespace

// The reader's name includes this object's address, so two pages never pass the same name.
JournalPage::JournalPage(const PageContext& context, JournalService& service, QWidget* parent)
    : Page(parent)
    , context_(context)
    , service_(service)
    , reader_(QStringLiteral("journal-page-%1").arg(quintptr(this)))
{
    auto* col = new QVBoxLayout(this);
    // Time and controller on the first row, what to look for on the second.
    auto* timeRow = new QHBoxLayout;
    auto* lookRow = new QHBoxLayout;
    col->addLayout(timeRow);
    col->addLayout(lookRow);
    // labelled() adds to whichever row filters points at. It stays timeRow until it is switched to
    // lookRow below, so the order of the labelled calls decides which row each control lands on.
    QHBoxLayout* filters = timeRow;
    // The buddy makes the label's & letter move focus to the field. The accessible name is the
    // label text without & and ':', e.g. "&Kontroler:" becomes "Kontroler".
    const auto labelled = [&](const QString& text, QWidget* w) {
        auto* l = new QLabel(text, this);
        l->setBuddy(w);
        w->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        filters->addWidget(l);
        filters->addWidget(w);
    };
    CB_czas = new QComboBox(this);
    CB_czas->setObjectName(QStringLiteral("CB_czas"));
    CB_czas->addItems({ QString::fromUtf8("Dziś"), QStringLiteral("Ostatnie 24 h"), QStringLiteral("7 dni"),
        QStringLiteral("Zakres"), QStringLiteral("Wszystko") });
    // Set before the signal connections further down, so no applyFilter runs while the page is
    // being built. The first filter has no time bound.
    CB_czas->setCurrentIndex(Everything);
    labelled(QStringLiteral("&Czas:"), CB_czas);
    // The range starts as the last day and stays disabled until Range is chosen.
    DT_od = new QDateTimeEdit(QDateTime::currentDateTime().addDays(-1), this);
    DT_do = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    DT_od->setObjectName(QStringLiteral("DT_od"));
    DT_do->setObjectName(QStringLiteral("DT_do"));
    for (QDateTimeEdit* e : { DT_od, DT_do }) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        e->setCalendarPopup(true);
        e->setEnabled(false);
    }
    labelled(QStringLiteral("o&d:"), DT_od);
    labelled(QStringLiteral("do:"), DT_do); // d and o are taken: Tab from "od" reaches it
    CB_kontroler = new QComboBox(this);
    CB_kontroler->setObjectName(QStringLiteral("CB_kontroler"));
    CB_kontroler->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    labelled(QStringLiteral("&Kontroler:"), CB_kontroler);
    timeRow->addStretch(1);
    filters = lookRow;
    ED_urzadzenie = new QLineEdit(this);
    ED_urzadzenie->setObjectName(QStringLiteral("ED_urzadzenie"));
    ED_urzadzenie->setPlaceholderText(QStringLiteral("nazwa lub nr seryjny"));
    ED_urzadzenie->setMinimumWidth(fontMetrics().horizontalAdvance(ED_urzadzenie->placeholderText()) + 24);
    labelled(QString::fromUtf8("Ur&ządzenie:"), ED_urzadzenie);
    CB_rodzaj = new QComboBox(this);
    CB_rodzaj->setObjectName(QStringLiteral("CB_rodzaj"));
    // Item data is a category bit mask. 0 means every category, and category c gets bit c − 1, so
    // category 3 carries 4. filter() copies it into f.categories.
    CB_rodzaj->addItem(QStringLiteral("Wszystkie rodzaje"), 0u);
    for (int c = 1; c <= JournalCategoryCount; ++c)
        CB_rodzaj->addItem(JournalCategoryText(JournalCategory(c)), 1u << (c - 1));
    labelled(QStringLiteral("&Rodzaj:"), CB_rodzaj);
    ED_szukaj = new QLineEdit(this);
    ED_szukaj->setObjectName(QStringLiteral("ED_szukaj"));
    ED_szukaj->setClearButtonEnabled(true);
    ED_szukaj->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    labelled(QStringLiteral("&Szukaj:"), ED_szukaj);
    filters->addStretch(1);

    auto* split = new QSplitter(Qt::Vertical, this);
    col->addWidget(split, 1);
    model_ = new JournalModel(this);
    SG_dziennik = new QTableView(split);
    SG_dziennik->setObjectName(QStringLiteral("SG_dziennik"));
    SG_dziennik->setAccessibleName(QStringLiteral("Dziennik"));
    SG_dziennik->setModel(model_);
    SG_dziennik->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_dziennik->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_dziennik->verticalHeader()->hide();
    SG_dziennik->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    SG_dziennik->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics fm = fontMetrics();
    // Each fixed column is as wide as a sample of its widest expected text plus 12 px. The text
    // column takes what is left through setStretchLastSection.
    SG_dziennik->setColumnWidth(
        JournalModel::TimeCol, fm.horizontalAdvance(QStringLiteral("2026-12-13 14:05:09.123")) + 12);
    SG_dziennik->setColumnWidth(
        JournalModel::ControllerCol, fm.horizontalAdvance(QStringLiteral("Kontroler")) + 12);
    SG_dziennik->setColumnWidth(
        JournalModel::CategoryCol, fm.horizontalAdvance(QString::fromUtf8("Łączność radiowa")) + 12);
    SG_dziennik->setColumnWidth(JournalModel::DeviceCol,
        fm.horizontalAdvance(QStringLiteral("Sygnalizator nr 4, \"Salon parter\"")) + 12);
    SG_dziennik->setColumnWidth(
        JournalModel::SerialCol, fm.horizontalAdvance(QStringLiteral("Nr seryjny")) + 12);
    split->addWidget(SG_dziennik);

    auto* radio = new QWidget(split);
    auto* radioCol = new QVBoxLayout(radio);
    radioCol->setContentsMargins(0, 0, 0, 0);
    auto* radioRow = new QHBoxLayout;
    radioCol->addLayout(radioRow);
    auto* radioLabel = new QLabel(QStringLiteral("&Historia radiowa:"), radio);
    CB_radio = new QComboBox(radio);
    CB_radio->setObjectName(QStringLiteral("CB_radio"));
    CB_radio->setAccessibleName(QStringLiteral("Historia radiowa"));
    CB_radio->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    radioLabel->setBuddy(CB_radio);
    radioRow->addWidget(radioLabel);
    radioRow->addWidget(CB_radio);
    radioRow->addStretch(1);
    BB_csv = new QPushButton(QStringLiteral("Eksport CS&V..."), radio);
    BB_csv->setObjectName(QStringLiteral("BB_csv"));
    BB_pdf = new QPushButton(QStringLiteral("Eksport PD&F..."), radio);
    BB_pdf->setObjectName(QStringLiteral("BB_pdf"));
    radioRow->addWidget(BB_csv);
    radioRow->addWidget(BB_pdf);
    BB_ustawienia = new QPushButton(QStringLiteral("Us&tawienia dziennika..."), radio);
    BB_ustawienia->setObjectName(QStringLiteral("BB_ustawienia"));
    radioRow->addWidget(BB_ustawienia);
    Chart_radio = new LevelHistoryChart(radio);
    Chart_radio->setObjectName(QStringLiteral("Chart_radio"));
    radioCol->addWidget(Chart_radio, 1);
    Label_stan = new QLabel(radio);
    Label_stan->setObjectName(QStringLiteral("Label_stan"));
    Label_stan->setWordWrap(true);
    radioCol->addWidget(Label_stan);
    split->addWidget(radio);
    // The table gets three fifths of the splitter's height and the radio part two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // Typing settles before the file is asked.
    auto* typing = new QTimer(this);
    typing->setSingleShot(true);
    typing->setInterval(250);
    connect(typing, &QTimer::timeout, this, &JournalPage::applyFilter);
    // Each edit restarts the 250 ms single-shot timer, so the query runs once, 250 ms after the
    // last keystroke, not once per character.
    connect(ED_urzadzenie, &QLineEdit::textEdited, typing, qOverload<>(&QTimer::start));
    connect(ED_szukaj, &QLineEdit::textEdited, typing, qOverload<>(&QTimer::start));
    // A combo change applies at once with no delay. The date edits are enabled only for Range, the
    // only case in which filter() reads them.
    connect(CB_czas, &QComboBox::currentIndexChanged, this, [this](int i) {
        DT_od->setEnabled(i == Range);
        DT_do->setEnabled(i == Range);
        applyFilter();
    });
    for (QDateTimeEdit* e : { DT_od, DT_do })
        connect(e, &QDateTimeEdit::dateTimeChanged, this, &JournalPage::applyFilter);
    connect(CB_kontroler, &QComboBox::currentIndexChanged, this, &JournalPage::applyFilter);
    connect(CB_rodzaj, &QComboBox::currentIndexChanged, this, &JournalPage::applyFilter);
    // Choosing another device redraws only the chart; the table's filter does not change.
    connect(CB_radio, &QComboBox::currentIndexChanged, this, &JournalPage::showLevels);
    connect(BB_csv, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(QStringLiteral("dziennik.csv"), QStringLiteral("CSV (*.csv)"));
        // An empty path means the file dialog was cancelled, so no error is shown.
        if (!path.isEmpty() && !exportCsv(path))
            context_.host.MessageDlg(ExportFailed.arg(path), MsgKind::Error, MsgButtons::Ok);
    });
    connect(BB_pdf, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(QStringLiteral("dziennik.pdf"), QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty() && !exportPdf(path))
            context_.host.MessageDlg(ExportFailed.arg(path), MsgKind::Error, MsgButtons::Ok);
    });
    connect(BB_ustawienia, &QPushButton::clicked, this, [this] {
        // The dialog is modal. refresh runs whether it was closed with OK or Cancel, because
        // Zastosuj may already have applied settings.
        JournalSettingsDialog dialog(service_, this);
        dialog.exec();
        // A journal switched on just now has a file to show.
        refresh();
    });
    // The first commit of a new file is the first moment it can be read.
    connect(&service_, &JournalService::committed, this, [this] {
        // Until a file exists, openReader fails and commits are ignored. Once it is open, each
        // commit just pulls the newer rows.
        if (openReader())
            model_->takeNewer();
    });
    connect(&service_, &JournalService::notice, Label_stan, &QLabel::setText);
}

// model_ is a Qt child and is deleted only by the base destructor, after the reader_ member is
// gone. So its copy of the database is dropped here first.
JournalPage::~JournalPage()
{
    // The model's handle goes before the connection it names.
    model_->setDatabase(QSqlDatabase());
}

// Does nothing more if the reader is already open. It returns false while the service has no path
// or the open fails. Every query path calls it, except showLevels, which only checks isOpen.
bool JournalPage::openReader()
{
    if (reader_.isOpen())
        return true;
    if (service_.path().isEmpty() || !reader_.openReadOnly(service_.path()))
        return false;
    model_->setDatabase(reader_.database());
    return true;
}

// The status text is set even without a file, so the label can say why the table is empty. The
// combos are rebuilt before takeNewer because new controllers or devices may have appeared.
void JournalPage::refresh()
{
    Label_stan->setText(service_.noticeText());
    if (!openReader())
        return;
    fillControllers();
    fillDevices();
    model_->takeNewer();
}

// Keeps the chosen controller across a rebuild. If its serial is gone, findData returns −1 and
// std::max selects index 0, which is all controllers. The blocker stops each clear/add from firing
// applyFilter.
void JournalPage::fillControllers()
{
    const uint32_t chosen = CB_kontroler->currentData().toUInt();
    const QSignalBlocker block(CB_kontroler);
    CB_kontroler->clear();
    CB_kontroler->addItem(QStringLiteral("Wszystkie kontrolery"), 0u);
    for (uint32_t serial : JournalQuery::Controllers(reader_.database()))
        CB_kontroler->addItem(QString::number(serial), serial);
    CB_kontroler->setCurrentIndex(std::max(0, CB_kontroler->findData(chosen)));
}

// Same selection keeping as for controllers, but with no "all" entry. With no devices the combo
// stays empty and showLevels draws an empty chart. Signals are blocked, so showLevels is called
// explicitly.
void JournalPage::fillDevices()
{
    const uint32_t chosen = CB_radio->currentData().toUInt();
    const QSignalBlocker block(CB_radio);
    CB_radio->clear();
    for (const JournalQuery::LevelDevice& d : JournalQuery::LevelDevices(reader_.database()))
        CB_radio->addItem(
            DeviceLabelText(d.kind, d.slot, d.name) + QStringLiteral(" (%1)").arg(d.serial), d.serial);
    CB_radio->setCurrentIndex(std::max(0, CB_radio->findData(chosen)));
    showLevels();
}

// Only the time bounds depend on nowMs. With Last24h and nowMs 1 000 000 000 000, fromMs is 999
// 913 600 000. Range reads the two edits, and Everything leaves both bounds as JournalFilter sets
// them. A data value of 0 in either combo means no restriction.
JournalFilter JournalPage::filter(qint64 now) const
{
    JournalFilter f;
    switch (CB_czas->currentIndex()) {
    case Today:
        // Today starts at local midnight of nowMs's date: an instant at 14:05 gives 00:00 of the
        // same day.
        f.fromMs = QDateTime(QDateTime::fromMSecsSinceEpoch(now).date(), QTime(0, 0)).toMSecsSinceEpoch();
        break;
    case Last24h: f.fromMs = now - Day; break;
    case Last7Days: f.fromMs = now - 7 * Day; break;
    case Range:
        f.fromMs = DT_od->dateTime().toMSecsSinceEpoch();
        f.toMs = DT_do->dateTime().toMSecsSinceEpoch();
        break;
    default: break;
    }
    f.controller = CB_kontroler->currentData().toUInt();
    f.device = ED_urzadzenie->text();
    f.categories = CB_rodzaj->currentData().toUInt();
    f.search = ED_szukaj->text();
    return f;
}

void JournalPage::applyFilter()
{
    if (!openReader())
        return;
    // The current time is read on each call, so the rolling spans move forward every time a filter
    // is applied.
    model_->setFilter(filter(QDateTime::currentMSecsSinceEpoch()));
    showLevels();
}

// Unlike the other query paths, this does not open the reader; it only returns while no file is
// open.
void JournalPage::showLevels()
{
    if (!reader_.isOpen())
        return;
    const JournalFilter f = filter(QDateTime::currentMSecsSinceEpoch());
    // A bound of 0 or less counts as open: the end becomes now and the start becomes the epoch.
    const qint64 to = f.toMs > 0 ? f.toMs : QDateTime::currentMSecsSinceEpoch();
    qint64 from = f.fromMs > 0 ? f.fromMs : 0;
    JournalQuery::LevelSpans levels;
    // The query is capped at LevelChartRows rows for the selected device's serial. With no device
    // selected, levels stays empty.
    if (CB_radio->count())
        levels = JournalQuery::LevelsAtMost(
            reader_.database(), CB_radio->currentData().toUInt(), from, to, LevelChartRows);
    // A history shorter than the chosen time fills the chart.
    from
        = levels.rows.empty() ? std::max(from, to - Day) : std::max(from, levels.rows.front().minute * 60000);
    // Worked case: with Everything (from 0) and the first row at minute 28 000 000, the chart
    // starts at 1 680 000 000 000 ms, not at the epoch. With no rows it covers at most the last
    // day.
    Chart_radio->setRows(std::move(levels.rows), from, to, levels.minutes);
}

// The test hook, when set, replaces the dialog. The dialog suggests the name inside the data
// folder. Either way, an empty result means cancel.
QString JournalPage::chooseFile(const QString& name, const QString& filter)
{
    if (SaveFileHook)
        return SaveFileHook(name, filter);
    return QFileDialog::getSaveFileName(
        this, QString(), QDir(context_.settings.DataFolder()).filePath(name), filter);
}

// QSaveFile writes to a temporary file and replaces path only on commit. A failed query (negative
// result) therefore cancels and leaves any earlier file untouched.
bool JournalPage::exportCsv(const QString& path)
{
    if (!openReader())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (JournalQuery::ExportCsv(reader_.database(), model_->filter(), file) < 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Takes at most PdfRows rows from offset 0 under the model's filter. A new day section starts
// whenever the first 10 characters of the time text differ from the last section's title, so
// sections follow the query's row order.
bool JournalPage::exportPdf(const QString& path)
{
    if (!openReader())
        return false;
    // One section a day, one item an event: the configuration report's layout.
    ConfigReport report;
    for (const JournalRow& r : JournalQuery::Page(reader_.database(), model_->filter(), 0, PdfRows)) {
        const QString time = JournalQuery::TimeText(r.event.timeMs);
        if (report.sections.isEmpty() || report.sections.last().title != time.left(10))
            report.sections.append({ time.left(10), {} });
        const JournalEvent& e = r.event;
        ReportField field;
        // Events with a device (deviceKind ≥ 0) are labelled by that device; the others by their
        // category.
        field.label = e.deviceKind >= 0 ? DeviceLabelText(e.deviceKind, e.slot, e.deviceName)
                                        : JournalCategoryText(e.category());
        field.value = e.text;
        // Characters 11–18 are the time of day: for a text laid out as "2026-12-13 14:05:09.123",
        // they give "14:05:09".
        report.sections.last().items.append({ time.mid(11, 8), { field } });
    }
    QTextDocument doc;
    doc.setHtml(ReportHtml(report, QStringLiteral("Dziennik"),
        { QStringLiteral("Wydruk: ")
            + JournalQuery::TimeText(QDateTime::currentMSecsSinceEpoch()).left(16) }));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    doc.print(&printer);
    // print returns nothing, so success means no printer error and a non-empty file.
    return printer.printerState() != QPrinter::Error && QFileInfo(path).size() > 0;
}
