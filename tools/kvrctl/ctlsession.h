#pragma once
// One conversation with a controller from the command line: the window's
// port component, engine, login and transfer, with the answers a script
// gives where the window asks a person.
#include "config/controlleridentity.h"
#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "exitstatus.h"
#include "link/comm64.h"
#include "protocol/commandengine.h"
#include "protocol/statusreply.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>

class Progress;

class CtlSession : public EngineHost
{
public:
    // password: none logs in with the window's own (its setting, then the
    // built-in one).
    CtlSession(const QString& port, const std::optional<ShortBytes>& password, Progress* progress);
    ~CtlSession() override;
    CtlSession(const CtlSession&) = delete;
    CtlSession& operator=(const CtlSession&) = delete;

    // Each returns Exit::Ok or the exit status, with Error saying why.
    // Opens the port; done once the controller took the password and named
    // a firmware this program knows.
    int connect();
    // The whole configuration into both images.
    int read();
    // What ConfigImage holds and ModuleCopy does not, as the window writes it.
    int write();
    // Every status reply goes to onStatus until it returns false or Ctrl+C.
    int watch(const std::function<bool(const StatusReply&)>& onStatus);

    // Where a write starts for the firmware on the line.
    uint16_t WriteStart() const { return engine_.Transfer.WriteStart; }
    // Some byte of the write range differs between the two images.
    bool WriteNeeded() const
    {
        return engine_.Transfer.FirstChangedAddress(false) != MemoryTransfer::NoAddress;
    }

    // From the Ctrl+C handler: whatever runs stops at its next event.
    void interrupt() { failure(Exit::Interrupted, QStringLiteral("Przerwano.")); }

    ControllerIdentity Identity;
    ControllerMemory Memory { Identity };
    NamesStore Names;
    QString Error;

    // EngineHost
    void STATupdate(const ShortBytes& frame) override;
    void Memo1Add(const QString&) override { }
    bool Memo1Kept() override { return false; }
    void Memo4Add(const QString&) override { }
    void Memo5Add(const QString&) override { }
    void DecodeTraceA0(const ShortBytes&) override { }
    void DecodeTrace90(const ShortBytes&) override { }
    MsgAnswer MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons) override;
    void PBar_set(int min, int max) override;
    void PBar_clr() override;
    void PBar_position(int position) override;
    void Update_() override { }
    void BlinkLamp() override { lastFrame_.restart(); }
    void Rx_NEW_DEVICE(const ShortBytes&) override { }
    void LevelReply(const ShortBytes&) override { }
    void RfLevel(uint8_t) override { }
    void Wykres(const ShortBytes&) override { }
    void SirenDeleted(int, int, uint32_t) override { }
    ShortBytes RawCommand() override { return ShortBytes(); }

private:
    void failure(int status, const QString& text);
    // Runs the event loop until done() or a failure; a line silent for too
    // long is a failure too.
    int waitFor(const std::function<bool()>& done);
    int transfer(const std::function<bool()>& start);

    TComm64 comm_;
    CommandEngine engine_;
    Progress* progress_;
    QString label_;
    QElapsedTimer lastFrame_;
    int failed_ = 0;
    bool transferDone_ = false;
    std::function<bool(const StatusReply&)> onStatus_;
};
