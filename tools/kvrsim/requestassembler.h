#pragma once
// Finds request frames in the bytes arriving from the PC. Noise and broken
// frames are skipped; a frame with a wrong sum is dropped without an answer,
// as a real line would lose it (the PC repeats its request a second later).
// Answering error 1 instead would put replies on the line for mere noise.
#include "link/shortbytes.h"

#include <QByteArray>
#include <vector>

class RequestAssembler
{
public:
    // A frame arrives in one go; bytes left waiting this long before new ones
    // come are the rest of a broken frame and would swallow the next request.
    static constexpr int StaleMs = 100;

    // Adds bytes received at nowMs; returns the payloads of the complete, good frames.
    std::vector<ShortBytes> feed(const QByteArray& bytes, qint64 nowMs);
    int badFrames() const { return badFrames_; }
    int pendingBytes() const { return int(buffer_.size()); }

private:
    QByteArray buffer_;
    qint64 lastByteMs_ = 0;
    int badFrames_ = 0;
};
