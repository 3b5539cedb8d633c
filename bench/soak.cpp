// Memory of a long run: the real main window on kvrsim --demo, unpaced, for
// a day's worth of status cycles (at 4800 bit/s one takes about 0.7 s), with
// the journal on. Prints RSS after a warm-up and at the end.
//   bench_soak [normal|service] [cycles] [warm-up cycles]
// (default service mode, 120000 cycles, 10000 of warm-up)
#include "app/mainwindow.h"
#include "config/settings.h"
#include "journal/journal.h"
#include "journal/journalservice.h"
#include "messageanswerer.h"
#include "simprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace
{
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Counts the status replies the window is given.
class CountingForm : public TForm1
{
public:
    using TForm1::TForm1;
    long cycles = 0;
    void STATupdate(const ShortBytes& frame) override
    {
        if (!frame.isEmpty())
            ++cycles;
        TForm1::STATupdate(frame);
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool service = argc < 2 || QByteArray(argv[1]) != "normal";
    const long cycles = argc > 2 ? QByteArray(argv[2]).toLong() : 120000;
    const long warmUp = argc > 3 ? QByteArray(argv[3]).toLong() : 10000;
    QTemporaryDir dir;
    SimProcess sim({ QStringLiteral("--demo") });
    if (sim.portPath().isEmpty()) {
        std::fprintf(stderr, "kvrsim: %s\n", qPrintable(sim.startError()));
        return 1;
    }
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    MessageAnswerer answers;
    CountingForm form(
        settings, service ? QStringList { QStringLiteral("/qdkm") } : QStringList(), sim.portPath());
    form.resize(1100, 760);
    form.show();
    QElapsedTimer clock;
    clock.start();
    double warm = 0;
    while (form.cycles < cycles) {
        app.processEvents(QEventLoop::AllEvents, 50);
        if (warm == 0 && form.cycles >= warmUp) {
            answers.timer.stop();
            warm = rssMb();
            std::printf("%s mode: %.1f MB after %ld cycles (%.0f s)\n", service ? "service" : "normal", warm,
                form.cycles, clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    const double end = rssMb();
    std::printf("%s mode: %.1f MB after %ld cycles (%.0f s): %+.1f MB after the warm-up\n",
        service ? "service" : "normal", end, form.cycles, clock.elapsed() / 1000.0, end - warm);
    return 0;
}
