#pragma once
// A site's configuration as kvrctl handles it: what a data file holds, read
// from a file or from the controller on a port.
#include "config/controlleridentity.h"
#include "config/controllermemory.h"
#include "config/namesstore.h"

#include <QString>

struct Site {
    ControllerIdentity identity;
    MemoryImage config {};
    MemoryImage module {};
    NamesStore names;
    bool fromPort = false;
};

// "port:P" names the controller on port P; anything else a data file.
bool IsPortSource(const QString& source);
QString PortOfSource(const QString& source);

// Reads a data file from outside into site; false with error naming the
// file and what is wrong. The one place kvrctl reads data files.
bool LoadSiteFile(const QString& path, Site& site, QString& error);

// The data file the window would save; "-" is standard output. A file
// already there is replaced only once the whole new one is written.
bool SaveSiteFile(const QString& path, const Site& site, QString& error);
