// CPU the live status cycle costs: the real main window on kvrsim paced at
// 4800 bit/s, after the read, on the "Czasy/Wyjścia" page, with the bytes
// delivered one at a time and 8 at a time. Several 10-second windows each;
// CPU is the whole process (user-interface thread and port thread).
//   bench_status_cpu [windows] [seconds] [chunk]
// (default 4 windows of 10 s, both delivery modes)
// The machine's speed drifts; every window is printed next to a fixed
// calibration loop timed just before it, and "cal" figures (CPU per exchange
// in calibration loops) compare between runs where raw times do not.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "messageanswerer.h"
#include "simprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace
{

struct Cpu {
    double user, system;
    double total() const { return user + system; }
};

Cpu processCpu()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return { u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3,
        u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3 };
}

double threadCpuMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A fixed amount of integer work; its CPU time is this minute's speed.
double calibrationMs()
{
    const double start = threadCpuMs();
    volatile uint32_t sink = 0;
    uint32_t x = 0x12345678u;
    for (int i = 0; i < 20'000'000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        sink = sink + x;
    }
    return threadCpuMs() - start;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Only the measured windows: callgrind --toggle-collect='*measuredWindow*'
// profiles them alone.
[[gnu::noinline]] void measuredWindow(int ms)
{
    spin(ms);
}

template <typename Pred> bool waitFor(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        spin(20);
    }
    return true;
}

// Status replies kvrsim sent: its log has one TX line per frame.
long repliesSent(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    long n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains(" TX "))
            ++n;
    return n;
}

// Paint events per widget in a window of their own after the measured ones
// (an application-wide filter costs time itself): what the cycle repaints.
class PaintCounter : public QObject
{
public:
    bool counting = false;
    QMap<QString, long> paints;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (counting && e->type() == QEvent::Paint)
            ++paints[QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()];
        return false;
    }
};

struct Window {
    double cpuMs, systemMs, uiMs, wallMs, calMs;
    long exchanges;
};

bool runMode(int chunk, int windows, int seconds)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    SimProcess sim({ QStringLiteral("--baud"), QStringLiteral("4800"), QStringLiteral("--chunk"),
        QString::number(chunk), QStringLiteral("--log"), log });
    if (sim.portPath().isEmpty()) {
        std::fprintf(stderr, "kvrsim: %s\n", qPrintable(sim.startError()));
        return false;
    }
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    MessageAnswerer answers;
    TForm1 form(settings, {}, sim.portPath());
    form.resize(1100, 760);
    form.show();
    if (!waitFor([&] { return form.Engine.Transfer.DataLoaded; }, 180'000)) {
        std::fprintf(stderr, "chunk %d: the read did not finish\n", chunk);
        return false;
    }
    answers.timer.stop();
    form.PageControl1->setCurrentIndex(0);
    spin(2000); // the read's last replies and the first repaints settle

    std::vector<Window> results;
    for (int w = 0; w < windows; ++w) {
        const double cal = calibrationMs();
        const long ex0 = repliesSent(log);
        const Cpu cpu0 = processCpu();
        const double ui0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        measuredWindow(seconds * 1000);
        const Cpu cpu1 = processCpu();
        const double ui = threadCpuMs() - ui0;
        const double wallMs = double(wall.elapsed());
        results.push_back({ cpu1.total() - cpu0.total(), cpu1.system - cpu0.system, ui, wallMs, cal,
            repliesSent(log) - ex0 });
        const Window& r = results.back();
        std::printf("chunk %d  window %d: %5ld exchanges  %7.1f ms CPU  %5.2f %% of a core  %6.1f us/exchange"
                    " (system %.1f ms, user-interface thread %.1f ms)  calibration %6.1f ms  %6.3f cal/1000 "
                    "exchanges\n",
            chunk, w + 1, r.exchanges, r.cpuMs, 100.0 * r.cpuMs / r.wallMs,
            r.exchanges ? 1e3 * r.cpuMs / double(r.exchanges) : 0.0, r.systemMs, r.uiMs, r.calMs,
            r.exchanges ? 1e3 * r.cpuMs / r.calMs / double(r.exchanges) : 0.0);
        std::fflush(stdout);
    }
    const auto best = std::min_element(results.begin(), results.end(),
        [](const Window& a, const Window& b) { return a.cpuMs / a.wallMs < b.cpuMs / b.wallMs; });
    std::printf("chunk %d  least: %5.2f %% of a core (calibration alongside %.1f ms)\n", chunk,
        100.0 * best->cpuMs / best->wallMs, best->calMs);

    PaintCounter painted;
    qApp->installEventFilter(&painted);
    const long ex0 = repliesSent(log);
    painted.counting = true;
    spin(seconds * 1000);
    painted.counting = false;
    const long exchanges = std::max(1L, repliesSent(log) - ex0);
    for (auto it = painted.paints.cbegin(); it != painted.paints.cend(); ++it)
        std::printf("chunk %d  paints per exchange %6.2f  %s\n", chunk, double(it.value()) / double(exchanges),
            qPrintable(it.key()));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    std::printf("calibration loop: %.1f ms\n", calibrationMs());
    bool ok = true;
    const std::vector<int> chunks
        = argc > 3 ? std::vector<int> { std::max(1, std::atoi(argv[3])) } : std::vector<int> { 8, 1 };
    for (int chunk : chunks)
        ok = runMode(chunk, windows, seconds) && ok;
    return ok ? 0 : 1;
}
