/*
 * Backs the wake-up with a Linux timerfd watched by a socket notifier, or with a precise
 * single-shot QTimer when timerfd_create fails; startIn arms either one relative to now.
 */
#include "waketimer.h"

#include <algorithm>
#include <sys/timerfd.h>
#include <unistd.h>

WakeTimer::WakeTimer(QObject* parent)
    : QObject(parent)
    , fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &WakeTimer::fired);
    }
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &WakeTimer::timeout);
}

WakeTimer::~WakeTimer()
{
    // The notifier goes before the descriptor closes, so it never watches a closed fd.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeTimer::startIn(qint64 waitUs)
{
    if (fd_ < 0) {
        // Rounds up to whole milliseconds, so the wake is never early: 2080 µs becomes 3 ms.
        fallback_.start(int((std::max<qint64>(0, waitUs) + 999) / 1000));
        return;
    }
    // A zero value would disarm the timer; the shortest wait is 1 ns.
    const qint64 ns = std::max<qint64>(1, waitUs * 1000);
    // it_interval stays zero, so the timer fires once.
    itimerspec wake {};
    wake.it_value.tv_sec = time_t(ns / 1'000'000'000);
    wake.it_value.tv_nsec = long(ns % 1'000'000'000);
    timerfd_settime(fd_, 0, &wake, nullptr);
}

void WakeTimer::stop()
{
    fallback_.stop();
    if (fd_ >= 0) {
        const itimerspec off {};
        timerfd_settime(fd_, 0, &off, nullptr);
    }
}

void WakeTimer::fired()
{
    uint64_t expirations = 0;
    // Reading the count clears the fd's readiness, so the notifier stops reporting it.
    if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations)
        return; // disarmed or re-armed before we got here
    emit timeout();
}
