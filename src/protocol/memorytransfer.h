#pragma once
// Moving the configuration area between the controller and the two images:
// a read copies it block by block, a write sends what differs and marks each
// acknowledged block as held by the controller.
#include "link/shortbytes.h"

#include <cstdint>
#include <utility>

class CommandEngine;

class MemoryTransfer
{
public:
    static constexpr uint16_t ReadStart = 0x1000;
    static constexpr uint16_t AreaEnd = 0x1400; // reads and writes stop before it
    static constexpr uint16_t NoAddress = 0xFFFF;
    static constexpr int ScanWindow = 128; // NextChangedBlock looks this far
    static constexpr int BlockOverhead = 5; // weighs a block's cost against its changed bytes
    static constexpr int CompletionPause = 500; // ms

    explicit MemoryTransfer(CommandEngine& engine);

    uint16_t XferAddr = 0;
    uint8_t BlockSize = 128;
    bool WriteAll = false;
    bool SyncAll = false;
    bool DataLoaded = false;
    uint16_t WriteStart = 0x10D0; // chosen when the controller identifies itself

    // Lowest address from the write start (SyncFlags start with syncAll) to
    // the area's end whose bytes differ between the images; NoAddress if none.
    uint16_t FirstChangedAddress(bool syncAll) const;
    // The next block worth writing: (first, length), or (NoAddress, 1).
    std::pair<uint16_t, int> NextChangedBlock() const;

    // User entry points.
    void TB_RDClick();
    void TB_WRClick();
    void Synchronizujwszystkieurzdzenia1Click();
    // Whether "Synchronizuj wszystkie urządzenia" is enabled.
    bool Komunikacja1Click() const;
    void SpinEdit1Change(int value);

    // Engine side: start of a transfer (start flag set), the payload of the
    // next block request (command becomes 02 or 04 at the end), replies.
    // False when the user chose not to write: nothing is to be sent.
    bool StartTransfer(uint8_t code);
    ShortBytes BlockRequest(ShortBytes& command);
    void ReadReply(const ShortBytes& payload);
    void WriteReply(const ShortBytes& payload);

private:
    void prepareWrite();
    ShortBytes readRequest(ShortBytes& command);
    ShortBytes writeRequest(ShortBytes& command);
    void progress(int position);

    CommandEngine& engine_;
    int progressMax_ = AreaEnd;
    int requested_ = 0; // bytes of the block request in flight
    ShortBytes sentBlock_; // the data bytes of the write request in flight
};
