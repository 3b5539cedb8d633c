// TComm64 on the Win32 communications functions: overlapped I/O and an event
// thread waiting in WaitCommEvent. Each event is handed to the owner thread
// and the event thread waits until the handlers have run; that wait also ends
// when the port is closed, so a handler may call Close.
#include "link/comm64_backend.h"
#include "link/comm64_handover.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace
{

// A transfer, its cancelling included, keeps the user-interface thread at
// most 2000 ms.
constexpr DWORD TransferTimeoutMs = 2000;
constexpr DWORD CancelWaitMs = 100;
constexpr DWORD TransferWaitMs = TransferTimeoutMs - CancelWaitMs;
constexpr DWORD WaitCycleMs = 10000;
constexpr DWORD ReadIntervalMs = 250;
constexpr DWORD ThreadCancelWaitMs = 1000; // the event thread's own wait, off the UI thread
constexpr int CloseWaitMs = 2000; // 100 checks of 20 ms

// One overlapped transfer: a zeroed OVERLAPPED with its own manual-reset
// event, initially signalled, and the direction (0 write, 1 read).
struct TransferRecord {
    OVERLAPPED ov {};
    int direction = 0;
    explicit TransferRecord(int dir)
        : direction(dir)
    {
        ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
    ~TransferRecord()
    {
        if (ov.hEvent)
            CloseHandle(ov.hEvent);
    }
    TransferRecord(const TransferRecord&) = delete;
    TransferRecord& operator=(const TransferRecord&) = delete;
};

// Runs one transfer to its end within the time limit. A transfer that did not
// complete is cancelled; its record is freed only once the driver is done
// with it, otherwise it is deliberately left allocated.
// Errors of a port that is no longer there (a removed USB adapter).
bool portGone(DWORD err)
{
    return err == ERROR_BAD_COMMAND || err == ERROR_ACCESS_DENIED || err == ERROR_DEVICE_REMOVED
        || err == ERROR_GEN_FAILURE || err == ERROR_FILE_NOT_FOUND || err == ERROR_DEVICE_NOT_CONNECTED
        || err == ERROR_INVALID_HANDLE;
}

int runTransfer(
    HANDLE h, const void* writeBuffer, void* readBuffer, int count, int direction, bool* gone = nullptr)
{
    if (h == INVALID_HANDLE_VALUE || count < 0)
        return -1;
    auto* rec = new TransferRecord(direction);
    if (!rec->ov.hEvent) {
        delete rec;
        return -1;
    }
    // Whether the start reports success or ERROR_IO_PENDING, the wait decides.
    const BOOL started = direction == 0 ? WriteFile(h, writeBuffer, DWORD(count), nullptr, &rec->ov)
                                        : ReadFile(h, readBuffer, DWORD(count), nullptr, &rec->ov);
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        if (gone)
            *gone = portGone(GetLastError());
        delete rec; // nothing was started on it
        return -1;
    }
    int result = -1;
    DWORD done = 0;
    if (WaitForSingleObject(rec->ov.hEvent, TransferWaitMs) == WAIT_OBJECT_0) {
        if (GetOverlappedResult(h, &rec->ov, &done, FALSE))
            result = int(done);
        else if (gone)
            *gone = portGone(GetLastError());
    }
    if (result > 0) {
        delete rec;
        return result;
    }
    CancelIoEx(h, &rec->ov);
    if (WaitForSingleObject(rec->ov.hEvent, CancelWaitMs) == WAIT_OBJECT_0)
        delete rec;
    return result;
}

// Applies one change to the device control block and reads it back: a
// driver may refuse a field without failing the call.
template <typename Change> bool changeDcb(HANDLE h, Change change)
{
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return false;
    change(dcb);
    if (!SetCommState(h, &dcb))
        return false;
    DCB now {};
    now.DCBlength = sizeof now;
    return GetCommState(h, &now) && now.BaudRate == dcb.BaudRate && now.ByteSize == dcb.ByteSize
        && now.Parity == dcb.Parity && now.StopBits == dcb.StopBits && now.fOutxCtsFlow == dcb.fOutxCtsFlow
        && now.fOutX == dcb.fOutX && now.fInX == dcb.fInX;
}

void nameThisThread(const QString& name)
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    if (HMODULE k = GetModuleHandleW(L"kernel32.dll")) {
        auto fn = reinterpret_cast<SetDescription>(
            reinterpret_cast<void*>(GetProcAddress(k, "SetThreadDescription")));
        if (fn)
            fn(GetCurrentThread(), reinterpret_cast<const wchar_t*>(name.utf16()));
    }
}

} // namespace

