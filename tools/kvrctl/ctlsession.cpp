#include "ctlsession.h"

#include "config/datafilecommands.h"
#include "config/settings.h"
#include "exitstatus.h"
#include "progress.h"
#include "protocol/loginfiles.h"

#include <QCoreApplication>
#include <QTimer>

namespace
{
// A line without one good frame for this long is taken as gone: the engine
// repeats its request every second.
constexpr qint64 SilenceLimitMs = 8000;
constexpr int TickMs = 250;

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\n\n"), QStringLiteral(": "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.simplified();
}
} // namespace

CtlSession::CtlSession(const QString& port, const std::optional<ShortBytes>& password, Progress* progress)
    : comm_(nullptr)
    , engine_(comm_, Memory, Identity, *this)
    , progress_(progress)
{
    // The names the window would show and save with a read: names.dat of
    // the user's data folder and the defaults.
    Settings settings;
    settings.SetUpFolders();
    Names.LoadNamesFile(DataFileCommands::NamesFilePath(settings.DataFolder()));
    Names.AddDefaultNames();
    engine_.Conn.SetInitialPassword(password ? *password : ReadInitialPassword(settings));

    comm_.setDeviceName(port);
    comm_.setBaudRate(cbr4800);
    comm_.setDatabits(da8);
    comm_.setParity(paNone);
    comm_.setStopbits(sb1_0);
    comm_.setMonitorEvents(EventSet({ evRxChar }));
    comm_.OnRxCharSignal
        = [this](TComm64* sender, int count) { engine_.Link.CommRxCharSignal(sender, count); };
    comm_.OnPortLost = [this](TComm64*) { failure(Exit::Link, comm_.LastError()); };
}

CtlSession::~CtlSession()
{
    engine_.RW_Timer.stop();
    engine_.MsgTimer.stop();
    comm_.OnRxCharSignal = nullptr;
    comm_.OnPortLost = nullptr;
    comm_.Close();
}

void CtlSession::failure(int status, const QString& text)
{
    if (failed_)
        return;
    failed_ = status;
    Error = text;
}

int CtlSession::waitFor(const std::function<bool()>& done)
{
    // Wakes the loop to look at the clock even when the line is silent.
    QTimer tick;
    tick.start(TickMs);
    while (!failed_) {
        if (done())
            return Exit::Ok;
        if (lastFrame_.elapsed() > SilenceLimitMs) {
            failure(Exit::Link,
                Connection::NoLinkText()
                    + QString::fromUtf8(": kontroler nie odpowiada (%1, %2 s)")
                          .arg(comm_.DeviceName())
                          .arg(SilenceLimitMs / 1000));
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (progress_)
        progress_->finish();
    return failed_;
}

int CtlSession::connect()
{
    if (!comm_.Open())
        failure(Exit::Link, oneLine(comm_.LastError()));
    if (failed_)
        return failed_;
    comm_.DTR(1);
    comm_.RTS(1);
    lastFrame_.start();
    engine_.ForceCommand(ShortBytes { Cmd::Status });
    return waitFor([this] { return engine_.Conn.Connected; });
}

int CtlSession::transfer(const std::function<bool()>& start)
{
    // Time spent between two steps (a question on the terminal) is not the
    // line's silence.
    lastFrame_.restart();
    transferDone_ = false;
    if (const int r = waitFor(start))
        return r;
    return waitFor([this] { return transferDone_; });
}

int CtlSession::read()
{
    label_ = QStringLiteral("Odczyt");
    if (const int r = transfer([this] { return engine_.QueueCommand(ShortBytes { Cmd::ReadBlock }); }))
        return r;
    if (!engine_.Transfer.DataLoaded)
        failure(Exit::Link, QString::fromUtf8("Odczyt nie powiódł się."));
    return failed_;
}

int CtlSession::write()
{
    label_ = QStringLiteral("Zapis");
    const int r = transfer([this] {
        if (!engine_.NothingQueued())
            return false;
        engine_.Transfer.TB_WRClick();
        return true;
    });
    if (r)
        return r;
    // The end of the write goes out last; the controller has it once it answers.
    return waitFor([this] { return !IsSingle(engine_.ActiveCommand, Cmd::EndOfWrite); });
}

int CtlSession::watch(const std::function<bool(const StatusReply&)>& onStatus)
{
    bool stop = false;
    lastFrame_.restart();
    onStatus_ = [&](const StatusReply& r) {
        stop = stop || !onStatus(r);
        return !stop;
    };
    const int r = waitFor([&] { return stop; });
    onStatus_ = nullptr;
    return r;
}

void CtlSession::STATupdate(const ShortBytes& frame)
{
    if (frame.isEmpty())
        return;
    const auto r = StatusReply::fromFrame(frame);
    if (!r)
        return;
    const QString version = QString::fromLatin1(r->versionText());
    if (!r->supported()) {
        failure(Exit::Link,
            QString::fromUtf8("Połączono z kontrolerem: KVR-210 v.") + version + QStringLiteral(": ")
                + QString::fromUtf8("program nie obsługuje tej wersji."));
        return;
    }
    // As the status panel does: a controller still logged in from before
    // answers without a new login, and only its status names it.
    Identity.serial = r->serial;
    engine_.Conn.Identified(version, false);
    if (onStatus_)
        onStatus_(*r);
}

MsgAnswer CtlSession::MessageDlg(const QString& text, MsgKind, MsgButtons buttons)
{
    if (text == Connection::RefusedText()) {
        failure(Exit::Login, oneLine(text));
        return MsgAnswer::Ok;
    }
    // The read offer and "write everything?" are the caller's to decide.
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

void CtlSession::PBar_set(int min, int max)
{
    if (progress_)
        progress_->start(label_, min, max);
}

void CtlSession::PBar_clr()
{
    transferDone_ = true;
    if (progress_)
        progress_->finish();
}

void CtlSession::PBar_position(int position)
{
    if (progress_)
        progress_->position(position);
}
