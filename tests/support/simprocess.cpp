/*
 * Starts the simulator with separate output channels, takes its first stdout line, which must be
 * "PORT <path>", and afterwards reads one stdout reply line per control line written. dump and
 * poke format hex commands over command and check the reply. The destructor asks for quit and
 * kills the process only if it has not ended by then.
 */
#include "simprocess.h"

#include "childprocess.h"

#include <QDeadlineTimer>

SimProcess::SimProcess(const QStringList& arguments, const QString& program)
{
    // An empty program falls back to the KVRSIM_PATH macro fixed at build time.
    process_.setProgram(program.isEmpty() ? QStringLiteral(KVRSIM_PATH) : program);
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    if (!StartChild(process_, startError_))
        return;
    const QString first = readLine(5000);
    if (first.startsWith(QLatin1String("PORT "))) {
        portPath_ = first.mid(5);
        return;
    }
    // A short wait lets a failing process finish, so its stderr can be read into the error.
    process_.waitForFinished(200);
    startError_ = QStringLiteral("no PORT line (got '%1'; stderr: %2)")
                      .arg(first, QString::fromLocal8Bit(process_.readAllStandardError()));
}

SimProcess::~SimProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    if (!quit(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QString SimProcess::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Waits until a whole line is buffered, returning empty once the process has stopped with
    // nothing left to read or the deadline has passed; the result is trimmed, so the newline is
    // gone.
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running && process_.bytesAvailable() == 0)
            return {};
        if (!process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            if (deadline.hasExpired())
                return {};
    }
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
}

QString SimProcess::command(const QString& line, int timeoutMs)
{
    if (!isRunning())
        return {};
    process_.write(line.toLocal8Bit() + '\n');
    process_.waitForBytesWritten(timeoutMs);
    return readLine(timeoutMs);
}

QByteArray SimProcess::dump(int address, int length)
{
    // Address and length go out as bare hex, so 496 and 4 become "dump 1f0 4"; the reply must
    // start with "OK", and a decoded length other than the one asked for counts as failure.
    const QString reply = command(QStringLiteral("dump %1 %2").arg(address, 0, 16).arg(length, 0, 16));
    if (!reply.startsWith(QLatin1String("OK")))
        return {};
    const QByteArray bytes = QByteArray::fromHex(reply.mid(2).toLatin1());
    return bytes.size() == length ? bytes : QByteArray();
}

QByteArray SerialBytes(uint32_t serial)
{
    QByteArray b(4, '\0');
    // High byte first: 0x12345678 gives the bytes 12 34 56 78.
    for (int i = 0; i < 4; ++i)
        b[i] = char(serial >> (8 * (3 - i)));
    return b;
}

bool SimProcess::poke(int address, const QByteArray& bytes)
{
    // Bytes go out as space-separated hex, so {0x01, 0xAB} at address 16 sends "poke 10 01 ab";
    // only a reply of exactly "OK" counts.
    const QString hex = QString::fromLatin1(bytes.toHex(' '));
    return command(QStringLiteral("poke %1 %2").arg(address, 0, 16).arg(hex)) == QLatin1String("OK");
}

bool SimProcess::quit(int timeoutMs)
{
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.write("quit\n");
    process_.waitForBytesWritten(timeoutMs);
    if (process_.waitForFinished(timeoutMs))
        return true;
    // If the process ignores quit it is terminated, and false is returned even when that ends it.
    process_.terminate();
    process_.waitForFinished(timeoutMs);
    return false;
}
