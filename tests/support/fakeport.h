#pragma once
// A SerialPort without hardware: records every write, serves queued input
// and counts purges, so the frame layer and the engine run in plain tests.
#include "link/framelink.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstring>

class FakePort : public SerialPort
{
public:
    bool open = true;
    bool failReads = false; // _Read_ reports a time-out
    bool failWrites = false; // _Write_ reports a time-out
    QByteArray input; // bytes waiting "in the driver"
    QByteArray written; // everything written, concatenated
    QList<QByteArray> writes; // one entry per _Write_ call
    int purges = 0;
    int receiveWanted = 1; // the frame layer's last hint

    bool Enabled() override { return open; }
    int _Write_(const uint8_t* buffer, int count) override
    {
        if (!open || failWrites)
            return -1;
        const QByteArray chunk(reinterpret_cast<const char*>(buffer), count);
        written += chunk;
        writes.append(chunk);
        return count;
    }
    int _Read_(uint8_t* buffer, int count) override
    {
        if (!open || failReads || input.isEmpty())
            return -1;
        const int n = std::min<int>(count, int(input.size()));
        std::memcpy(buffer, input.constData(), size_t(n));
        input.remove(0, n);
        return n;
    }
    void PurgeIn() override
    {
        input.clear();
        ++purges;
    }

    int InQueCount() override { return int(input.size()); }
    void SetReceiveWanted(int bytes) override { receiveWanted = bytes; }

    void feed(const QByteArray& bytes) { input += bytes; }
    int pending() const { return int(input.size()); }
    // The last frame written, or empty.
    QByteArray lastWrite() const { return writes.isEmpty() ? QByteArray() : writes.last(); }
    void clearWritten()
    {
        written.clear();
        writes.clear();
    }
};
