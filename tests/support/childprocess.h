#pragma once
// Starts a helper program of a test; a crashed test must not leave it behind.
#include <QProcess>
#include <QString>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

// False, with the reason in error, when it did not start within 5 s.
inline bool StartChild(QProcess& process, QString& error)
{
#ifdef __linux__
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    process.start();
    if (process.waitForStarted(5000))
        return true;
    error = process.errorString();
    return false;
}
