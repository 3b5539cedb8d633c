// Whatever the program can hold (an identity from a login, any image bytes,
// names set through SetName with any text) saves to a data file that opens
// again to exactly the same content.
#include "config/datafile.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

namespace
{
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

QString tempPath()
{
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(QStringLiteral("round.kvr"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in { data, size };
    ControllerIdentity identity;
    identity.reserved0 = uint32_t(in.byte()) << 24 | in.byte();
    identity.serial = uint32_t(in.byte()) << 16 | uint32_t(in.byte()) << 8 | in.byte();
    // What a login stores: none yet, or four digits 0..15.
    if (in.byte() & 1)
        for (int i = 0; i < 4; ++i)
            identity.password.append(char(in.byte() & 0x0F));
    // What a supported controller reports: printable characters.
    const int versionLength = in.byte() % (DataFiles::MaxVersionLength + 1);
    for (int i = 0; i < versionLength; ++i)
        identity.versionText.append(char(0x20 + in.byte() % 0x5F));

    MemoryImage config {};
    MemoryImage module {};
    // Sparse image bytes: (address high, address low, value) triples.
    for (int n = in.byte(); n > 0 && !in.done(); --n) {
        const size_t address = (size_t(in.byte()) << 8 | in.byte()) % config.size();
        const uint8_t value = in.byte();
        (value & 1 ? config : module)[address] = value;
    }

    NamesStore names;
    while (!in.done()) {
        const int kind = in.byte() % 6;
        const uint32_t key = uint32_t(in.byte()) << 8 | in.byte();
        QString text;
        for (int n = in.byte() % 40; n > 0; --n)
            text.append(QChar(char16_t(in.byte() << 8 | in.byte())));
        // Long names reach the 256-unit cut.
        if (in.byte() == 0xFF)
            text = text.repeated(300 / std::max<qsizetype>(text.size(), 1) + 1);
        names.SetName(kind, key, text);
    }
    names.AddDefaultNames();

    const QString path = tempPath();
    QString error;
    if (!DataFiles::SaveDataFile(path, identity, config, names, module, &error))
        std::abort();
    const DataFileRead read = DataFiles::ReadDataFile(path);
    if (!read.content || !read.notes.isEmpty())
        std::abort();
    const DataFileContent& c = *read.content;
    if (c.identity.toRecord() != identity.toRecord() || c.config != config || c.module != module)
        std::abort();
    if (c.names.count() != names.count())
        std::abort();
    for (int i = 0; i < names.count(); ++i)
        if (c.names.records()[size_t(i)].toBytes() != names.records()[size_t(i)].toBytes())
            std::abort();
    return 0;
}
