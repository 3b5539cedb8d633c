#pragma once
// Memory contents of a freshly reset controller and of a plausible
// installation for the demo mode.
#include "config/controllermemory.h"

#include <array>

// Factory state: empty slots, password 72E4, link-loss time 20 minutes.
void FillFactoryDefaults(MemoryImage& image);
// A small house: remotes, detectors, a siren, key assignments, timers.
void FillDemoInstallation(MemoryImage& image);
void StorePassword(MemoryImage& image, const std::array<uint8_t, 4>& digits);
