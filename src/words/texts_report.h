#pragma once
// What a device report of reply 09 says, as the new-device wizard shows it.
#include "config/namesstore.h"
#include "link/shortbytes.h"

#include <QString>
#include <cstdint>

// Report types (payload byte 1).
namespace Report
{
constexpr uint8_t Registered = 2; // a device of the controller transmitted
constexpr uint8_t Heard = 3; // a device transmitted: kind, serial, model
constexpr uint8_t OutOfSync = 5; // as Registered, and out of synchronisation
constexpr int HeardLength = 7; // 09, type, kind, 3 serial bytes, model
constexpr int RegisteredLength = 5; // 09, type, kind, slot, event
} // namespace Report

struct ReportTextsResult {
    int kind = -1; // -1 when the report is not a full device report
    uint32_t serial = 0;
    uint8_t model = 0; // kept for detectors and sirens, 0 otherwise
    QString description;
    QString modelText;
    QString proposedName; // the stored name first, else "model: serial"
};

// report: the first 7 payload bytes of a report of type 3. Kinds without
// texts (keypads, unknown kinds) get empty texts.
ReportTextsResult ReportTexts(const ShortBytes& report, const NamesStore& names);

// What a device put into slot (0-based) of kind would do with the settings
// the slot keeps from a deleted device: a detector's output, a remote's keys
// or borrowed configuration, a siren's inputs ("Wyjście: OUT1, PULS").
// "(brak)" parts when the slot keeps nothing.
QString SlotSettingsText(const ControllerMemory& memory, int kind, int slot);
// The wizard's words when a kind has no free slot left.
QString NoFreeSlotTitle();
QString NoFreeSlotText(int kind);
