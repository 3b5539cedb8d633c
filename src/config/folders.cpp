#include "config/folders.h"

#include "config/textutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder.append(QLatin1Char('/'));
    return folder;
}
} // namespace

QString UserAppDataFolder()
{
#ifdef Q_OS_WIN
    // The roaming folder; Qt's generic data location is the local one.
    const QString roaming = qEnvironmentVariable("APPDATA");
    return roaming.isEmpty() ? QString() : QDir::fromNativeSeparators(roaming);
#else
    // Unlike Windows' AppData, the XDG data home may be missing on a fresh
    // account; its standard asks programs to create it (mode 0700).
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!home.isEmpty() && !QFileInfo(home).isDir() && QDir().mkpath(home))
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
#endif
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

QString DataFolderFor(const QString& appDataFolder, const QString& programFolder)
{
    if (appDataFolder.isEmpty())
        return withSlash(programFolder);
    const QString folder = withSlash(appDataFolder) + QStringLiteral("KVRsoft/");
    // mkdir (unlike mkpath) leaves missing parents missing.
    if (QFileInfo(folder).isDir() || QDir().mkdir(folder))
        return folder;
    return withSlash(programFolder);
}

QString LogFilePathFor(const QString& dataFolder, const QDateTime& now)
{
    const QString stamp
        = QStringLiteral("LOG_") + ShortDateText(now.date()) + QLatin1Char(' ') + LongTimeText(now.time());
    return dataFolder + FileSafeText(stamp) + QStringLiteral(".txt");
}

QStringList ListFiles(const QString& folder, const QString& mask)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(withSlash(folder));
    return dir.entryList({ mask }, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}
