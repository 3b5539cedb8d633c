#pragma once
// Turns what the controller reports into journal rows: one event per change
// of a status reply, the link's and the programming's events, and the level
// samples of replies 06 and 07 reduced per device and minute.
#include "journal/journalevent.h"
#include "link/shortbytes.h"
#include "protocol/statusreply.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class ControllerMemory;
class NamesStore;

class JournalRecorder
{
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    // Devices are named from the configuration loaded at the time.
    JournalRecorder(JournalSink& sink, const ControllerMemory& memory, const NamesStore& names, Clock clock);

    // A status reply's whole frame, or empty for the not-connected state
    // (as the status panel gets it).
    void STATupdate(const ShortBytes& frame);
    void status(const StatusReply& reply);
    void notConnected();
    // Payload of a reply 06 or 07.
    void levels(const ShortBytes& payload);
    // Link and programming events.
    void note(JournalCode code, const QString& detail = QString());
    // A login's outcome; its reply names the controller before a status does.
    void login(bool accepted, uint32_t serial);
    // A device event (enrolment, deletion).
    void deviceNote(JournalCode code, int kind, int slot, uint32_t serial, const QString& name);
    // Hands over the level minutes still open.
    void finishLevels();

    uint32_t controller() const { return controller_; }

private:
    struct Bucket {
        qint64 minute = -1;
        uint32_t serial = 0;
        int min = 0, max = 0, count = 0;
        qint64 sum = 0;
    };

    JournalEvent event(JournalCode code, const QString& text) const;
    void deviceEvent(JournalCode code, int kind, int slot, const QString& text);
    void maskChanges(const std::array<uint32_t, 4>& before, const std::array<uint32_t, 4>& after,
        JournalCode set, JournalCode cleared);
    void sample(int kind, int slot, uint8_t value, qint64 minute);
    void closeBucket(int kind, int slot);
    uint32_t serialOf(int kind, int slot) const;
    QString nameOf(int kind, int slot) const;

    JournalSink& sink_;
    const ControllerMemory& memory_;
    const NamesStore& names_;
    Clock clock_;
    qint64 now_ = 0;
    uint32_t controller_ = 0;
    std::optional<StatusReply> last_;
    bool supplyLow_ = false;
    // Level records as last received (4 bytes each), and the open minute.
    std::array<std::array<std::array<uint8_t, 4>, 32>, 4> records_ {};
    std::array<std::array<bool, 32>, 4> seen_ {};
    std::array<std::array<Bucket, 32>, 4> buckets_ {};
};
