#include "requestassembler.h"

#include "link/frame.h"

std::vector<ShortBytes> RequestAssembler::feed(const QByteArray& bytes, qint64 nowMs)
{
    if (!buffer_.isEmpty() && nowMs - lastByteMs_ > StaleMs)
        buffer_.clear();
    if (!bytes.isEmpty())
        lastByteMs_ = nowMs;
    buffer_.append(bytes);
    std::vector<ShortBytes> out;
    for (;;) {
        // Align on FF FF L with a length a frame can have.
        qsizetype skip = 0;
        while (skip + 3 <= buffer_.size()
            && !(uint8_t(buffer_[skip]) == FrameStart && uint8_t(buffer_[skip + 1]) == FrameStart
                && uint8_t(buffer_[skip + 2]) >= 3 && uint8_t(buffer_[skip + 2]) <= MaxReceivedLength))
            ++skip;
        // Keep a possible start (FF or FF FF) at the end for the next bytes.
        if (skip + 3 > buffer_.size()) {
            while (skip < buffer_.size() && uint8_t(buffer_[skip]) != FrameStart)
                ++skip;
        }
        buffer_.remove(0, skip);
        if (buffer_.size() < 3)
            return out;
        const int length = uint8_t(buffer_[2]);
        if (buffer_.size() < length + 3)
            return out; // wait for the rest
        const ShortBytes frame = ShortBytes::fromByteArray(buffer_.left(length + 3));
        if (!CheckFrameSum(frame)) {
            ++badFrames_;
            buffer_.remove(0, 1); // resynchronise inside what we have
            continue;
        }
        out.push_back(frame.mid(3, length - 2));
        buffer_.remove(0, length + 3);
    }
}
