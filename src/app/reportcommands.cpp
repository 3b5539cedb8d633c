/*
 * Provides the report, change-list and comparison commands, built on shared references to the
 * identity, memory, names and files. The report is made from DescribeConfiguration of ConfigImage
 * and turned into HTML afresh for each print, preview page request or PDF. Change lists are
 * ChangesDialog windows held in QPointer slots. Each kind therefore reuses one window, and its
 * slot clears once that window deletes itself on close. Choosing a line emits its cell, and
 * showCell switches to that page and control.
 */
#include "app/reportcommands.h"

#include "config/datafile.h"
#include "config/filereasons.h"
#include "config/textutil.h"
#include "editors/gridview.h"
#include "print/reportprint.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

namespace
{
const QString ChangesCaption = QStringLiteral("Zmiany do zapisu");
const QString ChangesHeading = QStringLiteral("Zmiany, które zostaną zapisane do modułu:");
const QString CompareCaption = QStringLiteral("Porównanie z plikiem danych");
const QString CompareHeading = QStringLiteral("Bieżąca konfiguracja → plik %1:");
const QString NoChangesText = QStringLiteral("Brak zmian.");
const QString CloseText = QStringLiteral("Zamknij");
const QString PdfFilter = QStringLiteral("PDF (*.pdf)");
// Qt's preview names its buttons only.
const QString ZoomName = QString::fromUtf8("Powiększenie");
const QString PageNumberName = QStringLiteral("Numer strony");
const QString PagesName = QString::fromUtf8("Podgląd stron raportu");

// Keeps only the last part of the path, for headings and the report header.
QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}
} // namespace

ChangesDialog::ChangesDialog(const QString& caption, const QString& heading, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* col = new QVBoxLayout(this);
    Label_head = new QLabel(heading, this);
    Label_head->setObjectName(QStringLiteral("Label_head"));
    Label_head->setWordWrap(true);
    col->addWidget(Label_head);
    LB_changes = new QListWidget(this);
    LB_changes->setObjectName(QStringLiteral("LB_changes"));
    LB_changes->setAccessibleName(caption);
    col->addWidget(LB_changes, 1);
    Label_none = new QLabel(NoChangesText, this);
    Label_none->setObjectName(QStringLiteral("Label_none"));
    col->addWidget(Label_none);
    auto* buttons = new QDialogButtonBox(this);
    // With the reject role, the button, Escape and the title bar's close all end in reject.
    // Turning auto-default off keeps Enter from pressing the button.
    QPushButton* close = buttons->addButton(CloseText, QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    col->addWidget(buttons);
    connect(LB_changes, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The row is checked against the stored changes before its cell is emitted.
        const int i = LB_changes->row(item);
        if (i >= 0 && i < changes_.size())
            emit cellChosen(changes_[i].cell);
    });
    const QFontMetrics fm(font());
    // The window is about 80 average characters wide and 24 lines tall in the dialog's font.
    resize(fm.averageCharWidth() * 80, fm.height() * 24);
    // The one-second refresh starts only in setSource, so a dialog given fixed changes is never
    // refreshed.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ChangesDialog::update);
}

void ChangesDialog::setChanges(const QList<ReportChange>& changes)
{
    QStringList texts;
    for (const ReportChange& c : changes)
        texts.append(c.text());
    // The stored changes are always replaced, even when the words match, so choosing a line hands
    // on the latest cell.
    changes_ = changes;
    // Rebuilt only when the words change, so the chosen line stays chosen.
    if (texts != lines()) {
        LB_changes->clear();
        LB_changes->addItems(texts);
    }
    Label_none->setVisible(changes.isEmpty());
}

void ChangesDialog::setSource(std::function<QList<ReportChange>()> source)
{
    source_ = std::move(source);
    update();
    timer_.start();
}

QStringList ChangesDialog::lines() const
{
    QStringList out;
    for (int i = 0; i < LB_changes->count(); ++i)
        out.append(LB_changes->item(i)->text());
    return out;
}

void ChangesDialog::changeEvent(QEvent* event)
{
    // Refreshing when the window regains focus shows the current changes at once, without waiting
    // for the timer.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        update();
    QDialog::changeEvent(event);
}

void ChangesDialog::update()
{
    // Without a source, as in the comparison window, nothing happens.
    if (source_)
        setChanges(source_());
}

ReportCommands::ReportCommands(ReportSources sources, QTabWidget* pages, std::function<QString()> dataFolder,
    std::function<QString(const QString& folder)> openDataFile, QWidget* window)
    : QObject(window)
    , src_(sources)
    , pages_(pages)
    , dataFolder_(std::move(dataFolder))
    , openDataFile_(std::move(openDataFile))
    , window_(window)
{
}

QString ReportCommands::reportHtml() const
{
    const ConfigReport report = DescribeConfiguration(src_.identity, src_.memory.ConfigImage, src_.names);
    return ReportHtml(report, ReportTitleText(),
        ReportHeaderLines(
            ShortDateText(QDate::currentDate()), src_.identity.serial, fileName(src_.files.CurrentDataFile)));
}

bool ReportCommands::printReport(QPrinter& printer) const
{
    PrintReport(reportHtml(), printer);
    // Success is judged only by the printer's state after printing.
    return printer.printerState() != QPrinter::Error;
}

