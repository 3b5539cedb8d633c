#pragma once
// main() of a test that shows KVRsoft in a real window: it uses the display
// when there is one; without one the test skips itself.
#include <QApplication>
#include <QtTest>

#define KVR_E2E_MAIN(TestClass)                                                                              \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))                                                         \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                               \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
