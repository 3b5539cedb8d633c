#pragma once
// Debian's ser2net in front of a serial device (kvrsim's pseudo-terminal), on
// loopback only: one raw TCP listener and one Telnet listener with RFC 2217.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SimProcess;

class Ser2NetProcess
{
public:
    explicit Ser2NetProcess(const QString& device);
    ~Ser2NetProcess();
    Ser2NetProcess(const Ser2NetProcess&) = delete;
    Ser2NetProcess& operator=(const Ser2NetProcess&) = delete;

    // Whether ser2net is installed at all (tests skip without it).
    static bool available();
    // Empty when it did not start (see startError()).
    QString rawName() const { return rawName_; }
    QString telnetName() const { return telnetName_; }
    QString startError() const { return startError_; }
    // Ends it at once, as a crashed or switched-off server would.
    void kill();

    // A loopback TCP port nobody listens on at the moment.
    static int freePort();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString rawName_;
    QString telnetName_;
    QString startError_;
};

// A loopback listener that accepts connections and never says a word.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Fills kvrsim's configuration area with what a Telnet layer must pass
// untouched: 0xFF everywhere (an IAC in every frame's data, sum and length)
// and CR NUL / CR LF in data. The service password stays, so logins work.
bool FillWithTelnetBytes(SimProcess& sim);
