#include "protocol/commandengine.h"

#include "config/delay.h"
#include "link/frame.h"

namespace
{
constexpr int RepeatInterval = 1000;
constexpr int ReadOfferInterval = 50;
constexpr uint8_t LinkCountdownStart = 3;
constexpr uint8_t ListenTurns = 5; // while listening only every fifth turn sends

const QString ReadBusyText = QStringLiteral("Trwa odczyt danych z modułu.");
const QString WriteBusyText = QStringLiteral("Trwa zapis danych do modułu.");
const QString WaitOrAbortText = QStringLiteral(" Poczekaj na jego koniec albo przerwij transmisję.");
const QString ReadBrokenText
    = QStringLiteral("Odczyt danych przerwany.\n\nDane w programie są niepełne: odczytaj je ponownie.");
const QString WriteBrokenText
    = QStringLiteral("Zapis danych przerwany.\n\nModuł ma tylko część zmian: zapisz dane ponownie.");

bool isTransfer(const ShortBytes& c)
{
    return !c.isEmpty() && (c[0] == Cmd::ReadBlock || c[0] == Cmd::WriteBlock);
}

bool isWritePhase(const ShortBytes& c)
{
    return !c.isEmpty() && (c[0] == Cmd::WriteBlock || c[0] == Cmd::EndOfWrite);
}

// The active command is a block of a read or a write, or a write's closing 04.
bool onLine(const ShortBytes& active)
{
    return isTransfer(active) || isWritePhase(active);
}
const QString ErrorReplyText = QString::fromUtf8("\n\nKontroler odpowiedział błędem \"%1\".");
const QString UnusableRepliesText = QString::fromUtf8(
    "Odpowiedzi kontrolera są niepełne i nie dają się odczytać: panel nie pokazuje aktualnego stanu.");
} // namespace

CommandEngine::CommandEngine(
    SerialPort& port, ControllerMemory& memory, ControllerIdentity& identity, EngineHost& host)
    : Link(port, *this)
    , Transfer(*this)
    , Conn(*this)
    , port_(port)
    , memory_(memory)
    , identity_(identity)
    , host_(host)
{
    RW_Timer.setInterval(RepeatInterval);
    MsgTimer.setInterval(ReadOfferInterval);
    connect(&RW_Timer, &QTimer::timeout, this, [this] { RW_TimerTimer(); });
    connect(&MsgTimer, &QTimer::timeout, this, [this] { MsgTimerTimer(); });
}

void CommandEngine::pause(int ms)
{
    if (Delay) {
        Delay(ms);
        return;
    }
    EventLoopDelayer().Delay(ms);
}

bool CommandEngine::NothingQueued() const
{
    return PendingCommand.isEmpty() || IsSingle(PendingCommand, Cmd::None);
}

bool CommandEngine::QueueCommand(const ShortBytes& command)
{
    // Queued under a transfer, it waits for the transfer's end (PollTurn).
    if (!NothingQueued())
        return false;
    PendingCommand = command;
    RW_Timer.start();
    return true;
}

bool CommandEngine::ForceCommand(const ShortBytes& command, bool startTimer)
{
    // It may replace what is queued, but never a queued read or write; under
    // a transfer on the line it waits for its end (PollTurn).
    if (isTransfer(PendingCommand)) {
        MayStart();
        return false;
    }
    PendingCommand = command;
    if (startTimer)
        RW_Timer.start();
    return true;
}

bool CommandEngine::RestartWith(const ShortBytes& command)
{
    if (!MayStart())
        return false;
    ActiveCommand.clear();
    return ForceCommand(command);
}

bool CommandEngine::ReadInProgress() const
{
    const auto reading = [](const ShortBytes& c) { return !c.isEmpty() && c[0] == Cmd::ReadBlock; };
    return reading(ActiveCommand) || reading(PendingCommand);
}

bool CommandEngine::TransferInProgress() const
{
    return onLine(ActiveCommand) || isTransfer(PendingCommand);
}

bool CommandEngine::MayStart()
{
    if (!TransferInProgress())
        return true;
    host_.ShowRefusal((ReadInProgress() ? ReadBusyText : WriteBusyText) + WaitOrAbortText);
    return false;
}

