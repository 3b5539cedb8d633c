// Memory of a long run: the real main window on kvrsim --demo, unpaced, for
// a day's worth of status cycles (at 4800 bit/s one takes about 0.7 s), with
// the journal on. Every cycle also brings a 0x90 and a 0xA0 trace frame and
// a radio event line, far more than a site sends, so the trace memos reach
// their caps within the run; the journal page is shown and scrolled to its
// end now and then, so it holds as many rows as it ever will. The journal
// starts with a year behind it (PrefillEvents events, a detector's level every
// minute), as a laptop left on site for months has. Prints RSS after the
// warm-up and at the end, the growth, and the limits.
//   bench_soak [both|normal|service] [cycles] [warm-up cycles]
//   bench_soak prefill FILE      (what each mode runs first)
// (default both, each in a process of its own; 120000 cycles, 20000 of warm-up)
#include "app/mainwindow.h"
#include "config/settings.h"
#include "journal/journal.h"
#include "journal/journalservice.h"
#include "journal/journalstore.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "status/journalmodel.h"
#include "status/journalpage.h"
#include "status/testpage.h"
#include "status/tracememo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// What the whole program may take, and how much it may grow once warm.
constexpr double ServiceLimitMb = 80;
constexpr double NormalLimitMb = 60;
constexpr double GrowthLimitMb = 5;

constexpr int PrefillEvents = 100000;
constexpr uint32_t PrefillSerial = 7654321;

// A year of journal: events spread over it and a detector's level every minute.
bool prefill(const QString& path)
{
    JournalStore store(QStringLiteral("soak-prefill"));
    if (!store.open(path))
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 year = 365LL * 86400000;
    std::vector<JournalEvent> events;
    for (int i = 0; i < PrefillEvents; ++i) {
        JournalEvent e;
        e.timeMs = now - year + year / PrefillEvents * i;
        e.controller = 123456;
        e.code = i % 2 ? JournalCode::DeviceTamperSet : JournalCode::DeviceTamperCleared;
        e.deviceKind = 1;
        e.slot = i % 16;
        e.deviceSerial = PrefillSerial + uint32_t(i % 16);
        e.deviceName = QStringLiteral("Czujka w pokoju %1").arg(i % 16 + 1);
        e.text = QString::fromUtf8(i % 2 ? "Sabotaż czujki" : "Sabotaż czujki: koniec");
        events.push_back(e);
    }
    std::vector<JournalLevelRow> levels;
    const qint64 minutes = year / 60000;
    for (qint64 m = 0; m < minutes; ++m) {
        const int level = 60 + int(m % 30);
        levels.push_back({ 123456, 1, 0, PrefillSerial, now / 60000 - minutes + m, level - 3, level + 3,
            qint64(level) * 4, 4 });
    }
    return store.write(events, levels) == JournalStore::WriteResult::Ok;
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// Trace traffic as the controller's frames bring it, different every cycle.
void traces(CountingForm& form, long cycle)
{
    const auto b = [cycle](int shift) { return uint8_t(cycle >> shift); };
    form.DecodeTrace90(ShortBytes { 0x90, uint8_t(cycle & 1), b(0), 0xA3, b(4), b(8) });
    form.DecodeTraceA0(ShortBytes { 0x07, 0xA0, 0x01, uint8_t(cycle % 16), uint8_t(cycle % 9), b(0), b(8) });
    form.addRadioEventLine(QStringLiteral("%1: Czujka nr %2 (Kuchnia): naruszenie  | 01 %3 02 ")
                               .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))
                               .arg(cycle % 16 + 1)
                               .arg(cycle % 16, 2, 16, QLatin1Char('0')));
}

