#pragma once
// Puts bytes on the line no faster than a UART at the given bit rate would
// (10 bits a byte), keeping pauses between pieces. Time is passed in, in
// microseconds of a monotonic clock.
#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <vector>

class LinePacer
{
public:
    explicit LinePacer(int baud);

    // frame: the whole frame to log when this piece starts it (else empty).
    void enqueue(const QByteArray& bytes, qint64 notBeforeUs, qint64 gapUs, const QByteArray& frame = {});

    struct Output {
        QByteArray bytes;
        std::vector<QByteArray> framesStarted;
    };
    // The bytes whose time has come.
    Output take(qint64 nowUs);
    // When take() will have something next; -1 when nothing is queued.
    qint64 nextWakeUs() const;
    bool idle() const { return queue_.empty(); }
    qint64 byteTimeUs() const { return byteUs_; }

private:
    struct Piece {
        QByteArray bytes;
        qint64 notBeforeUs = 0;
        qint64 gapUs = 0;
        QByteArray frame;
        bool started = false;
        int sent = 0;
        qint64 nextByteEndUs = 0;
    };
    qint64 startOf(const Piece& p) const;

    qint64 byteUs_;
    qint64 lineFreeUs_ = 0;
    std::deque<Piece> queue_;
};