QString CommandEngine::endTransfer()
{
    // Only the exchange on the line left anything half done; a queued one
    // never started.
    if (!ActiveCommand.isEmpty() && ActiveCommand[0] == Cmd::ReadBlock) {
        Transfer.DataLoaded = false;
        return ReadBrokenText;
    }
    return isWritePhase(ActiveCommand) ? WriteBrokenText : QString();
}

void CommandEngine::FailTransfer()
{
    if (onLine(ActiveCommand))
        AbortTransfer();
}

void CommandEngine::sendOnClosedPort()
{
    Conn.Connected = false;
}

void CommandEngine::NotConnectedUpdate()
{
    Conn.ResetLink();
    host_.STATupdate(ShortBytes());
}

void CommandEngine::frameAccepted()
{
    host_.BlinkLamp();
    RW_Timer.stop();
    countdownBefore_ = LinkCountdown;
    LinkCountdown = LinkCountdownStart;
}

void CommandEngine::substitute(ShortBytes& command) const
{
    const auto statusOnly = [&] { return IsSingle(command, Cmd::Status); };
    if (statusOnly() && CB_RSSI)
        command = ShortBytes { Cmd::RfLevel };
    if (statusOnly() && CB_echo)
        command = ShortBytes { Cmd::Echo };
    if (statusOnly() && CB_DIAGNOSTICS)
        command = ShortBytes { Cmd::ChartData };
    if (statusOnly()) {
        bool any = false;
        for (uint8_t b : ChangedDevices)
            any = any || b != 0;
        if (any) {
            command = ShortBytes { Cmd::StatusWithChanges };
            for (uint8_t b : ChangedDevices)
                command.append(b);
        }
    }
}

void CommandEngine::PollTurn()
{
    if (CB_TX)
        return;
    const bool listening = IsSingle(ActiveCommand, Cmd::Listen);
    if (!listening) {
        if (LinkCountdown > 0) {
            --LinkCountdown;
        } else {
            NotConnectedUpdate();
            if (unusable_)
                host_.LinkStale(UnusableRepliesText);
        }
    }
    if (!port_.Enabled()) {
        // A transfer cannot go on without its line.
        FailTransfer();
        return;
    }
    ++PollSkipCounter;
    if (listening && PollSkipCounter < ListenTurns)
        return;
    PollSkipCounter = 0;
    if (IsSingle(PendingCommand, Cmd::Halt))
        return;
    if (IsSingle(PendingCommand, Cmd::None) && !DeferredCommand.isEmpty()) {
        PendingCommand = DeferredCommand;
        DeferredCommand.clear();
    }
    // A command set while a transfer runs waits for its end: taking it now
    // would drop the transfer half done.
    if (!IsSingle(PendingCommand, Cmd::None) && !onLine(ActiveCommand)) {
        substitute(PendingCommand);
        // Out of the slot before building: the build may pump events (a
        // question, a pause), and a reply handled there must not find the
        // command still queued and start it a second time. A command the
        // user queues meanwhile stays queued.
        const ShortBytes queued = PendingCommand;
        PendingCommand = ShortBytes { Cmd::None };
        BuildRequest(queued, 1);
        return;
    }
    if (!CB_stop && IsSingle(ActiveCommand, Cmd::None))
        ActiveCommand = ShortBytes { Cmd::Status };
    substitute(ActiveCommand);
    const ShortBytes active = ActiveCommand;
    BuildRequest(active, 0);
}

void CommandEngine::BuildRequest(const ShortBytes& command, int start)
{
    ShortBytes c = command.isEmpty() ? ShortBytes { Cmd::Status } : command;
    RW_Timer.stop();
    if (start == 1 && (c[0] == Cmd::ReadBlock || c[0] == Cmd::WriteBlock) && !Transfer.StartTransfer(c[0]))
        c = ShortBytes { Cmd::Status }; // declined: the status cycle goes on

    const uint8_t code = c[0];
    ShortBytes payload;
    switch (code) {
    case Cmd::ReadBlock:
    case Cmd::WriteBlock: payload = Transfer.BlockRequest(c); break;
    case Cmd::FactoryReset:
    case Cmd::EndOfWrite: payload = ShortBytes { code }; break;
    case Cmd::Login: payload = Conn.LoginRequest(CB_DEB); break;
    case Cmd::Listen: payload = ShortBytes { Cmd::Listen, 0x00 }; break;
    case Cmd::None: payload = ShortBytes { Cmd::Status }; break;
    default: payload = c; break;
    }
    ActiveCommand = c;
    Link.SendFrame(payload);
    RW_Timer.start();
}

