#pragma once
// TComm64: the serial port component. Opens a port by name, applies the line
// settings and runs an event thread that hands every port event over to the
// thread owning the component, where the handlers run one at a time in a
// fixed order. Backends: the local port (comm64_posix.cpp on termios,
// comm64_win32.cpp) and a serial device server on the network
// (comm64_net.cpp), chosen by the port's name when it is opened.
#include "link/framelink.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

enum TBaudRate {
    cbr110,
    cbr300,
    cbr1200,
    cbr2400,
    cbr4800,
    cbr9600,
    cbr19200,
    cbr38400,
    cbr57600,
    cbr115200,
    cbr230400,
    cbr460800,
    cbr921600
};
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopbits { sb1_0, sb1_5, sb2_0 };
enum TDatabits { da4, da5, da6, da7, da8 };
enum TC32EventType { evBreak, evCTS, evDSR, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };

// A set of TC32EventType: bit i stands for the event with ordinal i.
using TC32EventState = uint16_t;
constexpr TC32EventState EventSet(std::initializer_list<TC32EventType> events)
{
    TC32EventState s = 0;
    for (TC32EventType e : events)
        s = TC32EventState(s | (1u << e));
    return s;
}
constexpr TC32EventState AllEvents = 0x01FF;

// The operating system's communication event bits (EV_...).
namespace CommEvent
{
constexpr uint32_t RxChar = 0x0001;
constexpr uint32_t RxFlag = 0x0002;
constexpr uint32_t TxEmpty = 0x0004;
constexpr uint32_t Cts = 0x0008;
constexpr uint32_t Dsr = 0x0010;
constexpr uint32_t Rlsd = 0x0020;
constexpr uint32_t Break = 0x0040;
constexpr uint32_t Err = 0x0080;
constexpr uint32_t Ring = 0x0100;
} // namespace CommEvent

// Communication error flags (CE_...), as the error handler receives them.
namespace CommError
{
constexpr int RxOver = 0x0001;
constexpr int Overrun = 0x0002;
constexpr int RxParity = 0x0004;
constexpr int Frame = 0x0008;
constexpr int Break = 0x0010;
} // namespace CommError

// The event mask watched for a set of events.
uint32_t EventMask(TC32EventState events);
// Bits per second of a TBaudRate.
int BaudRateValue(TBaudRate rate);

// Why a port cannot be used, for the words the user sees.
enum class PortProblem {
    Missing,
    NoPermission,
    InUse,
    NotSerial,
    Settings,
    Lost,
    Other,
    // A serial device server on the network.
    BadAddress,
    HostNotFound,
    Refused,
    NoAnswer,
    SettingsRefused,
    ServerClosed
};

class TComm64;
using TNotifyEvent = std::function<void(TComm64* Sender)>;
using TC32RxCharEvent = std::function<void(TComm64* Sender, int Count)>;
using TC32StateEvent = std::function<void(TComm64* Sender, bool State)>;
using TC32ErrorEvent = std::function<void(TComm64* Sender, int Errors)>;

class TComm64 : public QObject, public SerialPort
{
public:
    // Lives in, and reports its events to, the thread that creates it.
    explicit TComm64(QObject* owner = nullptr);
    ~TComm64() override;
    TComm64(const TComm64&) = delete;
    TComm64& operator=(const TComm64&) = delete;

    bool Open();
    void Close();
    bool Enabled() override;
    // Complete or fail within 2000 ms: bytes transferred, -1 failure or
    // time-out; _Write_ gives -2 when an exception cut it short.
    int _Write_(const uint8_t* buffer, int count) override;
    int _Read_(uint8_t* buffer, int count) override;
    int Write(const uint8_t* buffer, int count);
    int Read(uint8_t* buffer, int count);
    int InQueCount() override;
    int OutQueCount();
    void PurgeIn() override;
    void SetReceiveWanted(int bytes) override;
    void PurgeOut();
    bool DTR(int state);
    bool RTS(int state);
    bool BREAK_(int state);
    bool GetCTS();
    static QString StrErrFlag(int flag);
    static QString StrStatus(int mask);
    static bool IsWin9x();

    // Why the last Open failed or the port went away, in plain words; empty
    // after a good Open.
    QString LastError() const { return lastError_; }
    // The plain words for a problem with the port at path; detail names the
    // failing setting (Settings) or the system's own text (Other).
    static QString ProblemText(PortProblem problem, const QString& path, const QString& detail = QString());
    // The problem an error code of the operating system stands for.
    static PortProblem ProblemOfSystemError(int error);
    // The operating system's name for a device name ("COM2" -> /dev/ttyS1 on Linux).
    static QString SystemPath(const QString& deviceName);

    uint8_t ComIndex() const { return FComIndex; }
    void setComIndex(uint8_t v) { FComIndex = v; }
    QString DeviceName() const { return FDeviceName; }
    void setDeviceName(const QString& v) { FDeviceName = v; }
    TBaudRate BaudRate() const { return FBaudRate; }
    void setBaudRate(TBaudRate v);
    TParity Parity() const { return FParity; }
    void setParity(TParity v);
    TStopbits Stopbits() const { return FStopbits; }
    void setStopbits(TStopbits v);
    TDatabits Databits() const { return FDatabits; }
    void setDatabits(TDatabits v);
    TC32EventState MonitorEvents() const { return FMonitorEvents; }
    void setMonitorEvents(TC32EventState v) { FMonitorEvents = v; }
    int ReadBufferSize() const { return FReadBufferSize; }
    void setReadBufferSize(int v) { FReadBufferSize = v; }
    int WriteBufferSize() const { return FWriteBufferSize; }
    void setWriteBufferSize(int v) { FWriteBufferSize = v; }

    TNotifyEvent OnBreakSignal;
    TC32StateEvent OnCTSSignal;
    TC32StateEvent OnDSRSignal;
    TC32ErrorEvent OnErrorSignal;
    TNotifyEvent OnRingSignal;
    TNotifyEvent OnRLSDSignal;
    TC32RxCharEvent OnRxCharSignal;
    TNotifyEvent OnRxFlagSignal;
    TNotifyEvent OnTxEmptySignal;
    // The port went away (adapter pulled, far end of the line closed): it is
    // closed already and LastError says so. Delivered from the event loop,
    // never from inside a transfer.
    TNotifyEvent OnPortLost;

    // What the dispatcher reads (and clears) from the driver before the handlers run.
    struct LineStatus {
        int errors = 0;
        int inQueue = 0;
        bool dsrHold = false;
    };
    struct Backend;

private:
    friend struct Backend;
    friend struct EventHandOver;
    // Runs the handlers for one event mask, on the owner thread.
    void dispatch(uint32_t mask);
    // Owner thread: closes a port that went away and reports it.
    void lineLost();
    LineStatus readLineStatus();
    bool modemCts(bool& cts);

    bool FIsWin9x = false;
    QString FDeviceName = QStringLiteral("COM2");
    TBaudRate FBaudRate = cbr2400;
    TParity FParity = paNone;
    TStopbits FStopbits = sb1_0;
    TDatabits FDatabits = da8;
    TC32EventState FMonitorEvents = AllEvents;
    int FReadBufferSize = 1024;
    int FWriteBufferSize = 1024;
    uint8_t FComIndex = 0;
    QString lastError_;
    std::unique_ptr<Backend> d_;
};
