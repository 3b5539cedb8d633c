#include "protocol/memorytransfer.h"

#include "protocol/commandengine.h"

#include <algorithm>

MemoryTransfer::MemoryTransfer(CommandEngine& engine)
    : engine_(engine)
{
}

uint16_t MemoryTransfer::FirstChangedAddress(bool syncAll) const
{
    const ControllerMemory& m = engine_.memory();
    for (int a = syncAll ? Mem::SyncFlags : WriteStart; a < AreaEnd; ++a)
        if (m.ConfigImage[size_t(a)] != m.ModuleCopy[size_t(a)])
            return uint16_t(a);
    return NoAddress;
}

std::pair<uint16_t, int> MemoryTransfer::NextChangedBlock() const
{
    const uint16_t first = FirstChangedAddress(SyncAll);
    if (first == NoAddress)
        return { NoAddress, 1 };
    const ControllerMemory& m = engine_.memory();
    int length = 1;
    // best = bestCount / bestSpan, compared exactly; a tie takes the longer block.
    int bestCount = 0, bestSpan = 1, count = 0;
    for (int j = 0; j < ScanWindow; ++j) {
        const int a = first + j;
        if (a >= AreaEnd)
            break;
        if (m.ConfigImage[size_t(a)] == m.ModuleCopy[size_t(a)])
            continue;
        ++count;
        const int span = j + 1 + BlockOverhead;
        if (count * bestSpan >= bestCount * span) {
            bestCount = count;
            bestSpan = span;
            length = j + 1;
        }
    }
    return { first, length };
}

void MemoryTransfer::TB_RDClick()
{
    if (engine_.MayStart())
        engine_.QueueCommand(ShortBytes { Cmd::ReadBlock });
}

void MemoryTransfer::TB_WRClick()
{
    if (!engine_.MayStart() || !engine_.NothingQueued())
        return;
    prepareWrite();
    engine_.QueueCommand(ShortBytes { Cmd::WriteBlock });
}

void MemoryTransfer::Synchronizujwszystkieurzdzenia1Click()
{
    if (!engine_.MayStart())
        return;
    engine_.memory().MarkAllDevices();
    SyncAll = true;
    engine_.ForceCommand(ShortBytes { Cmd::WriteBlock });
}

bool MemoryTransfer::Komunikacja1Click() const
{
    return !engine_.TransferInProgress() && engine_.NothingQueued() && DataLoaded
        && FirstChangedAddress(SyncAll) >= Mem::SyncFlags;
}

void MemoryTransfer::SpinEdit1Change(int value)
{
    BlockSize = uint8_t(std::clamp(value, 1, Mem::MaxBlockSize));
}

void MemoryTransfer::prepareWrite()
{
    ControllerMemory& m = engine_.memory();
    m.MarkChangedDevicesForResync();
    m.ComputeSirenResyncMask();
    // Per kind: first byte of its mask in ChangedDevices and the mask's size.
    struct Span {
        int kind, base, bytes;
    };
    static constexpr Span spans[]
        = { { KindRemote, 0, 4 }, { KindDetector, 4, 2 }, { KindKeypad, 6, 1 }, { KindSiren, 7, 1 } };
    auto& changed = engine_.ChangedDevices;
    changed.fill(0);
    for (const Span& s : spans)
        for (int slot = 0; slot < ControllerMemory::SlotCount(s.kind); ++slot) {
            const int a = ControllerMemory::SlotAddress(s.kind, slot);
            if (ReadSerial(m.ConfigImage, a) != 0 && m.Differs(a, 4))
                changed[size_t(s.base + s.bytes - 1 - slot / 8)] |= uint8_t(1u << (slot % 8));
        }
}

void MemoryTransfer::progress(int position)
{
    engine_.host().PBar_position(position);
}

bool MemoryTransfer::StartTransfer(uint8_t code)
{
    EngineHost& host = engine_.host();
    if (code == Cmd::ReadBlock) {
        // From the first block on the image is part new, part old: it counts
        // as loaded again only once the read is complete.
        DataLoaded = false;
        XferAddr = ReadStart;
        progressMax_ = AreaEnd;
        host.PBar_set(ReadStart, AreaEnd);
        return true;
    }
    WriteAll = false;
    const uint32_t line = engine_.identity().serial;
    if (engine_.Origin.isOther(line)) {
        // Only knowingly, and then whole: ModuleCopy is not what this
        // controller holds, so "what changed" means nothing here.
        if (host.MessageDlg(
                engine_.Origin.WriteOtherQuestion(line), MsgKind::Warning, MsgButtons::YesNoDefaultNo)
            != MsgAnswer::Yes)
            return false;
        WriteAll = true;
        SyncAll = false;
    } else {
        XferAddr = FirstChangedAddress(SyncAll);
        if (XferAddr == NoAddress) {
            const QString text = QString::fromUtf8("Nie zmieniono danych.") + QStringLiteral("\n\n")
                + QString::fromUtf8("Zapisać wszystko") + QStringLiteral("?");
            WriteAll = host.MessageDlg(text, MsgKind::Confirmation, MsgButtons::YesNo) == MsgAnswer::Yes;
        }
    }
    if (WriteAll) {
        XferAddr = WriteStart;
        engine_.memory().MarkAllDevices();
    }
    progressMax_ = AreaEnd;
    host.PBar_set(XferAddr, AreaEnd);
    return true;
}

