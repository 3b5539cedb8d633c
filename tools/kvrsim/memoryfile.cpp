/*
 * Loads the simulator's starting memory from a file. A file of exactly Mem::ImageSize bytes is
 * copied in as a raw image; any other file is read as a data file, and its module copy becomes the
 * image. On any failure the image is left untouched, and error names the path and the reason.
 */
#include "memoryfile.h"

#include "config/datafile.h"

#include <QFile>
#include <algorithm>

bool LoadSimMemory(const QString& path, MemoryImage& image, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    if (f.size() == Mem::ImageSize) {
        const QByteArray bytes = f.read(Mem::ImageSize);
        if (bytes.size() != Mem::ImageSize) {
            error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return true;
    }
    f.close();
    // A data file: the controller holds what the PC last knew it to hold.
    const DataFileRead read = DataFiles::ReadDataFile(path);
    if (read.content) {
        image = read.content->module;
        return true;
    }
    error = QStringLiteral("%1 is neither a memory image (8192 bytes) nor a data file:\n%2")
                .arg(path, read.error);
    return false;
}
