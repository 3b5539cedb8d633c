#pragma once
// Life for the demo mode: now and then a detector sees someone walk by or a
// door open, or a remote's key is pressed, so that a newcomer watching
// KVRsoft sees radio events, outputs and levels change.
#include "simcontroller.h"

#include <random>

class DemoActivity
{
public:
    static constexpr int MinGapMs = 15000;
    static constexpr int MaxGapMs = 35000;
    static constexpr int RestoreMs = 4000;

    DemoActivity(uint32_t seed, qint64 nowMs);
    qint64 nextAtMs() const { return nextAt_; }
    // Does what is due by nowMs.
    void run(SimController& controller, qint64 nowMs);

private:
    std::mt19937 rng_;
    qint64 nextAt_;
    int restoreDetector_ = -1; // a detector to report quiet again
};
