// The platform-independent half of TComm64: settings, texts and the order in
// which the event handlers run.
#include "link/comm64.h"

#include "link/comm64_backend.h"
#include "link/comm64_handover.h"
#include "link/netportname.h"

#include <QMetaObject>
#include <array>
#include <chrono>

// Bit i of events is the TC32EventType with ordinal i; each set bit is looked up in the table to
// get the system's EV_ bit. Example: EventSet({evRxChar, evTxEmpty}) is 0x0140 and gives RxChar |
// TxEmpty = 0x0005. Bits above the ninth are ignored.
uint32_t EventMask(TC32EventState events)
{
    // In the order of TC32EventType.
    static constexpr std::array<uint32_t, 9> bits
        = { CommEvent::Break, CommEvent::Cts, CommEvent::Dsr, CommEvent::Err, CommEvent::Ring,
              CommEvent::Rlsd, CommEvent::RxChar, CommEvent::RxFlag, CommEvent::TxEmpty };
    uint32_t mask = 0;
    for (size_t i = 0; i < bits.size(); ++i)
        if (events & (1u << i))
            mask |= bits[i];
    return mask;
}

// The enum's ordinal indexes the table, so cbr2400 (ordinal 3) gives 2400; an ordinal outside
// 0..12 gives 0 instead of reading past the table.
int BaudRateValue(TBaudRate rate)
{
    static constexpr std::array<int, 13> rates
        = { 110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600 };
    const int i = int(rate);
    return i >= 0 && i < int(rates.size()) ? rates[size_t(i)] : 0;
}

// Matches one flag value exactly; a combined value with several bits set gives "Unknown error".
QString TComm64::StrErrFlag(int flag)
{
    switch (flag) {
    case 1: return QStringLiteral("An input buffer overflow has occurred.");
    case 2: return QStringLiteral("A character-buffer overrun has occurred. The next character is lost.");
    case 4: return QStringLiteral("The hardware detected a parity error.");
    case 8: return QStringLiteral("The hardware detected a framing error.");
    case 16: return QStringLiteral("The hardware detected a break condition.");
    case 256:
        return QStringLiteral(
            "The application tried to transmit a character, but the output buffer was full.");
    case 512: return QStringLiteral("Windows 95 only: A time-out occurred on a parallel device.");
    case 1024: return QStringLiteral("An I/O error occurred during communications with the device.");
    case 2048: return QStringLiteral("Windows 95 only: A parallel device is not selected.");
    case 4096: return QStringLiteral("Windows 95 only: A parallel device signaled that it is out of paper.");
    case 32768:
        return QStringLiteral(
            "The requested mode is not supported, or the hFile parameter is invalid. If this "
            "value is specified, it is the only valid error.");
    default: return QStringLiteral("Unknown error");
    }
}

// Unlike StrErrFlag it takes a combined mask and joins the text of every set bit, with no
// separator, in the table's order (Break first) rather than in bit order; 0 gives an empty string.
QString TComm64::StrStatus(int mask)
{
    struct Entry {
        int bit;
        const char* text;
    };
    static constexpr Entry entries[] = {
        { 0x0040, "Break signalled." },
        { 0x0008, "CTS signalled." },
        { 0x0010, "DSR signalled." },
        { 0x0080, "Error signalled." },
        { 0x0100, "Ring signalled." },
        { 0x0020, "RLSD signalled." },
        { 0x0001, "Receive character signalled." },
        { 0x0002, "Receive flag signalled." },
        { 0x0004, "TX empty signalled." },
    };
    QString out;
    for (const Entry& e : entries)
        if (mask & e.bit)
            out += QLatin1String(e.text);
    return out;
}

// The local backend exists from construction, so every forwarding call has a backend even before
// the first Open; FIsWin9x is fixed once here.
TComm64::TComm64(QObject* owner)
    : QObject(owner)
    , FIsWin9x(IsWin9x())
    , d_(LocalPortBackend(*this))
{
}

TComm64::~TComm64()
{
    // Runs while the component is still whole, before d_ and the handlers are destroyed.
    Close();
}

// The old error is cleared first, so LastError is empty after a good Open and holds only the
// backend's text after a failed one. The old backend is closed before it is replaced, so reopening
// under another name can switch between a local and a network port.
bool TComm64::Open()
{
    lastError_.clear();
    Close();
    // The one place where a port's name decides what kind of port it is.
    d_ = IsNetworkPortName(FDeviceName) ? NetworkPortBackend(*this) : LocalPortBackend(*this);
    return d_->Open();
}

void TComm64::Close()
{
    d_->Close();
}

