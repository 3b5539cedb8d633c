#pragma once
// Why a file from outside could not be read or written, in the words the
// messages use, and the message that names the file and that reason.
#include <QFileDevice>
#include <QString>

// A file that is not there, a folder, a pipe or device, or one that cannot be
// opened; empty when the path is a plain file that can be opened for reading.
QString ReadOpenProblem(const QString& path);
// Why a read from an open file stopped short.
QString ReadErrorProblem(const QIODevice& file);
// Why writing path failed (after the device reported the failure); needed is
// how many bytes the write would have taken.
QString WriteProblem(const QString& path, const QFileDevice& file, qint64 needed);
// "too short: N of at least minimum bytes".
QString TooShortProblem(qint64 size, qint64 minimum);

// firstLine, then the file and the reason on lines of their own.
QString FileProblemMessage(const QString& firstLine, const QString& path, const QString& reason);
