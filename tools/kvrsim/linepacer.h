#pragma once
// Puts bytes on the line no faster than a UART at the given bit rate would
// (10 bits a byte), keeping pauses between pieces. Every byte of a piece has
// its fixed moment, counted from the piece's start, so late wake-ups never
// add up. Time is passed in, in microseconds of a monotonic clock.
#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <vector>

class LinePacer
{
public:
    // chunk: bytes are handed over that many at a time, each group once its
    // last byte has gone (the last group of a piece may be smaller), as a
    // UART FIFO or a USB adapter delivers them.
    explicit LinePacer(int baud, int chunk = 1);

    // frame: the whole frame, given on the piece that ends it, to log once
    // its last byte has gone out (else empty).
    void enqueue(const QByteArray& bytes, qint64 notBeforeUs, qint64 gapUs, const QByteArray& frame = {});

    struct FrameEnd {
        QByteArray frame;
        qsizetype end = 0; // in Output::bytes, just past the frame's last byte
    };
    struct Output {
        QByteArray bytes;
        std::vector<FrameEnd> framesEnded;
    };
    // The bytes whose time has come.
    Output take(qint64 nowUs);
    // When take() will have something next; -1 when nothing is queued.
    qint64 nextWakeUs() const;
    bool idle() const { return queue_.empty(); }
    // When the first `bytes` bytes of a piece starting at startUs have gone.
    qint64 endOfBytes(qint64 startUs, qint64 bytes) const;

private:
    struct Piece {
        QByteArray bytes;
        qint64 notBeforeUs = 0;
        qint64 gapUs = 0;
        QByteArray frame;
        bool started = false;
        qint64 startUs = 0;
        int sent = 0;
    };
    qint64 startOf(const Piece& p) const;

    // Where the group that holds the next byte of p ends.
    int groupEnd(const Piece& p) const;

    int baud_;
    int chunk_;
    qint64 lineFreeUs_ = 0;
    std::deque<Piece> queue_;
};
