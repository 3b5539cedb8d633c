// Full read and one-byte write against kvrsim paced at 4800 bit/s, compared
// with the time the bytes need on the line; and the delay from a reply's last
// byte to the next request, seen from the PC (receive to write) and on the
// line (kvrsim's log: end of its reply to the arrival of our next request).
// The TARGETS block at the end holds the figures that count.
//
//   bench_transfer [reads] [baud] [socket|rfc2217]   (defaults 5 and 4800;
//                  baud 0 = unpaced; the third puts Debian's ser2net between
//                  us and kvrsim, on loopback, and opens it by that network name)
//   KVRSIM_LOG=FILE keeps kvrsim's log there for a closer look;
//   KVR_CHARDELAY=1 leaves ser2net's character delay on (its default).
#include "link/comm64.h"
#include "link/frame.h"
#include "protocol/commandengine.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
int Baud = 4800;
double ByteUs = 10.0 * 1e6 / 4800;

// Forwards to the real port and notes when replies complete and requests go out.
class TimingPort : public SerialPort
{
public:
    TimingPort(SerialPort& inner, QElapsedTimer& clock)
        : inner_(inner)
        , clock_(clock)
    {
    }
    bool Enabled() override { return inner_.Enabled(); }
    int _Write_(const uint8_t* b, int n) override
    {
        const qint64 t = clock_.nsecsElapsed();
        if (replyBytes > 1 && firstReadNs >= 0)
            usPerByte.push_back(double(lastReadNs - firstReadNs) / 1000.0 / (replyBytes - 1));
        firstReadNs = -1;
        replyBytes = 0;
        // Longer gaps are the pause after a transfer or a timer repeat, not latency.
        if (lastReadNs >= 0 && t - lastReadNs < 400000000)
            readToWriteUs.push_back(double(t - lastReadNs) / 1000.0);
        writes.push_back({ t, lastReadNs });
        lastReadNs = -1;
        return inner_._Write_(b, n);
    }
    int _Read_(uint8_t* b, int n) override
    {
        const int got = inner_._Read_(b, n);
        lastReadNs = clock_.nsecsElapsed();
        if (firstReadNs < 0 && got > 0) {
            firstReadNs = lastReadNs;
            replyBytes = 1 - got; // counts the bytes after the first read's last one
        }
        replyBytes += std::max(got, 0);
        return got;
    }
    void PurgeIn() override { inner_.PurgeIn(); }
    int InQueCount() override { return inner_.InQueCount(); }
    void SetReceiveWanted(int bytes) override { inner_.SetReceiveWanted(bytes); }

    qint64 lastReadNs = -1;
    std::vector<double> readToWriteUs;
    std::vector<double> usPerByte; // arrival pace of the bytes of each reply
    struct Write {
        qint64 atNs;
        qint64 lastReadNs; // -1 when nothing came before it
    };
    std::vector<Write> writes; // every request, in order
    qint64 firstReadNs = -1;
    int replyBytes = 0;

private:
    SerialPort& inner_;
    QElapsedTimer& clock_;
};

class BenchHost : public EngineHost
{
public:
    CommandEngine* engine = nullptr;
    QElapsedTimer* clock = nullptr;
    qint64 startNs = 0, endNs = 0;
    bool done = false;

    void STATupdate(const ShortBytes& f) override
    {
        if (f.size() < 18 || !engine)
            return;
        const QByteArray p = f.mid(3, 15).toByteArray();
        engine->Conn.Identified(QString::fromLatin1(p.mid(4, 1) + "." + p.mid(5, 2) + " " + p.mid(7, 4) + "-"
                                    + p.mid(11, 2) + "-" + p.mid(13, 2)),
            false);
    }
    void Memo1Add(const QString&) override { }
    void Memo4Add(const QString&) override { }
    void Memo5Add(const QString&) override { }
    void DecodeTraceA0(const ShortBytes&) override { }
    void DecodeTrace90(const ShortBytes&) override { }
    MsgAnswer MessageDlg(const QString&, MsgKind, MsgButtons) override { return MsgAnswer::No; }
    void PBar_set(int, int) override { startNs = clock->nsecsElapsed(); }
    void PBar_clr() override
    {
        endNs = clock->nsecsElapsed();
        done = true;
    }
    void PBar_position(int) override { }
    void Update_() override { }
    void BlinkLamp() override { }
    void Rx_NEW_DEVICE(const ShortBytes&) override { }
    void LevelReply(const ShortBytes&) override { }
    void RfLevel(uint8_t) override { }
    void Wykres(const ShortBytes&) override { }
    void SirenDeleted(int, int, uint32_t) override { }
    ShortBytes RawCommand() override { return ShortBytes { 0x02 }; }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), p * double(v.size() - 1) + 0.5))];
}

