// TComm64 on termios. The event thread waits with poll() on the port and on a
// pipe whose write end Close closes; each event is handed to the owner thread and the
// event thread waits until the handlers have run. That wait also ends when
// the port is closed, so Close never waits on the thread that is handing over
// the very event whose handler called Close.
#include "link/comm64_backend.h"
#include "link/comm64_handover.h"

#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#include <pthread.h>
#include <sys/epoll.h>
#endif

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int TransferTimeoutMs = 2000;
constexpr int ReadIntervalMs = 250; // a read returns once the line is quiet this long
constexpr int WaitCycleMs = 10000;
constexpr int HangupRetryMs = 100; // readable, yet nothing to read: look again later
constexpr int UnreadRecheckMs = 20; // received bytes nobody reads
constexpr int LineWatchMs = 50; // modem lines and error counters cannot be polled
constexpr int CloseWaitMs = 2000;
constexpr int GatherQuietMs = 20; // bytes short of a frame are handed over after this quiet
// Bytes an adapter or UART FIFO may deliver at once: a 16550's receive
// trigger, or a USB adapter's 16 ms at 4800 bit/s. A rest ends this many
// bytes before the frame's end, so the last of them wake the thread once.
constexpr int GatherFifoBytes = 8;

// Rounded up: a poll() given the rounded-down time wakes before the
// deadline only to poll again with 0, spinning for the rest of it.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

int queuedIn(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

int queuedOut(int fd)
{
    int n = 0;
    return ::ioctl(fd, TIOCOUTQ, &n) == 0 ? n : -1;
}

// The transmitter is idle: nothing queued and, where the driver tells, the shift register empty.
bool drained(int fd)
{
    if (queuedOut(fd) > 0)
        return false;
#if defined(TIOCSERGETLSR) && defined(TIOCSER_TEMT)
    unsigned int lsr = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT))
        return false;
#endif
    return true;
}

int drainWaitMs(int fd, int baud)
{
    const int queued = std::max(1, queuedOut(fd));
    const long long ms = 1 + 10LL * queued * 1000 / std::max(baud, 1);
    return int(std::clamp<long long>(ms, 1, 1000));
}

// Counters of line errors and breaks, where the driver keeps them.
struct LineCounters {
    bool valid = false;
    int brk = 0, frame = 0, overrun = 0, parity = 0, bufOverrun = 0;
};

LineCounters readCounters(int fd)
{
    LineCounters c;
#ifdef TIOCGICOUNT
    serial_icounter_struct ic {};
    if (::ioctl(fd, TIOCGICOUNT, &ic) == 0) {
        c.valid = true;
        c.brk = ic.brk;
        c.frame = ic.frame;
        c.overrun = ic.overrun;
        c.parity = ic.parity;
        c.bufOverrun = ic.buf_overrun;
    }
#else
    (void)fd;
#endif
    return c;
}

int errorFlags(const LineCounters& before, const LineCounters& now)
{
    if (!before.valid || !now.valid)
        return 0;
    int e = 0;
    if (now.bufOverrun != before.bufOverrun)
        e |= CommError::RxOver;
    if (now.overrun != before.overrun)
        e |= CommError::Overrun;
    if (now.parity != before.parity)
        e |= CommError::RxParity;
    if (now.frame != before.frame)
        e |= CommError::Frame;
    if (now.brk != before.brk)
        e |= CommError::Break;
    return e;
}

int modemBits(int fd)
{
    int bits = 0;
    return ::ioctl(fd, TIOCMGET, &bits) == 0 ? bits : -1;
}

speed_t speedOf(TBaudRate rate)
{
    switch (rate) {
    case cbr110: return B110;
    case cbr300: return B300;
    case cbr1200: return B1200;
    case cbr2400: return B2400;
    case cbr4800: return B4800;
    case cbr9600: return B9600;
    case cbr19200: return B19200;
    case cbr38400: return B38400;
    case cbr57600: return B57600;
    case cbr115200: return B115200;
#ifdef B230400
    case cbr230400: return B230400;
#endif
#ifdef B460800
    case cbr460800: return B460800;
#endif
#ifdef B921600
    case cbr921600: return B921600;
#endif
    default: return B0;
    }
}

void drainPipe(int fd)
{
    char sink[64];
    while (::read(fd, sink, sizeof sink) > 0) { }
}

// Errors of a port that is no longer there.
bool portGone(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

} // namespace

