#include "config/delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void EventLoopDelayer::Delay(int milliseconds)
{
    // Counted on the clock: adding 5 per step would stretch every step by the
    // event handling and the sleep's own lateness (500 ms became 536).
    constexpr qint64 StepNs = 5'000'000;
    const qint64 totalNs = qint64(milliseconds) * 1'000'000;
    QElapsedTimer clock;
    clock.start();
    do {
        if (QCoreApplication::instance()) {
            try {
                QCoreApplication::processEvents();
            } catch (...) {
                // A failing handler must not end the pause early.
            }
        }
        const qint64 leftNs = totalNs - clock.nsecsElapsed();
        QThread::usleep(unsigned((leftNs > 0 && leftNs < StepNs ? leftNs : StepNs) / 1000));
    } while (clock.nsecsElapsed() < totalNs);
}
