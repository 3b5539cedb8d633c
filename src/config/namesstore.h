#pragma once
// The user's names for devices, outputs and inputs. They exist only on the
// PC: devices are keyed by serial number so a name follows the device from
// slot to slot and controller to controller; outputs and inputs by number.
#include "config/controllermemory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One name; also the 520-byte record of names.dat and of data files.
struct NameRecord {
    static constexpr int RecordSize = 520;
    static constexpr int TextUnits = 256;

    uint8_t kind = 0; // a DeviceKind
    std::array<uint8_t, 3> reserved {}; // written as zero, ignored when read
    uint32_t key = 0; // serial number, or output/input number
    std::array<char16_t, TextUnits> name {}; // ends at the first 0 unit, or after 256 units

    QString text() const;
    // Zeroes the name, then stores at most the first 256 units of text.
    void setText(const QString& text);

    // Little-endian key, UTF-16LE name.
    QByteArray toBytes() const;
    // bytes must hold at least RecordSize bytes; only the first are used.
    static NameRecord fromBytes(QByteArrayView bytes);
    // What no tool ever writes: a kind above 5, key 0, a name that is not
    // valid UTF-16. Empty for a sound record.
    QString problem() const;
};

// How "Zapisz" and the enrolment ended for names.dat.
enum class NamesFileWrite {
    Written,
    Kept, // damaged at start and the user did not agree to replace it
    Failed,
};

class NamesStore
{
public:
    // Above this many records a file is not read further, so that a huge or
    // foreign file cannot exhaust memory.
    static constexpr int MaxRecords = 100000;

    // The first record of that kind and key; nullptr for key 0 or when there
    // is none. The pointer is valid until the store is next changed.
    const NameRecord* FindName(int kind, uint32_t key) const;
    QString NameText(int kind, uint32_t key) const;
    // Name of the device in a slot of the configuration image; empty for an
    // empty slot and for kinds without slots.
    QString SlotName(int kind, int slot, const MemoryImage& config) const;
    // Trims blanks and control characters. Key 0 is ignored; an empty text
    // empties an existing record but creates none.
    void SetName(int kind, uint32_t key, const QString& text);
    void ClearNames();
    // "Wyjście OUT n" and "Wejście IN n" for outputs and inputs without a record.
    void AddDefaultNames();

    // Replaces the store with the records of a names.dat. A missing file
    // leaves it empty; a read error, a foreign record or a short last record
    // ends the reading, keeps what came before it and is remembered in
    // NamesFileDamage, so that the file is not overwritten unasked.
    void LoadNamesFile(const QString& path);
    // Writes every device name (never outputs or inputs), atomically: on
    // failure the previous file is intact and false is returned.
    bool SaveNamesFile(const QString& path) const;
    // SaveNamesFile, but a names.dat found damaged at start is replaced only
    // once confirm (asked with DamagedQuestion()) agrees; after that, or once
    // it was written, no more questions.
    NamesFileWrite SaveNamesFileAsked(
        const QString& path, const std::function<bool(const QString&)>& confirm);
    // What the user is told when SaveNamesFile fails.
    static QString WriteFailedText();

    // The message naming names.dat and what was wrong with it at start;
    // empty when it was read whole or did not exist.
    const QString& NamesFileDamage() const { return namesFileDamage_; }
    QString DamagedQuestion() const;

    // Takes the records of other (a data file's), keeping what is known
    // about names.dat.
    void TakeRecords(NamesStore&& other) { records_ = std::move(other.records_); }

    // Appends a record as read from a file (no checks, duplicates allowed).
    // False when the store is already full.
    bool appendRecord(const NameRecord& record);

    const std::vector<NameRecord>& records() const { return records_; }
    int count() const { return int(records_.size()); }

private:
    NameRecord* find(int kind, uint32_t key);
    std::vector<NameRecord> records_;
    QString namesFileDamage_;
};

// Why reading records stopped before the end of the device.
struct NameRecordsRead {
    QString readError;
    QString badRecord; // a record no tool writes
    QString ignored; // a trailing piece shorter than a record, or records past MaxRecords
};
// Reads consecutive records until the end of the device, an error, a short
// last record or MaxRecords; used for names.dat and the tail of data files.
NameRecordsRead ReadNameRecords(QIODevice& device, NamesStore& names);
