// Arbitrary replies, in every state the engine can be in, must never crash
// or read outside what was received. Input: one state byte, one answer byte
// for the modal questions, then records of [kind][length][bytes]: kind bit 0
// set = raw bytes through the receive path, clear = a well-formed frame around
// the bytes; bit 3 = the bytes straight to DispatchReply; bit 1 = a timer
// tick afterwards; bit 2 = a read-offer tick.
//
// Each input leaves nothing behind (a loop over the same inputs stays flat in
// memory and time); what slowed long runs down was libFuzzer growing its
// inputs, each record costing a frame, a trace line and often a request. The
// records per input are capped so every input costs about the same; longer
// histories add nothing the engine keeps.
#include "../tests/support/engineharness.h"

#include <QCoreApplication>

namespace
{
constexpr int MaxRecords = 32;

void enterState(EngineHarness& h, uint8_t state)
{
    CommandEngine& e = h.engine;
    MemoryTransfer& t = e.Transfer;
    h.memory.ConfigImage[0x1234] = 0x55;
    switch (state % 14) {
    case 0: break; // start-up: nothing sent yet
    case 1: h.tick(); break;
    case 2:
        t.SpinEdit1Change(state >> 4);
        t.TB_RDClick();
        h.tick();
        break;
    case 3:
        t.TB_WRClick();
        h.tick();
        break;
    case 4:
        t.Synchronizujwszystkieurzdzenia1Click();
        h.tick();
        break;
    case 5:
        e.ForceCommand(ShortBytes { Cmd::Login });
        h.tick();
        break;
    case 6:
        e.ForceCommand(ShortBytes { Cmd::Listen });
        h.tick();
        break;
    case 7:
        e.ForceCommand(ShortBytes { Cmd::FactoryReset });
        h.tick();
        break;
    case 8:
        e.CB_stop = true;
        e.ActiveCommand = ShortBytes { Cmd::None };
        h.tick();
        break;
    case 9:
        e.CB_DIAGNOSTICS = true;
        e.ActiveCommand = ShortBytes { Cmd::None };
        h.tick();
        break;
    case 10:
        e.ForceCommand(ShortBytes { Cmd::DeleteSiren, uint8_t(state >> 4) });
        h.tick();
        break;
    case 11:
        e.PendingCommand = ShortBytes { Cmd::Halt };
        h.tick();
        break;
    case 12:
        e.CB_TX = true;
        e.TxEmptyHandler();
        break;
    case 13:
        t.TB_WRClick();
        h.tick();
        e.AbortTransfer();
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv); // timers need a thread with an event dispatcher
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    EngineHarness h;
    h.host.DefaultAnswer = MsgAnswer(data[1] % 4);
    enterState(h, data[0]);
    size_t i = 2;
    for (int records = 0; records < MaxRecords && i + 2 <= size; ++records) {
        const uint8_t kind = data[i];
        const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
        const uint8_t* bytes = data + i + 2;
        i += 2 + length;
        if (kind & 8) {
            // Straight into the dispatcher, as if the frame layer had erred.
            ShortBytes rx = ShortBytes::fromRaw(bytes, int(length));
            h.engine.DispatchReply(rx);
        } else if (kind & 1) {
            h.port.feed(QByteArray(reinterpret_cast<const char*>(bytes), int(length)));
            h.engine.Link.CommRxCharSignal(nullptr, h.port.pending());
        } else if (length > 0) {
            h.reply(ShortBytes::fromRaw(bytes, int(std::min<size_t>(length, 132))));
        }
        if (kind & 2)
            h.tick();
        if (kind & 4)
            h.engine.MsgTimerTimer();
    }
    return 0;
}