// One event thread, shared with the component.
struct TC32Thread : EventHandOver {
    HANDLE FHandle = INVALID_HANDLE_VALUE;
    HANDLE hCloseEvent = nullptr;
    QString name;
};

namespace
{

struct LocalPort final : TComm64::Backend {
    using Backend::Backend;
    ~LocalPort() override { LocalPort::Close(); }

    HANDLE FHandle = INVALID_HANDLE_VALUE;
    std::shared_ptr<TC32Thread> FTC32Thread;

    static void run(std::shared_ptr<TC32Thread> st);

    bool Open() override;
    void Close() override;
    bool Enabled() override { return FHandle != INVALID_HANDLE_VALUE; }
    int _Write_(const uint8_t* buffer, int count) override;
    int _Read_(uint8_t* buffer, int count) override;
    int Write(const uint8_t* buffer, int count) override;
    int Read(uint8_t* buffer, int count) override;
    int InQueCount() override;
    int OutQueCount() override;
    void PurgeIn() override;
    void PurgeOut() override;
    // The driver's own receive FIFO and event timing already group the bytes.
    void SetReceiveWanted(int /*bytes*/) override { }
    bool DTR(int state) override;
    bool RTS(int state) override;
    bool BREAK_(int state) override;
    bool modemCts(bool& cts) override;
    TComm64::LineStatus readLineStatus() override;
    bool applyBaudRate() override;
    bool applyParity() override;
    bool applyStopbits() override;
    bool applyDatabits() override;
};

} // namespace

std::unique_ptr<TComm64::Backend> LocalPortBackend(TComm64& port)
{
    return std::make_unique<LocalPort>(port);
}

void LocalPort::run(std::shared_ptr<TC32Thread> st)
{
    nameThisThread(st->name);
    const HANDLE h = st->FHandle;
    OVERLAPPED ov {};
    ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    DWORD FStatus = 0;
    bool rearm = true;
    bool pending = false;
    while (ov.hEvent) {
        if (rearm) {
            FStatus = 0;
            if (WaitCommEvent(h, &FStatus, &ov)) {
                pending = false; // completed at once; the event is signalled
            } else if (GetLastError() == ERROR_IO_PENDING) {
                pending = true;
            } else {
                // The port refuses the wait: it was removed.
                pending = false;
                EventHandOver::handOver(st, LineLostEvent);
                break;
            }
        }
        const HANDLE handles[2] = { st->hCloseEvent, ov.hEvent };
        const DWORD r = WaitForMultipleObjects(2, handles, FALSE, WaitCycleMs);
        if (r == WAIT_OBJECT_0)
            break;
        if (r == WAIT_OBJECT_0 + 1) {
            DWORD ignored = 0;
            const BOOL ok = GetOverlappedResult(h, &ov, &ignored, FALSE);
            pending = false;
            rearm = true;
            if (!ok && portGone(GetLastError())) {
                EventHandOver::handOver(st, LineLostEvent);
                break;
            }
            if (!EventHandOver::handOver(st, FStatus))
                break;
        } else if (r == WAIT_TIMEOUT) {
            rearm = false; // the started wait stays pending
        } else {
            break;
        }
    }
    if (h != INVALID_HANDLE_VALUE) {
        PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT);
        if (pending && ov.hEvent) {
            // FStatus and ov live on this stack: let the wait end before leaving.
            CancelIoEx(h, &ov);
            WaitForSingleObject(ov.hEvent, ThreadCancelWaitMs);
        }
    }
    if (ov.hEvent)
        CloseHandle(ov.hEvent);
    CloseHandle(st->hCloseEvent);
    st->markFinished();
}

