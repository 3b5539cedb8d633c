/*
 * Runs the simulator on the Qt event loop. Bytes from the line go through the request assembler to
 * the controller. The controller's replies are shaped by the fault injector, timed by the line
 * pacer, and written to the line through an unwritten buffer. Control lines from standard input go
 * to the command interpreter. A hang-up fault closes the line and clearing it reopens the line,
 * which is why the port's notifiers are rebuilt. The log stamps a received frame when its last
 * byte is read and a sent frame when its last byte has been written or lost. RunSimulator builds
 * the memory, the port and these objects, then runs the loop until finished.
 */
#include "simserver.h"

#include "demoinstallation.h"
#include "link/frame.h"
#include "memoryfile.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int ReadChunk = 4096;
// Caps the bytes waiting to be written when nobody drains the line; beyond this the oldest are
// dropped.
constexpr qsizetype MaxUnwritten = 65536;
// 3 days, 14 h, 5 min and 9 s, which is 309909 s.
constexpr qint64 DemoUptimeSeconds = 3 * 86400 + 14 * 3600 + 5 * 60 + 9;

void printLine(FILE* f, const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}
} // namespace

SimServer::SimServer(const SimOptions& options, SimController& controller, FaultInjector& faults,
    SimPort& port, const QElapsedTimer& clock, QObject* parent)
    : QObject(parent)
    , options_(options)
    , controller_(controller)
    , faults_(faults)
    , port_(port)
    , clock_(clock)
    , commands_(controller, faults)
    , pacer_(options.baud, options.chunk)
{
    connect(&pumpTimer_, &WakeTimer::timeout, this, &SimServer::pump);
    // Single-shot because demoTick restarts it for each next activity time.
    demoTimer_.setSingleShot(true);
    connect(&demoTimer_, &QTimer::timeout, this, &SimServer::demoTick);
}

bool SimServer::start(int controlFd, int signalFd, QString& error)
{
    // The log is truncated on each start; without --log, logFrame writes nothing.
    if (!options_.logFile.isEmpty()) {
        log_.setFileName(options_.logFile);
        if (!log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            error = QStringLiteral("cannot write the log %1: %2").arg(options_.logFile, log_.errorString());
            return false;
        }
    }
    watchPort();
    controlFd_ = controlFd;
    // A negative control descriptor means no control commands are read.
    if (controlFd_ >= 0) {
        controlNotifier_ = std::make_unique<QSocketNotifier>(controlFd_, QSocketNotifier::Read);
        connect(controlNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::controlReadable);
    }
    if (options_.demo) {
        demo_ = std::make_unique<DemoActivity>(options_.seed, nowMs());
        // The delay is clamped to 0 in case the first activity is already due.
        demoTimer_.start(int(std::max<qint64>(0, demo_->nextAtMs() - nowMs())));
    }
    signalFd_ = signalFd;
    if (signalFd_ >= 0) {
        signalNotifier_ = std::make_unique<QSocketNotifier>(signalFd_, QSocketNotifier::Read);
        connect(signalNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::signalArrived);
    }
    return true;
}

