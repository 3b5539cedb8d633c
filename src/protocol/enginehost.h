#pragma once
// Everything the controller protocol needs from the user interface. The main
// window implements it with widgets; tests implement it with a recorder. All
// calls come on the user-interface thread, often from inside a receive event.
#include "link/shortbytes.h"

#include <QString>
#include <cstdint>

// Look of a modal message box.
enum class MsgKind { Information, Confirmation, Warning, Error };
// Buttons of a modal message box; YesNoDefaultNo where No is the safe answer.
enum class MsgButtons { Ok, Yes, YesNo, YesNoDefaultNo };
// The button that closed the box; Other = closed without Yes, No or OK.
enum class MsgAnswer { Ok, Yes, No, Other };

class EngineHost
{
public:
    virtual ~EngineHost() = default;

    // The status panel: a status reply's whole frame, or an empty argument for
    // the not-connected state. The engine has already reset SentPassword and
    // cleared Connected before an empty call; the panel only shows it.
    virtual void STATupdate(const ShortBytes& frame) = 0;

    // Trace memos of the test page: Memo1 link trace, Memo4 event trace (0xA0
    // frames), Memo5 siren link trace (0x90 frames).
    virtual void Memo1Add(const QString& line) = 0;
    // Memo1 exists (service mode); without it trace lines are not built.
    virtual bool Memo1Kept() { return true; }
    virtual void Memo4Add(const QString& line) = 0;
    virtual void Memo5Add(const QString& line) = 0;
    // Trace frame decoders: 0xA0 gets the frame from its length byte on, 0x90
    // the payload. Both are at least as long as their fixed layout.
    virtual void DecodeTraceA0(const ShortBytes& fromLength) = 0;
    virtual void DecodeTrace90(const ShortBytes& payload) = 0;

    // Why a user action was not done (a transfer is in progress); shown
    // where the user looks, without a modal box.
    virtual void ShowRefusal(const QString& why) { Memo1Add(why); }

    // A modal message box; returns the button that closed it.
    virtual MsgAnswer MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons) = 0;

    // The progress bar under the toolbar.
    virtual void PBar_set(int min, int max) = 0;
    virtual void PBar_clr() = 0;
    virtual void PBar_position(int position) = 0;

    // Refresh of the visible page.
    virtual void Update_() = 0;

    // The panel shows not connected although frames come: why, in words.
    virtual void LinkStale(const QString& why) { (void)why; }

    // The port indicator blinks on every good frame.
    virtual void BlinkLamp() = 0;

    // Later pages; every payload is at least as long as its fixed layout.
    virtual void Rx_NEW_DEVICE(const ShortBytes& payload) = 0; // reply 09, new-device wizard
    virtual void LevelReply(const ShortBytes& payload) = 0; // replies 06 and 07, LevelTable
    virtual void RfLevel(uint8_t level) = 0; // reply 08, the RF level chart
    virtual void Wykres(const ShortBytes& frame) = 0; // reply 0B, whole frame
    // Reply 20, after ModuleCopy is cleared; serial is what the slot held (0 for no slot).
    virtual void SirenDeleted(int sirenIndex, int progressValue, uint32_t serial) = 0;

    // "TX only": the raw-command edit box cleaned and converted like SendCmd.
    virtual ShortBytes RawCommand() = 0;
};
