#include "memoryfile.h"

#include "config/controlleridentity.h"

#include <QFile>
#include <algorithm>

namespace
{
// Data file: identity, ConfigImage, ModuleCopy, then name records.
constexpr qint64 ModuleCopyOffset = ControllerIdentity::RecordSize + Mem::ImageSize;
constexpr qint64 DataFileMinimum = ModuleCopyOffset + Mem::ImageSize;
} // namespace

bool LoadSimMemory(const QString& path, MemoryImage& image, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    const qint64 size = f.size();
    qint64 offset = 0;
    if (size == Mem::ImageSize) {
        offset = 0;
    } else if (size >= DataFileMinimum) {
        offset = ModuleCopyOffset;
    } else {
        error = QStringLiteral("%1 is neither a memory image (8192 bytes) nor a data file (%2 bytes or more)")
                    .arg(path)
                    .arg(DataFileMinimum);
        return false;
    }
    if (!f.seek(offset)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray bytes = f.read(Mem::ImageSize);
    if (bytes.size() != Mem::ImageSize) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}
