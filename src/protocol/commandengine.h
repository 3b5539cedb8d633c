#pragma once
// The poll cycle: decides what to ask the controller next, sends it, matches
// each reply to the request in progress and hands it to its owner. Everything
// runs on the user-interface thread; the timer handlers are plain methods so
// tests drive the cycle without waiting.
#include "config/controllermemory.h"
#include "link/framelink.h"
#include "protocol/catalogue.h"
#include "protocol/configorigin.h"
#include "protocol/connection.h"
#include "protocol/enginehost.h"
#include "protocol/memorytransfer.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

class CommandEngine : public QObject, public FrameListener
{
public:
    CommandEngine(SerialPort& port, ControllerMemory& memory, ControllerIdentity& identity, EngineHost& host);

    // Command slots: byte 0 is the code. FF = none; FE in PendingCommand halts.
    ShortBytes PendingCommand { Cmd::None };
    ShortBytes ActiveCommand;

    // A follow-up that found a user command queued; queued once the slot is free.
    ShortBytes DeferredCommand;

    uint8_t LinkCountdown = 0;
    uint8_t PollSkipCounter = 0;
    // Devices whose identity was written: remotes 0..3, detectors 4..5,
    // keypads 6, sirens 7; bit n of a mask = slot n, big-endian.
    std::array<uint8_t, 8> ChangedDevices {};

    QTimer RW_Timer; // 1000 ms: repeats a request whose reply did not come
    QTimer MsgTimer; // 50 ms: the read offer after a login

    // Switches of the test page.
    bool CB_TX = false; // "TX only"
    bool CB_stop = false; // "no stat"
    bool CB_RSSI = false; // status request replaced by 08
    bool CB_echo = false; // ... by 0A
    bool CB_DIAGNOSTICS = false; // ... by 0B
    bool CB_DEB = true; // debug flag of the login

    // The message-pumping pause (the event loop's when unset); tests replace it.
    std::function<void(int ms)> Delay;

    FrameLink Link;
    MemoryTransfer Transfer;
    Connection Conn;
    ConfigOrigin Origin;

    // The usual way of the user interface: only when nothing is queued (empty
    // or FF) store the command and start RW_Timer. Returns whether it did.
    // A command queued while a transfer is on the line waits for its end.
    bool QueueCommand(const ShortBytes& command);
    // Overwrites whatever was queued (test and siren actions, port
    // indicator), except a queued read or write: refused as MayStart.
    bool ForceCommand(const ShortBytes& command, bool startTimer = true);
    // Ends the exchange in progress (ActiveCommand emptied) and queues
    // command: the wizard's listening. Refused while a transfer is in progress.
    bool RestartWith(const ShortBytes& command);
    bool NothingQueued() const;

    // A read or a write is queued or on the line: its blocks, or the 04
    // that closes a write. Nothing the user does may replace or drop it.
    bool TransferInProgress() const;
    bool ReadInProgress() const;
    // The one gate of every user action that talks to the controller or
    // changes the image under a transfer: false, and the host shows why,
    // while a transfer is in progress.
    bool MayStart();
    // Ends a transfer that cannot go on (the port closed, an error reply):
    // as AbortTransfer, and the user is told what was left incomplete.
    void FailTransfer();

    void PollTurn();
    void BuildRequest(const ShortBytes& command, int start);
    void DispatchReply(ShortBytes& rx) override;
    void AbortTransfer();
    void TxEmptyHandler();
    void RW_TimerTimer() { PollTurn(); }
    void MsgTimerTimer() { Conn.MsgTimerTimer(); }

    // The status panel's not-connected state: SentPassword back to its
    // initial value, Connected cleared, then STATupdate with nothing.
    void NotConnectedUpdate();
    // The port was closed, by whatever way: a transfer in flight is ended,
    // a read offer still waiting is dropped, the panel shows not connected.
    void PortClosed();

    // FrameListener
    void frameAccepted() override;
    void linkTrace(const QString& line) override { host_.Memo1Add(line); }
    bool linkTraceWanted() override { return host_.Memo1Kept(); }
    void sendOnClosedPort() override;

    bool portOpen() { return port_.Enabled(); }
    EngineHost& host() { return host_; }
    ControllerMemory& memory() { return memory_; }
    ControllerIdentity& identity() { return identity_; }
    void pause(int ms);

private:
    void substitute(ShortBytes& command) const;
    void handleError(const ShortBytes& payload, ShortBytes& rx);
    void replyAction(const ShortBytes& payload, const ShortBytes& frame);
    bool dropShort(const ShortBytes& payload);
    void checkControllerOnLine();
    void unusableReply();
    void keepRepeating();
    // What an interrupted transfer left behind: a half read no longer counts
    // as loaded; a half write is reported. Returns the notice, empty when no
    // transfer was in progress.
    QString endTransfer();

    SerialPort& port_;
    ControllerMemory& memory_;
    ControllerIdentity& identity_;
    EngineHost& host_;
    // The countdown before the last frame reloaded it, and whether replies
    // have come that nothing could be taken from since the last usable one.
    uint8_t countdownBefore_ = 0;
    bool unusable_ = false;
};
