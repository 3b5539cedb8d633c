/*
 * Connects the program's events to the journal file. The recorder lives as long as the service and
 * sends everything through the Forward sink, whose target is set by start and cleared by stop, so
 * the file can come and go under apply. running_ tracks the current transfer: progressSet marks it
 * as a read or a write and, for a write, notes the configuration differences and keeps the serial
 * changes in written_, which progressCleared logs only when the address is back at 0. A closed or
 * lost port, or an empty status frame, during a transfer logs it as failed first. Notices from the
 * settings or the Journal end up in notice_ and the notice signal.
 */
#include "journal/journalservice.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/settings.h"
#include "words/texts.h"
#include "words/texts_configreport.h"
#include "journal/journalstore.h"
#include "journal/journaltexts.h"
#include "protocol/connection.h"
#include "protocol/memorytransfer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace
{
// A write's changes in one event: enough to see what was done, bounded.
constexpr int MaxChangesListed = 40;
} // namespace

JournalService::JournalService(Settings& settings, const ControllerIdentity& identity,
    const ControllerMemory& memory, const NamesStore& names, const MemoryTransfer& transfer, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , identity_(identity)
    , memory_(memory)
    , names_(names)
    , transfer_(transfer)
    , recorder_(sink_, memory, names, [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

JournalService::~JournalService()
{
    // journal_ is declared after recorder_ and sink_, so it is destroyed before them; levels are
    // flushed while the sink still forwards, then the sink is cut off so nothing points at the
    // freed Journal.
    recorder_.finishLevels();
    sink_.to = nullptr;
}

QString JournalService::filePath() const
{
    // With no data folder there is no path, which start and fileSize take as no journal.
    if (settings_.DataFolder().isEmpty())
        return QString();
    return QDir(settings_.DataFolder()).filePath(JournalStore::FileName());
}

qint64 JournalService::fileSize() const
{
    const QFileInfo file(filePath());
    // -1 when there is no folder or no file yet; a missing write-ahead log adds 0, since QFileInfo
    // gives size 0 for an absent file.
    if (filePath().isEmpty() || !file.exists())
        return -1;
    return file.size() + QFileInfo(file.filePath() + QStringLiteral("-wal")).size();
}

void JournalService::tell(const QString& text)
{
    notice_ = text;
    // Any new notice replaces one about damaged settings, so apply no longer has to clear it.
    settingsNotice_ = false;
    emit notice(text);
}

void JournalService::start()
{
    // Already open, or the folders are not set up yet: a repeated call does nothing.
    if (journal_ || settings_.DataFolder().isEmpty())
        return;
    const JournalSettings chosen = JournalSettings::read(settings_);
    if (!chosen.problems.isEmpty()) {
        tell(chosen.problems.join(QLatin1Char(' ')));
        // Set after tell, which always clears the flag.
        settingsNotice_ = true;
    }
    if (!chosen.enabled)
        return;
    // Kept so path() still names the file after stop.
    path_ = filePath();
    journal_ = std::make_unique<Journal>(path_, chosen.retentionDays);
    connect(journal_.get(), &Journal::notice, this, &JournalService::tell);
    connect(journal_.get(), &Journal::committed, this, &JournalService::committed);
    // The sink is pointed at the journal only after its signals are connected.
    sink_.to = journal_.get();
}

void JournalService::stop()
{
    if (!journal_)
        return;
    recorder_.finishLevels();
    sink_.to = nullptr;
    // Writes what was collected and waits for the writer.
    journal_.reset();
}

void JournalService::apply(const JournalSettings& wanted)
{
    JournalSettings chosen = wanted;
    // Out-of-range days are brought into range before storing, e.g. 0 becomes 1 and 5000 becomes
    // 3650.
    chosen.retentionDays = std::clamp(
        chosen.retentionDays, JournalSettings::MinRetentionDays, JournalSettings::MaxRetentionDays);
    chosen.write(settings_);
    // Cleared when it told of settings just overwritten, or when recording is wanted and the
    // writer has given up, since the restart below reports again if it fails.
    if (settingsNotice_ || (chosen.enabled && journal_ && !journal_->writing()))
        tell(QString());
    if (!chosen.enabled) {
        stop();
        return;
    }
    if (journal_ && journal_->writing()) {
        journal_->setRetentionDays(chosen.retentionDays);
        return;
    }
    // Not open, or the writer stopped: the journal is made anew, and start reads back the settings
    // just stored.
    stop();
    start();
}

void JournalService::STATupdate(const ShortBytes& frame)
{
    // An empty frame mid-transfer means the link is gone; the failure is logged before the
    // recorder sees the frame.
    if (frame.isEmpty() && running_ != Transfer::None)
        transferFailed(Connection::NoLinkText());
    recorder_.STATupdate(frame);
}

void JournalService::levelReply(const ShortBytes& payload)
{
    recorder_.levels(payload);
}

void JournalService::progressSet(int min)
{
    // A read always starts at the area's beginning; a write never does.
    if (min == MemoryTransfer::ReadStart) {
        running_ = Transfer::Read;
        recorder_.note(JournalCode::ReadStarted);
        return;
    }
    running_ = Transfer::Write;
    written_ = deviceChanges();
    const QList<ReportChange> changes
        = DiffReports(DescribeConfiguration(identity_, memory_.ModuleCopy, names_),
            DescribeConfiguration(identity_, memory_.ConfigImage, names_), false);
    QStringList lines;
    for (const ReportChange& c : changes) {
        // At most 40 lines, e.g. 45 changes give 40 lines and "… (+5)".
        if (lines.size() == MaxChangesListed) {
            lines << QStringLiteral("… (+%1)").arg(changes.size() - MaxChangesListed);
            break;
        }
        lines << c.text();
    }
    recorder_.note(JournalCode::WriteStarted, lines.join(QStringLiteral("; ")));
}

void JournalService::progressCleared()
{
    if (running_ == Transfer::None)
        return;
    // Both ends of a complete transfer set the address back to 0 first.
    if (transfer_.XferAddr == 0) {
        recorder_.note(running_ == Transfer::Read ? JournalCode::ReadFinished : JournalCode::WriteFinished);
        if (running_ == Transfer::Write)
            for (const DeviceChange& d : written_)
                recorder_.deviceNote(d.code, d.kind, d.slot, d.serial, d.name);
    } else {
        // Cleared at a non-zero address: the transfer stopped part way.
        transferFailed(QString());
    }
    written_.clear();
    running_ = Transfer::None;
}

std::vector<JournalService::DeviceChange> JournalService::deviceChanges() const
{
    std::vector<DeviceChange> out;
    // A replaced device, with both serials non-zero and different, gives a deletion followed by an
    // enrolment; a serial of 0 is an empty slot.
    for (int kind = KindRemote; kind <= KindSiren; ++kind)
        for (int slot = 0; slot < ControllerMemory::SlotCount(kind); ++slot) {
            const uint16_t at = ControllerMemory::SlotAddress(kind, slot);
            const uint32_t had = ReadSerial(memory_.ModuleCopy, at);
            const uint32_t gets = ReadSerial(memory_.ConfigImage, at);
            if (had == gets)
                continue;
            // A name stays with its serial: the old one's from the controller's copy.
            if (had != 0)
                out.push_back({ JournalCode::DeviceDeleted, kind, slot, had,
                    names_.SlotName(kind, slot, memory_.ModuleCopy) });
            if (gets != 0)
                out.push_back({ JournalCode::DeviceEnrolled, kind, slot, gets,
                    names_.SlotName(kind, slot, memory_.ConfigImage) });
        }
    return out;
}

void JournalService::transferFailed(const QString& why)
{
    // Relies on running_ still naming the transfer; any state other than Read is logged as a write
    // failure.
    recorder_.note(running_ == Transfer::Read ? JournalCode::ReadFailed : JournalCode::WriteFailed, why);
    running_ = Transfer::None;
    written_.clear();
}

void JournalService::sirenDeleted(int sirenIndex, uint32_t serial)
{
    // Both images hold 0 there by now; the name is found by the serial.
    recorder_.deviceNote(
        JournalCode::DeviceDeleted, KindSiren, sirenIndex, serial, names_.NameText(KindSiren, serial));
}

void JournalService::login(LoginOutcome outcome, uint32_t serial)
{
    recorder_.login(outcome == LoginOutcome::Accepted, serial);
}

void JournalService::portOpened(const QString& name)
{
    recorder_.note(JournalCode::PortOpened, name);
}

void JournalService::portOpenFailed(const QString& name, const QString& reason)
{
    recorder_.note(JournalCode::PortOpenFailed, name + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

void JournalService::portClosed(const QString& name)
{
    // A transfer cut off by closing the port is logged as failed before the close itself.
    if (running_ != Transfer::None)
        transferFailed(LinkEventText(JournalCode::PortClosed));
    recorder_.note(JournalCode::PortClosed, name);
}

void JournalService::portLost(const QString& name, const QString& reason)
{
    if (running_ != Transfer::None)
        transferFailed(LinkEventText(JournalCode::PortHungUp));
    recorder_.note(JournalCode::PortHungUp, name + QStringLiteral(" (") + reason + QLatin1Char(')'));
}
