// kvrctl's read against the window's, in the same run: kvrsim paced at
// 4800 bit/s, 8 bytes at a time as a UART FIFO delivers them. Each round
// times, from the start to the configuration in memory (kvrctl: to its
// exit, the file written), first the real main window, then kvrctl.
//   bench_ctl_read [rounds]   (default 3)
// kvrctl's figure includes starting the process and saving the file, so
// the comparison leans against it.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "waitfor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const QStringList SimArgs { QStringLiteral("--baud"), QStringLiteral("4800"), QStringLiteral("--chunk"),
    QStringLiteral("8") };

double windowReadMs()
{
    QTemporaryDir dir;
    SimProcess sim(SimArgs);
    if (sim.portPath().isEmpty())
        return -1;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    MessageAnswerer answers;
    QElapsedTimer clock;
    clock.start();
    TForm1 form(settings, {}, sim.portPath());
    form.show();
    if (!waitFor([&] { return form.Engine.Transfer.DataLoaded; }, 180'000))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

double ctlReadMs()
{
    QTemporaryDir dir;
    SimProcess sim(SimArgs);
    if (sim.portPath().isEmpty())
        return -1;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("KVR_PASSWORD"), QStringLiteral("72E4"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(KVRCTL_PATH),
        { QStringLiteral("read"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("site.kvr")) });
    if (!p.waitForFinished(180'000) || p.exitCode() != 0) {
        std::fprintf(stderr, "kvrctl: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> window, ctl;
    for (int i = 0; i < rounds; ++i) {
        const double w = windowReadMs();
        const double c = ctlReadMs();
        if (w < 0 || c < 0) {
            std::fprintf(stderr, "round %d failed\n", i + 1);
            return 1;
        }
        window.push_back(w);
        ctl.push_back(c);
        std::printf("round %d: window %.0f ms, kvrctl %.0f ms\n", i + 1, w, c);
    }
    const double w = median(window), c = median(ctl);
    std::printf("\nTARGETS\n  kvrctl read no longer than the window's: median %.0f ms vs %.0f ms  %s\n", c, w,
        c <= w ? "OK" : "SLOWER");
    return c <= w ? 0 : 2;
}
