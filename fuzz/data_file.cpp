// Any bytes offered as a data file: the checked reader never crashes or reads
// past the input, and what it accepts obeys every rule of a data file.
#include "config/datafile.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const DataFileRead read = DataFiles::ReadDataFile(buffer, QStringLiteral("fuzz.kvr"));
    if (read.content.has_value() == read.error.isEmpty())
        ; // exactly one of the two
    else
        std::abort();
    if (!read.content)
        return 0;
    const DataFileContent& c = *read.content;
    if (size < size_t(DataFiles::NamesOffset) || !DataFiles::IdentityProblem(c.identity).isEmpty())
        std::abort();
    for (const NameRecord& r : c.names.records())
        if (!r.problem().isEmpty())
            std::abort();
    // The file's whole records, then at most the ten defaults.
    const size_t records = (size - size_t(DataFiles::NamesOffset)) / NameRecord::RecordSize;
    if (size_t(c.names.count()) > std::min<size_t>(records, NamesStore::MaxRecords) + 10)
        std::abort();
    if (read.notes.isEmpty() != ((size - size_t(DataFiles::NamesOffset)) % NameRecord::RecordSize == 0))
        std::abort();
    return 0;
}
