#pragma once
// Life for the demo mode: now and then a detector sees someone walk by or a
// door open, or a remote's key is pressed, a detector's tamper opens for a
// while, and one detector's level drifts between strong and weak, so that a
// newcomer watching KVRsoft (and its journal) sees events, outputs and
// levels change.
#include "simcontroller.h"

#include <random>

class DemoActivity
{
public:
    static constexpr int MinGapMs = 15000;
    static constexpr int MaxGapMs = 35000;
    static constexpr int RestoreMs = 4000;
    static constexpr int FlakyStep = 2; // dBm a supervision signal
    static constexpr int TamperEvery = 6; // detector turns

    DemoActivity(uint32_t seed, qint64 nowMs);
    qint64 nextAtMs() const { return nextAt_; }
    // Does what is due by nowMs.
    void run(SimController& controller, qint64 nowMs);

private:
    std::mt19937 rng_;
    qint64 nextAt_;
    int restoreDetector_ = -1; // a detector to report quiet again
    int tamperedDetector_ = -1; // a detector whose tamper is to close again
    bool flakySet_ = false; // one detector's level drifts to and fro
    int turns_ = 0;
};
