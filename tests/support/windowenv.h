#pragma once
// Settings and a data folder of their own for a main window in a test.
#include "config/settings.h"

#include <QTemporaryDir>

struct WindowEnv {
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    WindowEnv() { qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()); }
};
