#pragma once
// Who the controller is: serial number, the password of the last login and
// the firmware version text. The head of every data file (1288 bytes there).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

struct ControllerIdentity {
    static constexpr int RecordSize = 1288;

    uint32_t reserved0 = 0;        // carried from a loaded file to a saved one
    uint32_t serial = 0;           // 0 = no controller seen
    QByteArray password;           // at most 255 bytes: the digit values last sent
    QByteArray versionText;        // e.g. "1.01 2016-05-20", single-byte characters
    std::array<uint8_t, 768> reservedTail{};

    void clear() { *this = ControllerIdentity(); }

    // The file record: little-endian numbers, the two texts as a length byte
    // followed by that many bytes (the rest of each 256-byte field zero).
    QByteArray toRecord() const;
    // bytes must hold at least RecordSize bytes.
    static ControllerIdentity fromRecord(QByteArrayView bytes);

    // The first four characters of the version text when it is longer than
    // four characters, otherwise "1.00".
    QString versionNumber() const;
    // Version "1.01" or later (compared as text).
    bool hasOutputModes() const;
};
