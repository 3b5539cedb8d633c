/*
 * Turns status replies, level payloads and link notes into JournalEvent and JournalLevelRow values
 * handed to the sink. status compares each reply with the one kept in last_ and emits one event
 * per changed output, input, siren, tamper, supply state, device flag bit and radio event. The
 * first reply after none is compared against a quiet baseline. Level samples go into per-slot
 * minute buckets, which close when the minute or the slot's serial changes; finishLevels flushes
 * them all on link loss or a controller change. Each entry point sets now_ from the clock first,
 * so all events of one reply share one time.
 */
#include "journal/journalrecorder.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "journal/journaltexts.h"
#include "protocol/levels.h"
#include "words/statustexts.h"

#include <algorithm>

JournalRecorder::JournalRecorder(
    JournalSink& sink, const ControllerMemory& memory, const NamesStore& names, Clock clock)
    : sink_(sink)
    , memory_(memory)
    , names_(names)
    , clock_(std::move(clock))
{
}

// An out-of-range kind or slot gives 0, the no-serial value. Otherwise the serial is read from the
// configuration image as loaded now.
uint32_t JournalRecorder::serialOf(int kind, int slot) const
{
    if (kind < 0 || kind > 3 || slot < 0 || slot >= ControllerMemory::SlotCount(kind))
        return 0;
    return ReadSerial(memory_.ConfigImage, ControllerMemory::SlotAddress(kind, slot));
}

QString JournalRecorder::nameOf(int kind, int slot) const
{
    if (kind < 0 || kind > 3 || slot < 0 || slot >= ControllerMemory::SlotCount(kind))
        return QString();
    return names_.SlotName(kind, slot, memory_.ConfigImage);
}

// Takes now_ and controller_ as they currently stand, so callers set now_ first.
JournalEvent JournalRecorder::event(JournalCode code, const QString& text) const
{
    JournalEvent e;
    e.timeMs = now_;
    e.controller = controller_;
    e.code = code;
    e.text = text;
    return e;
}

void JournalRecorder::deviceEvent(JournalCode code, int kind, int slot, const QString& text)
{
    JournalEvent e = event(code, text);
    e.deviceKind = kind;
    e.slot = slot;
    e.deviceSerial = serialOf(kind, slot);
    e.deviceName = nameOf(kind, slot);
    sink_.add(e);
}

// Stamped with controller_ as last set, which is 0 before any status reply.
void JournalRecorder::note(JournalCode code, const QString& detail)
{
    now_ = clock_();
    sink_.add(event(code, LinkEventText(code, detail)));
}

// The login reply's serial applies to this event only; controller_ itself is set by the next
// status.
void JournalRecorder::login(bool accepted, uint32_t serial)
{
    now_ = clock_();
    const JournalCode code = accepted ? JournalCode::Login : JournalCode::LoginRefused;
    JournalEvent e = event(code, LinkEventText(code));
    e.controller = serial;
    sink_.add(e);
}

void JournalRecorder::deviceNote(JournalCode code, int kind, int slot, uint32_t serial, const QString& name)
{
    now_ = clock_();
    JournalEvent e = event(code, LinkEventText(code, DeviceLabelText(kind, slot, name)));
    e.deviceKind = kind;
    e.slot = slot;
    e.deviceSerial = serial;
    e.deviceName = name;
    sink_.add(e);
}

// An empty frame means not connected; a frame that fromFrame does not parse is ignored.
void JournalRecorder::STATupdate(const ShortBytes& frame)
{
    if (frame.isEmpty())
        notConnected();
    else if (const std::optional<StatusReply> reply = StatusReply::fromFrame(frame))
        status(*reply);
}

// Acts only when a reply was kept, so repeated not-connected updates log LinkLost once. Buckets
// are closed first, while controller_ still names the lost controller, and supplyLow_ is reset so
// a low supply is reported again after reconnecting.
void JournalRecorder::notConnected()
{
    if (!last_)
        return;
    now_ = clock_();
    finishLevels();
    sink_.add(event(JournalCode::LinkLost, LinkEventText(JournalCode::LinkLost)));
    last_.reset();
    supplyLow_ = false;
}

