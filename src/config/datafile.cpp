#include "config/datafile.h"
#include "config/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{
bool readExactly(QFile& file, char* target, qint64 size)
{
    return file.read(target, size) == size;
}

bool readImage(QFile& file, MemoryImage& image)
{
    return readExactly(file, reinterpret_cast<char*>(image.data()), qint64(image.size()));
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

bool DataFiles::LoadDataFile(const QString& path, ControllerIdentity& identity, NamesStore* names,
    MemoryImage& module, MemoryImage& config)
{
    config.fill(0);
    module.fill(0);
    if (names)
        names->ClearNames();

    QFile file(path);
    bool ok = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (ok) {
        QByteArray head(ControllerIdentity::RecordSize, '\0');
        ok = readExactly(file, head.data(), head.size());
        if (ok)
            identity = ControllerIdentity::fromRecord(head);
    }
    // Read into scratch images so that a short file never leaves part of
    // one in memory.
    MemoryImage newConfig {};
    MemoryImage newModule {};
    ok = ok && readImage(file, newConfig) && readImage(file, newModule);
    if (ok) {
        config = newConfig;
        module = newModule;
    }
    if (names) {
        if (ok)
            ReadNameRecords(file, *names);
        names->AddDefaultNames();
    }
    return ok;
}

bool DataFiles::ReadDataFileHeader(const QString& path, ControllerIdentity& identity)
{
    MemoryImage scratchConfig {};
    MemoryImage scratchModule {};
    return LoadDataFile(path, identity, nullptr, scratchModule, scratchConfig);
}

bool DataFiles::SaveDataFile(const QString& path, const ControllerIdentity& identity,
    const MemoryImage& config, const NamesStore& names, const MemoryImage& module)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    auto write = [&file](const char* data, qint64 size) { return file.write(data, size) == size; };
    bool ok = write(identity.toRecord().constData(), ControllerIdentity::RecordSize)
        && write(reinterpret_cast<const char*>(config.data()), qint64(config.size()))
        && write(reinterpret_cast<const char*>(module.data()), qint64(module.size()));
    for (const NameRecord& r : names.records()) {
        if (!ok)
            break;
        ok = write(r.toBytes().constData(), NameRecord::RecordSize);
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DataFiles::BuildDataFileIndex(const QString& dataFolder)
{
    DataFileIndex.clear();
    resumePosition_ = 0;
    const QDir folder(dataFolder);
    const QStringList files
        = folder.entryList({ QStringLiteral("*.kvr") }, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : files) {
        ControllerIdentity identity;
        if (!ReadDataFileHeader(folder.filePath(name), identity))
            continue;
        const QString password = QString::fromLatin1(identity.password);
        DataFileIndex.push_back({ password.leftJustified(10, QLatin1Char(' ')) + name, identity.serial });
    }
}

std::pair<bool, QString> DataFiles::FindDataFileBySerial(bool restart, uint32_t serial)
{
    if (restart)
        resumePosition_ = 0;
    for (size_t i = resumePosition_; i < DataFileIndex.size(); ++i) {
        if (DataFileIndex[i].serial != serial)
            continue;
        resumePosition_ = i + 1;
        return { true, TrimBlanks(DataFileIndex[i].text.mid(10, 255)) };
    }
    return { false, QString() };
}
