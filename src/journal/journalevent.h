#pragma once
// One row of the journal: what happened, when, on which controller and, where
// it concerns a device, which one; and one minute of a device's radio level.
#include <QString>
#include <cstdint>

// The groups the journal page filters by.
enum class JournalCategory : uint8_t {
    Alarm = 1, // outputs, inputs, sirens, radio events
    Trouble = 2, // battery, supply, device link flags
    Tamper = 3,
    Radio = 4, // a device's radio link
    Programming = 5, // login, read, write, enrolment
    Link = 6, // the port and the connection
};
constexpr int JournalCategoryCount = 6;

// What an event is; stored as a number, so values never change meaning.
enum class JournalCode : uint16_t {
    OutputOn = 1,
    OutputOff = 2,
    InputOn = 3,
    InputOff = 4,
    SirenState = 5,
    ControllerTamperOpen = 6,
    ControllerTamperClosed = 7,
    SupplyLow = 8,
    SupplyNormal = 9,
    DeviceTamperSet = 10,
    DeviceTamperCleared = 11,
    BatterySet = 12,
    BatteryCleared = 13,
    LinkTroubleSet = 14,
    LinkTroubleCleared = 15,
    TamperMemorySet = 16,
    TamperMemoryCleared = 17,
    RadioEvent = 18,
    PortOpened = 30,
    PortClosed = 31,
    PortHungUp = 32,
    PortOpenFailed = 33,
    Connected = 34,
    LinkLost = 35,
    Login = 36, // accepted
    LoginRefused = 37,
    ReadStarted = 40,
    ReadFinished = 41,
    ReadFailed = 42,
    WriteStarted = 43,
    WriteFinished = 44,
    WriteFailed = 45,
    DeviceEnrolled = 46,
    DeviceDeleted = 47,
};

JournalCategory CategoryOf(JournalCode code);

struct JournalEvent {
    qint64 timeMs = 0; // since the epoch; shown in local time
    uint32_t controller = 0; // serial; 0 = not known yet
    JournalCode code = JournalCode::OutputOn;
    int deviceKind = -1; // -1 = no device
    int slot = -1; // 0-based
    uint32_t deviceSerial = 0;
    QString deviceName;
    QString text;

    JournalCategory category() const { return CategoryOf(code); }
    bool operator==(const JournalEvent&) const = default;
};

// A device's level samples (-dBm) of one minute.
struct JournalLevelRow {
    uint32_t controller = 0;
    int deviceKind = 0;
    int slot = 0;
    uint32_t deviceSerial = 0;
    qint64 minute = 0; // minutes since the epoch
    int min = 0;
    int max = 0;
    qint64 sum = 0;
    int count = 0;

    bool operator==(const JournalLevelRow&) const = default;
};

// Where the recorder hands what it made.
class JournalSink
{
public:
    virtual ~JournalSink() = default;
    virtual void add(const JournalEvent& event) = 0;
    virtual void addLevels(const JournalLevelRow& row) = 0;
};
