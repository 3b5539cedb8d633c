#pragma once
// The control channel: one command a line, one answer a line ("OK ..." or
// "ERR <reason>"). The commands make devices transmit, change the live
// state, send trace frames and switch line faults.
#include "faultinjector.h"
#include "simcontroller.h"

#include <QString>

struct ControlResult {
    QString reply; // empty for a blank or comment line (no answer)
    bool quit = false;
};

class ControlCommands
{
public:
    ControlCommands(SimController& controller, FaultInjector& faults);
    ControlResult execute(const QString& line, qint64 nowMs);

private:
    QString dump(const QStringList& a);
    QString poke(const QStringList& a);
    QString report(const QStringList& a);
    QString press(const QStringList& a, qint64 nowMs);
    QString trigger(const QStringList& a, qint64 nowMs);
    QString input(const QStringList& a, qint64 nowMs);
    QString tamper(const QStringList& a);
    QString supply(const QStringList& a);
    QString trouble(const QStringList& a);
    QString level(const QStringList& a, qint64 nowMs);
    QString drift(const QStringList& a);
    QString trace90(const QStringList& a);
    QString traceA0(const QStringList& a);
    QString fault(const QStringList& a);

    SimController& controller_;
    FaultInjector& faults_;
};
