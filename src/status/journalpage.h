#pragma once
// "Dziennik": the journal's events with filters, search and export, and a
// device's radio level over the chosen time.
#include "editors/page.h"
#include "journal/journalquery.h"
#include "journal/journalstore.h"

#include <functional>

class JournalModel;
class JournalService;
class LevelHistoryChart;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class JournalPage : public Page
{
    Q_OBJECT
public:
    // Rows the radio history holds: more than a chart has pixels across, so
    // a day shows every minute; a year is read as spans (a year of minutes
    // would be 25 MB).
    static constexpr int LevelChartRows = 2000;

    JournalPage(const PageContext& context, JournalService& service, QWidget* parent = nullptr);
    ~JournalPage() override;

    void refresh() override;

    // The filter the controls describe; now is the moment "today" counts from.
    JournalFilter filter(qint64 nowMs) const;
    void applyFilter();
    bool exportCsv(const QString& path);
    bool exportPdf(const QString& path);
    void showLevels();

    // Tests choose the file instead of a person: (proposed name, filter) -> path.
    std::function<QString(const QString& name, const QString& filter)> SaveFileHook;

    QComboBox* CB_czas = nullptr;
    QDateTimeEdit* DT_od = nullptr;
    QDateTimeEdit* DT_do = nullptr;
    QComboBox* CB_kontroler = nullptr;
    QLineEdit* ED_urzadzenie = nullptr;
    QComboBox* CB_rodzaj = nullptr;
    QLineEdit* ED_szukaj = nullptr;
    QPushButton* BB_csv = nullptr;
    QPushButton* BB_pdf = nullptr;
    QPushButton* BB_ustawienia = nullptr;
    QTableView* SG_dziennik = nullptr;
    QComboBox* CB_radio = nullptr;
    LevelHistoryChart* Chart_radio = nullptr;
    QLabel* Label_stan = nullptr;
    JournalModel* model() const { return model_; }

private:
    bool openReader();
    void fillControllers();
    void fillDevices();
    QString chooseFile(const QString& name, const QString& filter);

    PageContext context_;
    JournalService& service_;
    JournalStore reader_;
    JournalModel* model_ = nullptr;
};
