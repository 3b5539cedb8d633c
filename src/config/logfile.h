#pragma once
// The service-mode log: plain text in the local 8-bit encoding, CR LF lines,
// only ever appended to.
#include <QString>
#include <QTime>

// Appends text + CR LF, creating the file when missing. When opening fails
// and createOnFailure is set, starts the file anew. False when the line was
// lost.
bool AppendLogLine(const QString& path, const QString& text, bool createOnFailure);
// One trace line: the local long time, ": " and the line.
bool WriteLogLine(
    const QString& logFilePath, const QString& traceLine, const QTime& now = QTime::currentTime());
