// TComm64 on a serial device server: socket://HOST:PORT carries the line's
// bytes as they are, rfc2217://HOST:PORT wraps them in Telnet with the
// COM-PORT option. Open only starts the event thread: the lookup, the connect
// and the negotiation run there, bounded, while the window goes on; writes
// made meanwhile wait in a queue. A connection that fails or ends is handed
// over like a pulled adapter, with the reason in the user's words.
#include "link/comm64_backend.h"
#include "link/comm64_handover.h"
#include "link/netportname.h"
#include "link/rfc2217.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{

using Clock = std::chrono::steady_clock;
// Bound on one read or write call of the owner and on each send of negotiation or reply bytes.
constexpr int TransferTimeoutMs = 2000;
constexpr int ReadIntervalMs = 250; // a read returns once the line is quiet this long
constexpr int ConnectTimeoutMs = 5000; // name lookup and connect together
constexpr int NegotiationTimeoutMs = 3000; // the server's answer to the option offer
// The server's answers to the line settings; modem-line requests are never
// waited for (ser2net on a pseudo-terminal does not answer them).
constexpr int LineAnswerWaitMs = 500;
constexpr int GatherQuietMs = 20; // bytes short of a frame are handed over after this quiet
// How long Close waits for the event thread before returning anyway.
constexpr int CloseWaitMs = 500;
constexpr qsizetype QueueLimit = 64 * 1024; // written before the line was ready
// Size of the buffer receive reads into; a shorter read means the socket held no more.
constexpr int ReadChunk = 4096;

// Rounded up, so a deadline 0.2 ms away gives 1 rather than 0 and a poll still waits; a passed
// deadline gives 0.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

