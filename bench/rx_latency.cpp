// Time from the last byte of a reply written into a pseudo-terminal to the
// reply dispatcher being called, through TComm64's event thread, the hand-over
// to the owner thread and the frame assembly.
//   bench_rx_latency [frames]     (default 1000)
#include "link/comm64.h"
#include "link/frame.h"
#include "link/framelink.h"

#include <QCoreApplication>

#ifdef _WIN32
#include <cstdio>
// Without posix_openpt the bench only prints a note, and it returns 0 so that a run of all the
// benches does not fail here.
int main()
{
    std::puts("rx latency: needs a pseudo-terminal; not available on this platform");
    return 0;
}
#else
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Stamps the moment DispatchReply is called; the other callbacks do nothing.
struct TimingListener : FrameListener {
    Clock::time_point dispatchedAt;
    bool dispatched = false;
    void frameAccepted() override { }
    void DispatchReply(ShortBytes& rx) override
    {
        dispatchedAt = Clock::now();
        dispatched = true;
        rx.clear();
    }
    void linkTrace(const QString&) override { }
    void sendOnClosedPort() override { }
};

// write may take fewer bytes than it is given, so the loop retries with the remainder; a return of
// 0 or an error gives false.
bool writeAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    // The master side of a pseudo-terminal; TComm64 opens the slave side by its ptsname as if it
    // were a serial port.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    TComm64 comm;
    comm.setDeviceName(QString::fromLocal8Bit(::ptsname(master)));
    comm.setBaudRate(cbr4800);
    comm.setMonitorEvents(EventSet({ evRxChar, evTxEmpty }));
    TimingListener listener;
    FrameLink link(comm, listener);
    // Incoming-character events go from TComm64 to FrameLink, which assembles the frame and calls
    // the listener.
    comm.OnRxCharSignal = [&](TComm64* sender, int count) { link.CommRxCharSignal(sender, count); };
    if (!comm.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(comm.LastError()));
        return 1;
    }

    // A status-sized reply: code 02 and 40 bytes.
    ShortBytes payload { 0x02 };
    for (int i = 0; i < 40; ++i)
        payload.append(uint8_t(i * 7));
    const ShortBytes frame = BuildFrame(payload);
    // Every byte but the last. Only the last byte's path to DispatchReply is timed.
    const int head = frame.size() - 1;

    std::vector<double> micros;
    micros.reserve(size_t(frames));
    for (int k = 0; k < frames; ++k) {
        listener.dispatched = false;
        if (!writeAll(master, frame.data(), size_t(head)))
            return 1;
        // Waiting until FrameLink holds the first head bytes keeps their delivery out of the
        // measurement.
        while (link.Rx_Str.size() < head)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point sent = Clock::now();
        if (!writeAll(master, frame.data() + head, 1))
            return 1;
        while (!listener.dispatched)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        micros.push_back(std::chrono::duration<double, std::micro>(listener.dispatchedAt - sent).count());
    }
    comm.Close();
    ::close(master);

    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double v : micros)
        sum += v;
    // at(q) takes the element at floor(q·n), capped at n − 1. For 1000 frames, p99 is micros[990]
    // and the median is micros[500].
    auto at
        = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    std::printf("rx latency, last byte -> DispatchReply, %d frames of %d bytes\n", frames, frame.size());
    std::printf("  median %.1f us   mean %.1f us   p99 %.1f us   worst %.1f us\n", at(0.5),
        sum / double(micros.size()), at(0.99), micros.back());
    return 0;
}
#endif