// Each set bit of before XOR after is one changed slot; the loop ends once no higher bit remains.
// Example: before 0b0100 and after 0b0001 give slot 0 set and slot 2 cleared.
void JournalRecorder::maskChanges(const std::array<uint32_t, 4>& before, const std::array<uint32_t, 4>& after,
    JournalCode set, JournalCode cleared)
{
    for (int kind = 0; kind < 4; ++kind) {
        const uint32_t changed = before[size_t(kind)] ^ after[size_t(kind)];
        for (int slot = 0; changed >> slot; ++slot) {
            if (!(changed >> slot & 1))
                continue;
            const bool on = after[size_t(kind)] >> slot & 1;
            const JournalCode code = on ? set : cleared;
            deviceEvent(code, kind, slot,
                DeviceLabelText(kind, slot, nameOf(kind, slot)) + QStringLiteral(": ")
                    + DeviceFlagText(code));
        }
    }
}

void JournalRecorder::status(const StatusReply& r)
{
    // The panel refuses these; nothing in them is shown, so nothing is kept.
    if (!r.supported())
        return;
    now_ = clock_();
    // Another controller on the same line starts afresh.
    if (last_ && last_->serial != r.serial) {
        finishLevels();
        last_.reset();
        supplyLow_ = false;
    }
    controller_ = r.serial;
    StatusReply before;
    if (last_) {
        before = *last_;
    } else {
        sink_.add(event(JournalCode::Connected, LinkEventText(JournalCode::Connected)));
        // Whatever is on at connection is reported against a quiet controller;
        // the sirens' states are taken as they are.
        before.outputBits = 0xFF;
        before.sirens = r.sirens;
    }
    // Outputs come active-low: a clear bit is an output that is on (the
    // panel's orange, which sounds the OUT1 alarm).
    for (int i = 0; i < 8; ++i)
        if ((before.outputBits ^ r.outputBits) >> i & 1) {
            const bool on = !(r.outputBits >> i & 1);
            sink_.add(event(on ? JournalCode::OutputOn : JournalCode::OutputOff, OutputEventText(i, on)));
        }
    for (int i = 0; i < 2; ++i)
        if ((before.inputBits ^ r.inputBits) >> i & 1) {
            const bool on = r.inputBits >> i & 1;
            sink_.add(event(on ? JournalCode::InputOn : JournalCode::InputOff, InputEventText(i, on)));
        }
    for (int i = 0; i < 4; ++i) {
        const QString text = SirenStateText(r.sirens[size_t(i)]);
        // Siren states are compared by their text, so two raw states with the same text give no
        // event.
        if (text != SirenStateText(before.sirens[size_t(i)]))
            deviceEvent(JournalCode::SirenState, KindSiren, i,
                DeviceLabelText(KindSiren, i, nameOf(KindSiren, i)) + QStringLiteral(": ") + text);
    }
    // Only zero versus non-zero matters; a change between two non-zero values gives no event.
    if ((before.tamper != 0) != (r.tamper != 0))
        sink_.add(event(r.tamper ? JournalCode::ControllerTamperOpen : JournalCode::ControllerTamperClosed,
            ControllerTamperText(r.tamper)));
    // Low is reported once below LowSupplyRaw. Normal is reported only at LowSupplyRaw +
    // SupplyHysteresis or above, so a value hovering at the threshold logs one event, not many.
    if (!supplyLow_ && r.supplyRaw < LowSupplyRaw) {
        supplyLow_ = true;
        sink_.add(event(JournalCode::SupplyLow, SupplyEventText(r.supplyRaw, true)));
    } else if (supplyLow_ && r.supplyRaw >= LowSupplyRaw + SupplyHysteresis) {
        supplyLow_ = false;
        sink_.add(event(JournalCode::SupplyNormal, SupplyEventText(r.supplyRaw, false)));
    }
    maskChanges(
        before.tamperMask, r.tamperMask, JournalCode::DeviceTamperSet, JournalCode::DeviceTamperCleared);
    maskChanges(before.ftbMask, r.ftbMask, JournalCode::BatterySet, JournalCode::BatteryCleared);
    maskChanges(before.ftrMask, r.ftrMask, JournalCode::LinkTroubleSet, JournalCode::LinkTroubleCleared);
    // Input tamper memory is compared as kind 1 and the controller's own as kind 3. Kinds 0 and 2
    // are 0 on both sides, so they never change.
    maskChanges({ 0, before.tamperMemoryInputs, 0, before.tamperMemoryOwn },
        { 0, r.tamperMemoryInputs, 0, r.tamperMemoryOwn }, JournalCode::TamperMemorySet,
        JournalCode::TamperMemoryCleared);
    if (r.hasRadioEvent()) {
        const uint8_t record[5] = { 0xFF, 0xFF, r.radioEvent[0], r.radioEvent[1], r.radioEvent[2] };
        const QString text = DescribeDevice(true, record, memory_, names_).simplified();
        // radioEvent[0] and radioEvent[1] serve as the event's kind and slot.
        deviceEvent(JournalCode::RadioEvent, r.radioEvent[0], r.radioEvent[1], text);
    }
    // Kept only after every comparison, as the baseline for the next reply.
    last_ = r;
}

