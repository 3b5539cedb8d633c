#pragma once
// What the engine and the status panel reach on the test page. The page
// exists only in service mode; otherwise the main window talks to this plain
// stand-in: traces go nowhere, the raw command is a status request and every
// switch of the page reads as off.
#include "link/shortbytes.h"
#include "protocol/catalogue.h"

#include <QString>

class TestTools
{
public:
    virtual ~TestTools() = default;

    // Memo1 link trace, Memo2 radio events, Memo4 0xA0 events, Memo5 0x90 siren link.
    virtual void Memo1Add(const QString&) { }
    virtual bool Memo1Kept() const { return false; }
    virtual void Memo2Add(const QString&) { }
    virtual void Memo4Add(const QString&) { }
    virtual void Memo5Add(const QString&) { }
    // Trace frame decoders: 0xA0 gets the frame from its length byte on, 0x90 the payload.
    virtual void DecodeTraceA0(const ShortBytes&) { }
    virtual void DecodeTrace90(const ShortBytes&) { }
    // "TX only": the raw command as SendCmd builds it.
    virtual ShortBytes RawCommand() { return ShortBytes { Cmd::Status }; }

    virtual void setUptimeText(const QString&) { }
    virtual bool alarmOut1Checked() const { return false; } // CB_AL
    virtual bool alarmIn2Checked() const { return false; } // CB_IN2
    virtual bool rxBeepChecked() const { return false; } // CB_RXbeep
};
