/*
 * Turns a kvrctl source argument into a controller port or a loaded data file, and writes a Site
 * back out as a data file, either to a path or to standard output. Loading and saving both go
 * through DataFiles.
 */
#include "site.h"

#include "config/datafile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

bool IsPortSource(const QString& source)
{
    return source.startsWith(QLatin1String("port:"));
}

QString PortOfSource(const QString& source)
{
    // Drops the five characters of "port:", so "port:COM3" gives "COM3". The result only means
    // something where IsPortSource holds.
    return source.mid(5);
}

bool LoadSiteFile(const QString& path, Site& site, QString& error)
{
    const QFileInfo info(path);
    // This is checked before reading so that a missing file gets its own message naming the path.
    if (!info.exists()) {
        error = QStringLiteral("%1: plik nie istnieje").arg(path);
        return false;
    }
    DataFileRead read = DataFiles::ReadDataFile(path);
    if (!read.content) {
        error = read.error;
        return false;
    }
    // Readable but odd: what was left out is said, the rest is used.
    if (!read.notes.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(read.notes));
    site.identity = read.content->identity;
    site.config = read.content->config;
    site.module = read.content->module;
    site.names = std::move(read.content->names);
    site.fromPort = false;
    return true;
}

bool SaveSiteFile(const QString& path, const Site& site, QString& error)
{
    if (path != QLatin1String("-")) {
        if (DataFiles::SaveDataFile(path, site.identity, site.config, site.names, site.module))
            return true;
        error = QStringLiteral("%1: %2").arg(path, DataFiles::WriteFailedText());
        return false;
    }
    // SaveDataFile writes to a path, so for "-" the file is built in a scratch directory, read
    // back and copied to stdout. The directory is removed when dir leaves scope.
    QTemporaryDir dir;
    const QString scratch = dir.filePath(QStringLiteral("site.kvr"));
    QFile file(scratch);
    if (!dir.isValid()
        || !DataFiles::SaveDataFile(scratch, site.identity, site.config, site.names, site.module)
        || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("-: ") + DataFiles::WriteFailedText();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A short write or a failed flush counts as failure, so a closed pipe is reported.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0) {
        error = QStringLiteral("-: ") + DataFiles::WriteFailedText();
        return false;
    }
    return true;
}