bool TComm64::IsWin9x()
{
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof info;
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const BOOL ok = GetVersionExW(&info);
    return ok && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

QString TComm64::SystemPath(const QString& deviceName)
{
    return deviceName;
}

bool LocalPort::Open()
{
    try {
        Close();
        auto openByName = [](const QString& name) {
            return CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), GENERIC_READ | GENERIC_WRITE,
                0, nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED, nullptr);
        };
        HANDLE h = openByName(port.DeviceName());
        if (h == INVALID_HANDLE_VALUE)
            h = openByName(QStringLiteral("\\\\.\\") + port.DeviceName()); // ports above COM9
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            setError(TComm64::ProblemText(TComm64::ProblemOfSystemError(int(err)), port.DeviceName(),
                QString::fromUtf8("błąd %1").arg(err)));
            return false;
        }
        FHandle = h;
        const auto fail = [&](const QString& what) {
            setError(TComm64::ProblemText(PortProblem::Settings, port.DeviceName(), what));
            throw std::runtime_error("settings");
        };
        SetupComm(h, DWORD(port.ReadBufferSize()), DWORD(port.WriteBufferSize()));
        COMMTIMEOUTS t {};
        GetCommTimeouts(h, &t);
        t.ReadIntervalTimeout = ReadIntervalMs;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = 0;
        t.WriteTotalTimeoutMultiplier = 0;
        t.WriteTotalTimeoutConstant = 0;
        if (!SetCommTimeouts(h, &t))
            fail(QString::fromUtf8("czasy oczekiwania"));
        // No flow control, binary, errors never stop the port, both control
        // lines on: whatever an earlier program left in the driver.
        const bool pinned = changeDcb(h, [](DCB& dcb) {
            dcb.fBinary = TRUE;
            dcb.fOutxCtsFlow = FALSE;
            dcb.fOutxDsrFlow = FALSE;
            dcb.fDtrControl = DTR_CONTROL_ENABLE;
            dcb.fDsrSensitivity = FALSE;
            dcb.fTXContinueOnXoff = TRUE;
            dcb.fOutX = FALSE;
            dcb.fInX = FALSE;
            dcb.fErrorChar = FALSE;
            dcb.fNull = FALSE;
            dcb.fRtsControl = RTS_CONTROL_ENABLE;
            dcb.fAbortOnError = FALSE;
        });
        if (!pinned)
            fail(QString::fromUtf8("sterowanie przepływem"));
        if (!applyBaudRate())
            fail(QString::fromUtf8("prędkość %1 bit/s").arg(BaudRateValue(port.BaudRate())));
        if (!applyParity())
            fail(QString::fromUtf8("parzystość"));
        if (!applyStopbits())
            fail(QString::fromUtf8("bity stopu"));
        if (!applyDatabits())
            fail(QString::fromUtf8("bity danych"));
        // Bytes from before this conversation are no replies.
        PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_TXABORT);

        auto st = std::make_shared<TC32Thread>();
        st->FHandle = h;
        st->owner = &port;
        st->name = QStringLiteral("TC32Thread: ") + port.DeviceName();
        st->hCloseEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!st->hCloseEvent)
            throw std::runtime_error("event");
        SetCommMask(h, EventMask(port.MonitorEvents()));
        std::thread(&LocalPort::run, st).detach();
        FTC32Thread = st;
        return true;
    } catch (...) {
        if (FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
        if (!hasError())
            setError(TComm64::ProblemText(
                PortProblem::Other, port.DeviceName(), QString::fromUtf8("błąd systemu")));
        return false;
    }
}

