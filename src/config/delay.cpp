#include "config/delay.h"

#include <QCoreApplication>
#include <QThread>

void EventLoopDelayer::Delay(int milliseconds)
{
    int elapsed = 0;
    do {
        if (QCoreApplication::instance()) {
            try {
                QCoreApplication::processEvents();
            } catch (...) {
                // A failing handler must not end the pause early.
            }
        }
        QThread::msleep(5);
        elapsed += 5;
    } while (elapsed < milliseconds);
}