// The few socket calls that differ between the platforms.
#ifdef _WIN32
using Socket = SOCKET;
using PollFd = WSAPOLLFD;
const Socket NoSocket = INVALID_SOCKET;
void dropSocket(Socket s)
{
    closesocket(s);
}
int pollSockets(PollFd* fds, int n, int ms)
{
    return WSAPoll(fds, ULONG(n), ms);
}
int socketError()
{
    return WSAGetLastError();
}
// Both codes mean try again later; a non-blocking connect reports WSAEWOULDBLOCK while it is under
// way.
bool wouldBlock(int e)
{
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
bool interrupted(int e)
{
    return e == WSAEINTR;
}
bool refusedError(int e)
{
    return e == WSAECONNREFUSED;
}
bool setNonBlocking(Socket s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
int sendSome(Socket s, const char* p, int n)
{
    return send(s, p, n, 0);
}
// No pipe to wake a waiting poll on Windows: the thread looks at its flags this often.
constexpr int IdleSliceMs = 20;
// Does nothing here: fd() gives NoSocket, so the polls watch only the socket and see stop through
// the short IdleSliceMs slices.
struct Waker {
    bool open() { return true; }
    void wake() { }
    void release() { }
    void drain() { }
    void closeReadEnd() { }
    Socket fd() const { return NoSocket; }
};
// WSAStartup runs once, on first use, through the static in networkReady; its result is kept for
// every later Open.
struct NetworkStart {
    bool ok = false;
    NetworkStart()
    {
        WSADATA data;
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
};
bool networkReady()
{
    static const NetworkStart start;
    return start.ok;
}
#else
using Socket = int;
using PollFd = pollfd;
constexpr Socket NoSocket = -1;
void dropSocket(Socket s)
{
    ::close(s);
}
int pollSockets(PollFd* fds, int n, int ms)
{
    return ::poll(fds, nfds_t(n), ms);
}
int socketError()
{
    return errno;
}
bool wouldBlock(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS;
}
bool interrupted(int e)
{
    return e == EINTR;
}
bool refusedError(int e)
{
    return e == ECONNREFUSED;
}
// Also marks the socket close-on-exec so a child process does not inherit it; any failing fcntl
// fails the whole call.
bool setNonBlocking(Socket s)
{
    const int flags = ::fcntl(s, F_GETFL);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(s, F_SETFD, FD_CLOEXEC) == 0;
}
// Where MSG_NOSIGNAL exists, a send on a closed connection returns an error instead of raising
// SIGPIPE.
int sendSome(Socket s, const char* p, int n)
{
#ifdef MSG_NOSIGNAL
    return int(::send(s, p, size_t(n), MSG_NOSIGNAL));
#else
    return int(::send(s, p, size_t(n), 0));
#endif
}
// With the pipe to wake it, the poll may sleep up to ten seconds when nothing happens.
constexpr int IdleSliceMs = 10000;
// A pipe whose read end wakes the thread's poll. The owner keeps the write
// end and closes it to stop the thread for good: a byte written then could
// reach a pipe the thread has already closed.
struct Waker {
    int fds[2] = { -1, -1 };
    // Both ends are non-blocking, so wake never stalls on a full pipe and drain stops once the
    // pipe is empty.
    bool open()
    {
        if (::pipe(fds) != 0)
            return false;
        for (int f : fds) {
            ::fcntl(f, F_SETFD, FD_CLOEXEC);
            ::fcntl(f, F_SETFL, O_NONBLOCK);
        }
        return true;
    }
    void wake()
    {
        const char one = 1;
        // A failed write is ignored: a full pipe already holds a pending wakeup.
        [[maybe_unused]] ssize_t ignored = ::write(fds[1], &one, 1);
    }
    void drain()
    {
        char sink[64];
        while (::read(fds[0], sink, sizeof sink) > 0) { }
    }
    // Owner side. Closing the write end makes the read end report end of file, which wakes the
    // poll one last time; drain then reads 0 and stops.
    void release()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    // Thread side, called in finish once the loop has ended.
    void closeReadEnd()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
    Socket fd() const { return fds[0]; }
};
bool networkReady()
{
    return true;
}
#endif

// The result of a name lookup, which runs on a thread of its own: it cannot
// be interrupted, and the connect must not wait longer than its bound.
struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool found = false;
    std::vector<sockaddr_storage> addresses;
    std::vector<int> lengths;

    // self is shared and host and port are taken by value so the result outlives an abandoned
    // wait: connectSocket may return on stop or time-out while getaddrinfo still runs on the
    // detached thread.
    static void run(std::shared_ptr<Lookup> self, QByteArray host, uint16_t port)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* list = nullptr;
        const QByteArray service = QByteArray::number(port);
        const int r = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
        std::lock_guard lock(self->m);
        if (r == 0) {
            for (addrinfo* a = list; a; a = a->ai_next) {
                sockaddr_storage s {};
                // Copies at most the storage's size, while the length kept is the one getaddrinfo
                // gave.
                std::memcpy(&s, a->ai_addr, std::min(sizeof s, size_t(a->ai_addrlen)));
                self->addresses.push_back(s);
                self->lengths.push_back(int(a->ai_addrlen));
            }
            ::freeaddrinfo(list);
        }
        // A failed lookup and an empty answer both leave found false.
        self->found = !self->addresses.empty();
        self->done = true;
        self->cv.notify_all();
    }
};

// Connecting until the socket is up (for a raw port until the first loop pass), Negotiating while
// the Telnet option and line settings are agreed, Open while bytes flow, Lost once the connection
// failed. Nothing leaves Lost.
enum class Phase { Connecting, Negotiating, Open, Lost };

// The state shared by the component and its event thread.
struct NetThread : EventHandOver {
    // Fixed before the thread starts.
    NetPortName address;
    // The system event bits the owner watches, from EventMask; events outside it are never handed
    // over.
    uint32_t mask = 0;
    Waker waker;

    // The socket: the thread opens it, and closes it under sendLock, which
    // also keeps two writers from interleaving their bytes on it.
    std::mutex sendLock;
    Socket sock = NoSocket;

    // Everything below under io.
    std::mutex io;
    std::condition_variable arrived;
    Phase phase = Phase::Connecting;
    Rfc2217Client session;
    ComPortLine line;
    QByteArray rx; // the line's bytes, for _Read_
    QByteArray queued; // wire bytes written before the line was ready
    QByteArray controls; // modem-line requests made before the option was up
    PortProblem problem = PortProblem::Other;
    QString detail;
    // Set once bytes have gone out; the thread's next pass turns it into a TxEmpty event.
    std::atomic<bool> txPending { false };
    // Number of waiting bytes at which RxChar is handed over at once, without waiting for the line
    // to go quiet; at least 1.
    std::atomic<int> rxWanted { 1 };
    std::atomic<uint32_t> consumed { 0 };

    // Reads stop under m, the lock requestStop sets it under.
    bool stopped()
    {
        std::lock_guard lock(m);
        return stop;
    }
    // Only the first failure is kept: once Lost, later reasons are dropped, so the user sees the
    // cause and not its consequences. The notify ends any _Read_ waiting on arrived.
    void fail(PortProblem p, const QString& d = QString())
    {
        std::lock_guard lock(io);
        if (phase == Phase::Lost)
            return;
        phase = Phase::Lost;
        problem = p;
        detail = d;
        arrived.notify_all();
    }
    // Sends all of bytes within the deadline; false when the socket failed.
    bool sendAll(const QByteArray& bytes, Clock::time_point deadline)
    {
        std::lock_guard lock(sendLock);
        return sendAllLocked(bytes, deadline);
    }
    // The caller holds sendLock. Partial sends are continued; on a full socket it waits for room
    // only until deadline. A zero-byte send, a hard error or running out of time give false, with
    // part of bytes possibly sent already.
    bool sendAllLocked(const QByteArray& bytes, Clock::time_point deadline)
    {
        if (sock == NoSocket)
            return false;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const int n = sendSome(sock, bytes.constData() + done, int(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            const int e = socketError();
            if (n < 0 && interrupted(e))
                continue;
            if (n < 0 && wouldBlock(e)) {
                const int left = msLeft(deadline);
                PollFd p { sock, POLLOUT, 0 };
                if (left > 0 && pollSockets(&p, 1, left) > 0 && (p.revents & POLLOUT))
                    continue;
            }
            return false;
        }
        return true;
    }
    // Under sendLock, so no writer is in the middle of a send on the socket being closed.
    void closeSocket()
    {
        std::lock_guard lock(sendLock);
        if (sock != NoSocket)
            dropSocket(sock);
        sock = NoSocket;
    }

    static void run(std::shared_ptr<NetThread> st);
    bool connectSocket();
    // Reads what is there; false when the connection ended.
    bool receive(QByteArray& reply);
};

// The same five-second deadline covers the lookup and every connect attempt. The wait for the
// lookup runs in slices of at most 50 ms so a stop is seen soon. Every failure except a stop
// records its reason with fail before returning false.
bool NetThread::connectSocket()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
    const QString seconds = QString::number(ConnectTimeoutMs / 1000);
    auto lookup = std::make_shared<Lookup>();
    std::thread(&Lookup::run, lookup, address.host.toUtf8(), address.port).detach();
    {
        std::unique_lock lock(lookup->m);
        while (!lookup->done) {
            if (stopped())
                return false;
            if (Clock::now() >= deadline) {
                fail(PortProblem::NoAnswer, seconds);
                return false;
            }
            // Returns early when the lookup notifies; done is checked again by the loop.
            lookup->cv.wait_for(lock, std::chrono::milliseconds(std::min(50, msLeft(deadline))));
        }
    }
    if (!lookup->found) {
        fail(PortProblem::HostNotFound, address.host);
        return false;
    }
    bool refused = false;
    // Tries each address the lookup gave in turn; one that cannot be reached moves on to the next.
    for (size_t i = 0; i < lookup->addresses.size(); ++i) {
        const auto* sa = reinterpret_cast<const sockaddr*>(&lookup->addresses[i]);
        Socket s = ::socket(sa->sa_family, SOCK_STREAM, IPPROTO_TCP);
        if (s == NoSocket)
            continue;
        if (!setNonBlocking(s)) {
            dropSocket(s);
            continue;
        }
        int error = 0;
        // A non-blocking connect that is still under way finishes later, reported through
        // writability and SO_ERROR.
        if (::connect(s, sa, socklen_t(lookup->lengths[i])) != 0) {
            error = socketError();
            if (wouldBlock(error)) {
                error = 0;
                for (;;) {
                    // The waker's read end is watched too, so Close ends this wait; on Windows
                    // only the socket is polled, in 20 ms slices.
                    PollFd fds[2] = { { s, POLLOUT, 0 }, { waker.fd(), POLLIN, 0 } };
                    const int r = pollSockets(
                        fds, waker.fd() == NoSocket ? 1 : 2, std::min(IdleSliceMs, msLeft(deadline)));
                    if (stopped()) {
                        dropSocket(s);
                        return false;
                    }
                    if (r > 0 && fds[0].revents) {
                        socklen_t len = sizeof error;
                        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
                        break;
                    }
                    if (Clock::now() >= deadline) {
                        dropSocket(s);
                        fail(PortProblem::NoAnswer, seconds);
                        return false;
                    }
                }
            }
        }
        if (error == 0) {
            // A request must leave at once, not wait for the reply to the last one.
            int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
            // Published under sendLock, which guards sock for the writers.
            std::lock_guard lock(sendLock);
            sock = s;
            return true;
        }
        // Whether any address refused decides, after all have failed, between Refused and the
        // general message.
        refused = refused || refusedError(error);
        dropSocket(s);
    }
    if (refused)
        fail(PortProblem::Refused);
    else
        fail(PortProblem::Other, QString::fromUtf8("nie można połączyć z serwerem."));
    return false;
}

// Reads until the socket would block. With Telnet the session splits what comes in into line data,
// added to rx, and protocol answers, added to reply for the caller to send; raw bytes go to rx
// unchanged. A recv of 0 or a hard error marks the connection ServerClosed.
bool NetThread::receive(QByteArray& reply)
{
    char buffer[ReadChunk];
    for (;;) {
        const int n = int(::recv(sock, buffer, sizeof buffer, 0));
        if (n > 0) {
            std::lock_guard lock(io);
            if (address.telnet) {
                Rfc2217Client::Received got = session.receive(reinterpret_cast<const uint8_t*>(buffer), n);
                rx += got.data;
                reply += got.reply;
            } else {
                rx.append(buffer, n);
            }
            arrived.notify_all();
            // A chunk shorter than the buffer means nothing more was waiting, so no further recv
            // is made.
            if (n < int(sizeof buffer))
                return true;
            continue;
        }
        const int e = socketError();
        if (n < 0 && interrupted(e))
            continue;
        if (n < 0 && wouldBlock(e))
            return true;
        fail(PortProblem::ServerClosed); // closed (0) or reset
        return false;
    }
}

// The event thread. It connects, offers the Telnet option when asked, then loops: advance the
// negotiation, flush the queue once open, hand RxChar and TxEmpty events to the owner, and
// otherwise poll the socket and the waker. It leaves on stop, on a refused hand-over or after
// handing over the loss; finish then closes the socket and the waker's read end and marks it
// finished.
void NetThread::run(std::shared_ptr<NetThread> st)
{
    const auto finish = [&] {
        st->closeSocket();
        st->waker.closeReadEnd();
        st->markFinished();
    };
    // A failed connect is reported only when it was not a stop, which comes from Close.
    if (!st->connectSocket()) {
        if (!st->stopped())
            EventHandOver::handOver(st, LineLostEvent);
        finish();
        return;
    }

    const auto now = Clock::now;
    const auto negotiationEnd = now() + std::chrono::milliseconds(NegotiationTimeoutMs);
    Clock::time_point lineSent {};
    bool lineAsked = false;
    if (st->address.telnet) {
        {
            std::lock_guard lock(st->io);
            st->phase = Phase::Negotiating;
        }
        // A failed offer is recorded; the loop below sees Lost and reports it.
        if (!st->sendAll(st->session.start(), now() + std::chrono::milliseconds(TransferTimeoutMs)))
            st->fail(PortProblem::ServerClosed);
    }

    // Only growth of rx beyond this level counts as fresh, so the same bytes are not announced
    // twice.
    int handedLevel = 0; // bytes waiting when they were last handed over
    Clock::time_point quietAt {};
    bool lost = false;
    for (;;) {
        // Negotiation steps: once the options are up the line is set, and
        // once its answers are in (or have been waited for long enough) data flows.
        QByteArray toSend;
        bool nowOpen = false;
        {
            std::lock_guard lock(st->io);
            // One step per pass. Once the server takes the option, one pass sends the line
            // settings with any held modem requests; a later pass opens the line when the settings
            // are confirmed or 500 ms after they were sent. With no accepted option within three
            // seconds the port is lost.
            if (st->phase == Phase::Negotiating) {
                if (!st->session.refusal().isEmpty()) {
                    st->phase = Phase::Lost;
                    st->problem = PortProblem::SettingsRefused;
                    st->detail = st->session.refusal();
                } else if (!lineAsked && st->session.ready()) {
                    lineAsked = true;
                    lineSent = now();
                    toSend = st->session.setLine(st->line) + st->controls;
                    st->controls.clear();
                } else if (lineAsked
                    && (st->session.lineConfirmed()
                        || now() >= lineSent + std::chrono::milliseconds(LineAnswerWaitMs))) {
                    nowOpen = true;
                } else if (!lineAsked && now() >= negotiationEnd) {
                    st->phase = Phase::Lost;
                    st->problem = PortProblem::NoAnswer;
                    st->detail = QString::number(NegotiationTimeoutMs / 1000);
                }
            } else if (st->phase == Phase::Connecting) {
                nowOpen = true; // raw bytes need no negotiation
            } else if (st->phase == Phase::Open && !st->session.refusal().isEmpty()) {
                st->phase = Phase::Lost;
                st->problem = PortProblem::SettingsRefused;
                st->detail = st->session.refusal();
            }
            if (st->phase == Phase::Lost)
                lost = true;
        }
        if (!toSend.isEmpty() && !st->sendAll(toSend, now() + std::chrono::milliseconds(TransferTimeoutMs)))
            st->fail(PortProblem::ServerClosed);
        if (nowOpen) {
            // Under sendLock throughout: no write of the owner can overtake the queue.
            std::lock_guard sendLock(st->sendLock);
            QByteArray queued;
            {
                std::lock_guard lock(st->io);
                if (st->phase != Phase::Lost) {
                    st->phase = Phase::Open;
                    // The queue is taken only when the port is not lost; on a loss it is not sent.
                    queued = std::exchange(st->queued, QByteArray());
                }
            }
            if (!queued.isEmpty()) {
                // sendAllLocked, because sendLock is already held here.
                if (st->sendAllLocked(queued, now() + std::chrono::milliseconds(TransferTimeoutMs)))
                    st->txPending = true;
                else
                    st->fail(PortProblem::ServerClosed);
            }
        }
        {
            std::lock_guard lock(st->io);
            lost = st->phase == Phase::Lost;
        }

        uint32_t mask = 0;
        int waiting = 0;
        {
            std::lock_guard lock(st->io);
            waiting = int(st->rx.size());
            if (waiting < handedLevel)
                handedLevel = waiting; // the owner read or purged
        }
        if (!(st->mask & CommEvent::RxChar))
            handedLevel = waiting; // nobody listens
        const bool fresh = waiting > handedLevel;
        // Fresh bytes go over at once when the port is lost, when at least rxWanted bytes wait, or
        // once the line has been quiet for GatherQuietMs. Example: rxWanted 10 with 6 bytes
        // waiting waits until 20 ms after the last arrival.
        if (fresh && (lost || waiting >= st->rxWanted || now() >= quietAt))
            mask |= CommEvent::RxChar;
        if (st->txPending.exchange(false))
            mask |= CommEvent::TxEmpty;
        // Only watched events remain; an unwatched TxEmpty is dropped here, its flag already
        // cleared.
        mask &= st->mask;
        if (lost && !(mask & CommEvent::RxChar)) {
            // Bytes that came before the end are delivered first.
            if (!st->stopped())
                EventHandOver::handOver(st, LineLostEvent);
            break;
        }
        if (mask) {
            // false means Close stopped the hand-over; the thread ends with no further events.
            if (!EventHandOver::handOver(st, mask))
                break;
            if (mask & CommEvent::RxChar) {
                std::lock_guard lock(st->io);
                // Measured after the handlers ran, so whatever rx then holds, including bytes left
                // unread, counts as handed over.
                handedLevel = int(st->rx.size());
            }
            // Back to the top without polling, so further events go over before the thread sleeps.
            continue;
        }

        // The sleep is the idle slice, at most 10 ms while negotiating so its steps and deadlines
        // are checked often, and no later than the quiet point when fresh bytes wait.
        int timeout = IdleSliceMs;
        {
            std::lock_guard lock(st->io);
            if (st->phase == Phase::Negotiating)
                timeout = std::min(timeout, 10);
        }
        if (fresh)
            timeout = std::min(timeout, msLeft(quietAt));
        PollFd fds[2] = { { st->sock, POLLIN, 0 }, { st->waker.fd(), POLLIN, 0 } };
        const int r = pollSockets(fds, st->waker.fd() == NoSocket ? 1 : 2, timeout);
        if (st->stopped())
            break;
        // A wakeup only ends the poll early; its bytes are discarded and the next pass looks at
        // txPending and stop.
        if (r > 0 && fds[1].revents)
            st->waker.drain();
        if (r > 0 && fds[0].revents) {
            QByteArray reply;
            const int before = waiting;
            if (!st->receive(reply))
                continue; // lost: handed over above
            // Protocol answers from the session go back to the server at once.
            if (!reply.isEmpty() && !st->sendAll(reply, now() + std::chrono::milliseconds(TransferTimeoutMs)))
                st->fail(PortProblem::ServerClosed);
            std::lock_guard lock(st->io);
            // Only growth of the line data restarts the quiet time; protocol traffic alone does
            // not.
            if (int(st->rx.size()) > before)
                quietAt = now() + std::chrono::milliseconds(GatherQuietMs);
        } else if (r < 0 && !interrupted(socketError())) {
            st->fail(PortProblem::ServerClosed);
        }
    }
    finish();
}

// The network backend. st holds the state it shares with the event thread; the thread holds its
// own reference, so Close can drop st while the thread is still finishing.
struct NetPort final : TComm64::Backend {
    using Backend::Backend;
    // Stops the event thread when the backend is destroyed or replaced by Open.
    ~NetPort() override { NetPort::Close(); }

    std::shared_ptr<NetThread> st;
    QString lostText_;

    // Parses the name, makes sure the socket layer is started, opens the waker and starts the
    // thread, then returns true before any connection exists; connection failures arrive later
    // through the loss path. The mask and line settings are copied now. st is set only after the
    // thread starts, so Enabled stays false after any early failure.
    bool Open() override
    {
        QString why;
        const std::optional<NetPortName> address = ParseNetPortName(port.DeviceName(), &why);
        if (!address) {
            setError(TComm64::ProblemText(PortProblem::BadAddress, port.DeviceName(), why));
            return false;
        }
        if (!networkReady()) {
            setError(TComm64::ProblemText(
                PortProblem::Other, port.DeviceName(), QString::fromUtf8("brak sieci.")));
            return false;
        }
        auto t = std::make_shared<NetThread>();
        t->address = *address;
        t->owner = &port;
        t->mask = EventMask(port.MonitorEvents());
        t->line = lineOf();
        if (!t->waker.open()) {
            setError(TComm64::ProblemText(
                PortProblem::Other, port.DeviceName(), QString::fromUtf8("błąd systemu")));
            return false;
        }
        std::thread(&NetThread::run, t).detach();
        st = t;
        return true;
    }

    // Stop first, so no further event is delivered; then close the write end to wake the thread's
    // poll; then wait at most 500 ms. st is empty at once, so Enabled is false even while the
    // thread finishes.
    void Close() override
    {
        if (std::shared_ptr<NetThread> t = std::move(st)) {
            t->requestStop();
            t->waker.release();
            t->waitFinished(CloseWaitMs);
        }
    }

    bool Enabled() override { return bool(st); }

    // Maps the enums onto RFC 2217's numbering: da8 (ordinal 4) gives 8 data bits, paNone (0)
    // gives parity 1, and the table gives stop sizes 1, 3 and 2 for one, one and a half and two
    // stop bits.
    ComPortLine lineOf() const
    {
        ComPortLine line;
        line.baud = uint32_t(BaudRateValue(port.BaudRate()));
        line.dataSize = uint8_t(4 + int(port.Databits()));
        line.parity = uint8_t(1 + int(port.Parity()));
        static constexpr uint8_t stop[] = { 1, 3, 2 }; // sb1_0, sb1_5, sb2_0
        // The clamp keeps the index inside the three-entry table.
        line.stopSize = stop[std::clamp(int(port.Stopbits()), 0, 2)];
        return line;
    }

    // Wire bytes: sent now once the line is ready, queued before.
    int send(const QByteArray& wire, int count)
    {
        if (!st)
            return -1;
        {
            std::unique_lock sendLock(st->sendLock);
            std::lock_guard lock(st->io);
            if (st->phase == Phase::Lost)
                return -1;
            if (st->phase != Phase::Open) {
                if (st->queued.size() + wire.size() > QueueLimit)
                    return -1;
                st->queued += wire;
                return count;
            }
        }
        if (!st->sendAll(wire, Clock::now() + std::chrono::milliseconds(TransferTimeoutMs))) {
            st->fail(PortProblem::ServerClosed);
            return -1;
        }
        st->txPending = true;
        // The waker is used only when TxEmpty is watched, so the thread sees txPending before its
        // idle slice runs out.
        if (st->mask & CommEvent::TxEmpty)
            st->waker.wake();
        return count;
    }

    int _Write_(const uint8_t* buffer, int count) override
    {
        if (!buffer || count < 0)
            return -1;
        try {
            // An exception while copying or escaping gives -2.
            const QByteArray raw(reinterpret_cast<const char*>(buffer), count);
            return send(st && st->address.telnet ? Rfc2217Client::escape(raw) : raw, count);
        } catch (...) {
            return -2;
        }
    }

    // Waits for count bytes up to 2000 ms in all; once some have arrived it also returns after 250
    // ms without more, and a loss ends the wait with what was read. Example: 3 bytes wanted, 2
    // arrive at once and nothing after, so it returns 2 about 250 ms later. Nothing at all gives
    // -1.
    int _Read_(uint8_t* buffer, int count) override
    {
        if (!st || !buffer || count <= 0)
            return -1;
        st->consumed.fetch_add(1);
        const auto deadline = Clock::now() + std::chrono::milliseconds(TransferTimeoutMs);
        std::unique_lock lock(st->io);
        int got = 0;
        auto until = deadline;
        for (;;) {
            const int n = int(std::min<qsizetype>(count - got, st->rx.size()));
            if (n > 0) {
                std::memcpy(buffer + got, st->rx.constData(), size_t(n));
                st->rx.remove(0, n);
                got += n;
                until = std::min(deadline, Clock::now() + std::chrono::milliseconds(ReadIntervalMs));
            }
            if (got == count || st->phase == Phase::Lost)
                break;
            // A time-out with bytes still in rx goes round once more to take them.
            if (st->arrived.wait_until(lock, until) == std::cv_status::timeout && st->rx.isEmpty())
                break;
        }
        return got > 0 ? got : -1;
    }

    int Write(const uint8_t* buffer, int count) override { return _Write_(buffer, count); }

    // Takes only what is already in rx and never waits; 0 when it is empty.
    int Read(uint8_t* buffer, int count) override
    {
        if (!st || !buffer || count < 0)
            return -1;
        std::lock_guard lock(st->io);
        const int n = int(std::min<qsizetype>(count, st->rx.size()));
        std::memcpy(buffer, st->rx.constData(), size_t(n));
        st->rx.remove(0, n);
        return n;
    }

    int InQueCount() override
    {
        if (!st)
            return 0;
        std::lock_guard lock(st->io);
        return int(st->rx.size());
    }

    int OutQueCount() override
    {
        if (!st)
            return 0;
        std::lock_guard lock(st->io);
        // Counts only the bytes queued before the line opened; bytes already given to the socket
        // are not included.
        return int(st->queued.size());
    }

    void PurgeIn() override
    {
        if (!st)
            return;
        std::lock_guard lock(st->io);
        st->rx.clear();
    }

    void PurgeOut() override
    {
        if (!st)
            return;
        std::lock_guard lock(st->io);
        st->queued.clear();
    }

    // Values below 1 become 1, so a single byte is then enough.
    void SetReceiveWanted(int bytes) override
    {
        if (st)
            st->rxWanted = std::max(1, bytes);
    }

    // A modem line or the break: only RFC 2217 has them. The request is sent
    // (or kept until the option is up) and its answer never waited for.
    bool control(uint8_t value)
    {
        // A raw connection has no modem lines or break, so these calls report failure there.
        if (!st || !st->address.telnet)
            return false;
        const QByteArray request = Rfc2217Client::setControl(value);
        {
            std::lock_guard sendLock(st->sendLock);
            std::lock_guard lock(st->io);
            if (st->phase == Phase::Lost)
                return false;
            // Held in controls until the option is up; the negotiation step sends them right after
            // the line settings.
            if (st->phase == Phase::Connecting || (st->phase == Phase::Negotiating && !st->session.ready())) {
                st->controls += request;
                return true;
            }
        }
        return st->sendAll(request, Clock::now() + std::chrono::milliseconds(TransferTimeoutMs));
    }

    bool DTR(int state) override
    {
        // Any state other than 1 means off, here and in RTS and BREAK_.
        return control(state == 1 ? ComPortControl::DtrOn : ComPortControl::DtrOff);
    }
    bool RTS(int state) override
    {
        return control(state == 1 ? ComPortControl::RtsOn : ComPortControl::RtsOff);
    }
    bool BREAK_(int state) override
    {
        return control(state == 1 ? ComPortControl::BreakOn : ComPortControl::BreakOff);
    }

    // A negative state gives false and leaves cts false; 0x10 is the CTS bit of the RFC 2217 modem
    // state.
    bool modemCts(bool& cts) override
    {
        if (!st)
            return false;
        std::lock_guard lock(st->io);
        const int state = st->session.modemState();
        cts = state >= 0 && (state & 0x10);
        return state >= 0;
    }

    // The line-state bits the session collected are taken and translated into CE_ flags: 0x02
    // overrun, 0x04 parity, 0x08 framing, 0x10 break.
    TComm64::LineStatus readLineStatus() override
    {
        TComm64::LineStatus s;
        if (!st)
            return s;
        std::lock_guard lock(st->io);
        s.inQueue = int(st->rx.size());
        const int line = st->session.takeLineErrors();
        if (line & 0x02)
            s.errors |= CommError::Overrun;
        if (line & 0x04)
            s.errors |= CommError::RxParity;
        if (line & 0x08)
            s.errors |= CommError::Frame;
        if (line & 0x10)
            s.errors |= CommError::Break;
        return s;
    }

    // A raw connection carries no settings: the server's port has its own.
    bool applyLine()
    {
        if (!st)
            return false;
        QByteArray request;
        {
            std::lock_guard lock(st->io);
            st->line = lineOf();
            if (!st->address.telnet || st->phase != Phase::Open)
                return true; // sent once the option is up
            request = st->session.setLine(st->line);
        }
        return st->sendAll(request, Clock::now() + std::chrono::milliseconds(TransferTimeoutMs));
    }
    bool applyBaudRate() override { return applyLine(); }
    bool applyParity() override { return applyLine(); }
    bool applyStopbits() override { return applyLine(); }
    bool applyDatabits() override { return applyLine(); }

    // Uses the reason the thread recorded; lineLost calls this before Close, while st still
    // exists. Without st it falls back to ServerClosed.
    QString lostText() override
    {
        if (!st)
            return TComm64::ProblemText(PortProblem::ServerClosed, port.DeviceName());
        std::lock_guard lock(st->io);
        return TComm64::ProblemText(st->problem, port.DeviceName(), st->detail);
    }
};

} // namespace

std::unique_ptr<TComm64::Backend> NetworkPortBackend(TComm64& port)
{
    return std::make_unique<NetPort>(port);
}