void JournalRecorder::levels(const ShortBytes& payload)
{
    now_ = clock_();
    const qint64 minute = now_ / 60000;
    // Byte 3 of each record is the index of the newest of three ring samples in bytes 0-2. An
    // index above 2 makes the record unusable, and the slot's history is forgotten.
    ForEachLevelRecord(payload, [&](int kind, int slot, const uint8_t* rec) {
        auto& last = records_[size_t(kind)][size_t(slot)];
        bool& seen = seen_[size_t(kind)][size_t(slot)];
        const int n = rec[3];
        if (n > 2) {
            seen = false;
            return;
        }
        // The ring's newest index moves on by one a sample; a whole new
        // ring with the same index shows as changed bytes.
        int fresh = 1;
        if (seen) {
            const int p = last[3];
            // Example: last index 1 and now 0 gives (0 - 1 + 3) % 3 = 2 new samples, taken oldest
            // first as rec[2] then rec[0]. A slot's first record counts only its newest sample.
            // The same index with the same bytes counts none.
            fresh = (n - p + 3) % 3;
            if (fresh == 0 && std::equal(rec, rec + 3, last.begin()) == false)
                fresh = 3;
        }
        for (int i = fresh - 1; i >= 0; --i)
            sample(kind, slot, rec[(n + 3 - i) % 3], minute);
        std::copy(rec, rec + 4, last.begin());
        seen = true;
    });
    // Any bucket still holding an earlier minute is closed, so a device that stopped reporting
    // still gets its minute written.
    for (int kind = 0; kind < 4; ++kind)
        for (int slot = 0; slot < 32; ++slot) {
            const Bucket& b = buckets_[size_t(kind)][size_t(slot)];
            if (b.count > 0 && b.minute != minute)
                closeBucket(kind, slot);
        }
}

// A zero sample is skipped. Restarting the bucket when the slot's serial changes keeps one row
// from mixing two devices.
void JournalRecorder::sample(int kind, int slot, uint8_t value, qint64 minute)
{
    if (value == 0)
        return;
    Bucket& b = buckets_[size_t(kind)][size_t(slot)];
    const uint32_t serial = serialOf(kind, slot);
    if (b.count > 0 && (b.minute != minute || b.serial != serial))
        closeBucket(kind, slot);
    if (b.count == 0) {
        b.minute = minute;
        b.serial = serial;
        b.min = b.max = value;
    }
    b.min = std::min<int>(b.min, value);
    b.max = std::max<int>(b.max, value);
    b.sum += value;
    ++b.count;
}

void JournalRecorder::closeBucket(int kind, int slot)
{
    Bucket& b = buckets_[size_t(kind)][size_t(slot)];
    if (b.count > 0)
        sink_.addLevels({ controller_, kind, slot, b.serial, b.minute, b.min, b.max, b.sum, b.count });
    b = Bucket();
}

void JournalRecorder::finishLevels()
{
    for (int kind = 0; kind < 4; ++kind)
        for (int slot = 0; slot < 32; ++slot)
            closeBucket(kind, slot);
    // Clearing seen_ makes each slot's next record count as one new sample instead of being
    // compared with old ring indexes.
    seen_ = {};
}
