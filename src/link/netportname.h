#pragma once
// Port names of serial device servers: socket://HOST:PORT (raw bytes) and
// rfc2217://HOST:PORT (Telnet with the COM-PORT option). HOST is a name, an
// IPv4 address or an IPv6 address in brackets.
#include <QString>
#include <cstdint>
#include <optional>

struct NetPortName {
    bool telnet = false; // rfc2217://
    QString host; // without the brackets of an IPv6 address
    uint16_t port = 0;
};

// The name has a network port's prefix (whether or not the rest is good).
bool IsNetworkPortName(const QString& name);
// The parts of a network port name; when it is not one, nullopt and, in
// problem, what is wrong with it in the user's words.
std::optional<NetPortName> ParseNetPortName(const QString& name, QString* problem = nullptr);