bool CommandEngine::dropShort(const ShortBytes& payload)
{
    if (payload.size() >= MinimumReplyLength(payload))
        return false;
    host_.Memo1Add(TraceStamp() + QStringLiteral("Rx:  SHORT REPLY: ") + HexDump(payload));
    return true;
}

void CommandEngine::DispatchReply(ShortBytes& rx)
{
    // The frame layer hands over only checked frames; anything else is noise.
    if (rx.size() < 6 || rx[2] < 3 || rx.size() < rx[2] + 3) {
        rx.clear();
        return;
    }
    const ShortBytes frame = rx.mid(0, rx[2] + 3);
    const ShortBytes payload = rx.mid(3, rx[2] - 2);
    const uint8_t r = payload[0];

    if (r == Cmd::ErrorReply) {
        handleError(payload, rx);
        return;
    }
    if (r == Cmd::Trace90 || r == Cmd::TraceA0) {
        if (!dropShort(payload)) {
            if (r == Cmd::Trace90) {
                host_.DecodeTrace90(payload);
                // While the wizard listens, the listening request goes out
                // again at once; here, not in the decoder, because the test
                // page that decodes the frame exists only in service mode.
                if (!ActiveCommand.isEmpty() && ActiveCommand[0] == Cmd::Listen)
                    BuildRequest(ActiveCommand, 0);
            } else {
                host_.DecodeTraceA0(frame.mid(2));
            }
        }
    }
    // A late reply or a trace frame: the exchange in progress starts again.
    if (ActiveCommand.isEmpty() || r != ActiveCommand[0]) {
        rx.clear();
        PollTurn();
        keepRepeating();
        return;
    }
    if (dropShort(payload)) {
        // Nothing in it can be trusted; the request is repeated by the timer.
        unusableReply();
        rx.clear();
        RW_Timer.start();
        return;
    }
    unusable_ = false;
    replyAction(payload, frame);
    rx.clear();
    if (!CB_stop && IsSingle(ActiveCommand, Cmd::None))
        PollTurn();
    keepRepeating();
}

void CommandEngine::keepRepeating()
{
    // Every good frame stopped RW_Timer. A reply that left an exchange in
    // flight without sending anything (a late duplicate, a turn skipped while
    // listening) must not leave that exchange without its repeat, or a lost
    // reply would stall it for good.
    const bool inFlight = !ActiveCommand.isEmpty() && !IsSingle(ActiveCommand, Cmd::None);
    if (inFlight && !CB_TX && !IsSingle(PendingCommand, Cmd::Halt) && port_.Enabled() && !RW_Timer.isActive())
        RW_Timer.start();
}

void CommandEngine::handleError(const ShortBytes& payload, ShortBytes& rx)
{
    if (dropShort(payload)) {
        unusableReply();
        rx.clear();
        RW_Timer.start();
        return;
    }
    QString notice = endTransfer();
    Transfer.SyncAll = false;
    const uint8_t e = payload[1];
    if (!ActiveCommand.isEmpty() && ActiveCommand[0] == Cmd::FactoryReset && e == LinkError::NoPcLink) {
        ActiveCommand = ShortBytes { Cmd::None };
        Transfer.DataLoaded = false;
        NotConnectedUpdate();
        host_.MessageDlg(Connection::NoLinkText(), MsgKind::Warning, MsgButtons::Yes);
        rx.clear();
        return;
    }
    const uint8_t ended = ActiveCommand.isEmpty() ? Cmd::None : ActiveCommand[0];
    ActiveCommand = ShortBytes { Cmd::None };
    host_.Memo1Add(TraceStamp() + QStringLiteral("Rx:  ERROR: ") + ErrorText(e));
    if (!notice.isEmpty())
        notice += ErrorReplyText.arg(ErrorText(e));
    if (e == LinkError::NoPcLink) {
        PendingCommand = ShortBytes { Cmd::Login };
        PollTurn();
    }
    rx.clear();
    RW_Timer.start();
    if (!notice.isEmpty()) {
        host_.PBar_clr();
        host_.MessageDlg(notice, MsgKind::Warning, MsgButtons::Ok);
    }
}