bool TComm64::Enabled()
{
    return d_->Enabled();
}

// From here on each port operation forwards to the backend chosen by the last Open, or to the
// local one before any Open.
int TComm64::_Write_(const uint8_t* buffer, int count)
{
    return d_->_Write_(buffer, count);
}

int TComm64::_Read_(uint8_t* buffer, int count)
{
    return d_->_Read_(buffer, count);
}

int TComm64::Write(const uint8_t* buffer, int count)
{
    return d_->Write(buffer, count);
}

int TComm64::Read(uint8_t* buffer, int count)
{
    return d_->Read(buffer, count);
}

int TComm64::InQueCount()
{
    return d_->InQueCount();
}

int TComm64::OutQueCount()
{
    return d_->OutQueCount();
}

void TComm64::PurgeIn()
{
    d_->PurgeIn();
}

void TComm64::PurgeOut()
{
    d_->PurgeOut();
}

void TComm64::SetReceiveWanted(int bytes)
{
    d_->SetReceiveWanted(bytes);
}

bool TComm64::DTR(int state)
{
    return d_->DTR(state);
}

bool TComm64::RTS(int state)
{
    return d_->RTS(state);
}

bool TComm64::BREAK_(int state)
{
    return d_->BREAK_(state);
}

// False both when CTS cannot be read and when it is low; modemCts tells the two apart.
bool TComm64::GetCTS()
{
    bool cts = false;
    return modemCts(cts) && cts;
}

bool TComm64::modemCts(bool& cts)
{
    return d_->modemCts(cts);
}

TComm64::LineStatus TComm64::readLineStatus()
{
    return d_->readLineStatus();
}

// The value is stored whether or not the port is open; an open port gets only this setting
// reapplied, while a closed one only changes the stored value. The same holds for the three
// setters below.
void TComm64::setBaudRate(TBaudRate v)
{
    FBaudRate = v;
    if (Enabled())
        d_->applyBaudRate();
}

void TComm64::setParity(TParity v)
{
    FParity = v;
    if (Enabled())
        d_->applyParity();
}

void TComm64::setStopbits(TStopbits v)
{
    FStopbits = v;
    if (Enabled())
        d_->applyStopbits();
}

void TComm64::setDatabits(TDatabits v)
{
    FDatabits = v;
    if (Enabled())
        d_->applyDatabits();
}

// Problems in opening share the prefix "cannot open port <path>: "; Other, and any value past the
// enumerators, falls through to that prefix followed by detail.
QString TComm64::ProblemText(PortProblem problem, const QString& path, const QString& detail)
{
    const QString cannot = QString::fromUtf8("Nie można otworzyć portu %1: ").arg(path);
    switch (problem) {
    case PortProblem::Missing:
        return cannot
            + QString::fromUtf8("nie ma takiego urządzenia. Sprawdź, czy adapter jest podłączony "
                                "i czy nazwa portu jest poprawna.");
    case PortProblem::NoPermission:
        return cannot
            + QString::fromUtf8("brak uprawnień. Dodaj użytkownika do grupy dialout "
                                "(sudo usermod -aG dialout $USER), a potem wyloguj się i zaloguj ponownie.");
    case PortProblem::InUse: return cannot + QString::fromUtf8("port jest używany przez inny program.");
    case PortProblem::NotSerial: return QString::fromUtf8("%1 nie jest portem szeregowym.").arg(path);
    case PortProblem::Settings:
        return QString::fromUtf8("Nie można ustawić parametrów portu %1: %2.").arg(path, detail);
    case PortProblem::Lost:
        return QString::fromUtf8("Port %1 zamknięty: urządzenie zostało odłączone. "
                                 "Podłącz je i otwórz port ponownie.")
            .arg(path);
    case PortProblem::Other: break;
    case PortProblem::BadAddress:
        return QString::fromUtf8("Niepoprawny adres portu sieciowego %1: %2. Wpisz socket://HOST:PORT "
                                 "albo rfc2217://HOST:PORT.")
            .arg(path, detail);
    // Here detail is the host that could not be found.
    case PortProblem::HostNotFound: return cannot + QString::fromUtf8("nie znaleziono hosta %1.").arg(detail);
    case PortProblem::Refused:
        return cannot
            + QString::fromUtf8("serwer odmówił połączenia. Sprawdź adres, numer portu i czy serwer "
                                "portu szeregowego działa.");
    case PortProblem::NoAnswer:
        // Here detail is the number of seconds that was waited.
        return cannot + QString::fromUtf8("brak odpowiedzi serwera w ciągu %1 s.").arg(detail);
    case PortProblem::SettingsRefused:
        return cannot + QString::fromUtf8("serwer odrzucił ustawienia portu (%1).").arg(detail);
    case PortProblem::ServerClosed:
        return QString::fromUtf8("Port %1 zamknięty: serwer zakończył połączenie. "
                                 "Otwórz port ponownie, gdy serwer będzie dostępny.")
            .arg(path);
    }
    return cannot + detail;
}

