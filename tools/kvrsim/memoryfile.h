#pragma once
// The starting memory of the simulated controller: a raw 8192-byte image or
// the module copy of a .kvr data file (what the controller was known to hold).
#include "config/controllermemory.h"

#include <QString>

// True on success; otherwise error says why and image is left as it was.
bool LoadSimMemory(const QString& path, MemoryImage& image, QString& error);
