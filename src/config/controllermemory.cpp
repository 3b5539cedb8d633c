/*
 * Keeps two mirrors of the controller's 8 KB memory and decides from their byte differences what
 * must be sent. Every address is range-checked before use, so a field outside the image throws
 * std::out_of_range instead of touching memory. Device slots are 4-byte big-endian serials in
 * per-kind tables, with 0 marking an empty slot. Sync flags are per-kind 32-bit masks that
 * SetSyncFlag marks as changed in both mirrors. After the controller accepts a range,
 * AcceptWritten copies it into ModuleCopy, so Differs stops reporting it.
 */
#include "config/controllermemory.h"

#include <algorithm>
#include <stdexcept>

int ControllerMemory::checked(int address)
{
    if (address < 0 || address >= Mem::ImageSize)
        throw std::out_of_range("controller address outside the 8 KB image");
    return address;
}

uint32_t ReadSerial(const MemoryImage& image, int address)
{
    // The last byte is address + 3, so 8188 is the highest start that passes.
    if (address < 0 || address + 3 >= Mem::ImageSize)
        throw std::out_of_range("serial number outside the 8 KB image");
    const auto a = size_t(address);
    // Most significant byte first: bytes 00 00 01 2C read as 300.
    return (uint32_t(image[a]) << 24) | (uint32_t(image[a + 1]) << 16) | (uint32_t(image[a + 2]) << 8)
        | uint32_t(image[a + 3]);
}

void WriteSerial(uint32_t value, MemoryImage& image, int address)
{
    if (address < 0 || address + 3 >= Mem::ImageSize)
        throw std::out_of_range("serial number outside the 8 KB image");
    const auto a = size_t(address);
    image[a] = uint8_t(value >> 24);
    image[a + 1] = uint8_t(value >> 16);
    image[a + 2] = uint8_t(value >> 8);
    image[a + 3] = uint8_t(value);
}

int ReadTime(const MemoryImage& image, int address)
{
    // Bytes 2 and 10 give 130; at() throws for addresses outside the image.
    return image.at(size_t(address)) * 60 + image.at(size_t(address) + 1);
}

// Only a reference is kept, so the identity must outlive this object; its version is read again on
// each call.
ControllerMemory::ControllerMemory(const ControllerIdentity& identity)
    : identity_(identity)
{
}

bool ControllerMemory::Differs(int address, int length) const
{
    // Fields a controller version lacks use Mem::NoField and never count as changed.
    if (address == Mem::NoField)
        return false;
    for (int i = 0; i < length; ++i) {
        // A range that runs past the image throws at its first outside byte, unless a difference
        // was found before it.
        const auto a = size_t(checked(address + i));
        if (ConfigImage[a] != ModuleCopy[a])
            return true;
    }
    return false;
}

int ControllerMemory::SlotCount(int kind)
{
    switch (kind) {
    case KindRemote: return Mem::RemoteCount;
    case KindDetector: return Mem::DetectorCount;
    case KindKeypad: return Mem::KeypadCount;
    case KindSiren: return Mem::SirenCount;
    default: return 0;
    }
}

uint16_t ControllerMemory::SlotAddress(int kind, int slot)
{
    // Indexed by kind, so the order must match the kind values; the SlotCount check below keeps
    // other kinds away from this table.
    static constexpr uint16_t tables[] = {Mem::RemoteSerials, Mem::DetectorSerials, Mem::KeypadSerials,
                                          Mem::SirenSerials};
    const int count = SlotCount(kind);
    if (count == 0)
        return Mem::NoField;
    if (slot < 0 || slot >= count)
        throw std::out_of_range("device slot outside its table");
    // Each slot is 4 bytes, so slot 2 of a kind lies 8 bytes after its table start.
    return uint16_t(tables[kind] + 4 * slot);
}

QStringList ControllerMemory::FreeSlots(int kind) const
{
    QStringList free;
    // Slot numbers come back 1-based as text; a full table gives an empty list.
    for (int s = 0; s < SlotCount(kind); ++s)
        if (ReadSerial(ConfigImage, SlotAddress(kind, s)) == 0)
            free << QString::number(s + 1);
    return free;
}

std::pair<bool, int> ControllerMemory::FindSerial(int kind, uint32_t serial) const
{
    // Keypads and kinds below 0 or above KindSiren are not searched and report the serial as
    // present with no slot.
    if (kind == KindKeypad || kind > KindSiren || kind < 0)
        return {true, -1};
    for (int s = 0; s < SlotCount(kind); ++s)
        if (ReadSerial(ConfigImage, SlotAddress(kind, s)) == serial)
            return {true, s};
    // Serial 0 matches an empty slot, so it returns the first free one.
    return {false, -1};
}

