#include "linepacer.h"

#include <algorithm>

LinePacer::LinePacer(int baud, int chunk)
    : baud_(std::max(0, baud))
    , chunk_(std::max(1, chunk))
{
}

int LinePacer::groupEnd(const Piece& p) const
{
    return int(std::min<qsizetype>(p.sent + chunk_, p.bytes.size()));
}

void LinePacer::enqueue(const QByteArray& bytes, qint64 notBeforeUs, qint64 gapUs, const QByteArray& frame)
{
    if (bytes.isEmpty())
        return;
    Piece p;
    p.bytes = bytes;
    p.notBeforeUs = notBeforeUs;
    p.gapUs = gapUs;
    p.frame = frame;
    queue_.push_back(p);
}

qint64 LinePacer::endOfBytes(qint64 startUs, qint64 bytes) const
{
    // Exact to the microsecond: 10 bits a byte, so 4800 bit/s is 2083.33 us.
    return baud_ == 0 ? startUs : startUs + bytes * 10'000'000 / baud_;
}

qint64 LinePacer::startOf(const Piece& p) const
{
    return std::max(p.notBeforeUs, lineFreeUs_ + p.gapUs);
}

LinePacer::Output LinePacer::take(qint64 nowUs)
{
    Output out;
    while (!queue_.empty()) {
        Piece& p = queue_.front();
        if (!p.started) {
            p.startUs = startOf(p);
            if (p.startUs > nowUs)
                break;
            p.started = true;
        }
        // A byte reaches the other end when its stop bit has gone, a group
        // when its last byte has.
        while (p.sent < p.bytes.size() && endOfBytes(p.startUs, groupEnd(p)) <= nowUs) {
            const int end = groupEnd(p);
            out.bytes += p.bytes.mid(p.sent, end - p.sent);
            p.sent = end;
        }
        if (p.sent < p.bytes.size())
            break;
        // Unpaced, the line is free when the bytes were handed over.
        lineFreeUs_ = baud_ == 0 ? nowUs : endOfBytes(p.startUs, p.sent);
        if (!p.frame.isEmpty())
            out.framesEnded.push_back({ p.frame, out.bytes.size() });
        queue_.pop_front();
    }
    return out;
}

qint64 LinePacer::nextWakeUs() const
{
    if (queue_.empty())
        return -1;
    const Piece& p = queue_.front();
    if (p.started)
        return endOfBytes(p.startUs, groupEnd(p));
    return endOfBytes(startOf(p), std::min<qsizetype>(chunk_, p.bytes.size()));
}
