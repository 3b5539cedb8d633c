#pragma once
// Command line of kvrsim. Parsing lives here so that it can be tested
// without starting the program.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

struct SimOptions {
    std::array<uint8_t, 4> password { 0x07, 0x02, 0x0E, 0x04 }; // one hex digit a byte
    bool passwordGiven = false;
    uint32_t serial = 123456;
    QByteArray firmware = "1.02 2016-05-20";
    QString memoryFile;
    QString device; // empty: create a pseudo-terminal
    int baud = 0; // 0: as fast as possible
    int chunk = 1; // bytes handed to the line at a time
    int turnaroundMs = 0;
    int linkTimeoutMs = 30000;
    QString logFile;
    uint32_t seed = 1;
    bool demo = false;
    bool help = false;
};

struct SimOptionsResult {
    std::optional<SimOptions> options;
    QString error; // set when options is empty
};

SimOptionsResult ParseSimOptions(const QStringList& arguments); // arguments[0] is the program
QString SimHelpText();
