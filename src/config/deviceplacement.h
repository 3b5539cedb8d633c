#pragma once
// Puts an enrolled wireless device into its slot of the configuration image
// and its name into the names store.
#include "config/controllermemory.h"
#include "config/namesstore.h"

#include <QString>
#include <cstdint>

// slot is 1-based. A slot outside the kind's table, a kind without slots or
// serial 0 (the mark of an empty slot) writes nothing and returns false.
// Otherwise the serial and the kind's defaults go into ConfigImage (detector:
// model and supervision; siren: 0 min 10 s and supervision) and the name is
// set for the serial.
bool PlaceDevice(ControllerMemory& memory, NamesStore& names, int kind, uint8_t model, int slot,
    const QString& name, uint32_t serial);