void SimServer::watchPort()
{
    // Called again after a reopen, because the new port has a new descriptor.
    readNotifier_ = std::make_unique<QSocketNotifier>(port_.fd, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::portReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(port_.fd, QSocketNotifier::Write);
    // Enabled only after a write would block; a writable descriptor would otherwise wake the loop
    // constantly.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::portWritable);
}

// Brings the line in step with the hang-up fault setting and returns the new path only when the
// line was reopened.
QString SimServer::followHangup()
{
    const bool gone = !port_.isOpen();
    if (faults_.settings().hangup && !gone) {
        // Both ends of our side closed: the PC's end reports a hang-up, as
        // with a pulled USB adapter. What was on its way is lost.
        readNotifier_.reset();
        writeNotifier_.reset();
        port_.close();
        // Lost bytes still count as gone, so frames in flight get their TX log line.
        const qsizetype lost = unwritten_.size();
        unwritten_.clear();
        bytesGone(lost);
        // Drops any half-received request, which a new connection would not complete.
        assembler_ = RequestAssembler();
        return {};
    }
    if (!faults_.settings().hangup && gone) {
        SimPort again = options_.device.isEmpty() ? OpenPseudoTerminal() : OpenSerialDevice(options_.device);
        if (!again.isOpen()) {
            std::fprintf(stderr, "kvrsim: cannot open the line again: %s\n", qPrintable(again.error));
            // The setting is put back to hang-up so that it matches the closed line; clearing the
            // fault again retries the reopen.
            faults_.settings().hangup = true;
            return {};
        }
        port_ = again;
        watchPort();
        return port_.path;
    }
    return {};
}

void SimServer::portReadable()
{
    char buf[ReadChunk];
    const ssize_t n = ::read(port_.fd, buf, sizeof buf);
    const qint64 arrivedUs = nowUs();
    if (n <= 0) {
        // EIO comes from a terminal without any open end; ours stays open,
        // so this is a real device gone or a spurious wake-up.
        if (n < 0 && errno != EAGAIN && errno != EINTR && port_.holdFd < 0) {
            std::fprintf(stderr, "kvrsim: the line failed: %s\n", std::strerror(errno));
            emit finished();
        }
        return;
    }
    const qint64 now = arrivedUs / 1000;
    // One read can complete several requests; each is handled and its replies are queued before
    // the next request is handled.
    for (const ShortBytes& request : assembler_.feed(QByteArray(buf, int(n)), now)) {
        // A request is complete when its last byte arrives, in this read.
        logFrame(arrivedUs, "RX", BuildFrame(request).toByteArray());
        controller_.handleRequest(request, now);
        // Queued per request so that each reply gets its own not-before time.
        queueOutgoing(options_.turnaroundMs + faults_.settings().slowMs);
    }
}

void SimServer::queueOutgoing(qint64 extraDelayMs)
{
    const qint64 now = nowUs();
    for (const SimFrame& f : controller_.takeOutgoing()) {
        // The payload is shaped before the frame is built, so the frame's sum covers whatever the
        // injector changed.
        const ShortBytes frame = BuildFrame(faults_.shapePayload(f.payload));
        // In microseconds: a 600 ms siren-delete delay with no turnaround is now + 600000.
        const qint64 notBefore = now + (extraDelayMs + f.delayMs) * 1000;
        for (const LinePiece& piece : faults_.shapeFrame(frame))
            pacer_.enqueue(piece.bytes, notBefore, qint64(piece.gapMs) * 1000, piece.frame);
    }
    pump();
}

void SimServer::pump()
{
    const LinePacer::Output out = pacer_.take(nowUs());
    for (const LinePacer::FrameEnd& f : out.framesEnded)
        framesInFlight_.push_back({ bytesQueued_ + f.end, f.frame });
    unwritten_ += out.bytes;
    bytesQueued_ += out.bytes.size();
    if (unwritten_.size() > MaxUnwritten) { // nobody reads the line: it loses the oldest bytes
        const qsizetype lost = unwritten_.size() - MaxUnwritten;
        unwritten_.remove(0, lost);
        bytesGone(lost);
    }
    writePending();
    const qint64 wake = pacer_.nextWakeUs();
    // The timer is only restarted while the pacer still holds bytes.
    if (wake >= 0)
        pumpTimer_.startIn(wake - nowUs());
}

void SimServer::bytesGone(qsizetype n)
{
    bytesGone_ += n;
    // Stamped when the last byte has left, as the other end sees the frame complete.
    while (!framesInFlight_.empty() && framesInFlight_.front().endsAt <= bytesGone_) {
        logFrame(nowUs(), "TX", framesInFlight_.front().frame);
        framesInFlight_.pop_front();
    }
}

void SimServer::demoTick()
{
    // The demo activity runs on the controller directly, and its next time is read afterwards for
    // the restart.
    demo_->run(controller_, nowMs());
    demoTimer_.start(int(std::max<qint64>(0, demo_->nextAtMs() - nowMs())));
}

void SimServer::writePending()
{
    if (!port_.isOpen()) { // hung up: nobody is there to take them
        const qsizetype lost = unwritten_.size();
        unwritten_.clear();
        bytesGone(lost);
        return;
    }
    // Loops over partial writes until everything is written or the descriptor would block.
    while (!unwritten_.isEmpty()) {
        const ssize_t n = ::write(port_.fd, unwritten_.constData(), size_t(unwritten_.size()));
        if (n > 0) {
            unwritten_.remove(0, n);
            bytesGone(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            // Nobody to take it; a line loses such bytes.
            const qsizetype lost = unwritten_.size();
            unwritten_.clear();
            bytesGone(lost);
            break;
        }
        // Would block: the write notifier calls back when the line can take more.
        writeNotifier_->setEnabled(true);
        return;
    }
    // Reached only when nothing is left to write, so the notifier is no longer needed.
    writeNotifier_->setEnabled(false);
}

void SimServer::portWritable()
{
    writePending();
}

void SimServer::controlReadable()
{
    char buf[ReadChunk];
    const ssize_t n = ::read(controlFd_, buf, sizeof buf);
    // End of input or a hard error stops control reading only; the line keeps being served.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // End of the control input: keep serving the line.
        controlNotifier_->setEnabled(false);
        return;
    }
    if (n < 0)
        return;
    controlBuffer_.append(buf, int(n));
    qsizetype eol;
    // A partial last line stays in controlBuffer_ until its newline arrives.
    while ((eol = controlBuffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(controlBuffer_.left(eol));
        controlBuffer_.remove(0, eol + 1);
        const ControlResult r = commands_.execute(line, nowMs());
        // Checked after every command, so a hangup or none fault takes effect at once and a reopen
        // adds the new path to the reply.
        const QString reopened = followHangup();
        if (!reopened.isEmpty())
            answer(r.reply + QStringLiteral(" PORT ") + reopened);
        else if (!r.reply.isEmpty())
            answer(r.reply);
        // Sends frames a command produced, such as a report answering a waiting 09.
        queueOutgoing(0);
        // Lines still in the buffer after quit are not executed.
        if (r.quit) {
            emit finished();
            return;
        }
    }
}

void SimServer::signalArrived()
{
    char info[256];
    // Any successful read means SIGTERM or SIGINT arrived; the content is not used.
    if (::read(signalFd_, info, sizeof info) > 0)
        emit finished();
}

void SimServer::logFrame(qint64 us, const char* direction, const QByteArray& frame)
{
    if (!log_.isOpen())
        return;
    // The time is seconds and six-digit microseconds: 1234567 us gives "1.234567".
    const QString line
        = QStringLiteral("%1.%2 %3 %4\n")
              .arg(us / 1000000)
              .arg(us % 1000000, 6, 10, QLatin1Char('0'))
              .arg(QLatin1String(direction))
              .arg(HexDump(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size())).trimmed());
    log_.write(line.toLatin1());
    log_.flush();
}

void SimServer::answer(const QString& line)
{
    printLine(stdout, line);
}

int RunSimulator(const SimOptions& options, int signalFd)
{
    MemoryImage memory {};
    // The memory comes from the file if given, otherwise from the demo installation, otherwise
    // from the factory defaults.
    if (!options.memoryFile.isEmpty()) {
        QString error;
        if (!LoadSimMemory(options.memoryFile, memory, error)) {
            printLine(stderr, QStringLiteral("kvrsim: ") + error);
            return 1;
        }
    } else if (options.demo) {
        FillDemoInstallation(memory);
    } else {
        FillFactoryDefaults(memory);
    }
    // A memory file keeps its own password unless --password was given.
    if (options.passwordGiven || options.memoryFile.isEmpty())
        StorePassword(memory, options.password);

    SimPort port = options.device.isEmpty() ? OpenPseudoTerminal() : OpenSerialDevice(options.device);
    if (!port.isOpen()) {
        printLine(stderr, QStringLiteral("kvrsim: cannot open the line: ") + port.error);
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    SimControllerConfig config;
    config.serial = options.serial;
    config.firmware = options.firmware;
    config.linkTimeoutMs = options.linkTimeoutMs;
    config.seed = options.seed;
    config.uptimeOffsetSeconds = options.demo ? DemoUptimeSeconds : 0;
    // The controller's clock starts at the elapsed time just after the timer starts, so uptime
    // counts from here.
    SimController controller(config, memory, clock.elapsed());
    FaultInjector faults(options.seed);
    SimServer server(options, controller, faults, port, clock);
    QString error;
    if (!server.start(STDIN_FILENO, signalFd, error)) {
        printLine(stderr, QStringLiteral("kvrsim: ") + error);
        port.close();
        return 1;
    }
    // Queued so that finished returns to its emitter before the loop stops.
    QObject::connect(&server, &SimServer::finished, QCoreApplication::instance(), &QCoreApplication::quit,
        Qt::QueuedConnection);
    // Printed only after start succeeded, as the first line on standard output.
    printLine(stdout, QStringLiteral("PORT ") + port.path);
    const int rc = QCoreApplication::exec();
    // port_ in the server refers to this port, so this also closes a line that was reopened after
    // a hang-up.
    port.close();
    return rc;
}