ShortBytes MemoryTransfer::BlockRequest(ShortBytes& command)
{
    return command[0] == Cmd::ReadBlock ? readRequest(command) : writeRequest(command);
}

ShortBytes MemoryTransfer::readRequest(ShortBytes& command)
{
    // Pending SyncFlags are not read back, so they survive until written.
    const int end = engine_.memory().SyncFlagsPending() ? Mem::SyncFlags : AreaEnd;
    if (XferAddr < end) {
        const int n = std::min<int>(BlockSize, end - XferAddr);
        requested_ = n;
        return ShortBytes { Cmd::ReadBlock, uint8_t(XferAddr >> 8), uint8_t(XferAddr & 0xFF), uint8_t(n) };
    }
    progress(progressMax_);
    engine_.pause(CompletionPause);
    XferAddr = 0;
    engine_.ActiveCommand = ShortBytes { Cmd::None };
    engine_.host().PBar_clr();
    command = ShortBytes { Cmd::Status };
    DataLoaded = true;
    engine_.Origin.fromController(engine_.identity().serial);
    return command;
}

ShortBytes MemoryTransfer::writeRequest(ShortBytes& command)
{
    int length = BlockSize;
    if (!WriteAll)
        std::tie(XferAddr, length) = NextChangedBlock();
    if (XferAddr < AreaEnd) {
        const int n = std::min(length, AreaEnd - XferAddr);
        ShortBytes request { Cmd::WriteBlock, uint8_t(XferAddr >> 8), uint8_t(XferAddr & 0xFF), uint8_t(n) };
        const MemoryImage& image = engine_.memory().ConfigImage;
        sentBlock_.clear();
        for (int i = 0; i < n; ++i)
            sentBlock_.append(image[size_t(XferAddr + i)]);
        request.append(sentBlock_);
        requested_ = n;
        return request;
    }
    XferAddr = 0;
    engine_.ActiveCommand = ShortBytes { Cmd::None };
    progress(progressMax_);
    engine_.pause(CompletionPause);
    engine_.host().PBar_clr();
    command = ShortBytes { SyncAll ? Cmd::Status : Cmd::EndOfWrite };
    DataLoaded = true;
    // Written whole into another controller: the configuration is now its.
    if (engine_.Origin.isOther(engine_.identity().serial))
        engine_.Origin.fromController(engine_.identity().serial);
    SyncAll = false;
    return command;
}

void MemoryTransfer::ReadReply(const ShortBytes& payload)
{
    const int address = payload[1] * 256 + payload[2];
    if (address != XferAddr)
        return; // a late duplicate; the block in flight keeps its repeat
    // Only bytes that arrived and were asked for are stored; the rest is
    // asked for again, and pending SyncFlags are never overwritten.
    const int n = std::min({ int(payload[3]), payload.size() - 4, requested_ });
    ControllerMemory& m = engine_.memory();
    for (int i = 0; i < n; ++i) {
        m.cfg(address + i) = payload[4 + i];
        m.ModuleCopy.at(size_t(address + i)) = payload[4 + i];
    }
    XferAddr = uint16_t(XferAddr + n);
    progress(XferAddr);
    engine_.host().Update_();
    engine_.BuildRequest(ShortBytes { Cmd::ReadBlock }, 0);
}

void MemoryTransfer::WriteReply(const ShortBytes& payload)
{
    const int address = payload[1] * 256 + payload[2];
    if (address != XferAddr)
        return;
    // The controller holds what the request carried, not what the image
    // holds now: a value typed while the block was in flight still differs
    // and goes out with the next write. Bytes that were not in the request
    // are not known to be held.
    const int n = std::min({ int(payload[3]), requested_, int(sentBlock_.size()) });
    MemoryImage& module = engine_.memory().ModuleCopy;
    for (int i = 0; i < n; ++i)
        module.at(size_t(address + i)) = sentBlock_[i];
    XferAddr = uint16_t(XferAddr + n);
    progress(XferAddr);
    engine_.host().Update_();
    engine_.BuildRequest(ShortBytes { Cmd::WriteBlock }, 0);
}
