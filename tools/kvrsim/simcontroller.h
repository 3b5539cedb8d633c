#pragma once
// The simulated KVR-210: its memory, the PC link (login, time-out) and the
// replies to every request. Requests and replies are frame payloads (command
// code first); framing and the line are the server's business.
#include "link/shortbytes.h"
#include "livestate.h"
#include "protocol/catalogue.h"

#include <QByteArray>
#include <deque>
#include <set>

struct SimFrame {
    ShortBytes payload;
    int delayMs = 0; // extra wait before it goes out (on top of the turnaround)
};

struct SimControllerConfig {
    uint32_t serial = 123456;
    QByteArray firmware = "1.02 2016-05-20";
    int linkTimeoutMs = 30000;
    uint32_t seed = 1;
    qint64 uptimeOffsetSeconds = 0; // the controller was running before we started
};

class SimController
{
public:
    static constexpr int StatusLength = 83;
    static constexpr int SirenDeleteMs = 600; // below the PC's one-second repeat
    static constexpr uint8_t SirenDeleteProgress = 20;

    SimController(const SimControllerConfig& config, const MemoryImage& memory, qint64 nowMs);

    // Handles one request; its reply (if any) goes to the outbox.
    void handleRequest(const ShortBytes& request, qint64 nowMs);
    // Frames to send, in order; the outbox is emptied.
    std::deque<SimFrame> takeOutgoing();
    void sendUnasked(const ShortBytes& payload) { outbox_.push_back({ payload, 0 }); }

    // A device report for command 09: answers the request waiting now, or the next one.
    void queueReport(const ShortBytes& report);
    bool reportQueued() const { return !report_.isEmpty(); }

    bool linkEstablished(qint64 nowMs) const;
    MemoryImage& memory() { return memory_; }
    const MemoryImage& memory() const { return memory_; }
    LiveState& live() { return live_; }
    const SimControllerConfig& config() const { return config_; }
    // The status record as the next 02 would carry it (consumes the last event).
    ShortBytes statusReply(qint64 nowMs);
    // A worn memory cell: a write to it is acknowledged but not kept.
    void setStuck(int address, bool stuck);
    void clearStuck() { stuck_.clear(); }

private:
    void reply(const ShortBytes& payload, int delayMs = 0) { outbox_.push_back({ payload, delayMs }); }
    void error(uint8_t code) { reply(ShortBytes { Cmd::ErrorReply, code }); }
    void login(const ShortBytes& request);
    void readBlock(const ShortBytes& request);
    void writeBlock(const ShortBytes& request);
    void factoryReset(qint64 nowMs);
    ShortBytes levelsReply(uint8_t code);
    ShortBytes channelsReply(qint64 nowMs);
    void deleteSiren(const ShortBytes& request, qint64 nowMs);

    SimControllerConfig config_;
    MemoryImage memory_ {};
    LiveState live_;
    qint64 startMs_;
    bool loggedIn_ = false;
    qint64 lastRequestMs_;
    bool listening_ = false; // the last request was 09 and is still unanswered
    ShortBytes report_;
    std::deque<SimFrame> outbox_;
    std::set<int> stuck_;
};

// Firmware 1.01 and later honour state-sum outputs (version compared as text).
bool FirmwareHasOutputModes(const QByteArray& firmware);