// One event thread, shared with the component. The thread owns fd (its own
// duplicate of the port) and wakeRead, and closes both before it reports
// finished, so no descriptor it uses can be closed or reused under it.
struct TC32Thread : EventHandOver {
    int fd = -1;
    int wakeRead = -1;
    uint32_t mask = 0;
    std::atomic<bool> txPending { false };
    std::atomic<uint32_t> consumed { 0 }; // reads and purges by the owner
    std::atomic<int> baud { 2400 };
    std::atomic<int> rxWanted { 1 }; // hand received bytes over once this many wait
};

namespace
{
struct LocalPort final : TComm64::Backend {
    using Backend::Backend;
    ~LocalPort() override { LocalPort::Close(); }

    int fd = -1;
    int wakeWrite = -1;
    std::shared_ptr<TC32Thread> FTC32Thread;
    LineCounters counters; // as last read by the dispatcher

    // Only while the thread runs: it holds the read end until Close sets stop.
    void kick() const
    {
        if (wakeWrite >= 0) {
            const char one = 1;
            [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &one, 1);
        }
    }
    // The thread watches for the empty transmitter only when it is asked to.
    void noteWritten() const
    {
        if (FTC32Thread && (FTC32Thread->mask & CommEvent::TxEmpty)) {
            FTC32Thread->txPending = true;
            kick();
        }
    }
    void noteConsumed() const
    {
        if (FTC32Thread)
            FTC32Thread->consumed.fetch_add(1);
    }

    static void run(std::shared_ptr<TC32Thread> st, QByteArray name);

    bool Open() override;
    void Close() override;
    bool Enabled() override { return fd >= 0; }
    int _Write_(const uint8_t* buffer, int count) override;
    int _Read_(uint8_t* buffer, int count) override;
    int Write(const uint8_t* buffer, int count) override;
    int Read(uint8_t* buffer, int count) override;
    int InQueCount() override;
    int OutQueCount() override;
    void PurgeIn() override;
    void PurgeOut() override;
    void SetReceiveWanted(int bytes) override;
    bool DTR(int state) override;
    bool RTS(int state) override;
    bool BREAK_(int state) override;
    bool modemCts(bool& cts) override;
    TComm64::LineStatus readLineStatus() override;
    bool applyBaudRate() override;
    bool applyParity() override;
    bool applyStopbits() override;
    bool applyDatabits() override;
};
} // namespace

std::unique_ptr<TComm64::Backend> LocalPortBackend(TComm64& port)
{
    return std::make_unique<LocalPort>(port);
}

