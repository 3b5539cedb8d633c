#pragma once
// Command codes exchanged with the controller and what every reply must hold.
#include "link/shortbytes.h"

#include <QString>
#include <cstdint>

namespace Cmd
{
constexpr uint8_t ReadBlock = 0x00;
constexpr uint8_t WriteBlock = 0x01;
constexpr uint8_t Status = 0x02;
constexpr uint8_t FactoryReset = 0x03;
constexpr uint8_t EndOfWrite = 0x04;
constexpr uint8_t Login = 0x05;
constexpr uint8_t Levels1 = 0x06;
constexpr uint8_t Levels2 = 0x07;
constexpr uint8_t RfLevel = 0x08;
constexpr uint8_t Listen = 0x09;
constexpr uint8_t Echo = 0x0A;
constexpr uint8_t ChartData = 0x0B;
constexpr uint8_t ConfigureSirens = 0x0C;
constexpr uint8_t SirenControl = 0x0D;
constexpr uint8_t ClearLevels = 0x0E;
constexpr uint8_t StatusWithChanges = 0x0F;
constexpr uint8_t ClearTamperMemory = 0x10;
constexpr uint8_t DeleteSiren = 0x20;

constexpr uint8_t ErrorReply = 0x80;
constexpr uint8_t Trace90 = 0x90;
constexpr uint8_t TraceA0 = 0xA0;

// Single-byte contents of the command slots.
constexpr uint8_t None = 0xFF;
constexpr uint8_t Halt = 0xFE;
} // namespace Cmd

// Error codes of an error reply, also the results of a login.
namespace LinkError
{
constexpr uint8_t WrongSum = 1;
constexpr uint8_t BadLength = 2;
constexpr uint8_t UnknownCommand = 3;
constexpr uint8_t AddressOutOfRange = 4;
constexpr uint8_t NoPcLink = 17;
constexpr uint8_t WrongPassword = 18;
constexpr uint8_t PcLinkOk = 19;
} // namespace LinkError

// The text of an error code ("Błąd 2A" for codes without a text of their own).
QString ErrorText(uint8_t code);

// True when cmd is exactly the one byte code.
inline bool IsSingle(const ShortBytes& cmd, uint8_t code)
{
    return cmd.size() == 1 && cmd[0] == code;
}

// The fewest payload bytes a reply of this code needs before its fields can
// be read; shorter replies are dropped. 0 for codes whose fields are not read.
int MinimumReplyLength(const ShortBytes& payload);
