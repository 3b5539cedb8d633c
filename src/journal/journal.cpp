/*
 * Writes journal events and level rows to a store on a low-priority thread. Journal, on the
 * caller's thread, gathers rows in bounded buffers and hands them over in batches when BatchSize
 * events gather, when the flush timer fires or on flush. JournalWorker, moved to the thread, gets
 * each batch as a queued call, writes it, keeps rows a busy file refused for the next try, and
 * prunes old rows on a timer. Failures come back through failed; one with stop set makes Journal
 * drop all later rows. handedOver_ counts rows in flight, so new rows stay local while the writer
 * is behind.
 */
#include "journal/journal.h"

#include "journal/journalstore.h"
#include "journal/journaltexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

// Lives in the writer thread; everything reaches it as queued calls.
class JournalWorker : public QObject
{
    Q_OBJECT
public:
    // The store is named with this object's address, so each worker's store gets its own name.
    explicit JournalWorker(const QString& path, int retentionDays)
        : store_(QStringLiteral("journal-writer-%1").arg(quintptr(this)))
        , path_(path)
        , retentionDays_(retentionDays)
    {
    }

    // Runs in the writer thread, so the timers are created there and owned by the worker; if
    // opening fails nothing is pruned and neither timer starts.
    void start()
    {
        pruneTimer_ = new QTimer(this);
        pruneTimer_->setInterval(Journal::PruneEveryMs);
        connect(pruneTimer_, &QTimer::timeout, this, &JournalWorker::prune);
        retryTimer_ = new QTimer(this);
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(Journal::FlushMs);
        // A retry with empty batches writes only the rows kept from a busy attempt.
        connect(retryTimer_, &QTimer::timeout, this, [this] { write({}, {}); });
        if (!store_.open(path_)) {
            emit failed(JournalNoticeText(JournalNotice::CannotOpen, store_.error()), true);
            return;
        }
        // A non-empty name only produces a notice with stop false; the journal keeps working.
        if (!store_.setAsideName().isEmpty())
            emit failed(JournalNoticeText(JournalNotice::SetAside, store_.setAsideName()), false);
        prune();
        pruneTimer_->start();
    }

    void write(const std::vector<JournalEvent>& events, const std::vector<JournalLevelRow>& levels)
    {
        if (!store_.isOpen())
            return;
        // What a busy file refused before goes first, in order.
        std::vector<JournalEvent> allEvents = std::move(waitingEvents_);
        std::vector<JournalLevelRow> allLevels = std::move(waitingLevels_);
        waitingEvents_.clear();
        waitingLevels_.clear();
        allEvents.insert(allEvents.end(), events.begin(), events.end());
        allLevels.insert(allLevels.end(), levels.begin(), levels.end());
        if (allEvents.empty() && allLevels.empty())
            return;
        switch (store_.write(allEvents, allLevels)) {
        case JournalStore::WriteResult::Ok:
            busyTold_ = false;
            emit committed();
            break;
        case JournalStore::WriteResult::Busy: {
            // Another program (a second window on the same journal) holds the
            // file: the rows wait for the next batch, the oldest dropped past
            // the cap, and the journal stays on.
            const auto over = [](auto& rows) {
                if (rows.size() > size_t(Journal::MaxQueued))
                    rows.erase(rows.begin(), rows.end() - Journal::MaxQueued);
            };
            over(allEvents);
            over(allLevels);
            waitingEvents_ = std::move(allEvents);
            waitingLevels_ = std::move(allLevels);
            // The busy notice is given once until a write succeeds again.
            if (!busyTold_)
                emit failed(JournalNoticeText(JournalNotice::Busy, store_.error()), false);
            busyTold_ = true;
            retryTimer_->start();
            break;
        }
        // Closing the store makes every later write return at the isOpen check.
        case JournalStore::WriteResult::DiskFull:
            store_.close();
            emit failed(JournalNoticeText(JournalNotice::DiskFull, store_.error()), true);
            break;
        case JournalStore::WriteResult::Failed:
            store_.close();
            emit failed(JournalNoticeText(JournalNotice::WriteFailed, store_.error()), true);
            break;
        }
    }

    void setRetentionDays(int days) { retentionDays_ = days; }

    // Days become milliseconds before now: 30 days gives a cutoff 2,592,000,000 ms back; zero or
    // fewer days keep everything.
    void prune()
    {
        if (store_.isOpen() && retentionDays_ > 0)
            store_.prune(QDateTime::currentMSecsSinceEpoch() - qint64(retentionDays_) * 86400000);
    }

