#pragma once
// What "Otwórz", "Zapisz" and "Zapisz jako..." do, without their dialogs:
// the window passes a function that shows the dialog and returns the chosen
// path, or an empty text when the user cancels.
#include "config/datafile.h"

#include <QString>
#include <functional>

// (initial folder, proposed file name) -> chosen path or empty.
using FileDialogFunction = std::function<QString(const QString& folder, const QString& fileName)>;

enum class FileCommandResult {
    Cancelled, // nothing was read or written
    Done, // Notes may say what an opened file had that was left out
    ReadFailed, // show Error
    WriteFailed, // show Error
};

class DataFileCommands
{
public:
    DataFileCommands(DataFiles& files, DataFileTargets targets);

    // Reads and checks the chosen file; only a file that passes takes the
    // place of what is loaded and becomes the current file. Whatever the
    // result, the caller then refreshes the status panel and the visible
    // page and, with the port open, queues the status request.
    FileCommandResult open(const QString& dataFolder, const FileDialogFunction& openDialog);
    // Saves under CurrentDataFile with the extension ".kvr", asking for a name
    // only when there is no such file yet, then writes names.dat.
    FileCommandResult save(const QString& dataFolder, const FileDialogFunction& saveDialog);
    // Always asks for a name; names.dat is not written.
    FileCommandResult saveAs(const QString& dataFolder, const FileDialogFunction& saveDialog);

    // CurrentDataFile with its extension replaced by ".kvr".
    static QString WithKvrExtension(const QString& path);
    static QString NamesFilePath(const QString& dataFolder);

    // The file name the save dialog proposes next time.
    QString SaveDialogFileName;
    // How the last "Zapisz" ended for names.dat.
    NamesFileWrite NamesFileWritten = NamesFileWrite::Written;
    // Asked before a names.dat that was damaged at start is replaced; no
    // function means it is kept.
    std::function<bool(const QString& question)> ConfirmNamesOverwrite;
    // The message of the last ReadFailed or WriteFailed, naming the file and
    // the reason; the notes of the last file opened.
    QString Error;
    QString Notes;

private:
    FileCommandResult saveTo(const QString& path);

    DataFiles& files_;
    DataFileTargets targets_;
};