PortProblem TComm64::ProblemOfSystemError(int error)
{
    switch (DWORD(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED: return PortProblem::Missing;
    // A port opened by another program is refused with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return PortProblem::InUse;
    default: return PortProblem::Other;
    }
}

void LocalPort::Close()
{
    if (FHandle == INVALID_HANDLE_VALUE)
        return;
    if (std::shared_ptr<TC32Thread> st = std::move(FTC32Thread)) {
        // ReleaseThread
        st->requestStop();
        SetEvent(st->hCloseEvent);
        st->waitFinished(CloseWaitMs);
    }
    CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
}

int LocalPort::_Write_(const uint8_t* buffer, int count)
{
    int result = -2;
    try {
        bool gone = false;
        result = Enabled() && buffer ? runTransfer(FHandle, buffer, nullptr, count, 0, &gone) : -1;
        if (gone)
            lineLost();
    } catch (...) {
    }
    return result;
}

int LocalPort::_Read_(uint8_t* buffer, int count)
{
    return Enabled() && buffer ? runTransfer(FHandle, nullptr, buffer, count, 1) : -1;
}

int LocalPort::Write(const uint8_t* buffer, int count)
{
    // The port is overlapped, so even the plain call needs a record to wait on.
    return Enabled() && buffer ? runTransfer(FHandle, buffer, nullptr, count, 0) : -1;
}

int LocalPort::Read(uint8_t* buffer, int count)
{
    return Enabled() && buffer ? runTransfer(FHandle, nullptr, buffer, count, 1) : -1;
}

int LocalPort::InQueCount()
{
    DWORD errors = 0;
    COMSTAT stat {};
    return Enabled() && ClearCommError(FHandle, &errors, &stat) ? int(stat.cbInQue) : 0;
}

int LocalPort::OutQueCount()
{
    DWORD errors = 0;
    COMSTAT stat {};
    return Enabled() && ClearCommError(FHandle, &errors, &stat) ? int(stat.cbOutQue) : 0;
}

void LocalPort::PurgeIn()
{
    if (Enabled())
        PurgeComm(FHandle, PURGE_RXCLEAR | PURGE_RXABORT);
}

void LocalPort::PurgeOut()
{
    if (Enabled())
        PurgeComm(FHandle, PURGE_TXCLEAR | PURGE_TXABORT);
}

bool LocalPort::DTR(int state)
{
    return Enabled() && EscapeCommFunction(FHandle, state == 1 ? SETDTR : CLRDTR);
}

bool LocalPort::RTS(int state)
{
    return Enabled() && EscapeCommFunction(FHandle, state == 1 ? SETRTS : CLRRTS);
}

bool LocalPort::BREAK_(int state)
{
    return Enabled() && EscapeCommFunction(FHandle, state == 1 ? SETBREAK : CLRBREAK);
}

bool LocalPort::modemCts(bool& cts)
{
    DWORD status = 0;
    if (!Enabled() || !GetCommModemStatus(FHandle, &status))
        return false;
    cts = (status & MS_CTS_ON) != 0;
    return true;
}

TComm64::LineStatus LocalPort::readLineStatus()
{
    TComm64::LineStatus s;
    DWORD errors = 0;
    COMSTAT stat {};
    if (Enabled() && ClearCommError(FHandle, &errors, &stat)) {
        s.errors = int(errors);
        s.inQueue = int(stat.cbInQue);
        s.dsrHold = stat.fDsrHold != 0;
    }
    return s;
}

bool LocalPort::applyBaudRate()
{
    return changeDcb(FHandle, [&](DCB& dcb) { dcb.BaudRate = DWORD(BaudRateValue(port.BaudRate())); });
}

bool LocalPort::applyParity()
{
    return changeDcb(FHandle, [&](DCB& dcb) {
        dcb.Parity = BYTE(port.Parity());
        dcb.fParity = port.Parity() != paNone;
    });
}

bool LocalPort::applyStopbits()
{
    return changeDcb(FHandle, [&](DCB& dcb) { dcb.StopBits = BYTE(port.Stopbits()); });
}

bool LocalPort::applyDatabits()
{
    return changeDcb(FHandle, [&](DCB& dcb) { dcb.ByteSize = BYTE(4 + int(port.Databits())); });
}
