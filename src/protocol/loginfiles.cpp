/*
 * Builds the login's file callbacks from lambdas holding references. The index, settings, names,
 * identity, memory and host must outlive the returned LoginFiles.
 */
#include "protocol/loginfiles.h"

#include "config/datafile.h"
#include "config/settings.h"
#include "protocol/enginehost.h"

LoginFiles DataFileLogin(DataFiles& files, const Settings& settings, NamesStore& names,
    ControllerIdentity& identity, ControllerMemory& memory, EngineHost& host)
{
    LoginFiles f;
    f.find = [&files](bool restart, uint32_t serial) { return files.FindDataFileBySerial(restart, serial); };
    f.load = [&files, &settings, &names, &identity, &memory, &host](const QString& name) {
        const QString path = settings.DataFolder() + name;
        DataFileRead read = DataFiles::ReadDataFile(path);
        // A failed read shows its error and adopts nothing, so the loaded configuration stays as
        // it was.
        if (!read.content) {
            host.MessageDlg(read.error, MsgKind::Error, MsgButtons::Ok);
            return false;
        }
        files.AdoptDataFile(
            std::move(*read.content), path, { identity, memory.ConfigImage, memory.ModuleCopy, names });
        // The notes of a file are shown only after it has been adopted.
        if (!read.notes.isEmpty())
            host.MessageDlg(read.notes, MsgKind::Information, MsgButtons::Ok);
        return true;
    };
    return f;
}

ShortBytes ReadInitialPassword(const Settings& settings)
{
    return PasswordFromSetting(settings.ReadSetting(Settings::Key(), QStringLiteral("pwd")));
}
