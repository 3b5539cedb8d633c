/*
 * Drives the demo's random events. Each call does nothing until nextAt_ is due. When due, a call
 * either reports a detector violated, reports it quiet again on the following due call, or presses
 * a remote key. restoreDetector_ makes every violation followed by a quiet report RestoreMs later.
 * Every TamperEvery-th detector turn also opens that detector's tamper, which closes on that same
 * following call.
 */
#include "demoactivity.h"

#include <vector>

namespace
{
// Event bytes meaning "violated" for the models that make sense to walk past.
int violationEvent(int model)
{
    // -1 keeps a detector out of the walk, so only these three models are ever picked.
    switch (model) {
    case 1: return 0x08; // door contact opened
    case 2: return 0x02; // PIR
    case 7: return 0x02; // glass break
    default: return -1;
    }
}
} // namespace

DemoActivity::DemoActivity(uint32_t seed, qint64 nowMs)
    : rng_(seed ^ 0xDE30u)
    , nextAt_(nowMs + MinGapMs / 2)
{
}

void DemoActivity::run(SimController& controller, qint64 nowMs)
{
    if (nowMs < nextAt_)
        return;
    const MemoryImage& m = controller.memory();
    LiveState& live = controller.live();
    const auto gap = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); };
    // Runs once, on the first due call: the lowest occupied detector slot gets the drift. If no
    // slot is occupied, no drift is set and it is not tried again.
    if (!flakySet_) {
        flakySet_ = true;
        for (int d = 0; d < Mem::DetectorCount; ++d)
            if (ReadSerial(m, ControllerMemory::SlotAddress(KindDetector, d)) != 0) {
                live.setDrift(KindDetector, d, FlakyStep);
                break;
            }
    }
    if (tamperedDetector_ >= 0) {
        live.setTrouble(TroubleFlag::Tamper, KindDetector, tamperedDetector_, false);
        tamperedDetector_ = -1;
    }
    // A restore turn does nothing else. The 0x00 event is sent only if the slot still holds a
    // detector, and the next gap is counted from this call.
    if (restoreDetector_ >= 0) {
        if (ReadSerial(m, ControllerMemory::SlotAddress(KindDetector, restoreDetector_)) != 0)
            live.detectorEvent(m, restoreDetector_, 0x00, nowMs);
        restoreDetector_ = -1;
        nextAt_ = nowMs + gap(MinGapMs, MaxGapMs);
        return;
    }
    std::vector<int> detectors;
    for (int d = 0; d < Mem::DetectorCount; ++d)
        if (ReadSerial(m, ControllerMemory::SlotAddress(KindDetector, d)) != 0
            && violationEvent(m[size_t(Mem::DetectorModels + d)]) >= 0)
            detectors.push_back(d);
    std::vector<int> remotes;
    for (int r = 0; r < Mem::RemoteCount; ++r)
        if (ReadSerial(m, ControllerMemory::SlotAddress(KindRemote, r)) != 0)
            remotes.push_back(r);
    // When both detectors and remotes are available, a detector is chosen two times in three,
    // since gap(0, 2) must be 1 or 2.
    const bool useDetector = !detectors.empty() && (remotes.empty() || gap(0, 2) > 0);
    if (useDetector) {
        const int d = detectors[size_t(gap(0, int(detectors.size()) - 1))];
        if (++turns_ % TamperEvery == 0) {
            live.setTrouble(TroubleFlag::Tamper, KindDetector, d, true);
            tamperedDetector_ = d;
        }
        live.detectorEvent(m, d, uint8_t(violationEvent(m[size_t(Mem::DetectorModels + d)])), nowMs);
        restoreDetector_ = d;
        nextAt_ = nowMs + RestoreMs;
    } else if (!remotes.empty()) {
        // Keys 1 and 2 only: the demo's panic and alarm combinations stay unpressed.
        live.remoteKey(m, remotes[size_t(gap(0, int(remotes.size()) - 1))], gap(0, 1), nowMs);
        nextAt_ = nowMs + gap(MinGapMs, MaxGapMs);
    } else {
        nextAt_ = nowMs + gap(MinGapMs, MaxGapMs);
    }
}
