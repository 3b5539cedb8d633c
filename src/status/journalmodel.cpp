/*
 * Holds journal rows newest first as a flat table model. fetchMore appends older pages after the
 * oldest id held, takeNewer inserts rows newer than the front row, and setFilter clears everything
 * and loads the first page again. The row count is capped at MaxRows, and exhausted_ records that
 * no older rows remain to fetch.
 */
#include "status/journalmodel.h"

#include "journal/journaltexts.h"

void JournalModel::setDatabase(const QSqlDatabase& db)
{
    db_ = db;
    // Reapplying the filter reloads the rows from the new database.
    setFilter(filter_);
}

void JournalModel::setFilter(const JournalFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    // A closed database counts as exhausted, so nothing is fetched.
    exhausted_ = !db_.isOpen();
    endResetModel();
    if (!exhausted_)
        fetchMore(QModelIndex());
}

void JournalModel::takeNewer()
{
    if (!db_.isOpen())
        return;
    const qint64 newest = rows_.empty() ? 0 : rows_.front().id;
    // Asking for one row more than a page shows whether more than a page has arrived.
    std::vector<JournalRow> newer = JournalQuery::Newer(db_, filter_, newest, PageRows + 1);
    if (newer.empty())
        return;
    // More than a page behind: start again from the newest.
    if (int(newer.size()) > PageRows || rows_.empty()) {
        // An empty model also reloads this way.
        setFilter(filter_);
        return;
    }
    // Prepending keeps the newest row at the front.
    beginInsertRows(QModelIndex(), 0, int(newer.size()) - 1);
    rows_.insert(rows_.begin(), newer.begin(), newer.end());
    endInsertRows();
    // Rows past MaxRows are the oldest and are dropped. exhausted_ is cleared because those rows
    // are still in the database.
    if (int(rows_.size()) > MaxRows) {
        beginRemoveRows(QModelIndex(), MaxRows, int(rows_.size()) - 1);
        rows_.resize(MaxRows);
        endRemoveRows();
        exhausted_ = false;
    }
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return QVariant();
    const JournalEvent& e = rows_[size_t(index.row())].event;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TimeCol: return JournalQuery::TimeText(e.timeMs);
        // A zero controller, a negative device kind and a zero serial all show as empty cells.
        case ControllerCol: return e.controller ? QString::number(e.controller) : QString();
        case CategoryCol: return JournalCategoryText(e.category());
        case DeviceCol:
            return e.deviceKind >= 0 ? DeviceLabelText(e.deviceKind, e.slot, e.deviceName) : QString();
        case SerialCol: return e.deviceSerial ? QString::number(e.deviceSerial) : QString();
        case TextCol: return e.text;
        }
    }
    // The event text is also the tooltip of its cell.
    if (role == Qt::ToolTipRole && index.column() == TextCol)
        return e.text;
    return QVariant();
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TimeCol: return QStringLiteral("Czas");
    case ControllerCol: return QStringLiteral("Kontroler");
    case CategoryCol: return QStringLiteral("Rodzaj");
    case DeviceCol: return QString::fromUtf8("Urządzenie");
    case SerialCol: return QStringLiteral("Nr seryjny");
    case TextCol: return QStringLiteral("Zdarzenie");
    }
    return QVariant();
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the root has rows, and fetching stops once MaxRows are held.
    return !parent.isValid() && !exhausted_ && int(rows_.size()) < MaxRows;
}

void JournalModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The oldest id held bounds the next page; it is 0 when the model is empty.
    const qint64 before = rows_.empty() ? 0 : rows_.back().id;
    std::vector<JournalRow> more = JournalQuery::Page(db_, filter_, before, PageRows);
    // A short page means nothing older remains; an empty one inserts nothing.
    exhausted_ = int(more.size()) < PageRows;
    if (more.empty())
        return;
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + more.size()) - 1);
    rows_.insert(rows_.end(), more.begin(), more.end());
    endInsertRows();
}
