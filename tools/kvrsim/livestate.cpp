/*
 * Keeps the simulated controller's running state and moves it forward from the times callers pass
 * in. Each event entry point (remoteKey, detectorEvent, setInput, sirenControl, configureSirens)
 * and takeSirenState first calls advance, so timed outputs, siren configuration and supervision
 * signals catch up before anything is applied or read. An output is either a plain bit switched by
 * applyAction, with an optional off time, or a state-sum output worked out when it is read, from
 * violated detectors and latched keys. The memory image is passed into each call that needs it and
 * is not kept, so advance notices a changed serial in a slot and starts that device over. One
 * seeded generator drives all level noise and timing jitter, so the same seed and the same calls
 * repeat a run.
 */
#include "livestate.h"

#include <algorithm>

namespace
{
// Supervision signals come SupervisionMs plus up to SupervisionJitterMs apart, so 12 to 18 s.
constexpr int SupervisionMs = 12000;
constexpr int SupervisionJitterMs = 6000;
// How long after a radio event rfLevel keeps reporting that event's level instead of noise.
constexpr int RfEventShowMs = 400;
constexpr int NoiseFloor = 102; // -dBm

int slotCount(int kind)
{
    return ControllerMemory::SlotCount(kind);
}

uint32_t serialOf(const MemoryImage& image, int kind, int slot)
{
    return ReadSerial(image, ControllerMemory::SlotAddress(kind, slot));
}

// Actions 5 to 8 have fixed times. Actions 9 to 16 read a seconds value from the output timer
// table, two bytes per entry, so action 11 reads at OutputTimers + 4. A zero or negative time, and
// any other action, gives PulseMs.
qint64 actionDurationMs(const MemoryImage& image, int action)
{
    switch (action) {
    case 5: return 2000;
    case 6: return 10000;
    case 7: return 30000;
    case 8: return 60000;
    default: break;
    }
    if (action >= 9 && action <= 16) {
        const int seconds = ReadTime(image, Mem::OutputTimers + 2 * (action - 9));
        return seconds > 0 ? qint64(seconds) * 1000 : LiveState::PulseMs;
    }
    return LiveState::PulseMs;
}
} // namespace

// Model 1 takes tamper from bit 0, and violation from bit 2 when bit 1 is set, else from bit 3.
// Model 6 looks only at bits 0, 2 and 3 (mask 13). It reports violation when exactly one of bits 2
// and 3 is set, and tamper when bit 0 is set unless both are; so 0x05 gives both flags and 0x0D
// gives neither. Unknown models give no flags.
DetectorEventFlags DecodeDetectorEvent(int model, uint8_t event)
{
    DetectorEventFlags f;
    switch (model) {
    case 1:
        f.tamper = event & 0x01;
        f.violation = (event & 0x02) ? (event & 0x04) : (event & 0x08);
        break;
    case 2:
    case 3:
        if (!(event & 0x04)) { // bit 2 reports a detector failure instead
            f.tamper = event & 0x01;
            f.violation = event & 0x02;
        }
        break;
    case 4: f.tamper = event & 0x01; break;
    case 5:
        f.tamper = event & 0x01;
        f.violation = event & 0x08;
        break;
    case 6: {
        const int e = event & 13;
        f.tamper = e == 1 || e == 5 || e == 9;
        f.violation = e == 4 || e == 8 || e == 5 || e == 9;
        break;
    }
    case 7:
        f.tamper = event & 0x01;
        f.violation = event & 0x02;
        break;
    default: break;
    }
    return f;
}

std::vector<uint8_t> KeyAssignments(const MemoryImage& image, int remote, int key)
{
    std::vector<uint8_t> out;
    if (remote < 0 || remote >= Mem::RemoteCount || key < 0 || key >= Mem::KeysPerRemote)
        return out;
    // A linked remote uses the keys of the remote it names (one step, no chains).
    const int link = image[size_t(Mem::RemoteLinkTable + remote)];
    // Link values 1..RemoteCount are 1-based; any other value, 0 included, means the remote uses
    // its own keys.
    const int r = (link >= 1 && link <= Mem::RemoteCount) ? link - 1 : remote;
    const uint8_t first = image[size_t(Mem::KeyTable + Mem::KeysPerRemote * r + key)];
    if (AssignmentAction(first) != 0)
        out.push_back(first);
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const uint8_t ref = image[size_t(Mem::AssignmentPool + 2 * j)];
        const uint8_t a = image[size_t(Mem::AssignmentPool + 2 * j + 1)];
        // Pool entries are (reference, assignment) byte pairs with reference = remote + 32 * key,
        // so remote 3, key 2 matches 67. Entries with action 0 are left out, as is a first
        // assignment with action 0.
        if (ref == uint8_t(r + 32 * key) && AssignmentAction(a) != 0)
            out.push_back(a);
    }
    return out;
}