// From kvrsim's log: for each request, the time since the end of the reply before it.
struct LineGap {
    double gapUs;
    double replyEndUs; // kvrsim's clock
    double requestUs;
    size_t request; // the how-many-th request kvrsim received
};

std::vector<LineGap> lineGaps(const QString& logPath, size_t& requests)
{
    QFile f(logPath);
    std::vector<LineGap> gaps;
    requests = 0;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return gaps;
    double replyEndUs = -1;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() < 3)
            continue;
        const double us = parts[0].toDouble() * 1e6;
        if (parts[1] == "TX") {
            replyEndUs = us; // stamped when its last byte has gone
        } else if (parts[1] == "RX") {
            // Longer gaps are the pause after a transfer or a timer repeat, not latency.
            if (replyEndUs >= 0 && us - replyEndUs < 400e3)
                gaps.push_back({ us - replyEndUs, replyEndUs, us, requests });
            replyEndUs = -1;
            ++requests;
        }
    }
    return gaps;
}

// Splits the worst line gaps into their legs: kvrsim's last byte to our last
// read, our read to our write, our write to kvrsim's read. Our clock is put on
// kvrsim's by the fastest request seen, so the last leg is counted from zero.
void printWorstGaps(std::vector<LineGap> gaps, size_t requests, const TimingPort& port)
{
    if (gaps.empty() || requests != port.writes.size()) {
        std::printf(
            "  (no breakdown: %zu requests in kvrsim's log, %zu written)\n", requests, port.writes.size());
        return;
    }
    std::vector<double> requestUs(requests, 0);
    for (const LineGap& g : gaps)
        requestUs[g.request] = g.requestUs;
    double offsetUs = 1e300;
    for (const LineGap& g : gaps)
        offsetUs = std::min(offsetUs, g.requestUs - double(port.writes[g.request].atNs) / 1000);
    std::sort(gaps.begin(), gaps.end(), [](const LineGap& a, const LineGap& b) { return a.gapUs > b.gapUs; });
    std::printf("  worst: to our read + our handling + to kvrsim's read (ms)\n");
    for (size_t i = 0; i < std::min<size_t>(3, gaps.size()); ++i) {
        const LineGap& g = gaps[i];
        const TimingPort::Write& w = port.writes[g.request];
        if (w.lastReadNs < 0)
            continue;
        const double readUs = double(w.lastReadNs) / 1000 + offsetUs;
        const double writeUs = double(w.atNs) / 1000 + offsetUs;
        std::printf("    %7.3f = %7.3f + %7.3f + %7.3f\n", g.gapUs / 1000, (readUs - g.replyEndUs) / 1000,
            (writeUs - readUs) / 1000, (g.requestUs - writeUs) / 1000);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (argc > 2) {
        Baud = std::max(0, atoi(argv[2]));
        ByteUs = Baud > 0 ? 10.0 * 1e6 / Baud : 0.0;
    }
    const QString network = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!network.isEmpty() && network != QLatin1String("socket") && network != QLatin1String("rfc2217")) {
        std::fprintf(stderr, "the third argument is socket or rfc2217\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString logPath = qEnvironmentVariableIsSet("KVRSIM_LOG")
        ? qEnvironmentVariable("KVRSIM_LOG")
        : dir.filePath(QStringLiteral("kvrsim.log"));

    QProcess sim;
    sim.start(QStringLiteral(KVRSIM_PATH),
        { QStringLiteral("--baud"), QString::number(Baud), QStringLiteral("--demo"), QStringLiteral("--log"),
            logPath });
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "kvrsim did not start\n");
        return 1;
    }
    const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!first.startsWith(QLatin1String("PORT "))) {
        std::fprintf(stderr, "kvrsim said: %s\n", qPrintable(first));
        return 1;
    }

    QString portName = first.mid(5);
    QProcess server;
    if (!network.isEmpty()) {
        const int tcp = 47000 + int(QCoreApplication::applicationPid() % 1000);
        QFile config(dir.filePath(QStringLiteral("ser2net.yaml")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        // ser2net by default holds what the line brings until it has been
        // quiet for two characters (up to 20 ms a reply): a server setting,
        // switched off here so that the figures are ours. KVR_CHARDELAY=1
        // keeps the default, to see what it costs.
        const bool chardelay = qEnvironmentVariableIntValue("KVR_CHARDELAY") != 0;
        config.write(
            QStringLiteral("%YAML 1.1\n---\nconnection: &kvrsim\n  accepter: %1tcp,127.0.0.1,%2\n"
                           "  connector: serialdev,%3,4800n81,local\n%4")
                .arg(network == QLatin1String("rfc2217") ? QStringLiteral("telnet(rfc2217),") : QString())
                .arg(tcp)
                .arg(portName)
                .arg(chardelay ? QString() : QStringLiteral("  options:\n    chardelay: false\n"))
                .toUtf8());
        config.close();
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        server.start(
            QStringLiteral("ser2net"), { QStringLiteral("-n"), QStringLiteral("-c"), config.fileName() });
        if (!server.waitForStarted(5000) || server.waitForFinished(500)) {
            std::fprintf(stderr, "ser2net did not start (scripts/kvr installs it)\n");
            return 1;
        }
        portName = QStringLiteral("%1://127.0.0.1:%2").arg(network).arg(tcp);
    }

    QElapsedTimer clock;
    clock.start();
    TComm64 comm;
    TimingPort port(comm, clock);
    BenchHost host;
    host.clock = &clock;
    ControllerIdentity identity;
    ControllerMemory memory(identity);
    CommandEngine engine(port, memory, identity, host);
    host.engine = &engine;
    comm.setDeviceName(portName);
    comm.setBaudRate(cbr4800);
    comm.OnRxCharSignal = [&](TComm64*, int count) { engine.Link.CommRxCharSignal(&comm, count); };
    if (!comm.Open()) {
        std::fprintf(
            stderr, "cannot open %s: %s\n", qPrintable(comm.DeviceName()), qPrintable(comm.LastError()));
        return 1;
    }
    engine.RW_Timer.start();
    if (!waitFor([&] { return engine.Conn.Connected; }, 20000)) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }

    // Bytes on the line for one full read: requests of 9 bytes, replies of n + 9.
    int requestBytes = 0, replyBytes = 0;
    for (int a = 0x1000; a < 0x1400; a += 128) {
        requestBytes += 9;
        replyBytes += 128 + 9;
    }
    const double replyWireMs = replyBytes * ByteUs / 1000.0;
    const double bothWireMs = (requestBytes + replyBytes) * ByteUs / 1000.0;

    std::vector<double> readMs;
    port.readToWriteUs.clear();
    for (int i = 0; i < reads; ++i) {
        waitFor([&] { return engine.NothingQueued(); }, 5000);
        host.done = false;
        engine.Transfer.TB_RDClick();
        if (!waitFor([&] { return host.done; }, 30000)) {
            std::fprintf(stderr, "read %d did not finish\n", i);
            return 1;
        }
        readMs.push_back(double(host.endNs - host.startNs) / 1e6);
    }
    const std::vector<double> pcUs = port.readToWriteUs;

    // One changed byte.
    waitFor([&] { return engine.NothingQueued(); }, 5000);
    memory.ConfigImage[0x1200] ^= 0xFF;
    host.done = false;
    engine.Transfer.TB_WRClick();
    waitFor([&] { return host.done; }, 30000);
    const double writeMs = double(host.endNs - host.startNs) / 1e6;

    comm.Close();
    if (server.state() == QProcess::Running) {
        server.terminate();
        server.waitForFinished(3000);
    }
    sim.write("quit\n");
    sim.waitForFinished(3000);
    size_t requests = 0;
    const std::vector<LineGap> gaps = lineGaps(logPath, requests);
    std::vector<double> lineUs;
    for (const LineGap& g : gaps)
        lineUs.push_back(g.gapUs);

    // Our requests cross the pseudo-terminal at once; only kvrsim's replies
    // take line time here, so they and the pause are what a read can cost.
    const double readRefMs = replyWireMs + 500;
    const double readMedianMs = percentile(readMs, 0.5);
    const double readOverPct = 100.0 * (readMedianMs / readRefMs - 1);
    const double gapMedianMs = percentile(lineUs, 0.5) / 1000;
    const double gapWorstMs = percentile(lineUs, 1.0) / 1000;
    const auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };

    std::printf("full read (1024 bytes, 8 blocks of 128), %d runs, port %s\n", reads, qPrintable(portName));
    std::printf("  line time of kvrsim's replies + 500 ms pause %8.1f ms   <- reference\n", readRefMs);
    std::printf("  (a real line also carries our requests:       %8.1f ms)\n", bothWireMs + 500);
    std::printf("  measured median / worst                       %8.1f / %.1f ms\n", readMedianMs,
        percentile(readMs, 1.0));
    std::printf("one-byte write: %.1f ms (kvrsim's 9-byte reply %.1f ms + 500 ms pause; "
                "our 10-byte request %.1f ms on a real line)\n",
        writeMs, 9 * ByteUs / 1000.0, 10 * ByteUs / 1000.0);
    std::printf("reply to next request, PC side (receive -> write), %zu samples\n", pcUs.size());
    std::printf(
        "  median %.3f ms, worst %.3f ms\n", percentile(pcUs, 0.5) / 1000, percentile(pcUs, 1.0) / 1000);
    if (Baud > 0)
        std::printf("kvrsim's pace as received: median %.1f us a byte (nominal %.1f)\n",
            percentile(port.usPerByte, 0.5), ByteUs);
    std::printf(
        "reply to next request on the line (kvrsim's log: last byte out to request in), %zu samples\n",
        lineUs.size());
    const auto over10 = std::count_if(lineUs.begin(), lineUs.end(), [](double us) { return us >= 10000; });
    std::printf("  median %.3f ms, 95 %% %.3f ms, worst %.3f ms; %td of %zu at 10 ms or more\n", gapMedianMs,
        percentile(lineUs, 0.95) / 1000, gapWorstMs, over10, lineUs.size());
    printWorstGaps(gaps, requests, port);

    if (Baud == 0) {
        std::printf("\nTARGETS apply at a paced line only (run with a baud rate)\n");
        return 0;
    }
    // A busy machine stalls either program now and then; say how busy it was.
    QFile load(QStringLiteral("/proc/loadavg"));
    const QString loadText = load.open(QIODevice::ReadOnly)
        ? QStringLiteral("   (load average %1)")
              .arg(QString::fromLatin1(load.readLine()).section(QLatin1Char(' '), 0, 2))
        : QString();
    std::printf("\nTARGETS%s\n", qPrintable(loadText));
    if (!network.isEmpty()) {
        // A device server adds its own gathering delay to every reply.
        const double pcMedianMs = percentile(pcUs, 0.5) / 1000;
        std::printf("  full read at most 1.05 x the reference:  %.3f x            %s\n",
            readMedianMs / readRefMs, verdict(readMedianMs <= 1.05 * readRefMs));
        std::printf("  reply to request, PC side, median < 1 ms:  %.3f ms          %s\n", pcMedianMs,
            verdict(!pcUs.empty() && pcMedianMs < 1));
        return 0;
    }
    std::printf("  full read within 3 %% of the reference:  median %+.2f %%          %s\n", readOverPct,
        verdict(std::abs(readOverPct) <= 3.0));
    std::printf("  reply to request on the line, median < 2 ms, worst < 10 ms:  %.3f / %.3f ms   %s\n",
        gapMedianMs, gapWorstMs, verdict(!lineUs.empty() && gapMedianMs < 2 && gapWorstMs < 10));
    return 0;
}
