#pragma once
// The journal of a running program: the file in the data folder, the
// recorder fed from the status cycle, and the link and programming events
// the main window reports. The window calls these from its host methods;
// everything else about the journal lives here.
#include "journal/journal.h"
#include "journal/journalrecorder.h"
#include "journal/journalsettings.h"

#include <QObject>
#include <memory>
#include <vector>

class ControllerIdentity;
class ControllerMemory;
class MemoryTransfer;
class NamesStore;
class Settings;
enum class LoginOutcome;

class JournalService : public QObject
{
    Q_OBJECT
public:
    JournalService(Settings& settings, const ControllerIdentity& identity, const ControllerMemory& memory,
        const NamesStore& names, const MemoryTransfer& transfer, QObject* parent = nullptr);
    ~JournalService() override;

    // Opens the journal in the data folder (known once the folders are set up),
    // unless the settings switch it off. A damaged setting is told as a notice.
    void start();
    bool running() const { return journal_ != nullptr; }
    // The file being recorded to (or last recorded to); empty before that.
    QString path() const { return path_; }
    // Where the file is, and its size with its write-ahead log (-1: none yet).
    QString filePath() const;
    qint64 fileSize() const;
    // Stores the settings and makes them count now: off stops recording, on
    // starts it (again, after a writer that gave up), a new retention prunes
    // in the writer's thread.
    void apply(const JournalSettings& wanted);
    // As stored, with what was damaged in them.
    JournalSettings settings() const { return JournalSettings::read(settings_); }
    Journal* journal() { return journal_.get(); }
    // The last thing the user was told about the journal; empty when all is well.
    QString noticeText() const { return notice_; }

    // From the engine's host.
    void STATupdate(const ShortBytes& frame);
    void levelReply(const ShortBytes& payload);
    void progressSet(int min); // a read or a write begins
    void progressCleared(); // ... ends, finished or not
    void sirenDeleted(int sirenIndex, uint32_t serial);
    // From the connection.
    void login(LoginOutcome outcome, uint32_t serial);
    // From the port.
    void portOpened(const QString& name);
    void portOpenFailed(const QString& name, const QString& reason);
    void portClosed(const QString& name);
    void portLost(const QString& name, const QString& reason);

signals:
    void notice(const QString& text);
    void committed();

private:
    // Sink that is there before the file is and drops what comes then.
    struct Null : JournalSink {
        void add(const JournalEvent&) override { }
        void addLevels(const JournalLevelRow&) override { }
    };
    struct Forward : JournalSink {
        JournalSink* to = nullptr;
        void add(const JournalEvent& e) override
        {
            if (to)
                to->add(e);
        }
        void addLevels(const JournalLevelRow& r) override
        {
            if (to)
                to->addLevels(r);
        }
    };
    enum class Transfer { None, Read, Write };
    struct DeviceChange {
        JournalCode code;
        int kind, slot;
        uint32_t serial;
        QString name;
    };

    void stop();
    void tell(const QString& text);
    void transferFailed(const QString& why);
    // Devices a write enrols and deletes: serials that differ between what
    // the controller has and what is written.
    std::vector<DeviceChange> deviceChanges() const;

    Settings& settings_;
    const ControllerIdentity& identity_;
    const ControllerMemory& memory_;
    const NamesStore& names_;
    const MemoryTransfer& transfer_;
    Forward sink_;
    JournalRecorder recorder_;
    std::unique_ptr<Journal> journal_;
    QString path_;
    QString notice_;
    bool settingsNotice_ = false; // notice_ tells of a damaged setting
    Transfer running_ = Transfer::None;
    std::vector<DeviceChange> written_; // told once the write is through
};
