#pragma once
// The journal as the program uses it: events and level rows are collected on
// the user-interface thread and written by a thread of its own, one
// transaction a second or per BatchSize events, so a slow disk never stalls
// the status cycle. Old rows are pruned there too.
#include "journal/journalevent.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <vector>

class QThread;
class JournalWorker;

class Journal : public QObject, public JournalSink
{
    Q_OBJECT
public:
    static constexpr int BatchSize = 100;
    static constexpr int FlushMs = 1000;
    static constexpr int DefaultRetentionDays = 365;
    static constexpr int PruneEveryMs = 3600 * 1000;
    // What waits for the writer is bounded: a writer that cannot keep up
    // (a slow or busy disk) drops the oldest rather than grow without end.
    // 20 000 rows are hours of a busy site, about 5 MB.
    static constexpr int MaxQueued = 20000;
    // Rows handed to the writer and not yet written; beyond it the rest
    // wait here, under MaxQueued, instead of piling up in the writer's queue.
    static constexpr int MaxHandedOver = 10 * BatchSize;

    // Opens (or starts) the file at path in the background.
    explicit Journal(
        const QString& path, int retentionDays = DefaultRetentionDays, QObject* parent = nullptr);
    // Writes what is collected and waits for the writer.
    ~Journal() override;

    QString path() const { return path_; }
    // False once the writer gave up (the file could not be made, the disk is full).
    bool writing() const { return !stopped_; }
    void setRetentionDays(int days);

    // JournalSink
    void add(const JournalEvent& event) override;
    void addLevels(const JournalLevelRow& row) override;

    // Hands what is collected to the writer now.
    void flush();
    // Blocks until everything handed over is committed (tests, shutdown).
    void waitWritten();
    // Rows collected or handed over and not yet written.
    int held() const { return int(events_.size() + levels_.size()) + handedOver_; }

signals:
    // Something the user is told once: a file set aside, a full disk.
    void notice(const QString& text);
    // Rows up to this point are in the file.
    void committed();

private:
    void workerFailed(const QString& text, bool stop);
    // Rows were dropped at the cap: told once.
    void dropped();
    // Unless always, only while the writer is not behind.
    void handOver(bool always);

    QString path_;
    QThread* thread_ = nullptr;
    JournalWorker* worker_ = nullptr;
    QTimer flushTimer_;
    std::vector<JournalEvent> events_;
    std::vector<JournalLevelRow> levels_;
    bool stopped_ = false;
    bool droppedTold_ = false;
    std::atomic<int> handedOver_ { 0 };
};