void ControllerMemory::SetSyncFlag(int kind, int index)
{
    if (kind < 0 || kind > KindSiren)
        return;
    // A larger index would land in the mask of the previous kind.
    if (index < 0 || index >= 32)
        throw std::out_of_range("sync flag index outside its 32-bit mask");
    // Each kind's mask is 4 bytes stored most significant first: kind 1, index 10 gives SyncFlags
    // + 4 + 3 - 1 = SyncFlags + 6 and bit 1 << 2 = 4.
    const int address = Mem::SyncFlags + 4 * kind + 3 - index / 8;
    const uint8_t bit = uint8_t(1u << (index % 8));
    cfg(address) |= bit;
    // Clearing the bit in ModuleCopy makes the flag byte differ even when the controller already
    // held it, so SyncFlagsPending reports it and the byte is sent.
    ModuleCopy.at(size_t(checked(address))) &= uint8_t(~bit);
}

bool ControllerMemory::SyncFlagsPending() const
{
    return Differs(Mem::SyncFlags, Mem::SyncFlagsSize);
}

bool ControllerMemory::IsSumOutput(int output) const
{
    if (output < 0 || output >= Mem::OutputCount)
        return false;
    // Only versions with output modes store a mode; the value 1 marks a sum output.
    return HasOutputModes() && cfg(Mem::OutputModes + output) == 1;
}

void ControllerMemory::MarkChangedDevicesForResync()
{
    for (int kind = KindRemote; kind <= KindSiren; ++kind)
        for (int s = 0; s < SlotCount(kind); ++s) {
            const int a = SlotAddress(kind, s);
            // Deleted slots (serial 0) are skipped, and only changed serial bytes count, not the
            // device's other settings.
            if (ReadSerial(ConfigImage, a) != 0 && Differs(a, 4))
                SetSyncFlag(kind, s);
        }
}

void ControllerMemory::MarkAllDevices()
{
    for (int kind = KindRemote; kind <= KindSiren; ++kind)
        for (int s = 0; s < SlotCount(kind); ++s)
            if (ReadSerial(ConfigImage, SlotAddress(kind, s)) != 0)
                SetSyncFlag(kind, s);
    // Bit k stands for siren k: sirens in slots 0 and 2 give 0b101 = 5.
    uint8_t mask = 0;
    for (int k = 0; k < Mem::SirenCount; ++k)
        if (ReadSerial(ConfigImage, SlotAddress(KindSiren, k)) != 0)
            mask |= uint8_t(1u << k);
    ConfigImage[Mem::SirenResyncMaskAddr] = mask;
}

uint8_t ControllerMemory::ComputeSirenResyncMask()
{
    uint8_t mask = 0;
    for (int k = 0; k < Mem::SirenCount; ++k) {
        const int a = SlotAddress(KindSiren, k);
        const uint8_t bit = uint8_t(1u << k);
        if (Differs(a, 4))
            mask |= bit;
        // Each siren has a two-byte time at SirenTimes + 2k, so a changed time alone also requests
        // a resync.
        if (Differs(Mem::SirenTimes + 2 * k, 2))
            mask |= bit;
        // Cleared last, so a deleted siren is never flagged, whatever else changed.
        if (ReadSerial(ConfigImage, a) == 0)
            mask &= uint8_t(~bit);
    }
    ConfigImage[Mem::SirenResyncMaskAddr] = mask;
    return mask;
}

void ControllerMemory::StoreTime(int address, int total, int min, int max)
{
    // Clamped first so both bytes stay in range; 130 within the limits stores 2 and 10, which
    // ReadTime turns back into 130.
    total = std::clamp(total, min, max);
    cfg(address) = uint8_t(total / 60);
    cfg(address + 1) = uint8_t(total % 60);
}

void ControllerMemory::StoreTimer(int index, int minutes, int seconds)
{
    if (index < 0 || index >= Mem::TimerCount)
        throw std::out_of_range("timer index");
    // Values out of range are capped instead of refused: 120 min 75 s stores 99 and 59.
    cfg(Mem::OutputTimers + 2 * index) = uint8_t(std::clamp(minutes, 0, 99));
    cfg(Mem::OutputTimers + 2 * index + 1) = uint8_t(std::clamp(seconds, 0, 59));
}

void ControllerMemory::AcceptWritten(int address, int length)
{
    for (int i = 0; i < length; ++i) {
        const auto a = size_t(checked(address + i));
        // Afterwards Differs reports no change in this range until an editor changes ConfigImage
        // again.
        ModuleCopy[a] = ConfigImage[a];
    }
}

void ControllerMemory::Clear()
{
    // Both are zeroed, so nothing differs and no slot is occupied.
    ConfigImage.fill(0);
    ModuleCopy.fill(0);
}
