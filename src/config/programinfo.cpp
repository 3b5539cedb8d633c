/*
 * Formats the program's version as "major.minor release.build" and its build time as local text.
 * The build time comes from the program file's modification time or from a built-in epoch.
 */
#include "config/programinfo.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

QString FormatVersionText(int major, int minor, int release, int build)
{
    // Build 17 is padded to width 3, giving 017; values 100..255 are written as they are, since
    // width 0 means no padding.
    const int b = build & 0xFF;
    return QStringLiteral("%1.%2%3.%4")
        .arg(major & 0xFF)
        .arg(minor & 0xFF)
        .arg(release & 0xFF)
        .arg(b, b < 100 ? 3 : 0, 10, QLatin1Char('0'));
}

QString VersionTextFrom(const QString& dottedVersion)
{
    const QStringList parts = dottedVersion.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QStringLiteral("x.xx.xxx");
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0 || numbers[i] > 0xFFFF)
            return QStringLiteral("x.xx.xxx");
    }
    return FormatVersionText(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString FileVersionText()
{
    return VersionTextFrom(QStringLiteral(KVR_VERSION_TEXT));
}

QString BuildTimeText(int64_t epochSeconds)
{
    return QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString BuildTimeText()
{
    // Used only when KVR_FIXED_BUILD_EPOCH is 0. An empty program path or an invalid time falls
    // back to KVR_BUILD_EPOCH.
    if (KVR_FIXED_BUILD_EPOCH == 0) {
        // The program file was written by the linker: its time is the link
        // time even when an incremental build left the configure time old.
        const QString program = QCoreApplication::applicationFilePath();
        const QDateTime linked = program.isEmpty() ? QDateTime() : QFileInfo(program).lastModified();
        if (linked.isValid())
            return BuildTimeText(linked.toSecsSinceEpoch());
    }
    return BuildTimeText(KVR_BUILD_EPOCH);
}
