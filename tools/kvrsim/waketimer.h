#pragma once
// A single-shot wake-up with microsecond resolution for the event loop
// (QTimer counts whole milliseconds, too coarse for 2.08 ms bytes).
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

class WakeTimer : public QObject
{
    Q_OBJECT
public:
    explicit WakeTimer(QObject* parent = nullptr);
    ~WakeTimer() override;

    // Fires once after waitUs (at once when <= 0); replaces an earlier wake-up.
    void startIn(qint64 waitUs);
    void stop();

signals:
    void timeout();

private:
    void fired();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_; // when the system offers no fine timer
};
