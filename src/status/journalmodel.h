#pragma once
// The journal's events as a table, newest first, read from the file a page
// at a time as the view scrolls; new events come in at the top.
#include "journal/journalquery.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <vector>

class JournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageRows = 200;
    // What is held at once: a row costs about 250 bytes, so 50 000 rows
    // took 13 MB of a program meant to stay under 60 MB (bench_soak); the
    // filter narrows a longer history.
    static constexpr int MaxRows = 10000;
    enum Column { TimeCol, ControllerCol, CategoryCol, DeviceCol, SerialCol, TextCol, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setDatabase(const QSqlDatabase& db);
    void setFilter(const JournalFilter& filter);
    const JournalFilter& filter() const { return filter_; }
    // Events committed since the newest shown.
    void takeNewer();
    const JournalRow& rowAt(int row) const { return rows_[size_t(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QSqlDatabase db_;
    JournalFilter filter_;
    std::vector<JournalRow> rows_;
    bool exhausted_ = true;
};