void LocalPort::run(std::shared_ptr<TC32Thread> st, QByteArray name)
{
#ifdef __linux__
    pthread_setname_np(pthread_self(), name.left(15).constData());
#else
    (void)name;
#endif
    const uint32_t lineEvents = CommEvent::Cts | CommEvent::Dsr | CommEvent::Rlsd | CommEvent::Ring
        | CommEvent::Break | CommEvent::Err;
    const bool wantRx = st->mask & CommEvent::RxChar;
    const bool watchLines = st->mask & lineEvents;
    int modem = watchLines ? modemBits(st->fd) : -1;
    LineCounters counters = watchLines ? readCounters(st->fd) : LineCounters {};

    enum class Rx { Normal, Unread, HungUp } rx = Rx::Normal;
    int unreadLevel = 0;
    uint32_t unreadConsumed = 0;

    // Edge-triggered arrivals: bytes already waiting do not wake the thread
    // again, so it can let them gather until the owner's frame is complete
    // (the owner's hint) instead of waking the owner for every byte.
    int edge = -1;
#ifdef __linux__
    edge = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event arrival {};
    arrival.events = EPOLLIN | EPOLLET;
    if (edge >= 0 && ::epoll_ctl(edge, EPOLL_CTL_ADD, st->fd, &arrival) != 0) {
        ::close(edge);
        edge = -1;
    }
#endif
    // Bytes short of the owner's frame wait in the driver: no arrival is
    // watched while the line cannot yet have brought all but the last few
    // (an adapter's FIFO may hand those over together), and what is there is
    // handed over anyway once the line has been quiet for a while.
    bool gathering = false;
    bool recheck = false; // look at the queue without waiting for an edge
    int gatheredLevel = 0;
    Clock::time_point restUntil {}, quietAt {};
    const auto restFor = [&](int missing) {
        // A byte takes ten bit times at the least.
        const long long restUs
            = std::max(0LL, 10'000'000LL * (missing - GatherFifoBytes) / std::max(1, int(st->baud)));
        restUntil = Clock::now() + std::chrono::microseconds(restUs);
        quietAt = restUntil + std::chrono::milliseconds(GatherQuietMs);
        gathering = true;
    };

    for (;;) {
        int timeout = WaitCycleMs;
        if (rx == Rx::Unread)
            timeout = UnreadRecheckMs;
        else if (rx == Rx::HungUp)
            timeout = HangupRetryMs;
        if (watchLines)
            timeout = std::min(timeout, LineWatchMs);
        if (st->txPending)
            timeout = std::min(timeout, drainWaitMs(st->fd, st->baud));
        const bool resting = gathering && Clock::now() < restUntil;
        if (gathering)
            timeout = std::min(timeout, msLeft(resting ? restUntil : quietAt));
        if (recheck)
            timeout = 0;

        // The port is always watched: with no events asked for, poll() still
        // reports a hang-up.
        const bool watchRx = wantRx && rx == Rx::Normal && !resting;
        pollfd fds[3] = { { st->wakeRead, POLLIN, 0 }, { st->fd, short(watchRx && edge < 0 ? POLLIN : 0), 0 },
            { edge, short(watchRx ? POLLIN : 0), 0 } };
        const int r = ::poll(fds, edge >= 0 ? 3 : 2, timeout);
        {
            std::lock_guard lock(st->m);
            if (st->stop)
                break;
        }
        if (r < 0 && errno != EINTR)
            rx = Rx::HungUp; // never spin on a failing poll
        if (fds[0].revents)
            drainPipe(st->wakeRead);
        bool arrived = fds[1].revents & POLLIN;
#ifdef __linux__
        // Arrivals during a rest are still pending: taken now, before the
        // queue is looked at, they do not end the next wait at once.
        if (edge >= 0 && ((fds[2].revents & POLLIN) || (gathering && !watchRx))) {
            epoll_event e;
            arrived = ::epoll_wait(edge, &e, 1, 0) > 0;
        }
#endif

        uint32_t mask = 0;
        int queued = 0;
        const bool hungUp = r > 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL));
        if (rx == Rx::Normal && (arrived || recheck || gathering || hungUp)) {
            recheck = false;
            queued = queuedIn(st->fd);
            if (queued > 0) {
                const bool progress = !gathering || queued > gatheredLevel;
                gatheredLevel = queued;
                const int missing = st->rxWanted - queued;
                // Without edge-triggered arrivals every byte is handed over at once.
                if (edge < 0 || hungUp || missing <= 0) {
                    gathering = false;
                } else if (progress) {
                    restFor(missing);
                } else {
                    gathering = Clock::now() < quietAt;
                }
                if (!gathering)
                    mask |= CommEvent::RxChar;
            } else {
                gathering = false;
                // An arrival already read by the owner is no hang-up.
                if (arrived && edge < 0 && !hungUp)
                    rx = Rx::HungUp; // readable, yet nothing to read
            }
        } else if (rx == Rx::HungUp && r == 0) {
            rx = Rx::Normal; // try the port again
        } else if (rx == Rx::Unread) {
            queued = queuedIn(st->fd);
            if (st->consumed != unreadConsumed || queued > unreadLevel) {
                rx = Rx::Normal;
                if (queued > 0)
                    mask |= CommEvent::RxChar;
            }
        }

        if (st->txPending && drained(st->fd)) {
            st->txPending = false;
            mask |= CommEvent::TxEmpty;
        }

        if (watchLines) {
            const int nowModem = modemBits(st->fd);
            if (modem >= 0 && nowModem >= 0) {
                const int changed = modem ^ nowModem;
                if (changed & TIOCM_CTS)
                    mask |= CommEvent::Cts;
                if (changed & TIOCM_DSR)
                    mask |= CommEvent::Dsr;
                if (changed & TIOCM_CD)
                    mask |= CommEvent::Rlsd;
                if ((changed & TIOCM_RI) && (nowModem & TIOCM_RI))
                    mask |= CommEvent::Ring;
            }
            modem = nowModem;
            const LineCounters nowCounters = readCounters(st->fd);
            const int errors = errorFlags(counters, nowCounters);
            if (errors & CommError::Break)
                mask |= CommEvent::Break;
            if (errors & ~CommError::Break)
                mask |= CommEvent::Err;
            counters = nowCounters;
        }

        mask &= st->mask;
        // Bytes that came before the hang-up are delivered first.
        if (hungUp && !(mask & CommEvent::RxChar)) {
            EventHandOver::handOver(st, LineLostEvent);
            break;
        }
        if (!mask)
            continue;
        const uint32_t consumedBefore = st->consumed;
        if (!EventHandOver::handOver(st, mask))
            break;
        if (mask & CommEvent::RxChar) {
            // Bytes nobody read would keep poll() readable: wait for new ones instead.
            const int left = queuedIn(st->fd);
            if (left > 0 && st->consumed == consumedBefore) {
                rx = Rx::Unread;
                unreadLevel = left;
                unreadConsumed = consumedBefore;
            } else if (edge >= 0 && left >= 0) {
                // The handlers have just said how many bytes they want next.
                const int missing = st->rxWanted - left;
                if (missing > GatherFifoBytes) {
                    gatheredLevel = left;
                    restFor(missing);
                } else if (left > 0) {
                    recheck = true; // they may have come before the arrival was taken
                }
            }
        }
    }

    if (edge >= 0)
        ::close(edge);
    ::close(st->fd);
    ::close(st->wakeRead);
    st->markFinished();
}

