#pragma once
// The journal of a running program: the file in the data folder, the
// recorder fed from the status cycle, and the link and programming events
// the main window reports. The window calls these from its host methods;
// everything else about the journal lives here.
#include "journal/journal.h"
#include "journal/journalrecorder.h"

#include <QObject>
#include <memory>

class ControllerIdentity;
class ControllerMemory;
class MemoryTransfer;
class NamesStore;
class Settings;

class JournalService : public QObject
{
    Q_OBJECT
public:
    JournalService(Settings& settings, const ControllerIdentity& identity, const ControllerMemory& memory,
        const NamesStore& names, const MemoryTransfer& transfer, QObject* parent = nullptr);
    ~JournalService() override;

    // Opens the journal in the data folder (known once the folders are set up).
    // The "Dziennik" setting 0 leaves it off; "DziennikDni" is the retention.
    void start();
    bool running() const { return journal_ != nullptr; }
    QString path() const { return path_; }
    Journal* journal() { return journal_.get(); }
    // The last thing the user was told about the journal; empty when all is well.
    QString noticeText() const { return notice_; }

    // From the engine's host.
    void STATupdate(const ShortBytes& frame);
    void levelReply(const ShortBytes& payload);
    void progressSet(int min); // a read or a write begins
    void progressCleared(); // ... ends, finished or not
    void sirenDeleted(int sirenIndex);
    // From the port.
    void portOpened(const QString& name);
    void portOpenFailed(const QString& name, const QString& reason);
    void portClosed(const QString& name);
    void portLost(const QString& name, const QString& reason);

    // The retention in days (setting "DziennikDni", default one year).
    int retentionDays() const;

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

    void transferFailed(const QString& why);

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
    Transfer running_ = Transfer::None;
};
