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

namespace
{
const QString EnabledSetting = QStringLiteral("Dziennik");
const QString RetentionSetting = QStringLiteral("DziennikDni");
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
    recorder_.finishLevels();
    sink_.to = nullptr;
}

int JournalService::retentionDays() const
{
    const std::optional<int32_t> days = settings_.ReadSettingInt(Settings::Key(), RetentionSetting);
    // A damaged value keeps the default rather than prune everything.
    return days && *days > 0 ? *days : Journal::DefaultRetentionDays;
}

void JournalService::start()
{
    if (journal_ || settings_.DataFolder().isEmpty())
        return;
    const std::optional<int32_t> enabled = settings_.ReadSettingInt(Settings::Key(), EnabledSetting);
    if (enabled && *enabled == 0)
        return;
    path_ = QDir(settings_.DataFolder()).filePath(JournalStore::FileName());
    journal_ = std::make_unique<Journal>(path_, retentionDays());
    connect(journal_.get(), &Journal::notice, this, [this](const QString& text) {
        notice_ = text;
        emit notice(text);
    });
    connect(journal_.get(), &Journal::committed, this, &JournalService::committed);
    sink_.to = journal_.get();
}

void JournalService::STATupdate(const ShortBytes& frame)
{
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
    const QList<ReportChange> changes
        = DiffReports(DescribeConfiguration(identity_, memory_.ModuleCopy, names_),
            DescribeConfiguration(identity_, memory_.ConfigImage, names_), false);
    QStringList lines;
    for (const ReportChange& c : changes) {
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
    if (transfer_.XferAddr == 0)
        recorder_.note(running_ == Transfer::Read ? JournalCode::ReadFinished : JournalCode::WriteFinished);
    else
        transferFailed(QString());
    running_ = Transfer::None;
}

void JournalService::transferFailed(const QString& why)
{
    recorder_.note(running_ == Transfer::Read ? JournalCode::ReadFailed : JournalCode::WriteFailed, why);
    running_ = Transfer::None;
}

void JournalService::sirenDeleted(int sirenIndex)
{
    recorder_.deviceNote(JournalCode::DeviceDeleted, KindSiren, sirenIndex, 0,
        names_.SlotName(KindSiren, sirenIndex, memory_.ConfigImage));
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
