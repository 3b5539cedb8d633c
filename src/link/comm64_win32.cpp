// TComm64 on the Win32 communications functions: overlapped I/O and an event
// thread waiting in WaitCommEvent. Each event is handed to the owner thread
// and the event thread waits until the handlers have run; that wait also ends
// when the port is closed, so a handler may call Close.
#include "link/comm64.h"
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

constexpr DWORD TransferTimeoutMs = 2000;
constexpr DWORD WaitCycleMs = 10000;
constexpr DWORD ReadIntervalMs = 250;
constexpr DWORD CancelWaitMs = 1000;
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
int runTransfer(HANDLE h, const void* writeBuffer, void* readBuffer, int count, int direction)
{
    if (h == INVALID_HANDLE_VALUE || count < 0)
        return -1;
    auto* rec = new TransferRecord(direction);
    if (!rec->ov.hEvent) {
        delete rec;
        return -1;
    }
    // Whether the start reports success or ERROR_IO_PENDING, the wait decides.
    if (direction == 0)
        WriteFile(h, writeBuffer, DWORD(count), nullptr, &rec->ov);
    else
        ReadFile(h, readBuffer, DWORD(count), nullptr, &rec->ov);
    int result = -1;
    DWORD done = 0;
    if (WaitForSingleObject(rec->ov.hEvent, TransferTimeoutMs) == WAIT_OBJECT_0
        && GetOverlappedResult(h, &rec->ov, &done, FALSE))
        result = int(done);
    if (result > 0) {
        delete rec;
        return result;
    }
    CancelIoEx(h, &rec->ov);
    if (WaitForSingleObject(rec->ov.hEvent, CancelWaitMs) == WAIT_OBJECT_0)
        delete rec;
    return result;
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

struct TComm64::Backend {
    HANDLE FHandle = INVALID_HANDLE_VALUE;
    std::shared_ptr<TC32Thread> FTC32Thread;

    static void run(std::shared_ptr<TC32Thread> st);
};

void TComm64::Backend::run(std::shared_ptr<TC32Thread> st)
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
                // The port refuses the wait (e.g. removed): do not spin, just watch the close event.
                pending = false;
                if (WaitForSingleObject(st->hCloseEvent, 100) == WAIT_OBJECT_0)
                    break;
                continue;
            }
        }
        const HANDLE handles[2] = { st->hCloseEvent, ov.hEvent };
        const DWORD r = WaitForMultipleObjects(2, handles, FALSE, WaitCycleMs);
        if (r == WAIT_OBJECT_0)
            break;
        if (r == WAIT_OBJECT_0 + 1) {
            DWORD ignored = 0;
            GetOverlappedResult(h, &ov, &ignored, FALSE);
            pending = false;
            rearm = true;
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
            WaitForSingleObject(ov.hEvent, CancelWaitMs);
        }
    }
    if (ov.hEvent)
        CloseHandle(ov.hEvent);
    CloseHandle(st->hCloseEvent);
    st->markFinished();
}

TComm64::TComm64(QObject* owner)
    : QObject(owner)
    , FIsWin9x(IsWin9x())
    , d_(std::make_unique<Backend>())
{
}

TComm64::~TComm64()
{
    Close();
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

bool TComm64::Enabled()
{
    return d_->FHandle != INVALID_HANDLE_VALUE;
}

bool TComm64::Open()
{
    lastError_.clear();
    try {
        Close();
        auto openByName = [](const QString& name) {
            return CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), GENERIC_READ | GENERIC_WRITE,
                0, nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED, nullptr);
        };
        HANDLE h = openByName(FDeviceName);
        if (h == INVALID_HANDLE_VALUE)
            h = openByName(QStringLiteral("\\\\.\\") + FDeviceName); // ports above COM9
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            lastError_ = QString::fromUtf8("Nie można otworzyć portu %1 (błąd %2)").arg(FDeviceName).arg(err);
            if (err == ERROR_ACCESS_DENIED)
                lastError_ += QString::fromUtf8(" — port jest używany przez inny program");
            else if (err == ERROR_FILE_NOT_FOUND)
                lastError_ += QString::fromUtf8(" — nie ma takiego portu");
            return false;
        }
        d_->FHandle = h;
        SetupComm(h, DWORD(FReadBufferSize), DWORD(FWriteBufferSize));
        COMMTIMEOUTS t {};
        GetCommTimeouts(h, &t);
        t.ReadIntervalTimeout = ReadIntervalMs;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = 0;
        t.WriteTotalTimeoutMultiplier = 0;
        t.WriteTotalTimeoutConstant = 0;
        SetCommTimeouts(h, &t);
        applyBaudRate();
        applyParity();
        applyStopbits();
        applyDatabits();

        auto st = std::make_shared<TC32Thread>();
        st->FHandle = h;
        st->owner = this;
        st->name = QStringLiteral("TC32Thread: ") + FDeviceName;
        st->hCloseEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!st->hCloseEvent)
            throw std::runtime_error("event");
        SetCommMask(h, EventMask(FMonitorEvents));
        std::thread(&Backend::run, st).detach();
        d_->FTC32Thread = st;
        return true;
    } catch (...) {
        if (d_->FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(d_->FHandle);
        d_->FHandle = INVALID_HANDLE_VALUE;
        if (lastError_.isEmpty())
            lastError_ = QString::fromUtf8("Nie można otworzyć portu %1").arg(FDeviceName);
        return false;
    }
}

