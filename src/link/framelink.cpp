#include "link/framelink.h"

#include "link/frame.h"

#include <algorithm>
#include <array>

namespace
{

constexpr int ReadChunk = 10000; // local receive buffer; the driver queue is far smaller
constexpr int TrimAbove = 200; // Rx_Str is trimmed 4 bytes at a time above this length
constexpr int TrimStep = 4;
constexpr uint8_t LoginCode = 0x05;

const QString TxPrefix = QStringLiteral("Tx       : ");
const QString RxOkPrefix = QStringLiteral("Rx CRC OK: ");
const QString WrongCrcPrefix = QStringLiteral("WRONG CRC   : ");
const QString OverflowLine = QStringLiteral(">> rx buffer overflow !!!");

// The login frame carries the service password in bytes 4..7; the trace
// must never show it, so those payload bytes are written as "** ".
QString TxDump(const ShortBytes& frame, int payloadLength)
{
    if (frame.size() < 4 || frame[3] != LoginCode)
        return HexDump(frame);
    const int firstSecret = 4;
    const int lastSecret = std::min(7, 3 + payloadLength - 1);
    QString out = HexDump(frame.data(), firstSecret);
    for (int i = firstSecret; i <= lastSecret; ++i)
        out += QStringLiteral("** ");
    const int rest = std::max(firstSecret, lastSecret + 1);
    out += HexDump(frame.data() + rest, frame.size() - rest);
    return out;
}

// FF FF and a length byte that can start a frame (at least 3 bytes in b).
bool HeadStartsFrame(const ShortBytes& b)
{
    return b[0] == FrameStart && b[1] == FrameStart && b[2] >= MinFrameLength && b[2] <= MaxReceivedLength;
}

} // namespace

uint32_t LinkLamp::NextColour(uint32_t current)
{
    if (current == Teal)
        return Teal;
    if (current == Green)
        return SecondGreen;
    return Green;
}

FrameLink::FrameLink(SerialPort& port, FrameListener& listener)
    : port_(port)
    , listener_(listener)
{
}

void FrameLink::SendFrame(const ShortBytes& command)
{
    const ShortBytes frame = BuildFrame(command);
    if (frame.isEmpty())
        return; // its length byte could not say how long it is
    if (!port_.Enabled()) {
        listener_.sendOnClosedPort();
        return;
    }
    // An old partial reply must never be joined to the answer of this request,
    // neither the part read nor a part the port still holds.
    Rx_Str.clear();
    if (port_.InQueCount() > 0)
        port_.PurgeIn();
    port_.SetReceiveWanted(BytesToProgress());
    if (port_._Write_(frame.data(), frame.size()) != frame.size()) {
        // Not on the line: no "Tx" line; a port that went away is closed by
        // its component, which reports why.
        if (!port_.Enabled())
            listener_.sendOnClosedPort();
        return;
    }
    if (listener_.linkTraceWanted())
        listener_.linkTrace(TraceStamp() + TxPrefix + TxDump(frame, command.size()));
}

void FrameLink::CommRxCharSignal(void* /*Sender*/, int Count)
{
    if (Count <= 0 || !port_.Enabled())
        return;
    std::array<uint8_t, ReadChunk> buffer;
    const int wanted = std::min(Count, ReadChunk);
    const int got = port_._Read_(buffer.data(), wanted);
    if (got <= 0) {
        port_.PurgeIn();
        Rx_Str.clear();
        return;
    }
    const int n = std::min(got, wanted);
    for (int i = 0; i < n; ++i) {
        while (Rx_Str.size() > TrimAbove)
            Rx_Str.removeFirst(TrimStep);
        if (Rx_Str.isFull())
            listener_.linkTrace(OverflowLine);
        else
            Rx_Str.append(buffer[size_t(i)]);
    }
    HandleReceived();
    // A wakeup per byte costs more than the whole frame's handling.
    if (port_.Enabled())
        port_.SetReceiveWanted(BytesToProgress());
}

int FrameLink::BytesToProgress() const
{
    const ShortBytes& b = Rx_Str;
    if (b.size() < 5)
        return 5 - b.size();
    if (HeadStartsFrame(b))
        return std::max(1, b[2] + 3 - b.size());
    return 1;
}

void FrameLink::HandleReceived()
{
    ShortBytes& b = Rx_Str;
    // Keeps going while there is a byte to drop or a whole frame to check, so
    // a good frame behind noise or a spoiled frame never waits for more input.
    for (;;) {
        if (b.size() < 4)
            return;
        // A length below 3 holds no payload and never starts a frame.
        while (b.size() > 4 && !HeadStartsFrame(b))
            b.removeFirst(1);
        if (b.size() < 5)
            return;
        const int L = b[2];
        if (L < MinFrameLength) {
            b.removeFirst(1);
            continue;
        }
        if (b.size() < L + 3)
            return;
        if (!CheckFrameSum(b)) {
            if (listener_.linkTraceWanted())
                listener_.linkTrace(TraceStamp() + WrongCrcPrefix + HexDump(b));
            b.removeFirst(1);
            continue;
        }
        listener_.frameAccepted();
        if (listener_.linkTraceWanted())
            listener_.linkTrace(TraceStamp() + RxOkPrefix + HexDump(b));
        listener_.DispatchReply(b);
        return;
    }
}