bool TComm64::IsWin9x()
{
    return false;
}

QString TComm64::SystemPath(const QString& deviceName)
{
    if (deviceName.startsWith(QLatin1Char('/')))
        return deviceName;
    static const QRegularExpression com(
        QStringLiteral("^COM([1-9][0-9]*)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(deviceName);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return deviceName;
}

bool LocalPort::Open()
{
    int opened = -1;
    int pipeFds[2] = { -1, -1 };
    int threadFd = -1;
    const QString path = TComm64::SystemPath(port.DeviceName());
    const auto fail = [&](PortProblem problem, const QString& detail = QString()) {
        setError(TComm64::ProblemText(problem, path, detail));
        throw std::runtime_error("open");
    };
    try {
        Close();
        opened = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0) {
            const int err = errno;
            fail(TComm64::ProblemOfSystemError(err), QString::fromLocal8Bit(std::strerror(err)));
        }
        termios t {};
        if (::tcgetattr(opened, &t) != 0)
            fail(PortProblem::NotSerial);
        // TIOCEXCL keeps other openers out, but neither tells whether someone
        // holds the port already nor stops root; the advisory lock does both
        // for every program that takes it too.
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            fail(err == EWOULDBLOCK ? PortProblem::InUse : TComm64::ProblemOfSystemError(err),
                QString::fromLocal8Bit(std::strerror(err)));
        }
        ::ioctl(opened, TIOCEXCL); // not every driver supports it
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~tcflag_t(CRTSCTS);
        t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(opened, TCSANOW, &t) != 0)
            fail(PortProblem::Settings, QString::fromUtf8("tryb surowy"));

        fd = opened;
        if (!applyBaudRate())
            fail(PortProblem::Settings,
                QString::fromUtf8("prędkość %1 bit/s").arg(BaudRateValue(port.BaudRate())));
        if (!applyParity())
            fail(PortProblem::Settings, QString::fromUtf8("parzystość"));
        if (!applyStopbits())
            fail(PortProblem::Settings, QString::fromUtf8("bity stopu"));
        if (!applyDatabits())
            fail(PortProblem::Settings, QString::fromUtf8("bity danych"));
        // Bytes from before this conversation are no replies.
        ::tcflush(fd, TCIOFLUSH);

        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe");
        for (int p : pipeFds) {
            ::fcntl(p, F_SETFD, FD_CLOEXEC);
            ::fcntl(p, F_SETFL, O_NONBLOCK);
        }
        threadFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (threadFd < 0)
            throw std::runtime_error("dup");

        auto st = std::make_shared<TC32Thread>();
        st->fd = threadFd;
        st->wakeRead = pipeFds[0];
        st->owner = &port;
        st->mask = EventMask(port.MonitorEvents());
        st->baud = BaudRateValue(port.BaudRate());
        counters = readCounters(fd);
        std::thread(&LocalPort::run, st, (QStringLiteral("TC32Thread: ") + port.DeviceName()).toUtf8())
            .detach();
        FTC32Thread = st;
        wakeWrite = pipeFds[1];
        return true;
    } catch (...) {
        fd = -1;
        for (int f : { opened, pipeFds[0], pipeFds[1], threadFd })
            if (f >= 0)
                ::close(f);
        if (!hasError())
            setError(TComm64::ProblemText(PortProblem::Other, path, QString::fromUtf8("błąd systemu")));
        return false;
    }
}

