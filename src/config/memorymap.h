#pragma once
// Addresses and sizes of the controller's configuration memory. All
// multi-byte numbers in the image are big-endian.
#include <cstdint>

namespace Mem {
constexpr int ImageSize = 8192;

constexpr uint16_t ConfigAreaStart = 0x1000;
constexpr uint16_t ConfigAreaEnd = 0x13FF; // inclusive
constexpr int ConfigAreaSize = 1024;
constexpr int MaxBlockSize = 128;

// Write starts: before firmware 1.01, from 1.01, and in service mode.
constexpr uint16_t WriteStartOld = 0x10D0;
constexpr uint16_t WriteStartModes = 0x10C8;
constexpr uint16_t WriteStartService = 0x1060;

constexpr uint16_t SirenResyncMaskAddr = 0x0000; // scratch byte, never transferred
constexpr uint16_t NoField = 0xFFFF;             // a cell without a field

constexpr uint16_t OutputModes = 0x10C8;         // 8 x 1
constexpr uint16_t ServicePassword = 0x10D0;     // 4 x 1, one hex digit a byte
constexpr uint16_t InputPriorities = 0x10E1;     // 2 x 1
constexpr uint16_t RemoteSerials = 0x10E3;       // 32 x 4
constexpr uint16_t DetectorSerials = 0x1163;     // 16 x 4
constexpr uint16_t KeypadSerials = 0x11A3;       // 4 x 4
constexpr uint16_t SirenSerials = 0x11B3;        // 4 x 4
constexpr uint16_t RemoteLinkTable = 0x11C3;     // 32 x 1
constexpr uint16_t KeyTable = 0x11E3;            // 32 x 6
constexpr uint16_t AssignmentPool = 0x12A3;      // 100 x 2
constexpr uint16_t DetectorModels = 0x136B;      // 16 x 1
constexpr uint16_t DetectorSupervision = 0x137B; // 16 x 1
constexpr uint16_t DetectorActions = 0x138B;     // 16 x 1 used of 52
constexpr uint16_t SirenSupervision = 0x13BF;    // 4 x 1
constexpr uint16_t SirenInputs = 0x13C3;         // 4 x 1, bit 0 IN1, bit 1 IN2
constexpr uint16_t TimeSettings = 0x13C7;        // 26 bytes: timers, link loss, sirens
constexpr uint16_t OutputTimers = 0x13C7;        // 8 x 2: minutes, seconds
constexpr uint16_t LinkLossTime = 0x13D7;        // hours, minutes
constexpr uint16_t SirenTimes = 0x13D9;          // 4 x 2: minutes, seconds
constexpr uint16_t ContactTypes = 0x13E1;        // 13 x 1: OUT1..8, TMP, FTR, FTB, IN1, IN2
constexpr uint16_t InputSignals = 0x13EE;        // 2 x 1
constexpr uint16_t SyncFlags = 0x13F0;           // 4 x 4, one mask per kind
constexpr int SyncFlagsSize = 16;

constexpr int RemoteCount = 32;
constexpr int DetectorCount = 16;
constexpr int KeypadCount = 4;
constexpr int SirenCount = 4;
constexpr int OutputCount = 8;
constexpr int InputCount = 2;
constexpr int KeysPerRemote = 6;
constexpr int PoolEntries = 100;
constexpr int TimerCount = 8;
constexpr int ContactTypeCount = 13;

constexpr int ServicePasswordLength = 4;
constexpr int PasswordDigits = 4;

// Offsets within ContactTypes.
constexpr int ContactTmp = 8;
constexpr int ContactFtr = 9;
constexpr int ContactFtb = 10;
constexpr int ContactIn1 = 11;

// Link-loss limits in minutes; siren time limits in seconds.
constexpr int LinkLossMin = 20;
constexpr int LinkLossMax = 2990;
constexpr int SirenTimeMin = 10;
constexpr int SirenTimeMax = 180;
} // namespace Mem

// 0 remote, 1 detector, 2 keypad, 3 siren; 4 output and 5 wired input only
// as keys of the names store.
enum DeviceKind : uint8_t {
    KindRemote = 0,
    KindDetector = 1,
    KindKeypad = 2,
    KindSiren = 3,
    KindOutput = 4,
    KindInput = 5,
};

// OutputAssignment: output index in bits 7..5, action code in bits 4..0.
constexpr int AssignmentOutput(uint8_t a) { return a >> 5; }
constexpr int AssignmentAction(uint8_t a) { return a & 0x1F; }
constexpr uint8_t MakeAssignment(int output, int action) { return uint8_t((output << 5) | (action & 0x1F)); }
constexpr int ActionPulse = 4; // also stored for state-sum outputs
constexpr int MaxAction = 16;  // 17..31 mean none