// Does nothing if the port is already closed, so a second loss report is dropped. The reason is
// fetched before Close, while the backend still holds it.
void TComm64::lineLost()
{
    if (!Enabled())
        return;
    lastError_ = d_->lostText();
    Close();
    // Later, from the event loop: the caller may be in the middle of a transfer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Enabled is checked again: if the port was opened again before this queued call ran,
            // the old loss is not reported.
            if (!Enabled() && OnPortLost)
                OnPortLost(this);
        },
        Qt::QueuedConnection);
}

// A loss skips the handlers entirely. Otherwise the line status is read once, before any handler,
// so all handlers of this event see the same queue count and errors, and the errors are taken from
// the driver even when no error handler is set. Handlers then run in the order RxChar, RxFlag,
// CTS, Break, DSR, Err, Ring, RLSD, TxEmpty.
void TComm64::dispatch(uint32_t mask)
{
    if (mask & LineLostEvent) {
        lineLost();
        return;
    }
    const LineStatus status = readLineStatus();
    // A handler's exception must not reach the event loop or the thread.
    try {
        if ((mask & CommEvent::RxChar) && OnRxCharSignal)
            OnRxCharSignal(this, status.inQueue);
        if ((mask & CommEvent::RxFlag) && OnRxFlagSignal)
            OnRxFlagSignal(this);
        // CTS is read fresh; when it cannot be read, the handler is skipped rather than given a
        // guess.
        if (mask & CommEvent::Cts) {
            bool cts = false;
            if (modemCts(cts) && OnCTSSignal)
                OnCTSSignal(this, cts);
        }
        if ((mask & CommEvent::Break) && OnBreakSignal)
            OnBreakSignal(this);
        // The DSR handler receives the inverse of dsrHold.
        if ((mask & CommEvent::Dsr) && OnDSRSignal)
            OnDSRSignal(this, !status.dsrHold);
        if ((mask & CommEvent::Err) && OnErrorSignal)
            OnErrorSignal(this, status.errors);
        if ((mask & CommEvent::Ring) && OnRingSignal)
            OnRingSignal(this);
        if ((mask & CommEvent::Rlsd) && OnRLSDSignal)
            OnRLSDSignal(this);
        if ((mask & CommEvent::TxEmpty) && OnTxEmptySignal)
            OnTxEmptySignal(this);
    } catch (...) {
    }
}

// Blocks the event thread until the owner thread has run dispatch for this mask or stop is set;
// false tells the thread it was stopped and should end. dispatchDone is cleared before the post so
// the completion of the previous event cannot end this wait.
bool EventHandOver::handOver(const std::shared_ptr<EventHandOver>& self, uint32_t mask)
{
    std::unique_lock lock(self->m);
    if (self->stop)
        return false;
    self->dispatchDone = false;
    TComm64* owner = self->owner;
    // Posted under the lock: Close cannot complete (and the owner cannot be
    // destroyed) between the stop check and the post.
    QMetaObject::invokeMethod(
        owner,
        [self, owner, mask] {
            // Not under m, which the event thread still holds until it waits:
            // blocking on it would cost the owner a second wakeup.
            if (self->stop) // an event of an earlier opening
                return;
            owner->dispatch(mask);
            {
                std::lock_guard lock(self->m);
                self->dispatchDone = true;
            }
            self->cv.notify_all();
        },
        Qt::QueuedConnection);
    // The predicate guards against spurious wakeups; requestStop's notify ends the wait at once
    // even if the posted call never runs.
    self->cv.wait(lock, [&] { return self->dispatchDone || self->stop; });
    return !self->stop;
}

// Lets waitFinished return as soon as the thread is done instead of running out its time.
void EventHandOver::markFinished()
{
    {
        std::lock_guard lock(m);
        finished = true;
    }
    cv.notify_all();
}

// owner is cleared under m, so a thread that has not posted yet sees stop and never reaches the
// component again.
void EventHandOver::requestStop()
{
    {
        std::lock_guard lock(m);
        stop = true;
        owner = nullptr;
    }
    cv.notify_all();
}

// Returns after ms even when the event thread is still running; the thread then finishes on its
// own.
void EventHandOver::waitFinished(int ms)
{
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return finished; });
}
