#pragma once
// A command engine on a fake port with a recording host: tests feed reply
// payloads, call the timer handlers directly and look at the requests sent.
#include "config/controllermemory.h"
#include "fakeport.h"
#include "link/frame.h"
#include "protocol/commandengine.h"
#include "recordinghost.h"

#include <QList>
#include <memory>

struct EngineHarness {
    FakePort port;
    RecordingHost host;
    ControllerIdentity identity;
    ControllerMemory memory { identity };
    CommandEngine engine { port, memory, identity, host };
    QList<int> delays;

    EngineHarness()
    {
        engine.Delay = [this](int ms) { delays << ms; };
    }

    // Delivers one frame with the given payload as the port would.
    void reply(const ShortBytes& payload)
    {
        const ShortBytes f = BuildFrame(payload);
        port.feed(f.toByteArray());
        engine.Link.CommRxCharSignal(nullptr, port.pending());
    }
    void reply(std::initializer_list<uint8_t> payload) { reply(ShortBytes(payload)); }
    void replyHex(const char* hex) { reply(ShortBytes::fromByteArray(QByteArray::fromHex(hex))); }

    // Payloads of every frame written so far, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const QByteArray& w : port.writes)
            if (w.size() >= 5)
                out << w.mid(3, w.size() - 5);
        return out;
    }
    QByteArray lastSent() const
    {
        const auto s = sent();
        return s.isEmpty() ? QByteArray() : s.last();
    }
    int sentCount() const { return int(port.writes.size()); }
    void tick() { engine.RW_TimerTimer(); }

    // A status reply of the full layout (serial 0x010203, firmware 1.01 2016-05-20).
    static ShortBytes statusPayload()
    {
        QByteArray p(83, '\0');
        p[0] = 0x02;
        p[1] = 0x01;
        p[2] = 0x02;
        p[3] = 0x03;
        p.replace(4, 11,
            "1012016"
            "0520");
        p[70] = p[71] = p[72] = char(0xFF);
        return ShortBytes::fromByteArray(p);
    }
    static ShortBytes filled(uint8_t code, int length)
    {
        ShortBytes s { code };
        while (s.size() < length)
            s.append(0);
        return s;
    }
};

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
