#pragma once
// Data files (*.kvr): one controller's identity, both memory images and all
// names. Also the index of the data folder's files by controller serial
// number, which the login uses to offer the file saved for a controller.
#include "config/controlleridentity.h"
#include "config/controllermemory.h"
#include "config/namesstore.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct DataFileIndexEntry {
    QString text; // password padded with blanks to 10 characters, then the file name
    uint32_t serial = 0;
};

class DataFiles
{
public:
    static constexpr int ImagesOffset = ControllerIdentity::RecordSize;
    static constexpr int NamesOffset = ImagesOffset + 2 * Mem::ImageSize; // 17672

    static QString ReadFailedText();
    static QString WriteFailedText();

    // Both images are zeroed first and stay zero unless identity and both
    // images could be read. The identity changes only once all its bytes were
    // read. When names is given it is replaced by the file's records followed
    // by the default names (only the defaults after a failure). The caller
    // shows ReadFailedText() when this returns false.
    static bool LoadDataFile(const QString& path, ControllerIdentity& identity, NamesStore* names,
        MemoryImage& module, MemoryImage& config);
    // Reads only the identity, silently.
    static bool ReadDataFileHeader(const QString& path, ControllerIdentity& identity);
    // Writes atomically: on failure the previous file is intact and false is
    // returned; the caller shows WriteFailedText().
    static bool SaveDataFile(const QString& path, const ControllerIdentity& identity,
        const MemoryImage& config, const NamesStore& names, const MemoryImage& module);

    // Indexes the plain *.kvr files of the folder whose identity can be read.
    void BuildDataFileIndex(const QString& dataFolder);
    // The next file (name only, without folder) saved for that serial number,
    // continuing after the previous find unless restart is set.
    std::pair<bool, QString> FindDataFileBySerial(bool restart, uint32_t serial);

    QString CurrentDataFile; // full path of the file last opened or saved
    std::vector<DataFileIndexEntry> DataFileIndex;

private:
    size_t resumePosition_ = 0;
};