QString memoCounts(CountingForm& form)
{
    if (!form.TS_testy)
        return QString();
    QStringList parts;
    for (TraceMemo* m :
        { form.TS_testy->Memo1, form.TS_testy->Memo2, form.TS_testy->Memo4, form.TS_testy->Memo5 })
        parts << QStringLiteral("%1 %2/%3")
                     .arg(m->objectName())
                     .arg(m->lines().rowCount())
                     .arg(m->lines().cap());
    return QStringLiteral(", memos: ") + parts.join(QStringLiteral(", "));
}

int runMode(bool service, long cycles, long warmUp)
{
    QTemporaryDir dir;
    SimProcess sim({ QStringLiteral("--demo") });
    if (sim.portPath().isEmpty()) {
        std::fprintf(stderr, "kvrsim: %s\n", qPrintable(sim.startError()));
        return 2;
    }
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.SetUpFolders();
    // In a process of its own: what writing it costs is not the window's memory.
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
            { QStringLiteral("prefill"), QDir(settings.DataFolder()).filePath(JournalStore::FileName()) })
        != 0) {
        std::fprintf(stderr, "the journal could not be filled\n");
        return 2;
    }
    MessageAnswerer answers;
    CountingForm form(
        settings, service ? QStringList { QStringLiteral("/qdkm") } : QStringList(), sim.portPath());
    form.resize(1100, 760);
    form.show();
    auto* journal = form.findChild<JournalPage*>();
    const char* mode = service ? "service" : "normal";
    QElapsedTimer clock;
    clock.start();
    double warm = 0, peak = 0, cpuAtWarm = 0;
    long last = 0, readBackAt = 0;
    while (form.cycles < cycles) {
        qApp->processEvents(QEventLoop::AllEvents, 50);
        for (; last < form.cycles; ++last)
            if (service)
                traces(form, last);
        if (journal && form.cycles >= readBackAt) {
            readBackAt += 5000;
            // A person reading the journal back to where the page stops holding rows.
            journal->refresh();
            while (journal->model()->canFetchMore(QModelIndex()))
                journal->model()->fetchMore(QModelIndex());
            journal->SG_dziennik->scrollToBottom();
        }
        peak = std::max(peak, rssMb());
        if (warm == 0 && form.cycles >= warmUp) {
            answers.timer.stop();
            warm = rssMb();
            cpuAtWarm = cpuSeconds();
            std::printf("%s mode: %.1f MB after %ld cycles (%.0f s)%s\n", mode, warm, form.cycles,
                clock.elapsed() / 1000.0, qPrintable(memoCounts(form)));
            std::fflush(stdout);
        }
    }
    const double end = rssMb();
    const double limit = service ? ServiceLimitMb : NormalLimitMb;
    const double growth = end - warm;
    const bool ok = peak < limit && growth < GrowthLimitMb;
    std::printf("%s mode: %.1f MB after %ld cycles (%.0f s, %.0f s of CPU after the warm-up)%s, journal page "
                "rows %d\n",
        mode, end, form.cycles, clock.elapsed() / 1000.0, cpuSeconds() - cpuAtWarm,
        qPrintable(memoCounts(form)), journal ? journal->model()->rowCount() : 0);
    std::printf(
        "%s mode: peak %.1f MB (limit %.0f MB), growth after the warm-up %+.1f MB (limit %.0f MB): %s\n",
        mode, peak, limit, growth, GrowthLimitMb, ok ? "passed" : "FAILED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("both");
    const long cycles = argc > 2 ? QByteArray(argv[2]).toLong() : 120000;
    const long warmUp = argc > 3 ? QByteArray(argv[3]).toLong() : 20000;
    if (mode == "prefill" && argc > 2)
        return prefill(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (mode != "both")
        return runMode(mode != "normal", cycles, warmUp);
    // Each mode in a fresh process, so one's memory does not count for the other.
    int failed = 0;
    for (const char* mode : { "normal", "service" }) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QString::fromLatin1(mode), QString::number(cycles), QString::number(warmUp) });
        child.waitForFinished(-1);
        failed += child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
    }
    std::printf("%s\n", failed ? "soak: FAILED" : "soak: passed");
    return failed ? 1 : 0;
}
