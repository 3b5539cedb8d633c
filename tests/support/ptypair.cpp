/*
 * Opens a pseudo-terminal pair so a serial port under test can open the slave path while the test
 * talks to it through the master. The constructor stops at the first failed step and leaves the
 * later steps undone. The slave is set to raw mode and the master to non-blocking, so write() and
 * read() wait with poll() instead of blocking. closeMaster() marks the master closed; after that,
 * both write() and read() stop at once.
 */
#ifndef _WIN32
#include "ptypair.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    const char* name = ::ptsname(master_);
    if (!name)
        return;
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return;
    // cfmakeraw turns off echo and line editing on the slave, so bytes pass through it unchanged.
    termios t {};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // -1 marks the master closed, which stops write() and read() and keeps the destructor from
    // closing it twice.
    master_ = -1;
}

bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    // On EAGAIN or EINTR this waits up to 2 s for the master to become writable. It gives false on
    // a time-out, on any other error, or when the master was closed.
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p { master_, POLLOUT, 0 };
            if (::poll(&p, 1, 2000) <= 0)
                return false;
        } else {
            return false;
        }
    }
    return master_ >= 0;
}

QByteArray PtyPair::read(int count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QByteArray out;
    // Each empty read polls for the time left, so a short answer comes back after timeoutMs with
    // fewer than count bytes; an error other than EAGAIN or EINTR ends the loop early.
    while (master_ >= 0 && out.size() < count) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, size_t(std::min<qsizetype>(sizeof buf, count - out.size())));
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        pollfd p { master_, POLLIN, 0 };
        ::poll(&p, 1, int(left));
    }
    return out;
}

termios PtyPair::slaveSettings() const
{
    termios t {};
    ::tcgetattr(slave_, &t);
    return t;
}
#endif