void CommandEngine::replyAction(const ShortBytes& payload, const ShortBytes& frame)
{
    const auto queueIfIdle = [this](uint8_t code) {
        if (IsSingle(PendingCommand, Cmd::None))
            PendingCommand = ShortBytes { code };
    };
    const auto finished = [this] { ActiveCommand = ShortBytes { Cmd::None }; };

    switch (payload[0]) {
    case Cmd::ReadBlock: Transfer.ReadReply(payload); break;
    case Cmd::WriteBlock: Transfer.WriteReply(payload); break;
    case Cmd::Status:
        host_.STATupdate(frame);
        finished();
        queueIfIdle(Cmd::Levels1);
        checkControllerOnLine();
        break;
    case Cmd::FactoryReset:
        finished();
        Transfer.DataLoaded = false;
        NotConnectedUpdate();
        host_.MessageDlg(
            QStringLiteral("Przywrócono ustawienia fabryczne."), MsgKind::Information, MsgButtons::Ok);
        break;
    case Cmd::EndOfWrite:
        finished();
        if (memory_.SirenResyncMask() != 0) {
            // Like every other follow-up it never replaces a command the user
            // queued during the write; it waits until that one has gone out.
            const ShortBytes sirens { Cmd::ConfigureSirens, memory_.SirenResyncMask(), 0x00 };
            if (NothingQueued())
                PendingCommand = sirens;
            else
                DeferredCommand = sirens;
        }
        break;
    case Cmd::Login: Conn.LoginReply(payload); break;
    case Cmd::Levels1:
        host_.LevelReply(payload);
        finished();
        queueIfIdle(Cmd::Levels2);
        break;
    case Cmd::Levels2:
        host_.LevelReply(payload);
        finished();
        break;
    case Cmd::RfLevel:
        host_.RfLevel(payload[1]);
        finished();
        break;
    case Cmd::Listen: host_.Rx_NEW_DEVICE(payload); break;
    case Cmd::ChartData:
        finished();
        host_.Wykres(frame);
        break;
    case Cmd::ClearLevels:
    case Cmd::StatusWithChanges:
        finished();
        ChangedDevices.fill(0);
        break;
    case Cmd::DeleteSiren: {
        const int index = payload[1];
        uint32_t serial = 0;
        if (index <= 3) {
            serial = ReadSerial(memory_.ModuleCopy, Mem::SirenSerials + 4 * index);
            WriteSerial(0, memory_.ModuleCopy, Mem::SirenSerials + 4 * index);
        }
        host_.SirenDeleted(index, payload[2], serial);
        finished();
        break;
    }
    default: finished(); break;
    }
}

void CommandEngine::unusableReply()
{
    // A reply nothing can be taken from is no sign of a working link.
    LinkCountdown = countdownBefore_;
    unusable_ = true;
}

void CommandEngine::checkControllerOnLine()
{
    const uint32_t line = identity_.serial;
    if (!Conn.Connected || !Origin.noticeDue(line))
        return;
    // What was read is not what this controller holds.
    Transfer.DataLoaded = false;
    // A read offer about to be shown says it itself.
    if (MsgTimer.isActive())
        return;
    host_.MessageDlg(Origin.OtherControllerText(line), MsgKind::Warning, MsgButtons::Ok);
}

void CommandEngine::PortClosed()
{
    MsgTimer.stop();
    // A transfer on the line, or one queued for it, cannot go on without the port.
    if (onLine(ActiveCommand) || isTransfer(PendingCommand))
        AbortTransfer();
    LinkCountdown = 0;
    NotConnectedUpdate();
}

void CommandEngine::AbortTransfer()
{
    // A transfer queued but not yet begun is called off too; one on the line
    // ends as a failure the user is told about.
    if (isTransfer(PendingCommand))
        PendingCommand = ShortBytes { Cmd::None };
    const QString notice = endTransfer();
    RW_Timer.stop();
    Transfer.SyncAll = false;
    ActiveCommand = ShortBytes { Cmd::None };
    host_.PBar_clr();
    host_.Update_();
    if (!notice.isEmpty())
        host_.MessageDlg(notice, MsgKind::Warning, MsgButtons::Ok);
}

void CommandEngine::TxEmptyHandler()
{
    if (!CB_TX)
        return;
    PendingCommand = host_.RawCommand();
    if (!PendingCommand.isEmpty())
        Link.SendFrame(PendingCommand);
    PendingCommand = ShortBytes { Cmd::None };
}