void LiveState::LevelRing::push(uint8_t v)
{
    // newest starts at 0xFF (empty), so the first sample lands in slot 0, then 1, 2, 0 and so on.
    // The index goes out with levelRecord, so a reader can tell which sample is newest.
    newest = newest > 2 ? 0 : uint8_t((newest + 1) % 3);
    samples[newest] = v;
}

LiveState::LiveState(uint32_t seed)
    : rng_(seed)
{
}

int LiveState::randomInt(int lo, int hi)
{
    // Both bounds are inclusive.
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

LiveState::Device& LiveState::device(int kind, int slot)
{
    // at() throws std::out_of_range for a kind or slot outside the 4 x 32 table.
    return devices_.at(size_t(kind)).at(size_t(slot));
}

const LiveState::Device& LiveState::device(int kind, int slot) const
{
    return devices_.at(size_t(kind)).at(size_t(slot));
}

// Leaves modesHonoured_ and the random generator as they are.
void LiveState::reset(const MemoryImage& image, qint64 nowMs)
{
    outputs_ = 0;
    outputOffAt_.fill(0);
    violated_.fill(false);
    latchedKeys_.clear();
    inputs_ = 0;
    controllerTamper_ = 0;
    supply_ = DefaultSupply;
    trouble_ = {};
    detectorTamperMemory_ = 0;
    sirenTamperMemory_ = 0;
    lastEvent_.reset();
    for (int kind = 0; kind < 4; ++kind) {
        for (int slot = 0; slot < slotCount(kind); ++slot) {
            Device& d = device(kind, slot);
            d = Device();
            d.serial = serialOf(image, kind, slot);
            // Every slot gets a random base level, empty slots too; advance keeps the base when a
            // device appears in a slot, so a newly fitted device starts from this level.
            d.base = randomInt(42, 78);
            if (d.serial == 0)
                continue;
            // Devices that were already installed have been heard before.
            for (int i = 0; i < 3; ++i)
                d.ring.push(uint8_t(std::clamp(d.base + randomInt(-2, 2), 20, 120)));
            // Remotes get no supervision schedule and are heard only through remoteKey or
            // setLevel. The first signal of any other device falls 1 to 12 s from now.
            if (kind != KindRemote)
                d.nextSignal = nowMs + randomInt(1000, SupervisionMs);
        }
    }
    // Sirens keep the default configured = true here, unlike a siren that appears later in
    // advance.
    for (int k = 0; k < Mem::SirenCount; ++k) {
        sirens_[size_t(k)] = Siren();
        sirens_[size_t(k)].serial = serialOf(image, KindSiren, k);
    }
}

void LiveState::advance(const MemoryImage& image, qint64 nowMs)
{
    // A timed output switches off once its off time has passed; 0 in outputOffAt_ means no timer.
    for (int i = 0; i < Mem::OutputCount; ++i) {
        if (outputOffAt_[size_t(i)] != 0 && nowMs >= outputOffAt_[size_t(i)]) {
            outputs_ &= uint8_t(~(1u << i));
            outputOffAt_[size_t(i)] = 0;
        }
    }
    for (int kind = 0; kind < 4; ++kind) {
        for (int slot = 0; slot < slotCount(kind); ++slot) {
            Device& d = device(kind, slot);
            const uint32_t serial = serialOf(image, kind, slot);
            // The serial is compared with the image on every advance, so an edited image takes
            // effect at the next call. The base level survives the change.
            if (serial != d.serial) {
                // Another device in the slot: nothing heard from it yet.
                d.serial = serial;
                d.ring = LevelRing();
                d.nextSignal = (serial != 0 && kind != KindRemote) ? nowMs + randomInt(2000, 8000) : 0;
            }
            // A loop rather than a single check: after a long gap every missed signal is caught
            // up. Each next time counts from the last scheduled one, not from now, so late calls
            // never shift the schedule.
            while (d.nextSignal != 0 && nowMs >= d.nextSignal) {
                const int step = randomInt(-1, 1);
                // With no drift the level wanders by at most one per signal within 35..95. With
                // drift it steps and bounces: base 98 with drift 3 clamps to 100 (DriftWeakest)
                // and drift becomes -3.
                if (d.drift == 0) {
                    d.base = std::clamp(d.base + step, 35, 95);
                } else {
                    d.base = std::clamp(d.base + d.drift, DriftStrongest, DriftWeakest);
                    if (d.base == DriftWeakest || d.base == DriftStrongest)
                        d.drift = d.base == DriftWeakest ? -std::abs(d.drift) : std::abs(d.drift);
                }
                d.ring.push(uint8_t(std::clamp(d.base + randomInt(-2, 2), 20, 120)));
                d.nextSignal += SupervisionMs + randomInt(0, SupervisionJitterMs);
            }
        }
    }
    for (int k = 0; k < Mem::SirenCount; ++k) {
        Siren& s = sirens_[size_t(k)];
        const uint32_t serial = serialOf(image, KindSiren, k);
        // A changed serial starts the siren over, unconfigured until configureSirens runs and its
        // time passes.
        if (serial != s.serial) {
            s = Siren();
            s.serial = serial;
            s.configured = false; // a new siren waits for its configuration
        }
        if (s.configuringUntil != 0 && nowMs >= s.configuringUntil) {
            s.configuringUntil = 0;
            s.configured = true;
        }
    }
}

bool LiveState::isSumOutput(const MemoryImage& image, int output) const
{
    // A state sum needs modesHonoured_ and mode byte 1 for that output; otherwise the output is a
    // plain switched bit.
    return modesHonoured_ && image[size_t(Mem::OutputModes + output)] == 1;
}

// Action 1 switches on, 2 off and 3 toggles, each clearing any pending off time so that an earlier
// pulse cannot switch the output off later. Higher actions up to MaxAction switch on until
// actionDurationMs runs out, restarting the time if one is already running. Action 0 and actions
// above MaxAction do nothing.
void LiveState::applyAction(uint8_t assignment, qint64 nowMs, const MemoryImage& image)
{
    const int out = AssignmentOutput(assignment);
    const int action = AssignmentAction(assignment);
    if (action == 0 || action > MaxAction)
        return;
    const uint8_t bit = uint8_t(1u << out);
    auto& offAt = outputOffAt_[size_t(out)];
    switch (action) {
    case 1:
        outputs_ |= bit;
        offAt = 0;
        break;
    case 2:
        outputs_ &= uint8_t(~bit);
        offAt = 0;
        break;
    case 3:
        outputs_ ^= bit;
        offAt = 0;
        break;
    default:
        outputs_ |= bit;
        offAt = nowMs + actionDurationMs(image, action);
        break;
    }
}

void LiveState::deviceTransmits(int kind, int slot, qint64 nowMs)
{
    Device& d = device(kind, slot);
    // Each transmission adds a noisy sample near the base level, clamped to 20..120, and rfLevel
    // shows that level for a short time.
    const auto level = uint8_t(std::clamp(d.base + randomInt(-2, 2), 20, 120));
    d.ring.push(level);
    lastEventAt_ = nowMs;
    lastEventLevel_ = level;
}

void LiveState::remoteKey(const MemoryImage& image, int remote, int key, qint64 nowMs)
{
    advance(image, nowMs);
    deviceTransmits(KindRemote, remote, nowMs);
    lastEvent_ = std::array<uint8_t, 3> { KindRemote, uint8_t(remote), uint8_t(key) };
    // Sum-output assignments toggle the (remote, key) latch, so a second press of the same key
    // releases its share. Other assignments act at once.
    for (uint8_t a : KeyAssignments(image, remote, key)) {
        if (isSumOutput(image, AssignmentOutput(a))) {
            // A key on a state-sum output adds or removes its share of the state.
            const auto k = std::make_pair(remote, key);
            if (!latchedKeys_.erase(k))
                latchedKeys_.insert(k);
        } else {
            applyAction(a, nowMs, image);
        }
    }
}

void LiveState::detectorEvent(const MemoryImage& image, int detector, uint8_t event, qint64 nowMs)
{
    advance(image, nowMs);
    deviceTransmits(KindDetector, detector, nowMs);
    lastEvent_ = std::array<uint8_t, 3> { KindDetector, uint8_t(detector), event };
    const DetectorEventFlags f = DecodeDetectorEvent(image[size_t(Mem::DetectorModels + detector)], event);
    const uint32_t bit = 1u << detector;
    auto& tamper = trouble_[size_t(TroubleFlag::Tamper)][KindDetector];
    // The tamper mask follows each event, so an event without tamper clears the bit. The tamper
    // memory only gains bits, until clearTamperMemory.
    tamper = f.tamper ? (tamper | bit) : (tamper & ~bit);
    if (f.tamper)
        detectorTamperMemory_ |= uint16_t(bit);
    // Violation is stored for every detector. A state-sum output reads it through outputOn instead
    // of being switched here.
    violated_[size_t(detector)] = f.violation;
    const uint8_t a = image[size_t(Mem::DetectorActions + detector)];
    if (f.violation && !isSumOutput(image, AssignmentOutput(a)))
        applyAction(a, nowMs, image);
}

void LiveState::startSirenAlarm(const MemoryImage& image, int siren, qint64 nowMs)
{
    // A siren time of zero or less falls back to SirenTimeMin seconds. A new alarm replaces the
    // end time of one already running.
    int seconds = ReadTime(image, Mem::SirenTimes + 2 * siren);
    if (seconds <= 0)
        seconds = Mem::SirenTimeMin;
    sirens_[size_t(siren)].alarmUntil = nowMs + qint64(seconds) * 1000;
}

void LiveState::setInput(const MemoryImage& image, int input, bool on, qint64 nowMs)
{
    advance(image, nowMs);
    const uint8_t bit = uint8_t(1u << input);
    const bool rising = on && !(inputs_ & bit);
    inputs_ = on ? (inputs_ | bit) : (inputs_ & uint8_t(~bit));
    // Only a rising edge starts alarms, in every present siren whose SirenInputs mask has this
    // input's bit. Holding or dropping the input does nothing more.
    if (!rising)
        return;
    for (int k = 0; k < Mem::SirenCount; ++k)
        if (sirens_[size_t(k)].serial != 0 && (image[size_t(Mem::SirenInputs + k)] & bit))
            startSirenAlarm(image, k, nowMs);
}

void LiveState::setTrouble(TroubleFlag flag, int kind, int slot, bool on)
{
    auto& m = trouble_[size_t(flag)][size_t(kind)];
    const uint32_t bit = 1u << slot;
    m = on ? (m | bit) : (m & ~bit);
    // The tamper memories gain the bit when tamper goes on and keep it when it goes off.
    if (flag == TroubleFlag::Tamper && on) {
        if (kind == KindDetector)
            detectorTamperMemory_ |= uint16_t(bit);
        else if (kind == KindSiren)
            sirenTamperMemory_ |= uint8_t(bit);
    }
}

void LiveState::setLevel(int kind, int slot, uint8_t level, qint64 nowMs)
{
    Device& d = device(kind, slot);
    // The base moves too, so later samples and supervision signals vary around the new level and
    // not the old one.
    d.base = level;
    d.ring.push(level);
    lastEventAt_ = nowMs;
    lastEventLevel_ = level;
}

void LiveState::sirenControl(const MemoryImage& image, uint8_t selector, uint16_t value, qint64 nowMs)
{
    advance(image, nowMs);
    // The high nibble of selector picks the command group and its low bits pick sirens. value
    // holds a 4-bit code per siren, siren k's in bits 4k..4k+3, so for siren 1 a value of 0x0C0
    // gives code 0x0C. Absent sirens are skipped, and any other group does nothing.
    const int group = selector & 0xF0;
    for (int k = 0; k < Mem::SirenCount; ++k) {
        if (!(selector & (1u << k)))
            continue;
        Siren& s = sirens_[size_t(k)];
        if (s.serial == 0)
            continue;
        const int code = (value >> (4 * k)) & 0x0F;
        if (group == 0xF0) { // arm/disarm signalling
            if (code == 0x0C)
                s.armed = true;
            else if (code == 0x0D)
                s.armed = false;
        } else if (group == 0xA0) {
            // Code 0 ends the alarm and sets the one-shot stop bit that takeSirenState reports.
            if (code == 0) {
                s.alarmUntil = 0;
                s.stopPending = true;
            } else if (code == 1 || code == 9) {
                s.armed = true;
            } else if (code == 7 || code == 15) {
                s.armed = false;
            } else if ((code >= 2 && code <= 6) || (code >= 10 && code <= 14)) {
                startSirenAlarm(image, k, nowMs);
            }
        }
    }
}

void LiveState::configureSirens(const MemoryImage& image, uint8_t mask, qint64 nowMs)
{
    advance(image, nowMs);
    for (int k = 0; k < Mem::SirenCount; ++k) {
        Siren& s = sirens_[size_t(k)];
        // Each selected siren that is present reads as configuring until SirenConfigureMs from
        // now; advance then marks it configured.
        if ((mask & (1u << k)) && s.serial != 0) {
            s.configured = false;
            s.configuringUntil = nowMs + SirenConfigureMs;
        }
    }
}

void LiveState::clearLevels()
{
    for (auto& kind : devices_)
        for (auto& d : kind)
            d.ring = LevelRing();
}

void LiveState::clearTamperMemory()
{
    detectorTamperMemory_ = 0;
    sirenTamperMemory_ = 0;
}

bool LiveState::outputOn(const MemoryImage& image, int output) const
{
    if (!isSumOutput(image, output))
        return outputs_ & (1u << output);
    // State sum: on while any source assigned to the output is active.
    for (int d = 0; d < Mem::DetectorCount; ++d) {
        const uint8_t a = image[size_t(Mem::DetectorActions + d)];
        if (violated_[size_t(d)] && AssignmentAction(a) != 0 && AssignmentOutput(a) == output)
            return true;
    }
    // Any latched key whose assignments name this output keeps it on, whatever the assignment's
    // action.
    for (const auto& [remote, key] : latchedKeys_)
        for (uint8_t a : KeyAssignments(image, remote, key))
            if (AssignmentOutput(a) == output)
                return true;
    return false;
}

uint8_t LiveState::outputBits(const MemoryImage& image) const
{
    uint8_t bits = 0;
    // Bit i is output i, each read through outputOn so that sum outputs reflect their current
    // sources.
    for (int i = 0; i < Mem::OutputCount; ++i)
        if (outputOn(image, i))
            bits |= uint8_t(1u << i);
    return bits;
}

uint8_t LiveState::serviceOutputBits(const MemoryImage& image) const
{
    bool anyTamper = controllerTamper_ != 0;
    bool anyFtr = false;
    bool anyFtb = false;
    for (int kind = 0; kind < 4; ++kind) {
        anyTamper = anyTamper || trouble_[size_t(TroubleFlag::Tamper)][size_t(kind)] != 0;
        anyFtr = anyFtr || trouble_[size_t(TroubleFlag::Ftr)][size_t(kind)] != 0;
        anyFtb = anyFtb || trouble_[size_t(TroubleFlag::Ftb)][size_t(kind)] != 0;
    }
    // The tamper output is held while nothing is tampered with; the trouble
    // outputs switch on with a trouble. The bits are the contacts as wired
    // (NO/NC), which the PC turns back into states.
    uint8_t bits = uint8_t((anyTamper ? 0 : 1) | (anyFtr ? 2 : 0) | (anyFtb ? 4 : 0));
    // A non-zero contact type byte inverts its bit. With no faults and every contact type 0 the
    // result is 1; with only the first contact type set it is 0.
    for (int p = 0; p < 3; ++p)
        if (image[size_t(Mem::ContactTypes + Mem::ContactTmp + p)] != 0)
            bits ^= uint8_t(1u << p);
    return bits;
}

uint32_t LiveState::troubleMask(TroubleFlag flag, int kind) const
{
    // at() throws std::out_of_range for a flag or kind outside the table.
    return trouble_.at(size_t(flag)).at(size_t(kind));
}

std::optional<std::array<uint8_t, 3>> LiveState::takeLastEvent()
{
    auto e = lastEvent_;
    lastEvent_.reset();
    return e;
}

uint8_t LiveState::takeSirenState(const MemoryImage& image, int siren, qint64 nowMs)
{
    advance(image, nowMs);
    Siren& s = sirens_.at(size_t(siren));
    if (s.serial == 0)
        return 0x00;
    // An absent siren reads 0. Otherwise the base state shows configuration or arming; 0x20 is
    // added while the alarm time runs, 0x10 once after a stop, and 0x80 while an Ftr trouble is
    // set for this siren.
    uint8_t state;
    if (!s.configured)
        state = s.configuringUntil != 0 ? 0x41 : 0x01; // configuring / waiting for it
    else
        state = s.armed ? 0x07 : 0x05;
    if (s.alarmUntil != 0 && nowMs < s.alarmUntil)
        state |= 0x20;
    if (s.stopPending) {
        state |= 0x10;
        s.stopPending = false;
    }
    if (trouble_[size_t(TroubleFlag::Ftr)][KindSiren] & (1u << siren))
        state |= 0x80;
    return state;
}

std::array<uint8_t, 4> LiveState::levelRecord(int kind, int slot) const
{
    // The three samples in slot order, plus the index of the newest, which is 0xFF while the slot
    // has no samples.
    const LevelRing& r = device(kind, slot).ring;
    return { r.samples[0], r.samples[1], r.samples[2], r.newest };
}

uint8_t LiveState::rfLevel(qint64 nowMs)
{
    if (nowMs - lastEventAt_ < RfEventShowMs)
        return lastEventLevel_;
    // Otherwise a noise floor of 98 to 106, drawn afresh on each call.
    return uint8_t(NoiseFloor + randomInt(-4, 4));
}
