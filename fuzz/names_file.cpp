// Any bytes offered as names.dat (or the tail of a data file): reading stops
// at the first record no tool writes, keeps only sound records and says why
// it stopped.
#include "config/namesstore.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    NamesStore names;
    const NameRecordsRead read = ReadNameRecords(buffer, names);
    const size_t whole = size / NameRecord::RecordSize;
    if (size_t(names.count()) > whole)
        std::abort();
    for (const NameRecord& r : names.records())
        if (!r.problem().isEmpty())
            std::abort();
    const bool allRead = size_t(names.count()) == whole;
    if (read.badRecord.isEmpty() == !allRead && size_t(names.count()) < size_t(NamesStore::MaxRecords))
        std::abort();
    if (read.ignored.isEmpty() != (!allRead || size % NameRecord::RecordSize == 0))
        std::abort();
    // What was read looks up and saves like any other record.
    for (const NameRecord& r : names.records()) {
        if (!names.FindName(r.kind, r.key))
            std::abort();
        if (NameRecord::fromBytes(r.toBytes()).toBytes() != r.toBytes())
            std::abort();
    }
    names.AddDefaultNames();
    return 0;
}
