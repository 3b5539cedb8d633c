#pragma once
// Runs kvrsim (KVRSIM_PATH) for a test: waits for its PORT line, talks to
// its control channel and stops it when the object goes away.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

// A serial number as the memory holds it: four bytes, high byte first.
QByteArray SerialBytes(uint32_t serial);

class SimProcess
{
public:
    explicit SimProcess(const QStringList& arguments = {}, const QString& program = QString());
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Empty when kvrsim did not start (see startError()).
    QString portPath() const { return portPath_; }
    QString startError() const { return startError_; }
    bool isRunning() const { return process_.state() == QProcess::Running; }

    // Sends one control line; returns the answer ("OK ..." / "ERR ...") or
    // an empty string when none came within the time.
    QString command(const QString& line, int timeoutMs = 5000);
    // The memory bytes [address, address + length); empty on failure.
    QByteArray dump(int address, int length);
    // Writes bytes into the memory; true when kvrsim said OK.
    bool poke(int address, const QByteArray& bytes);
    // Asks kvrsim to quit and waits for it; true when it ended by itself.
    bool quit(int timeoutMs = 5000);

    QProcess& process() { return process_; }

private:
    QString readLine(int timeoutMs);

    QProcess process_;
    QString portPath_;
    QString startError_;
};
