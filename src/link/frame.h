#pragma once
// The wire frame: FF FF L payload sumHi sumLo, where L = payload length + 2
// and the sum covers every byte before it. Pure functions, no port.
#include "link/shortbytes.h"

#include <QString>
#include <QTime>

constexpr uint8_t FrameStart = 0xFF;
constexpr int MaxReceivedLength = 134; // a larger length byte never starts a frame
constexpr int MinFrameLength = 3; // a smaller one carries no payload
constexpr int MaxPayload = 250; // the frame must fit a ShortBytes

// FF FF L payload + the two sum bytes; empty when the input is shorter than 4 bytes.
ShortBytes AddFrameSum(const ShortBytes& unsummed);
// True when the buffer starts with a complete frame whose sum is right.
bool CheckFrameSum(const ShortBytes& buffer);
// The whole frame for a command payload (what SendFrame puts on the wire);
// empty for an empty payload or one longer than MaxPayload.
ShortBytes BuildFrame(const ShortBytes& command);

// "ss:zzz " of the given time (the current time when null).
QString TraceStamp(const QTime& time = QTime());
// Every byte as two upper-case hex digits and a blank.
QString HexDump(const ShortBytes& bytes);
QString HexDump(const uint8_t* bytes, int count);
