#pragma once
// The serial ports the port dialog offers.
#include <QString>
#include <QStringList>

// "COM" + n (n = 0..99) for every such name among the registered ones, plus
// COM1..COM4 always, in numeric order and without duplicates.
QStringList ComPortList(const QStringList& registered);

// The ports present in this system. On Windows the registered COM ports; on
// Linux the present /dev/ttyS ports as COM names, then the paths of USB and
// ACM adapters and their stable /dev/serial/by-id names.
QStringList PortNames();

#ifndef _WIN32
// PortNames over a given /dev and /sys (so it can be tried on a fake tree).
QStringList PortNamesIn(const QString& devRoot, const QString& sysRoot);
#endif
