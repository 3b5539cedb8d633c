#pragma once
// Runs the simulated controller on its line: reads requests, sends replies
// paced and shaped by the faults, logs frames, and serves the control
// channel on standard input. Driven by the Qt event loop.
#include "controlcommands.h"
#include "demoactivity.h"
#include "faultinjector.h"
#include "linepacer.h"
#include "requestassembler.h"
#include "simcontroller.h"
#include "simoptions.h"
#include "simport.h"
#include "waketimer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <memory>

class SimServer : public QObject
{
    Q_OBJECT
public:
    SimServer(const SimOptions& options, SimController& controller, FaultInjector& faults, SimPort& port,
        const QElapsedTimer& clock, QObject* parent = nullptr);
    // Opens the log and starts listening; false (with error) when the log cannot be opened.
    bool start(int controlFd, int signalFd, QString& error);

signals:
    void finished();

private:
    // Follows the hang-up fault: closes the line, or opens it again; returns
    // the path of a line opened again (else empty).
    QString followHangup();
    void watchPort();
    void portReadable();
    void portWritable();
    void controlReadable();
    void signalArrived();
    void pump();
    void demoTick();
    void queueOutgoing(qint64 extraDelayMs);
    void writePending();
    void bytesGone(qsizetype n);
    void logFrame(qint64 atUs, const char* direction, const QByteArray& frame);
    void answer(const QString& line);
    qint64 nowMs() const { return clock_.elapsed(); }
    qint64 nowUs() const { return clock_.nsecsElapsed() / 1000; }

    const SimOptions options_;
    SimController& controller_;
    FaultInjector& faults_;
    SimPort& port_;
    const QElapsedTimer& clock_;
    ControlCommands commands_;
    RequestAssembler assembler_;
    LinePacer pacer_;
    QByteArray unwritten_;
    // Frames whose last byte is still in unwritten_, by the count of bytes
    // handed to the line once that byte has gone.
    struct FrameInFlight {
        qint64 endsAt;
        QByteArray frame;
    };
    std::deque<FrameInFlight> framesInFlight_;
    qint64 bytesQueued_ = 0;
    qint64 bytesGone_ = 0;
    QByteArray controlBuffer_;
    QFile log_;
    WakeTimer pumpTimer_;
    std::unique_ptr<DemoActivity> demo_;
    QTimer demoTimer_;
    int controlFd_ = -1;
    int signalFd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::unique_ptr<QSocketNotifier> controlNotifier_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};

// The whole program after the arguments are parsed; returns the exit code.
int RunSimulator(const SimOptions& options, int signalFd);