void TComm64::Close()
{
    if (d_->FHandle == INVALID_HANDLE_VALUE)
        return;
    if (std::shared_ptr<TC32Thread> st = std::move(d_->FTC32Thread)) {
        // ReleaseThread
        st->requestStop();
        SetEvent(st->hCloseEvent);
        st->waitFinished(CloseWaitMs);
    }
    CloseHandle(d_->FHandle);
    d_->FHandle = INVALID_HANDLE_VALUE;
}

int TComm64::_Write_(const uint8_t* buffer, int count)
{
    int result = -2;
    try {
        result = Enabled() && buffer ? runTransfer(d_->FHandle, buffer, nullptr, count, 0) : -1;
    } catch (...) {
    }
    return result;
}

int TComm64::_Read_(uint8_t* buffer, int count)
{
    return Enabled() && buffer ? runTransfer(d_->FHandle, nullptr, buffer, count, 1) : -1;
}

int TComm64::Write(const uint8_t* buffer, int count)
{
    // The port is overlapped, so even the plain call needs a record to wait on.
    return Enabled() && buffer ? runTransfer(d_->FHandle, buffer, nullptr, count, 0) : -1;
}

int TComm64::Read(uint8_t* buffer, int count)
{
    return Enabled() && buffer ? runTransfer(d_->FHandle, nullptr, buffer, count, 1) : -1;
}

int TComm64::InQueCount()
{
    DWORD errors = 0;
    COMSTAT stat {};
    return Enabled() && ClearCommError(d_->FHandle, &errors, &stat) ? int(stat.cbInQue) : 0;
}

int TComm64::OutQueCount()
{
    DWORD errors = 0;
    COMSTAT stat {};
    return Enabled() && ClearCommError(d_->FHandle, &errors, &stat) ? int(stat.cbOutQue) : 0;
}

void TComm64::PurgeIn()
{
    if (Enabled())
        PurgeComm(d_->FHandle, PURGE_RXCLEAR | PURGE_RXABORT);
}

void TComm64::PurgeOut()
{
    if (Enabled())
        PurgeComm(d_->FHandle, PURGE_TXCLEAR | PURGE_TXABORT);
}

bool TComm64::DTR(int state)
{
    return Enabled() && EscapeCommFunction(d_->FHandle, state == 1 ? SETDTR : CLRDTR);
}

bool TComm64::RTS(int state)
{
    return Enabled() && EscapeCommFunction(d_->FHandle, state == 1 ? SETRTS : CLRRTS);
}

bool TComm64::BREAK_(int state)
{
    return Enabled() && EscapeCommFunction(d_->FHandle, state == 1 ? SETBREAK : CLRBREAK);
}

bool TComm64::GetCTS()
{
    bool cts = false;
    return modemCts(cts) && cts;
}

bool TComm64::modemCts(bool& cts)
{
    DWORD status = 0;
    if (!Enabled() || !GetCommModemStatus(d_->FHandle, &status))
        return false;
    cts = (status & MS_CTS_ON) != 0;
    return true;
}

TComm64::LineStatus TComm64::readLineStatus()
{
    LineStatus s;
    DWORD errors = 0;
    COMSTAT stat {};
    if (Enabled() && ClearCommError(d_->FHandle, &errors, &stat)) {
        s.errors = int(errors);
        s.inQueue = int(stat.cbInQue);
        s.dsrHold = stat.fDsrHold != 0;
    }
    return s;
}

namespace
{
template <typename Change> bool changeDcb(HANDLE h, Change change)
{
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return false;
    change(dcb);
    return SetCommState(h, &dcb) != 0;
}
} // namespace

bool TComm64::applyBaudRate()
{
    return changeDcb(d_->FHandle, [&](DCB& dcb) { dcb.BaudRate = DWORD(BaudRateValue(FBaudRate)); });
}

bool TComm64::applyParity()
{
    return changeDcb(d_->FHandle, [&](DCB& dcb) { dcb.Parity = BYTE(FParity); });
}

bool TComm64::applyStopbits()
{
    return changeDcb(d_->FHandle, [&](DCB& dcb) { dcb.StopBits = BYTE(FStopbits); });
}

bool TComm64::applyDatabits()
{
    return changeDcb(d_->FHandle, [&](DCB& dcb) { dcb.ByteSize = BYTE(4 + int(FDatabits)); });
}