    // Called blocking from the destructor; the timers are deleted here because they live in this
    // thread, and the last write's result is not checked.
    void stop()
    {
        delete pruneTimer_;
        pruneTimer_ = nullptr;
        delete retryTimer_;
        retryTimer_ = nullptr;
        // One last try for rows a busy file refused.
        if (!waitingEvents_.empty() || !waitingLevels_.empty())
            store_.write(waitingEvents_, waitingLevels_);
        store_.close();
    }

signals:
    void committed();
    void failed(const QString& text, bool stop);

private:
    JournalStore store_;
    QString path_;
    int retentionDays_;
    QTimer* pruneTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    std::vector<JournalEvent> waitingEvents_;
    std::vector<JournalLevelRow> waitingLevels_;
    bool busyTold_ = false;
};

namespace
{
// At the cap the oldest tenth goes at once: a writer that stays behind must
// not cost a move of the whole queue for every new row.
template <typename Rows>
bool makeRoom(Rows& rows)
{
    if (int(rows.size()) < Journal::MaxQueued)
        return false;
    rows.erase(rows.begin(), rows.begin() + Journal::MaxQueued / 10);
    return true;
}
} // namespace

// The worker has no parent so it can move to the thread; deleteLater on finished deletes it there,
// and start is a queued call that runs in the thread.
Journal::Journal(const QString& path, int retentionDays, QObject* parent)
    : QObject(parent)
    , path_(path)
{
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("journal"));
    worker_ = new JournalWorker(path, retentionDays);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &JournalWorker::committed, this, &Journal::committed);
    connect(worker_, &JournalWorker::failed, this, &Journal::workerFailed);
    thread_->start(QThread::LowPriority);
    QMetaObject::invokeMethod(worker_, &JournalWorker::start);
    flushTimer_.setInterval(FlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, [this] { handOver(false); });
    events_.reserve(BatchSize);
}

// Hands over every row, waits until the worker has written and closed, and only then quits the
// thread.
Journal::~Journal()
{
    flush();
    QMetaObject::invokeMethod(worker_, &JournalWorker::stop, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

// A stopping failure also drops the rows still buffered here, and add and addLevels refuse new
// ones from then on.
void Journal::workerFailed(const QString& text, bool stop)
{
    if (stop) {
        stopped_ = true;
        flushTimer_.stop();
        events_.clear();
        levels_.clear();
    }
    emit notice(text);
}

void Journal::setRetentionDays(int days)
{
    QMetaObject::invokeMethod(worker_, [w = worker_, days] {
        w->setRetentionDays(days);
        w->prune();
    });
}

// Only events start a handover by count; level rows wait for the timer or for a flush.
void Journal::add(const JournalEvent& event)
{
    if (stopped_)
        return;
    if (makeRoom(events_))
        dropped();
    events_.push_back(event);
    if (int(events_.size()) >= BatchSize)
        handOver(false);
    else if (!flushTimer_.isActive())
        flushTimer_.start();
}

void Journal::addLevels(const JournalLevelRow& row)
{
    if (stopped_)
        return;
    if (makeRoom(levels_))
        dropped();
    levels_.push_back(row);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

// The drop notice is given once for the journal's lifetime.
void Journal::dropped()
{
    if (droppedTold_)
        return;
    droppedTold_ = true;
    emit notice(JournalNoticeText(JournalNotice::Dropped, QString()));
}

void Journal::flush()
{
    handOver(true);
}

// Flush passes always, so it hands over even past the in-flight cap.
void Journal::handOver(bool always)
{
    flushTimer_.stop();
    if (stopped_ || (events_.empty() && levels_.empty()))
        return;
    // The writer is behind: what came in waits here, where it is bounded.
    if (!always && handedOver_ >= MaxHandedOver) {
        flushTimer_.start();
        return;
    }
    std::vector<JournalEvent> events;
    std::vector<JournalLevelRow> levels;
    events.swap(events_);
    levels.swap(levels_);
    events_.reserve(BatchSize);
    // The count of rows in flight grows here and is lowered in the queued call after the worker
    // has written the batch.
    const int rows = int(events.size() + levels.size());
    handedOver_ += rows;
    QMetaObject::invokeMethod(
        worker_, [w = worker_, e = std::move(events), l = std::move(levels), rows, handed = &handedOver_] {
            w->write(e, l);
            *handed -= rows;
        });
}

// Flushes, then waits on an empty blocking call, and delivers the committed and failed signals
// already posted to this object.
void Journal::waitWritten()
{
    flush();
    // The writer handles calls in order: once this one ran, all before it did.
    QMetaObject::invokeMethod(
        worker_, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this);
}

#include "journal.moc"
