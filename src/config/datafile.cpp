/*
 * Reads and writes data files laid out as the 1288-byte identity record, the configuration image,
 * the module image and then the name records, and keeps an index of a folder's files by serial.
 * Reading fills a fresh DataFileContent and stops at the first problem, which read wraps with
 * FileProblemMessage and the path. What is loaded changes only when AdoptDataFile is called.
 * Saving goes through QSaveFile. BuildDataFileIndex fills the index, and FindDataFileBySerial
 * walks it from a stored position.
 */
#include "config/datafile.h"

#include "config/filereasons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>

namespace
{
const QString NotDataFile = QStringLiteral("to nie jest plik danych KVR (%1)");
const QString Ignored = QStringLiteral("Plik %1 otwarto, ale pominięto: %2.");

bool readImage(QIODevice& file, MemoryImage& image)
{
    // Only a full 8192-byte read counts; fewer bytes return false.
    return file.read(reinterpret_cast<char*>(image.data()), qint64(image.size())) == qint64(image.size());
}

// Identity and both images; names only when asked for. Fills content or
// returns the reason it could not.
QString readInto(QIODevice& file, DataFileContent& content, bool withNames, QString& ignored)
{
    // Checked before any read: a 17000-byte file is refused as 17000 of at least 17672 bytes,
    // because the identity and both images must be whole.
    if (file.size() < DataFiles::NamesOffset)
        return TooShortProblem(file.size(), DataFiles::NamesOffset);
    const QByteArray head = file.read(ControllerIdentity::RecordSize);
    if (head.size() != ControllerIdentity::RecordSize)
        return ReadErrorProblem(file);
    content.identity = ControllerIdentity::fromRecord(head);
    // The identity is checked before the images are read, so a foreign file is refused as not a
    // data file rather than misread.
    if (const QString problem = DataFiles::IdentityProblem(content.identity); !problem.isEmpty())
        return NotDataFile.arg(problem);
    if (!readImage(file, content.config) || !readImage(file, content.module))
        return ReadErrorProblem(file);
    // Without names only the header and both images are read; the name records stay unread.
    if (!withNames)
        return QString();
    const NameRecordsRead names = ReadNameRecords(file, content.names);
    if (!names.readError.isEmpty())
        return names.readError;
    // A read error is passed on as it is; a malformed record is reported as not a data file.
    if (!names.badRecord.isEmpty())
        return NotDataFile.arg(names.badRecord);
    ignored = names.ignored;
    // The defaults go in after the file's own records.
    content.names.AddDefaultNames();
    return QString();
}

QString readInto(const QString& path, DataFileContent& content, bool withNames, QString& ignored)
{
    // The path is checked first, so a folder, a missing file or a pipe is refused with its own
    // reason before any open.
    if (const QString problem = ReadOpenProblem(path); !problem.isEmpty())
        return problem;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadErrorProblem(file);
    return readInto(file, content, withNames, ignored);
}
} // namespace

QString DataFiles::ReadFailedText()
{
    return QStringLiteral("Odczyt nie powiódł się....");
}

QString DataFiles::WriteFailedText()
{
    return QStringLiteral("Zapis nie powiódł się....");
}

QString DataFiles::IdentityProblem(const ControllerIdentity& identity)
{
    const QByteArray& password = identity.password;
    // The password length must be 0 or Mem::PasswordDigits, and each byte is a digit value 0..15.
    if (password.size() != 0 && password.size() != Mem::PasswordDigits)
        return QStringLiteral("hasło ma %1 bajtów zamiast 0 lub 4").arg(password.size());
    if (std::any_of(password.begin(), password.end(), [](char d) { return uint8_t(d) > 15; }))
        return QStringLiteral("hasło ma cyfrę spoza 0..15");
    const QByteArray& version = identity.versionText;
    if (version.size() > MaxVersionLength)
        return QStringLiteral("tekst wersji ma %1 znaków").arg(version.size());
    // Only printable ASCII, 0x20 to 0x7E, is accepted in the version text.
    if (std::any_of(version.begin(), version.end(), [](char c) { return c < 0x20 || c > 0x7E; }))
        return QStringLiteral("tekst wersji ma znaki niedrukowalne");
    const auto& tail = identity.reservedTail;
    // reserved0 is not checked here, but every byte of the reserved tail must be zero.
    if (std::any_of(tail.begin(), tail.end(), [](uint8_t b) { return b != 0; }))
        return QStringLiteral("zarezerwowany blok nagłówka nie jest zerowy");
    return QString();
}

DataFileRead DataFiles::ReadDataFile(const QString& path)
{
    return read(path, nullptr);
}

DataFileRead DataFiles::ReadDataFile(QIODevice& device, const QString& path)
{
    return read(path, &device);
}

