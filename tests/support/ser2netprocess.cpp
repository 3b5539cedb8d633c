/*
 * Runs ser2net from a generated YAML file so that one serial device is served on two loopback
 * ports, one raw and one Telnet with RFC 2217. The constructor picks the ports, writes the file
 * into its temporary directory, starts the process and polls both ports until they accept. It
 * fills rawName_ and telnetName_ only on success and startError_ otherwise. SilentListener and
 * FillWithTelnetBytes are standalone helpers built on the same socket code and on SimProcess.
 */
#include "ser2netprocess.h"

#include "childprocess.h"
#include "config/memorymap.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
int boundSocket(int port, int& boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(a.sin_port);
    return fd;
}

// A connection that succeeds proves something listens on the port; it is closed at once.
bool accepting(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// The probe socket is closed before returning, so the port is only known to be free at that
// moment; 0 means none could be bound.
int Ser2NetProcess::freePort()
{
    int port = 0;
    const int fd = boundSocket(0, port);
    if (fd < 0)
        return 0;
    ::close(fd);
    return port;
}

bool Ser2NetProcess::available()
{
    return !QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") })
                .isEmpty();
}

Ser2NetProcess::Ser2NetProcess(const QString& device)
{
    const int raw = freePort();
    const int telnet = freePort();
    const QString config = dir_.filePath(QStringLiteral("ser2net.yaml"));
    QFile f(config);
    // Both ports must differ, since the first probe socket is already closed when the second
    // freePort binds and the same number can come back.
    if (raw == 0 || telnet == 0 || raw == telnet || !f.open(QIODevice::WriteOnly)) {
        startError_ = QStringLiteral("no loopback ports or no config file");
        return;
    }
    // The modem lines of a pseudo-terminal mean nothing: "local" ignores them.
    f.write(QStringLiteral("%YAML 1.1\n---\n"
                           "connection: &raw\n"
                           "  accepter: tcp,127.0.0.1,%1\n"
                           "  connector: serialdev,%3,4800n81,local\n"
                           "connection: &telnet\n"
                           "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                           "  connector: serialdev,%3,9600n81,local\n")
                .arg(raw)
                .arg(telnet)
                .arg(device)
                .toUtf8());
    f.close();
    process_.setProgram(QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") }));
    process_.setArguments({ QStringLiteral("-n"), QStringLiteral("-c"), config });
    process_.setProcessChannelMode(QProcess::MergedChannels);
    if (!StartChild(process_, startError_))
        return;
    QDeadlineTimer deadline(5000);
    // Polls every 20 ms until both ports accept, giving up after 5 s or as soon as ser2net is no
    // longer running, with its merged output as the error.
    while (!accepting(raw) || !accepting(telnet)) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            startError_
                = QStringLiteral("ser2net does not listen: ") + QString::fromLocal8Bit(process_.readAll());
            return;
        }
        QThread::msleep(20);
    }
    // The names are set only here, so empty names mean startup failed somewhere above.
    rawName_ = QStringLiteral("socket://127.0.0.1:%1").arg(raw);
    telnetName_ = QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnet);
}

Ser2NetProcess::~Ser2NetProcess()
{
    kill();
}

// Does nothing once the process has ended; otherwise waits up to 2 s for it to go.
void Ser2NetProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(2000);
}

SilentListener::SilentListener()
{
    fd_ = boundSocket(0, port_);
    // On a failed listen both fd_ and port_ are reset, so port() 0 signals that the listener is
    // unusable; connections only queue in the backlog because nothing accepts them.
    if (fd_ >= 0 && ::listen(fd_, 4) != 0) {
        ::close(fd_);
        fd_ = -1;
        port_ = 0;
    }
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Builds a full-sized area of 0xFF, copies in the current service password read by dump, places
// the eight-byte pattern at offset 0x40, and writes the area back with poke. A short password read
// or any failed poke gives false.
bool FillWithTelnetBytes(SimProcess& sim)
{
    QByteArray area(Mem::ConfigAreaSize, char(0xFF));
    const QByteArray password = sim.dump(Mem::ServicePassword, Mem::ServicePasswordLength);
    if (password.size() != Mem::ServicePasswordLength)
        return false;
    // Offsets inside the buffer are relative to ConfigAreaStart, since buffer index 0 maps to that
    // address.
    area.replace(Mem::ServicePassword - Mem::ConfigAreaStart, password.size(), password);
    area.replace(0x40, 8, QByteArray::fromHex("0d000d0aff0dff00"));
    // Writes in 128-byte chunks; if the area size is not a multiple of 128, mid hands the last
    // poke the shorter remainder.
    for (int at = 0; at < area.size(); at += 128)
        if (!sim.poke(Mem::ConfigAreaStart + at, area.mid(at, 128)))
            return false;
    return true;
}
