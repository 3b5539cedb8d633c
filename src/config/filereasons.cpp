/*
 * Turns a failed file read or write into a short reason by probing the path, its folder and its
 * disk. FileProblemMessage joins a first line, the native path and that reason into the three-line
 * message the user sees. The checks run from the most specific cause down to the device's own
 * error text.
 */
#include "config/filereasons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace
{
const QString NoSuchFile = QStringLiteral("plik nie istnieje");
const QString IsFolder = QStringLiteral("to jest folder, nie plik");
const QString NotPlainFile = QStringLiteral("to nie jest zwykły plik (potok, urządzenie lub gniazdo)");
const QString NoReadPermission = QStringLiteral("brak uprawnień do odczytu pliku");
const QString NoWritePermission = QStringLiteral("brak uprawnień do zapisu pliku");
const QString NoFolder = QStringLiteral("folder %1 nie istnieje");
const QString ReadOnlyFolder = QStringLiteral("folder %1 jest tylko do odczytu");
const QString DiskFull = QStringLiteral("brak miejsca na dysku");
const QString ReadError = QStringLiteral("błąd odczytu: %1");
const QString WriteError = QStringLiteral("błąd zapisu: %1");
const QString TooShort = QStringLiteral("plik jest za krótki: %1 z co najmniej %2 bajtów");
const QString FileLine = QStringLiteral("Plik: %1");
const QString ReasonLine = QStringLiteral("Przyczyna: %1.");
} // namespace

QString ReadOpenProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return NoSuchFile;
    if (info.isDir())
        return IsFolder;
    // Opening a pipe would wait for a writer that never comes.
    if (!info.isFile())
        return NotPlainFile;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return QString();
    // A refusal counts as missing permission when Qt reports a permissions error or the file is
    // not readable; any other failure shows the system text.
    if (file.error() == QFileDevice::PermissionsError || !info.isReadable())
        return NoReadPermission;
    return ReadError.arg(file.errorString());
}

QString ReadErrorProblem(const QIODevice& file)
{
    return ReadError.arg(file.errorString());
}

QString WriteProblem(const QString& path, const QFileDevice& file, qint64 needed)
{
    // errno first: the checks below make system calls of their own.
    const int error = errno;
    const QFileInfo info(path);
    if (info.isDir())
        return IsFolder;
    // Shown with native separators, the way the user sees the folder.
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QFileInfo folderInfo(info.absolutePath());
    if (!folderInfo.isDir())
        return NoFolder.arg(folder);
    // An existing read-only file is reported before the folder's own permissions.
    if (info.exists() && !info.isWritable())
        return NoWritePermission;
    if (!folderInfo.isWritable())
        return ReadOnlyFolder.arg(folder);
    const QStorageInfo storage(info.absolutePath());
    // Either the failed call set ENOSPC or the free space is below the whole file size, e.g. 17672
    // bytes for a file with no names.
    if (error == ENOSPC || (storage.isValid() && storage.bytesAvailable() < needed))
        return DiskFull;
    if (storage.isValid() && storage.isReadOnly())
        return ReadOnlyFolder.arg(folder);
    // The device's own error text is used only when no path, permission or space cause was found.
    return WriteError.arg(file.errorString());
}

QString TooShortProblem(qint64 size, qint64 minimum)
{
    // Example: (17000, 17672) puts 17000 and 17672 into the text in that order.
    return TooShort.arg(size).arg(minimum);
}

QString FileProblemMessage(const QString& firstLine, const QString& path, const QString& reason)
{
    // Three lines: the given first line, the path with native separators, and the reason ending
    // with a period.
    return firstLine + QLatin1Char('\n') + FileLine.arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
        + ReasonLine.arg(reason);
}
