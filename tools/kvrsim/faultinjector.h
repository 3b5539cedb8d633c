#pragma once
// Line faults switched on from the control channel: lost replies, spoiled
// sums, noise, frames arriving in pieces, short status replies, late
// replies and a line that goes away.
#include "link/shortbytes.h"

#include <QByteArray>
#include <random>
#include <vector>

struct FaultSettings {
    double drop = 0;
    double corrupt = 0;
    double noise = 0;
    bool split = false;
    bool shortStatus = false;
    int slowMs = 0; // every reply this much later
    bool hangup = false; // the line is gone, as with a pulled adapter
};

struct LinePiece {
    QByteArray bytes;
    int gapMs = 0; // quiet line before this piece
    QByteArray frame; // on the piece that ends a frame: the whole frame as sent
};

class FaultInjector
{
public:
    static constexpr int SplitGapMs = 15;
    static constexpr int MaxNoiseBytes = 8;

    explicit FaultInjector(uint32_t seed);
    FaultSettings& settings() { return settings_; }
    const FaultSettings& settings() const { return settings_; }

    // A status payload cut short when that fault is on (still a whole frame).
    ShortBytes shapePayload(const ShortBytes& payload);
    // What goes on the line for one frame; empty when it is dropped. The
    // frame's pieces come last, after any noise.
    std::vector<LinePiece> shapeFrame(const ShortBytes& frame);

private:
    bool chance(double p);
    int randomInt(int lo, int hi);

    FaultSettings settings_;
    std::mt19937 rng_;
};
