/*
 * Lists the serial ports of a Linux system from a /dev and /sys tree. Each ttySn node whose UART
 * is present is registered as COM(n+1) and passed through ComPortList, which also adds COM1 to
 * COM4. The USB and ACM adapter nodes and the by-id links follow, each group sorted by name.
 */
#include "link/portnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

// A ttyS node exists for every possible UART; the kernel's port type tells
// whether hardware is behind it (0 = none). Without that information the
// node's presence has to do.
bool uartPresent(const QString& sysRoot, const QString& name)
{
    QFile type(sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return true;
    // A type file holding just 0 once the newline is trimmed marks an empty UART slot; any other
    // content counts as present.
    return type.readAll().trimmed() != "0";
}

QStringList sortedEntries(const QString& dir, const QStringList& patterns)
{
    QStringList out;
    const QDir d(dir);
    // QDir::System is needed to list device nodes, which are not regular files.
    for (const QString& name :
        d.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out << d.filePath(name);
    return out;
}

} // namespace

QStringList PortNamesIn(const QString& devRoot, const QString& sysRoot)
{
    static const QRegularExpression ttyS(QStringLiteral("^ttyS([0-9]+)$"));
    QStringList registered;
    const QDir dev(devRoot);
    // The kernel counts ttyS from 0 and COM names count from 1, so ttyS10 becomes COM11.
    for (const QString& name : dev.entryList({ QStringLiteral("ttyS*") }, QDir::System | QDir::Files)) {
        const QRegularExpressionMatch m = ttyS.match(name);
        if (m.hasMatch() && uartPresent(sysRoot, name))
            registered << QStringLiteral("COM%1").arg(m.captured(1).toInt() + 1);
    }
    QStringList out = ComPortList(registered);
    out << sortedEntries(devRoot, { QStringLiteral("ttyUSB*") });
    out << sortedEntries(devRoot, { QStringLiteral("ttyACM*") });
    out << sortedEntries(devRoot + QStringLiteral("/serial/by-id"), { QStringLiteral("*") });
    return out;
}

QStringList PortNames()
{
    return PortNamesIn(QStringLiteral("/dev"), QStringLiteral("/sys"));
}
