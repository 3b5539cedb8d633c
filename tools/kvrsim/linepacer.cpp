#include "linepacer.h"

#include <algorithm>

LinePacer::LinePacer(int baud)
    : byteUs_(baud > 0 ? std::max<qint64>(1, 10'000'000 / baud) : 0)
{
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
            const qint64 start = startOf(p);
            if (start > nowUs)
                break;
            p.started = true;
            p.nextByteEndUs = start + byteUs_;
            if (!p.frame.isEmpty())
                out.framesStarted.push_back(p.frame);
        }
        if (byteUs_ == 0) {
            out.bytes += p.bytes.mid(p.sent);
            lineFreeUs_ = nowUs;
            queue_.pop_front();
            continue;
        }
        // A byte reaches the other end when its stop bit has gone.
        while (p.sent < p.bytes.size() && p.nextByteEndUs <= nowUs) {
            out.bytes += p.bytes[p.sent++];
            lineFreeUs_ = p.nextByteEndUs;
            p.nextByteEndUs += byteUs_;
        }
        if (p.sent < p.bytes.size())
            break;
        queue_.pop_front();
    }
    return out;
}

qint64 LinePacer::nextWakeUs() const
{
    if (queue_.empty())
        return -1;
    const Piece& p = queue_.front();
    return p.started ? p.nextByteEndUs : startOf(p) + byteUs_;
}
