#pragma once
// A page context on a command engine with a fake port: what the diagnostics
// and chart pages are built with in their tests.
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/page.h"
#include "engineharness.h"
#include "protocol/livestatus.h"

#include <QTemporaryDir>

struct PageFixture {
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    EngineHarness h;
    NamesStore names;
    LiveStatus live;

    PageContext context() { return { h.memory, names, h.identity, h.engine, live, settings, h.host, true }; }
    // Connected and the configuration read: the live colours show.
    void goLive()
    {
        h.engine.Conn.Connected = true;
        h.engine.Transfer.DataLoaded = true;
    }
    void registerDevice(int kind, int slot, uint32_t serial)
    {
        const int base = kind == KindRemote ? Mem::RemoteSerials
            : kind == KindDetector          ? Mem::DetectorSerials
            : kind == KindKeypad            ? Mem::KeypadSerials
                                            : Mem::SirenSerials;
        WriteSerial(serial, h.memory.ConfigImage, base + 4 * (slot - 1));
    }
};
