/*
 * Parses the command line and runs the simulator. Termination signals are opened before
 * QCoreApplication exists; option errors exit with 2, and --help prints the help text and exits
 * with 0.
 */
#include "simoptions.h"
#include "simport.h"
#include "simserver.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    const int signalFd = OpenTerminationSignals(); // before any thread exists
    QCoreApplication app(argc, argv);
    const SimOptionsResult parsed = ParseSimOptions(app.arguments());
    if (!parsed.options) {
        std::fprintf(stderr, "kvrsim: %s\nTry kvrsim --help.\n", qPrintable(parsed.error));
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(qPrintable(SimHelpText()), stdout);
        return 0;
    }
    return RunSimulator(*parsed.options, signalFd);
}
