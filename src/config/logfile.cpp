/*
 * Appends single CR LF lines in the local 8-bit encoding to a text log. WriteLogLine puts the
 * local long time in front and always allows the truncating reopen.
 */
#include "config/logfile.h"

#include "config/textutil.h"

#include <QFile>

bool AppendLogLine(const QString& path, const QString& text, bool createOnFailure)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!createOnFailure || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
    }
    const QByteArray line = text.toLocal8Bit() + QByteArrayLiteral("\r\n");
    // A partial write also returns false.
    return file.write(line) == line.size();
}

bool WriteLogLine(const QString& logFilePath, const QString& traceLine, const QTime& now)
{
    return AppendLogLine(logFilePath, LongTimeText(now) + QStringLiteral(": ") + traceLine, true);
}
