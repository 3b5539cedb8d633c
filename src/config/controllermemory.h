#pragma once
// The two mirrors of the controller's 8 KB memory and the operations on them.
// ConfigImage is what the editors change; ModuleCopy is what the controller
// is known to hold. A field is changed when its bytes differ between them.
#include "config/controlleridentity.h"
#include "config/memorymap.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>

using MemoryImage = std::array<uint8_t, Mem::ImageSize>;

// Big-endian 32-bit serial number at address..address+3; throws
// std::out_of_range when any byte lies at or above 8192.
uint32_t ReadSerial(const MemoryImage& image, int address);
void WriteSerial(uint32_t value, MemoryImage& image, int address);
// A two-byte time: first byte x 60 + second byte (seconds or minutes).
int ReadTime(const MemoryImage& image, int address);

class ControllerMemory {
public:
    explicit ControllerMemory(const ControllerIdentity& identity);

    MemoryImage ConfigImage{};
    MemoryImage ModuleCopy{};

    // Checked access to ConfigImage.
    uint8_t& cfg(int address) { return ConfigImage.at(size_t(checked(address))); }
    uint8_t cfg(int address) const { return ConfigImage.at(size_t(checked(address))); }
    uint8_t module(int address) const { return ModuleCopy.at(size_t(checked(address))); }

    bool Differs(int address, int length) const;
    // Address of the serial number of a slot (0-based); Mem::NoField for
    // kinds without slots. A slot outside the kind's table throws.
    static uint16_t SlotAddress(int kind, int slot);
    static int SlotCount(int kind); // 0 for kinds without slots
    QStringList FreeSlots(int kind) const;
    // (found, slot); kind 2 and kinds above 3 report present with slot -1.
    std::pair<bool, int> FindSerial(int kind, uint32_t serial) const;
    // Kinds above 3 do nothing; an index outside 0..31 throws.
    void SetSyncFlag(int kind, int index);
    bool SyncFlagsPending() const;
    bool IsSumOutput(int output) const; // false for outputs outside 0..7

    // Before a write: every occupied slot whose serial changed gets its flag.
    void MarkChangedDevicesForResync();
    // "Synchronizuj wszystkie urządzenia": flags every occupied slot and sets
    // SirenResyncMask to every occupied siren.
    void MarkAllDevices();
    // Sirens whose serial or time changed and that are not deleted; stored in
    // byte 0 of ConfigImage and returned.
    uint8_t ComputeSirenResyncMask();
    uint8_t SirenResyncMask() const { return ConfigImage[Mem::SirenResyncMaskAddr]; }

    // Stores total div 60 and total mod 60 after clamping to [min, max].
    void StoreTime(int address, int total, int min, int max);
    // Timer Ti (0-based): minutes capped at 99, seconds capped at 59.
    void StoreTimer(int index, int minutes, int seconds);

    QString VersionNumber() const { return identity_.versionNumber(); }
    bool HasOutputModes() const { return identity_.hasOutputModes(); }
    const ControllerIdentity& identity() const { return identity_; }

    // Copies [address, address + length) from ConfigImage to ModuleCopy.
    void AcceptWritten(int address, int length);
    void Clear();

private:
    static int checked(int address);
    const ControllerIdentity& identity_;
};
