#pragma once
// Data files (*.kvr): one controller's identity, both memory images and all
// names. Also the index of the data folder's files by controller serial
// number, which the login uses to offer the file saved for a controller.
#include "config/controlleridentity.h"
#include "config/controllermemory.h"
#include "config/namesstore.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct DataFileIndexEntry {
    QByteArray password; // the identity's login password
    QString fileName; // without folder, exactly as listed
    uint32_t serial = 0;
};

// Everything a data file holds, read whole and checked.
struct DataFileContent {
    ControllerIdentity identity;
    MemoryImage config {};
    MemoryImage module {};
    NamesStore names; // the file's records, then the default names
};

// Either the content or the message that names the file and why it was
// refused.
struct DataFileRead {
    std::optional<DataFileContent> content;
    QString error; // set exactly when content is not
    QString notes; // with content: what was odd and left out, naming the file; else empty
};

// What is loaded: where an opened file's content goes.
struct DataFileTargets {
    ControllerIdentity& identity;
    MemoryImage& config;
    MemoryImage& module;
    NamesStore& names;
};

class DataFiles
{
public:
    static constexpr int ImagesOffset = ControllerIdentity::RecordSize;
    static constexpr int NamesOffset = ImagesOffset + 2 * Mem::ImageSize; // 17672
    static constexpr int MaxVersionLength = 32;

    static QString ReadFailedText();
    static QString WriteFailedText();

    // Reads the whole file into new objects and checks that it is a data
    // file; nothing that is loaded is touched.
    static DataFileRead ReadDataFile(const QString& path);
    // The same from an open device (a buffer, standard input); path is only
    // named in the messages.
    static DataFileRead ReadDataFile(QIODevice& device, const QString& path);
    // Reads and checks only the identity and the length, silently.
    static bool ReadDataFileHeader(const QString& path, ControllerIdentity& identity);
    // Why an identity cannot come from a data file (password of 0 or 4 digits
    // 0..15, a short printable version text, a zero reserved block); empty
    // when it can.
    static QString IdentityProblem(const ControllerIdentity& identity);
    // Writes atomically: on failure the previous file is intact, false is
    // returned and error (when given) gets the message naming the file and
    // the reason.
    static bool SaveDataFile(const QString& path, const ControllerIdentity& identity,
        const MemoryImage& config, const NamesStore& names, const MemoryImage& module,
        QString* error = nullptr);

    // The one place where an opened file becomes what is loaded: identity,
    // both images, names and the current file.
    void AdoptDataFile(DataFileContent&& content, const QString& path, DataFileTargets targets);

    // Indexes the plain *.kvr files of the folder whose identity can be read.
    void BuildDataFileIndex(const QString& dataFolder);
    // The next file (name only, without folder) saved for that serial number,
    // continuing after the previous find unless restart is set.
    std::pair<bool, QString> FindDataFileBySerial(bool restart, uint32_t serial);

    QString CurrentDataFile; // full path of the file last opened or saved
    std::vector<DataFileIndexEntry> DataFileIndex;

private:
    static DataFileRead read(const QString& path, QIODevice* device);

    size_t resumePosition_ = 0;
};
