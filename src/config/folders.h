#pragma once
// Where the program keeps its files.
#include <QDateTime>
#include <QString>
#include <QStringList>

// The user's application-data folder as the system reports it (roaming
// AppData on Windows, the XDG data home on Linux, which is created when
// missing as its standard asks); empty when the system cannot tell.
QString UserAppDataFolder();
// The folder of the program file, with a trailing "/".
QString ProgramFolder();
// appDataFolder + "KVRsoft/", created when missing (not its parents); the
// program's folder when appDataFolder is empty or the folder cannot be made.
QString DataFolderFor(const QString& appDataFolder, const QString& programFolder);
// dataFolder + FileSafeText("LOG_" + short date + " " + long time) + ".txt".
QString LogFilePathFor(const QString& dataFolder, const QDateTime& now);
// Names (without folder) of the files in folder matching mask, in the order
// the system lists them; empty when folder is empty.
QStringList ListFiles(const QString& folder, const QString& mask);
