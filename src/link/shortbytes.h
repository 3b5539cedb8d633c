#pragma once
// A length-prefixed byte string of at most 255 bytes: frames, command strings
// and the receive buffer. Appending past 255 bytes is refused, never wraps.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

class ShortBytes {
public:
    static constexpr int Capacity = 255;

    ShortBytes() = default;
    ShortBytes(std::initializer_list<uint8_t> bytes);
    static ShortBytes fromRaw(const uint8_t* data, int count);   // takes at most 255
    static ShortBytes fromByteArray(const QByteArray& bytes);    // takes at most 255

    int size() const { return len_; }
    bool isEmpty() const { return len_ == 0; }
    bool isFull() const { return len_ == Capacity; }
    const uint8_t* data() const { return bytes_.data(); }

    // Index outside [0, size) is a programming error.
    uint8_t at(int i) const;
    uint8_t operator[](int i) const { return at(i); }
    void set(int i, uint8_t v);

    bool append(uint8_t b);               // false (and nothing stored) when full
    void append(const ShortBytes& other); // stops at capacity
    void clear() { len_ = 0; }
    void removeFirst(int n);              // drops min(n, size) leading bytes
    void truncate(int n);                 // keeps the first n bytes
    ShortBytes mid(int pos, int count = -1) const;

    QByteArray toByteArray() const;
    bool operator==(const ShortBytes& o) const;
    bool operator!=(const ShortBytes& o) const { return !(*this == o); }

private:
    std::array<uint8_t, Capacity> bytes_{};
    int len_ = 0;
};
