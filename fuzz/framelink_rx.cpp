// Receive assembly under arbitrary byte streams cut into arbitrary receive
// events: never a read outside the buffer, never a dispatch of an unchecked
// frame, and the buffer never grows past its bound.
#include "../tests/support/fakeport.h"
#include "link/frame.h"
#include "link/framelink.h"

#include <algorithm>
#include <cstdlib>

namespace
{

struct CheckingListener : FrameListener {
    bool emptyOnDispatch = true;
    void frameAccepted() override { }
    void DispatchReply(ShortBytes& rx) override
    {
        const bool aligned = rx.size() >= 6 && rx[0] == 0xFF && rx[1] == 0xFF;
        if (!aligned || rx[2] < 3 || rx[2] > MaxReceivedLength || rx.size() < rx[2] + 3 || !CheckFrameSum(rx))
            std::abort();
        if (emptyOnDispatch)
            rx.clear();
    }
    void linkTrace(const QString&) override { }
    void sendOnClosedPort() override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakePort port;
    CheckingListener listener;
    FrameLink link(port, listener);
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++];
        const size_t want = (op & 0x3F) == 0x3F ? size - i : size_t(op & 0x3F);
        const size_t n = std::min(want, size - i);
        const QByteArray chunk(reinterpret_cast<const char*>(data + i), qsizetype(n));
        switch (op >> 6) {
        case 0:
        case 1: // one receive event with the exact count
            i += n;
            port.feed(chunk);
            link.CommRxCharSignal(nullptr, port.pending());
            break;
        case 2: // a count that is stale (larger or smaller than what is queued)
            i += n;
            port.feed(chunk);
            link.CommRxCharSignal(nullptr, int(n) * 3 - port.pending());
            break;
        default:
            switch (op & 0x03) {
            case 0: // the engine sends a request in between
                link.SendFrame(ShortBytes::fromByteArray(chunk.left(8)));
                i += std::min<size_t>(n, 8);
                break;
            case 1: port.failReads = !port.failReads; break;
            case 2: listener.emptyOnDispatch = !listener.emptyOnDispatch; break;
            default: link.HandleReceived(); break;
            }
        }
        if (link.Rx_Str.size() > 201)
            std::abort();
    }
    return 0;
}
