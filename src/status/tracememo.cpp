/*
 * Stores trace lines as UTF-8 in a capped deque behind a list model, and shows them in a list view
 * where every row has the same size, so only visible rows are laid out. TraceLines drops the
 * oldest line before adding one at the cap, and keeps a copy of the longest line seen. A new
 * longest line signals TraceMemo, which measures it in its font and hands the size back as every
 * row's size hint. Before each add, TraceMemo decides whether to follow the end or hold its place.
 */
#include "status/tracememo.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

TraceLines::TraceLines(int cap, QObject* parent)
    : QAbstractListModel(parent)
    , cap_(std::max(1, cap))
{
}

void TraceLines::add(const QString& line)
{
    if (int(lines_.size()) >= cap_) {
        beginRemoveRows(QModelIndex(), 0, 0);
        lines_.pop_front();
        endRemoveRows();
    }
    const int row = int(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(line.toUtf8());
    endInsertRows();
    // Length is counted in UTF-16 units. longest_ is its own copy, so it outlives the line being
    // cut; only clear resets it.
    if (line.size() > longestLength_) {
        longestLength_ = int(line.size());
        longest_ = lines_.back();
        emit longerLine();
    }
}

void TraceLines::clear()
{
    beginResetModel();
    // Swapping with an empty deque gives its blocks back; clear() may keep one.
    std::deque<QByteArray>().swap(lines_);
    longest_.clear();
    longestLength_ = 0;
    // An invalid size makes data return no size hint until measure runs for the next longer line.
    lineSize_ = QSize();
    endResetModel();
}

QString TraceLines::line(int row) const
{
    return row >= 0 && row < int(lines_.size()) ? QString::fromUtf8(lines_[size_t(row)]) : QString();
}

int TraceLines::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant TraceLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(lines_.size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return line(index.row());
    if (role == Qt::SizeHintRole && lineSize_.isValid())
        return lineSize_;
    return QVariant();
}

void TraceLines::setLineSize(const QSize& size)
{
    if (size == lineSize_)
        return;
    lineSize_ = size;
    // The view measures one line of a uniform list; a layout change makes it measure again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

TraceMemo::TraceMemo(int cap, QWidget* parent)
    : QListView(parent)
    , lines_(cap, this)
{
    setModel(&lines_);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    connect(&lines_, &TraceLines::longerLine, this, &TraceMemo::measure);
    follow_.setSingleShot(true);
    follow_.setInterval(0);
    connect(&follow_, &QTimer::timeout, this, &QAbstractItemView::scrollToBottom);
}

void TraceMemo::appendPlainText(const QString& line)
{
    QScrollBar* bar = verticalScrollBar();
    // Taken before add moves the maximum. A pending follow_ counts as being at the end, since the
    // scroll for earlier lines has not run yet.
    const bool following = follow_.isActive() || bar->value() >= bar->maximum();
    const bool cut = lines_.rowCount() >= lines_.cap();
    const int top = bar->value();
    lines_.add(line);
    if (following)
        // Once for every line that came in meanwhile: each scroll lays out the whole list.
        follow_.start();
    else if (cut && top > 0)
        // The lines above moved up by the one cut; so does the view.
        bar->setValue(top - 1);
}

void TraceMemo::clear()
{
    lines_.clear();
}

QString TraceMemo::toPlainText() const
{
    QStringList all;
    all.reserve(lines_.rowCount());
    for (int row = 0; row < lines_.rowCount(); ++row)
        all << lines_.line(row);
    return all.join(QLatin1Char('\n'));
}

void TraceMemo::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        QModelIndexList rows = selectionModel()->selectedRows();
        if (rows.isEmpty() && currentIndex().isValid())
            rows << currentIndex();
        // Sorted, so lines are copied in list order whatever order they were selected in.
        std::sort(rows.begin(), rows.end());
        QStringList text;
        for (const QModelIndex& i : rows)
            text << lines_.line(i.row());
        QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TraceMemo::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
}

void TraceMemo::measure()
{
    const QFontMetrics fm(font());
    // Adds the focus-frame margin plus one on each side. With a margin of 2 and a 300-pixel line,
    // the width is 300 + 6.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    lines_.setLineSize(QSize(fm.horizontalAdvance(lines_.longestLine()) + margin, fm.height()));
}
