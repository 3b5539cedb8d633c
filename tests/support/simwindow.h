#pragma once
// For tests that show KVRsoft in a real window against kvrsim: the set-up
// they share, and their main(), which uses the display when there is one
// (without one the test skips itself).
#include "config/settings.h"
#include "simprocess.h"
#include "windowenv.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// kvrsim, and settings and a data folder of the test's own whose port is
// kvrsim's.
struct SimWindowSetup : WindowEnv {
    SimProcess sim;

    SimWindowSetup() { settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim.portPath()); }
};

#define KVR_E2E_MAIN(TestClass)                                                                              \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))                                                         \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                               \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
