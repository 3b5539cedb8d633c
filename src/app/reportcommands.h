#pragma once
// The configuration report (preview, print, PDF), "changes to be written"
// and "compare with a data file...". All three describe the configuration
// with DescribeConfiguration, so they use the pages' own words. Reading a
// data file for a comparison goes into objects of its own: the current
// configuration, file and names stay as they are.
#include "words/texts_configreport.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class DataFiles;
class NamesStore;
class QLabel;
class QListWidget;
class QPrinter;
class QTabWidget;

// A list of changes; choosing a line (Enter or a double click) hands its
// cell on. With a source it follows the configuration while it is open.
class ChangesDialog : public QDialog
{
    Q_OBJECT
public:
    ChangesDialog(const QString& caption, const QString& heading, QWidget* parent = nullptr);

    void setChanges(const QList<ReportChange>& changes);
    // Asked again every second and when the window is activated.
    void setSource(std::function<QList<ReportChange>()> source);
    QStringList lines() const;

    QLabel* Label_head = nullptr;
    QListWidget* LB_changes = nullptr;
    QLabel* Label_none = nullptr;

signals:
    void cellChosen(const ReportCell& cell);

protected:
    void changeEvent(QEvent* event) override;

private:
    void update();

    QList<ReportChange> changes_;
    std::function<QList<ReportChange>()> source_;
    QTimer timer_;
};

struct ReportSources {
    ControllerIdentity& identity;
    ControllerMemory& memory;
    NamesStore& names;
    DataFiles& files;
    const uint16_t& writeStart; // the first address a write sends
};

class ReportCommands : public QObject
{
    Q_OBJECT
public:
    // pages: the page control whose pages and controls a chosen change shows.
    // openDataFile: the window's open dialog, (folder) -> path or empty.
    ReportCommands(ReportSources sources, QTabWidget* pages, std::function<QString()> dataFolder,
        std::function<QString(const QString& folder)> openDataFile, QWidget* window);

    // Menu commands.
    void showReport();
    void saveReportPdf();
    void showChanges();
    void compareWithFile();

    // The report of ConfigImage as printed, with today's date in the header.
    QString reportHtml() const;
    bool printReport(QPrinter& printer) const;
    bool writePdf(const QString& path) const;
    // What a write would change: ModuleCopy -> ConfigImage, names left out.
    QList<ReportChange> pendingChanges() const;
    // The current configuration -> the data file at path; false, with the
    // message naming the file and the reason, when it cannot be read.
    bool compareWith(const QString& path, QList<ReportChange>& changes, QString& error) const;
    // Shows the page of cell and selects the cell; nothing when the page or
    // the control does not exist.
    void showCell(const ReportCell& cell);

    // Tests choose the PDF's path instead of a person.
    std::function<QString(const QString& folder)> PdfDialogHook;
    // The window's error box ("Odczyt nie powiódł się....").
    std::function<void(const QString& text)> ShowError;
    QPointer<ChangesDialog> ChangesWindow;
    QPointer<ChangesDialog> CompareWindow;

private:
    ChangesDialog* openList(QPointer<ChangesDialog>& slot, const QString& caption, const QString& heading);

    ReportSources src_;
    QTabWidget* pages_ = nullptr;
    std::function<QString()> dataFolder_;
    std::function<QString(const QString&)> openDataFile_;
    QWidget* window_ = nullptr;
};
