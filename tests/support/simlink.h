#pragma once
// The PC end of kvrsim's pseudo-terminal for tests: plain POSIX, raw mode,
// frames built with the project's frame routines.
#include "link/shortbytes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class SimLink
{
public:
    explicit SimLink(const QString& path);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool sendPayload(const ShortBytes& payload);
    bool sendRaw(const QByteArray& bytes);
    // The next good frame's payload within the time; bytes around it that do
    // not form a good frame are skipped.
    std::optional<ShortBytes> receive(int timeoutMs = 2000);
    std::optional<ShortBytes> request(const ShortBytes& payload, int timeoutMs = 2000);
    // Everything that arrives until the line has been quiet for quietMs.
    QByteArray readUntilQuiet(int quietMs, int maxMs = 3000);
    // True when the other end closed the line within the time.
    bool waitHangup(int timeoutMs);
    // Logs in with four password digits; true when accepted.
    bool login(const std::array<uint8_t, 4>& digits = { 0x07, 0x02, 0x0E, 0x04 });

private:
    int fd_ = -1;
    QByteArray pending_;
};