DataFileRead DataFiles::read(const QString& path, QIODevice* device)
{
    // The reader needs the length first, which a pipe only knows at its end;
    // past the most names kept there is nothing to read.
    if (device && device->isSequential()) {
        const qint64 most = NamesOffset + qint64(NamesStore::MaxRecords + 1) * NameRecord::RecordSize;
        QByteArray all = device->read(most);
        QBuffer buffer(&all);
        buffer.open(QIODevice::ReadOnly);
        // The buffer is not sequential, so this recursion goes only one level deep.
        return read(path, &buffer);
    }
    DataFileRead result;
    // Filled in place and dropped on failure, so error is set exactly when content is not.
    result.content.emplace();
    QString ignored;
    const QString problem = device ? readInto(*device, *result.content, true, ignored)
                                   : readInto(path, *result.content, true, ignored);
    if (!problem.isEmpty()) {
        result.content.reset();
        // The message names the path as given, with the first reason found.
        result.error = FileProblemMessage(ReadFailedText(), path, problem);
    } else if (!ignored.isEmpty()) {
        // Notes are set only for a successful read that left something out.
        result.notes = Ignored.arg(QDir::toNativeSeparators(path), ignored);
    }
    return result;
}

bool DataFiles::ReadDataFileHeader(const QString& path, ControllerIdentity& identity)
{
    // The scratch content also takes both images; only the identity is copied out, and only when
    // every check passed.
    DataFileContent scratch;
    QString ignored;
    if (!readInto(path, scratch, false, ignored).isEmpty())
        return false;
    identity = scratch.identity;
    return true;
}

bool DataFiles::SaveDataFile(const QString& path, const ControllerIdentity& identity,
    const MemoryImage& config, const NamesStore& names, const MemoryImage& module, QString* error)
{
    // The expected file size, which WriteProblem uses to report a disk with less free space as
    // full.
    const qint64 needed = NamesOffset + qint64(names.count()) * NameRecord::RecordSize;
    QSaveFile file(path);
    const auto fail = [&] {
        // The reason is found before cancelWriting, so errno still holds the failed call's error.
        if (error)
            *error = FileProblemMessage(WriteFailedText(), path, WriteProblem(path, file, needed));
        file.cancelWriting();
        return false;
    };
    // The file carries the service password: a new one is for its owner only.
    // An existing file keeps the permissions its owner gave it.
    const bool isNew = !QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // If the new file's permissions cannot be restricted, the save is cancelled rather than
    // written with other permissions.
    if (isNew && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    auto write = [&file](const char* data, qint64 size) { return file.write(data, size) == size; };
    // Same order as the reading side: identity record, configuration image, module image.
    bool ok = write(identity.toRecord().constData(), ControllerIdentity::RecordSize)
        && write(reinterpret_cast<const char*>(config.data()), qint64(config.size()))
        && write(reinterpret_cast<const char*>(module.data()), qint64(module.size()));
    for (const NameRecord& r : names.records()) {
        // The first failed write stops the loop, and no later record is attempted.
        if (!ok)
            break;
        ok = write(r.toBytes().constData(), NameRecord::RecordSize);
    }
    // Without commit the target file is left untouched; commit runs only when every write
    // succeeded.
    if (!ok || !file.commit())
        return fail();
    return true;
}

void DataFiles::AdoptDataFile(DataFileContent&& content, const QString& path, DataFileTargets targets)
{
    // The images are copied and the names handed over with TakeRecords; the current file is set
    // last.
    targets.identity = content.identity;
    targets.config = content.config;
    targets.module = content.module;
    targets.names.TakeRecords(std::move(content.names));
    CurrentDataFile = path;
}

void DataFiles::BuildDataFileIndex(const QString& dataFolder)
{
    // Rebuilding also restarts any search in progress.
    DataFileIndex.clear();
    resumePosition_ = 0;
    const QDir folder(dataFolder);
    const QStringList files
        = folder.entryList({ QStringLiteral("*.kvr") }, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : files) {
        ControllerIdentity identity;
        // Files whose identity cannot be read or fails the checks are left out without a message.
        if (ReadDataFileHeader(folder.filePath(name), identity))
            DataFileIndex.push_back({ identity.password, name, identity.serial });
    }
}

std::pair<bool, QString> DataFiles::FindDataFileBySerial(bool restart, uint32_t serial)
{
    if (restart)
        resumePosition_ = 0;
    // Example: serial 5 at entries 1 and 3 returns entry 1 and resumes at 2, then returns entry 3,
    // then false.
    for (size_t i = resumePosition_; i < DataFileIndex.size(); ++i) {
        if (DataFileIndex[i].serial != serial)
            continue;
        resumePosition_ = i + 1;
        return { true, DataFileIndex[i].fileName };
    }
    // A miss leaves the position unchanged, so later calls without restart start from the same
    // place.
    return { false, QString() };
}
