#pragma once
// For tests that show KVRsoft in a real window against kvrsim: the set-up
// they share, and their main(), which uses the display when there is one
// (without one the test skips itself).
#include "config/settings.h"
#include "simprocess.h"
#include "windowenv.h"

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// kvrsim, and settings and a data folder of the test's own whose port is
// kvrsim's.
struct SimWindowSetup : WindowEnv {
    SimProcess sim;

    SimWindowSetup() { settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim.portPath()); }
};

// Under tests/a11y-bus Qt's bridge to the accessibility bus comes up a
// moment after the application: windows are built only once it is active,
// as on the desktop of a screen-reader user.
inline void WaitForAccessibilityBus()
{
    if (qEnvironmentVariableIsSet("KVR_A11Y_SESSION")
        && QGuiApplication::platformName() == QLatin1String("xcb")) [[maybe_unused]]
        const bool active = QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
}

#define KVR_E2E_MAIN(TestClass)                                                                              \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))                                                         \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                               \
        QApplication app(argc, argv);                                                                        \
        WaitForAccessibilityBus();                                                                           \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
