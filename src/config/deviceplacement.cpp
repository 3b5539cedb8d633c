/*
 * Writes an enrolled device's serial and its kind's defaults into a 1-based slot of ConfigImage
 * and records its name under that serial.
 */
#include "config/deviceplacement.h"

namespace
{
constexpr uint8_t Supervised = 1;
constexpr int NewSirenTime = 10; // seconds
} // namespace

bool PlaceDevice(ControllerMemory& memory, NamesStore& names, int kind, uint8_t model, int slot,
    const QString& name, uint32_t serial)
{
    // SlotCount is 0 for kinds without slots, so any slot fails here; serial 0 would make the slot
    // look empty.
    if (slot < 1 || slot > ControllerMemory::SlotCount(kind) || serial == 0)
        return false;
    const int s = slot - 1;
    WriteSerial(serial, memory.ConfigImage, ControllerMemory::SlotAddress(kind, s));
    if (kind == KindDetector) {
        memory.cfg(Mem::DetectorModels + s) = model;
        memory.cfg(Mem::DetectorSupervision + s) = Supervised;
    } else if (kind == KindSiren) {
        // Stored as 0 min 10 s after clamping to the siren limits.
        memory.StoreTime(Mem::SirenTimes + 2 * s, NewSirenTime, Mem::SirenTimeMin, Mem::SirenTimeMax);
        memory.cfg(Mem::SirenSupervision + s) = Supervised;
    }
    names.SetName(kind, serial, name);
    return true;
}
