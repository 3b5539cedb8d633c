/*
 * Runs the open and save commands on top of DataFiles. open reads into a fresh content and adopts
 * it only when the read succeeds. Both saves end in saveTo, which writes through
 * DataFiles::SaveDataFile and sets the current file only on success. open and saveTo clear Error
 * and Notes first, so these describe the last read or write.
 */
#include "config/datafilecommands.h"

#include <QDir>
#include <QFileInfo>

DataFileCommands::DataFileCommands(DataFiles& files, DataFileTargets targets)
    : files_(files)
    , targets_(targets)
{
}

QString DataFileCommands::WithKvrExtension(const QString& path)
{
    // The extension is replaced only when its dot lies after the last separator: "/data/a.b/file"
    // becomes "/data/a.b/file.kvr" and "/data/x.bin" becomes "/data/x.kvr".
    qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    nameStart = std::max(nameStart, path.lastIndexOf(QLatin1Char('\\')) + 1);
    // A drive prefix such as "C:" also ends the folder part.
    nameStart = std::max(nameStart, path.lastIndexOf(QLatin1Char(':')) + 1);
#endif
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? path.left(dot) : path;
    return stem + QStringLiteral(".kvr");
}

QString DataFileCommands::NamesFilePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("names.dat"));
}

FileCommandResult DataFileCommands::open(const QString& dataFolder, const FileDialogFunction& openDialog)
{
    Error.clear();
    Notes.clear();
    // The dialog gets the data folder and no proposed name.
    const QString path = openDialog(dataFolder, QString());
    if (path.isEmpty())
        return FileCommandResult::Cancelled;
    DataFileRead read = DataFiles::ReadDataFile(path);
    if (!read.content) {
        Error = read.error;
        return FileCommandResult::ReadFailed;
    }
    files_.AdoptDataFile(std::move(*read.content), path, targets_);
    Notes = read.notes;
    return FileCommandResult::Done;
}

FileCommandResult DataFileCommands::save(const QString& dataFolder, const FileDialogFunction& saveDialog)
{
    QString name = WithKvrExtension(files_.CurrentDataFile);
    // Without a current file the bare ".kvr" would be looked up in whatever
    // the working folder is; ask instead.
    if (files_.CurrentDataFile.isEmpty() || !QFileInfo::exists(name)) {
        // Also taken when the current file has since been deleted or renamed.
        name = saveDialog(dataFolder, SaveDialogFileName);
        if (name.isEmpty())
            return FileCommandResult::Cancelled;
    }
    const FileCommandResult result = saveTo(name);
    // Attempted whatever the data file's result; its outcome goes to NamesFileWritten, not to the
    // result returned.
    NamesFileWritten = targets_.names.SaveNamesFileAsked(NamesFilePath(dataFolder), ConfirmNamesOverwrite);
    return result;
}

FileCommandResult DataFileCommands::saveAs(const QString& dataFolder, const FileDialogFunction& saveDialog)
{
    const QString name = saveDialog(dataFolder, SaveDialogFileName);
    if (name.isEmpty())
        return FileCommandResult::Cancelled;
    return saveTo(name);
}

FileCommandResult DataFileCommands::saveTo(const QString& path)
{
    Error.clear();
    Notes.clear();
    // Stored before the write, so a path that failed is proposed again next time.
    SaveDialogFileName = path;
    if (!DataFiles::SaveDataFile(
            path, targets_.identity, targets_.config, targets_.names, targets_.module, &Error))
        return FileCommandResult::WriteFailed;
    // Only a file that was written becomes the current one.
    files_.CurrentDataFile = path;
    return FileCommandResult::Done;
}
