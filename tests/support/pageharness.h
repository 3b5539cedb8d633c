#pragma once
// What a page is built from, on fresh objects: the engine harness (fake
// port, recording host), a names store, live status and settings kept in a
// temporary folder (the service log goes there too).
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/page.h"
#include "engineharness.h"
#include "status/livestatus.h"

#include <QDateTime>
#include <QTemporaryDir>

struct PageHarness : EngineHarness {
    QTemporaryDir dir;
    NamesStore names;
    LiveStatus live;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };

    PageHarness()
    {
        settings.SetUpFolders(dir.filePath(QStringLiteral("data")), dir.path(), QDateTime::currentDateTime());
        names.AddDefaultNames();
    }

    PageContext context(bool serviceMode = true)
    {
        return { memory, names, identity, engine, live, settings, host, serviceMode };
    }
};
