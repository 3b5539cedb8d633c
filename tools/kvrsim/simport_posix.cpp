/*
 * Opens the line the simulator serves, either as a new pseudo-terminal pair or as an existing
 * serial device. Both are set to raw 8N1, with 4800 bit/s on the terminal side, and the descriptor
 * the simulator reads and writes is made non-blocking. Failures come back in SimPort::error as the
 * failing step plus the system message. OpenTerminationSignals turns SIGTERM and SIGINT into a
 * readable descriptor for the event loop.
 */
#include "simport.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Must be called before any other call that can change errno, so each failure path below builds
// its message before closing descriptors.
QString lastError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int fd, speed_t speed)
{
    termios t {};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    // CLOCAL ignores modem status lines and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is there.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // A speed of 0 leaves the current speed unchanged.
    if (speed != 0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

void SimPort::close()
{
    if (fd >= 0)
        ::close(fd);
    if (holdFd >= 0)
        ::close(holdFd);
    // Both handles are reset to -1, so a second close does nothing.
    fd = holdFd = -1;
}

SimPort OpenPseudoTerminal()
{
    SimPort p;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        p.error = lastError("posix_openpt");
        return p;
    }
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        p.error = lastError("grantpt/unlockpt");
        ::close(master);
        return p;
    }
    char name[256] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        p.error = lastError("ptsname");
        ::close(master);
        return p;
    }
    // Holding the terminal side open keeps the master from seeing a hang-up
    // each time the PC closes and reopens the port.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        p.error = lastError("open pty");
        ::close(master);
        return p;
    }
    // The settings belong to the terminal, so the PC opening it gets raw bytes.
    if (!makeRaw(slave, B4800) || !makeRaw(master, 0) || !setNonBlocking(master)) {
        p.error = lastError("raw mode");
        ::close(slave);
        ::close(master);
        return p;
    }
    p.fd = master;
    p.holdFd = slave;
    p.path = QString::fromLocal8Bit(name);
    return p;
}

SimPort OpenSerialDevice(const QString& path)
{
    SimPort p;
    // Opened non-blocking, so the open does not wait for carrier and later reads return at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        p.error = lastError("open");
        return p;
    }
    // Held as every careful program holds a serial port, so others are told
    // it is in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another process holds the lock, so the message names the path instead
        // of the system error.
        p.error = errno == EWOULDBLOCK ? QStringLiteral("%1 is in use by another program").arg(path)
                                       : lastError("lock");
        ::close(fd);
        return p;
    }
    ::ioctl(fd, TIOCEXCL);
    if (!makeRaw(fd, B4800)) {
        p.error = lastError("serial settings");
        ::close(fd);
        return p;
    }
    // Discards anything already queued in either direction before serving starts.
    tcflush(fd, TCIOFLUSH);
    p.fd = fd;
    p.path = path;
    return p;
}

int OpenTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // The signals must be blocked first; otherwise their default action would end the process
    // before the descriptor became readable.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}