PortProblem TComm64::ProblemOfSystemError(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EIO: return PortProblem::Missing; // a ttyS name with no UART behind it
    case EACCES:
    case EPERM: return PortProblem::NoPermission;
    case EBUSY:
    case EWOULDBLOCK: return PortProblem::InUse;
    case ENOTTY: return PortProblem::NotSerial;
    default: return PortProblem::Other;
    }
}

void LocalPort::Close()
{
    if (fd < 0)
        return;
    if (std::shared_ptr<TC32Thread> st = std::move(FTC32Thread)) {
        st->requestStop();
        // Closing the write end wakes poll() for good; a byte written here could
        // hit a thread that has just seen stop and closed the read end.
        ::close(wakeWrite);
        wakeWrite = -1;
        st->waitFinished(CloseWaitMs);
    }
    ::ioctl(fd, TIOCNXCL);
    ::tcflush(fd, TCIFLUSH);
    // At once, not when the event thread's duplicate goes: a reopen must not
    // find its own lock.
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}

int LocalPort::_Write_(const uint8_t* buffer, int count)
{
    int result = -2;
    try {
        const int fd = this->fd;
        if (fd < 0 || !buffer || count < 0)
            return -1;
        const auto deadline = Clock::now() + std::chrono::milliseconds(TransferTimeoutMs);
        int done = 0;
        while (done < count) {
            const ssize_t n = ::write(fd, buffer + done, size_t(count - done));
            if (n > 0) {
                done += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int left = msLeft(deadline);
                if (left <= 0)
                    break;
                pollfd p { fd, POLLOUT, 0 };
                const int r = ::poll(&p, 1, left);
                if (r == 0 || (r > 0 && !(p.revents & POLLOUT)))
                    break;
                continue;
            }
            if (n < 0 && portGone(errno)) {
                lineLost();
                return -1;
            }
            break;
        }
        if (done > 0)
            noteWritten();
        result = done == count ? count : -1;
    } catch (...) {
    }
    return result;
}

