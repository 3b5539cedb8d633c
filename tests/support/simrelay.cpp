/*
 * Relays bytes between one pseudo-terminal line and several kvrsim ports, in both directions, but
 * only for the simulator that active_ selects. The constructor starts one SimProcess per argument
 * list and opens its port raw and non-blocking. It hangs a QSocketNotifier on each port, and a
 * last notifier watches the line's master end. Each notifier drains its descriptor with readAll
 * and passes the bytes to writeAll on the other side, or drops them when that side is not the
 * selected one. A start failure sets startError_ and stops the build, so later simulators and the
 * line notifier are never made.
 */
#ifndef _WIN32
#include "simrelay.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Reads until read returns 0 or fails with anything but EINTR. On a non-blocking descriptor,
// EAGAIN therefore ends the loop once the data is drained. Errors are not reported; the caller
// gets whatever was read before.
QByteArray readAll(int fd)
{
    QByteArray out;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return out;
    }
}

// On EAGAIN or EINTR, waits up to two seconds for the descriptor to become writable and tries
// again. A timeout, another error or a negative fd drops the unwritten rest without notice.
void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 2000) <= 0)
                return;
        } else {
            return;
        }
    }
}
} // namespace

SimRelay::SimRelay(const QList<QStringList>& simArguments)
{
    // line_ is built before this body runs; without its master end there is nothing to relay, so
    // no simulator is started.
    if (!line_.isOpen()) {
        startError_ = QStringLiteral("no pseudo-terminal for the line");
        return;
    }
    for (const QStringList& arguments : simArguments) {
        Far far;
        far.sim = std::make_unique<SimProcess>(arguments);
        const QString path = far.sim->portPath();
        // An empty port path is how this code sees a SimProcess that did not start; that process's
        // own error text is passed on.
        if (path.isEmpty()) {
            startError_ = far.sim->startError();
            return;
        }
        // O_NOCTTY keeps the port from becoming this process's controlling terminal, and
        // O_NONBLOCK lets readAll stop when nothing is left to read.
        far.fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (far.fd < 0) {
            startError_ = QStringLiteral("cannot open %1").arg(path);
            return;
        }
        // Raw mode makes the terminal layer pass bytes unchanged instead of echoing them or
        // translating line ends.
        termios t {};
        ::tcgetattr(far.fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(far.fd, TCSANOW, &t);
        // The lambda captures the position the element will have after push_back rather than a
        // pointer, since the vector may move its elements when it grows.
        const size_t index = sims_.size();
        far.notifier = std::make_unique<QSocketNotifier>(far.fd, QSocketNotifier::Read);
        connect(far.notifier.get(), &QSocketNotifier::activated, this, [this, index] { fromSim(index); });
        sims_.push_back(std::move(far));
    }
    lineNotifier_ = std::make_unique<QSocketNotifier>(line_.masterFd(), QSocketNotifier::Read);
    connect(lineNotifier_.get(), &QSocketNotifier::activated, this, [this] { fromLine(); });
}

SimRelay::~SimRelay()
{
    // Notifiers go first so none is left watching a descriptor that is being closed; the
    // SimProcess objects go afterwards with sims_.
    lineNotifier_.reset();
    for (Far& far : sims_) {
        far.notifier.reset();
        if (far.fd >= 0)
            ::close(far.fd);
    }
}

void SimRelay::fromLine()
{
    const QByteArray bytes = readAll(line_.masterFd());
    // The line is drained even when no simulator is selected (-1 or an index past the end), so its
    // notifier does not fire again for the same bytes.
    if (active_ >= 0 && size_t(active_) < sims_.size())
        writeAll(sims_[size_t(active_)].fd, bytes);
}

void SimRelay::fromSim(size_t index)
{
    // A controller the line does not reach talks into the void.
    const QByteArray bytes = readAll(sims_[index].fd);
    // The port is drained whether or not it is the selected one.
    if (active_ >= 0 && size_t(active_) == index)
        writeAll(line_.masterFd(), bytes);
}
#endif
