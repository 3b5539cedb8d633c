/*
 * Implements a byte string kept inline in a 255-byte array with a separate length. Sizes and
 * positions are clamped rather than refused: fromRaw cuts input to capacity, and mid, removeFirst
 * and truncate clamp to the current length, while at and set throw out_of_range. fromByteArray and
 * mid both copy through fromRaw. Equality compares only the first len_ bytes, so leftovers past
 * the end never count.
 */
#include "link/shortbytes.h"

#include <algorithm>
#include <cstring>

ShortBytes::ShortBytes(std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        append(b);
}

ShortBytes ShortBytes::fromRaw(const uint8_t* data, int count)
{
    ShortBytes s;
    s.len_ = std::clamp(count, 0, Capacity);
    if (s.len_ > 0)
        std::memcpy(s.bytes_.data(), data, size_t(s.len_));
    return s;
}

ShortBytes ShortBytes::fromByteArray(const QByteArray& bytes)
{
    return fromRaw(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
}

uint8_t ShortBytes::at(int i) const
{
    if (i < 0 || i >= len_)
        throw std::out_of_range("ShortBytes index");
    return bytes_[size_t(i)];
}

void ShortBytes::set(int i, uint8_t v)
{
    if (i < 0 || i >= len_)
        throw std::out_of_range("ShortBytes index");
    bytes_[size_t(i)] = v;
}

bool ShortBytes::append(uint8_t b)
{
    if (len_ >= Capacity)
        return false;
    bytes_[size_t(len_++)] = b;
    return true;
}

void ShortBytes::append(const ShortBytes& other)
{
    // Stops at the first byte that append refuses: 200 bytes plus 100 more keeps 255 bytes.
    for (int i = 0; i < other.len_ && append(other.bytes_[size_t(i)]); ++i) {
    }
}

void ShortBytes::removeFirst(int n)
{
    n = std::clamp(n, 0, len_);
    // This uses memmove because the kept tail overlaps the front it moves to.
    std::memmove(bytes_.data(), bytes_.data() + n, size_t(len_ - n));
    len_ -= n;
}

void ShortBytes::truncate(int n)
{
    len_ = std::clamp(n, 0, len_);
}

ShortBytes ShortBytes::mid(int pos, int count) const
{
    pos = std::clamp(pos, 0, len_);
    int avail = len_ - pos;
    if (count < 0 || count > avail)
        count = avail;
    return fromRaw(bytes_.data() + pos, count);
}

QByteArray ShortBytes::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), len_);
}

bool ShortBytes::operator==(const ShortBytes& o) const
{
    return len_ == o.len_ && std::memcmp(bytes_.data(), o.bytes_.data(), size_t(len_)) == 0;
}