int LocalPort::_Read_(uint8_t* buffer, int count)
{
    const int fd = this->fd;
    if (fd < 0 || !buffer || count <= 0)
        return -1;
    noteConsumed();
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(TransferTimeoutMs);
    auto lastByte = start;
    int got = 0;
    bool readable = false; // poll() said so, yet read() may still find nothing
    while (got < count) {
        // With VMIN = VTIME = 0 a terminal answers at once: 0 means nothing yet.
        const ssize_t n = ::read(fd, buffer + got, size_t(count - got));
        if (n > 0) {
            got += int(n);
            lastByte = Clock::now();
            readable = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break; // the event thread notices a port that went away
        if (readable)
            break; // readable but empty: hung up
        int left = msLeft(deadline);
        if (got > 0)
            left = std::min(left, msLeft(lastByte + std::chrono::milliseconds(ReadIntervalMs)));
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        const int r = ::poll(&p, 1, left);
        if (r == 0 || (r > 0 && !(p.revents & POLLIN)))
            break;
        readable = r > 0;
    }
    return got > 0 ? got : -1;
}

int LocalPort::Write(const uint8_t* buffer, int count)
{
    if (fd < 0 || !buffer || count < 0)
        return -1;
    const ssize_t n = ::write(fd, buffer, size_t(count));
    if (n > 0)
        noteWritten();
    return n >= 0 ? int(n) : -1;
}

int LocalPort::Read(uint8_t* buffer, int count)
{
    if (fd < 0 || !buffer || count < 0)
        return -1;
    noteConsumed();
    const ssize_t n = ::read(fd, buffer, size_t(count));
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return n >= 0 ? int(n) : -1;
}

int LocalPort::InQueCount()
{
    return fd >= 0 ? std::max(0, queuedIn(fd)) : 0;
}

int LocalPort::OutQueCount()
{
    return fd >= 0 ? std::max(0, queuedOut(fd)) : 0;
}

void LocalPort::SetReceiveWanted(int bytes)
{
    if (FTC32Thread)
        FTC32Thread->rxWanted = std::max(1, bytes);
}

void LocalPort::PurgeIn()
{
    if (fd < 0)
        return;
    noteConsumed();
    ::tcflush(fd, TCIFLUSH);
}

void LocalPort::PurgeOut()
{
    if (fd >= 0)
        ::tcflush(fd, TCOFLUSH);
}

namespace
{
bool setModemLine(int fd, int line, int state)
{
    if (fd < 0)
        return false;
    return ::ioctl(fd, state == 1 ? TIOCMBIS : TIOCMBIC, &line) == 0;
}
} // namespace

bool LocalPort::DTR(int state)
{
    return setModemLine(fd, TIOCM_DTR, state);
}

bool LocalPort::RTS(int state)
{
    return setModemLine(fd, TIOCM_RTS, state);
}

bool LocalPort::BREAK_(int state)
{
    if (fd < 0)
        return false;
    return ::ioctl(fd, state == 1 ? TIOCSBRK : TIOCCBRK) == 0;
}

bool LocalPort::modemCts(bool& cts)
{
    const int bits = fd >= 0 ? modemBits(fd) : -1;
    cts = bits >= 0 && (bits & TIOCM_CTS);
    return bits >= 0;
}

TComm64::LineStatus LocalPort::readLineStatus()
{
    TComm64::LineStatus s;
    if (fd < 0)
        return s;
    s.inQueue = std::max(0, queuedIn(fd));
    // A port without error counters (a pty, many adapters) never gets them.
    if (counters.valid) {
        const LineCounters now = readCounters(fd);
        s.errors = errorFlags(counters, now);
        counters = now;
    }
    s.dsrHold = false; // no DSR flow control is ever enabled
    return s;
}

namespace
{
// Applies one change and reads the settings back: tcsetattr succeeds when
// any part of a change was taken, and a driver may keep its old rate.
template <typename Change> bool changeTermios(int fd, Change change)
{
    termios t {};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0)
        return false;
    if (!change(t))
        return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    termios now {};
    if (::tcgetattr(fd, &now) != 0)
        return false;
    tcflag_t line = CSIZE | CSTOPB | PARENB | PARODD;
#ifdef CMSPAR
    line |= CMSPAR;
#endif
    return (now.c_cflag & line) == (t.c_cflag & line) && ::cfgetospeed(&now) == ::cfgetospeed(&t)
        && ::cfgetispeed(&now) == ::cfgetispeed(&t);
}
} // namespace

bool LocalPort::applyBaudRate()
{
    const speed_t speed = speedOf(port.BaudRate());
    if (FTC32Thread)
        FTC32Thread->baud = BaudRateValue(port.BaudRate());
    return changeTermios(fd, [&](termios& t) {
        return speed != B0 && ::cfsetispeed(&t, speed) == 0 && ::cfsetospeed(&t, speed) == 0;
    });
}

bool LocalPort::applyParity()
{
    return changeTermios(fd, [&](termios& t) {
        tcflag_t bits = 0;
        switch (port.Parity()) {
        case paNone: break;
        case paOdd: bits = PARENB | PARODD; break;
        case paEven: bits = PARENB; break;
#ifdef CMSPAR
        case paMark: bits = PARENB | PARODD | CMSPAR; break;
        case paSpace: bits = PARENB | CMSPAR; break;
#endif
        default: return false;
        }
        tcflag_t clear = PARENB | PARODD;
#ifdef CMSPAR
        clear |= CMSPAR;
#endif
        t.c_cflag = (t.c_cflag & ~clear) | bits;
        t.c_iflag &= ~tcflag_t(INPCK | ISTRIP);
        return true;
    });
}

bool LocalPort::applyStopbits()
{
    // termios has no 1.5 stop bits; CSTOPB gives 1.5 with 5 data bits and 2 otherwise.
    return changeTermios(fd, [&](termios& t) {
        if (port.Stopbits() == sb1_0)
            t.c_cflag &= ~tcflag_t(CSTOPB);
        else
            t.c_cflag |= CSTOPB;
        return true;
    });
}

bool LocalPort::applyDatabits()
{
    return changeTermios(fd, [&](termios& t) {
        tcflag_t size = 0;
        switch (port.Databits()) {
        case da5: size = CS5; break;
        case da6: size = CS6; break;
        case da7: size = CS7; break;
        case da8: size = CS8; break;
        default: return false; // 4 data bits do not exist here
        }
        t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size;
        return true;
    });
}
