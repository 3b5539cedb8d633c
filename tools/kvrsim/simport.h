#pragma once
// The line the simulated controller talks on: a pseudo-terminal it creates,
// or a real serial device.
#include <QString>

struct SimPort {
    int fd = -1; // read and write here (non-blocking)
    int holdFd = -1; // our own handle on the terminal side, kept open
    QString path; // what the PC opens
    QString error; // set when opening failed

    bool isOpen() const { return fd >= 0; }
    void close();
};

// A pseudo-terminal pair in raw mode; the PC opens path.
SimPort OpenPseudoTerminal();
// A serial device at 4800 bit/s, 8 data bits, no parity, 1 stop bit, raw.
SimPort OpenSerialDevice(const QString& path);

// Blocks SIGTERM and SIGINT and returns a descriptor that becomes readable
// when one arrives (-1 when that is not possible). Call before any thread starts.
int OpenTerminationSignals();