bool ReportCommands::writePdf(const QString& path) const
{
    // An empty file counts as a failure even when the writer reports success.
    return WriteReportPdf(reportHtml(), path) && QFileInfo(path).size() > 0;
}

void ReportCommands::showReport()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, window_);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(ReportTitleText());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printReport(*p); });
    // The zoom field is the line edit inside a combo box. Any other line edit is taken to be the
    // page number.
    for (QLineEdit* e : preview.findChildren<QLineEdit*>())
        e->setAccessibleName(qobject_cast<QComboBox*>(e->parentWidget()) ? ZoomName : PageNumberName);
    for (QGraphicsView* v : preview.findChildren<QGraphicsView*>())
        v->setAccessibleName(PagesName);
    preview.exec();
}

void ReportCommands::saveReportPdf()
{
    const QString folder = dataFolder_();
    QString path;
    if (PdfDialogHook) {
        // The hook replaces the file dialog, so tests pick the path.
        path = PdfDialogHook(folder);
    } else {
        // The default name is the data file's BaseName, or "raport" when no data file is set, with
        // ".pdf" added.
        const QString base = src_.files.CurrentDataFile.isEmpty() ? QStringLiteral("raport")
                                                                  : BaseName(src_.files.CurrentDataFile);
        path = QFileDialog::getSaveFileName(
            window_, ReportTitleText(), folder + u'/' + base + QStringLiteral(".pdf"), PdfFilter);
    }
    if (path.isEmpty())
        return;
    // A name typed without an extension gets ".pdf". A name with any other extension keeps that
    // extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // A failure is reported only when ShowError is set. Without it, the failure passes silently.
    if (!writePdf(path) && ShowError) {
        const QFile file(path);
        ShowError(FileProblemMessage(DataFiles::WriteFailedText(), path, WriteProblem(path, file, 0)));
    }
}

QList<ReportChange> ReportCommands::pendingChanges() const
{
    // ModuleCopy is the old side and ConfigImage the new one, with the same identity and names on
    // both sides. The compared addresses run from writeStart up to ConfigAreaEnd + 1.
    return DiffConfigurations(src_.identity, src_.memory.ModuleCopy, src_.names, src_.identity,
        src_.memory.ConfigImage, src_.names, src_.writeStart, Mem::ConfigAreaEnd + 1, false);
}

bool ReportCommands::compareWith(const QString& path, QList<ReportChange>& changes, QString& error) const
{
    const DataFileRead read = DataFiles::ReadDataFile(path);
    // The reader's error message is passed on unchanged.
    if (!read.content) {
        error = read.error;
        return false;
    }
    const DataFileContent& file = *read.content;
    // Here the current ConfigImage is the old side and the file is the new side, with the file's
    // own identity and names.
    changes = DiffConfigurations(src_.identity, src_.memory.ConfigImage, src_.names, file.identity, file.config,
        file.names, src_.writeStart, Mem::ConfigAreaEnd + 1, true);
    return true;
}

ChangesDialog* ReportCommands::openList(
    QPointer<ChangesDialog>& slot, const QString& caption, const QString& heading)
{
    // A window is created only when none is open. The QPointer becomes null after the window
    // deletes itself on close.
    if (!slot) {
        slot = new ChangesDialog(caption, heading, window_);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        // The connection is made once, on creation, so a reused window does not call showCell
        // twice.
        connect(slot, &ChangesDialog::cellChosen, this, &ReportCommands::showCell);
    }
    // The heading is set on every call, because a reused comparison window shows a different file
    // name.
    slot->Label_head->setText(heading);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

void ReportCommands::showChanges()
{
    // Each call replaces any earlier source and restarts the timer, so the list follows the
    // configuration while it is open.
    openList(ChangesWindow, ChangesCaption, ChangesHeading)->setSource([this] { return pendingChanges(); });
}

void ReportCommands::compareWithFile()
{
    const QString path = openDataFile_(dataFolder_());
    if (path.isEmpty())
        return;
    QList<ReportChange> changes;
    QString error;
    if (!compareWith(path, changes, error)) {
        if (ShowError)
            ShowError(error);
        return;
    }
    // The comparison is a snapshot: it gets changes but no source, so it does not follow later
    // edits.
    openList(CompareWindow, CompareCaption, CompareHeading.arg(fileName(path)))->setChanges(changes);
}

void ReportCommands::showCell(const ReportCell& cell)
{
    QWidget* page = nullptr;
    // The first visible page whose object name matches is used. Hidden tabs are skipped, so a cell
    // on a hidden page shows nothing.
    for (int i = 0; i < pages_->count() && !page; ++i)
        if (pages_->widget(i)->objectName() == cell.page && pages_->isTabVisible(i))
            page = pages_->widget(i);
    if (!page)
        return;
    pages_->setCurrentWidget(page);
    // findChild searches all descendants of the page by object name.
    QWidget* control = page->findChild<QWidget*>(cell.control);
    if (!control)
        return;
    // Only a GridView with a column of 0 or more gets a cell selected, and setCurrentCell takes
    // the column first. Other controls only receive focus.
    if (auto* grid = qobject_cast<GridView*>(control); grid && cell.col >= 0)
        grid->setCurrentCell(cell.col, cell.row);
    control->setFocus();
}
