// kvrctl: the installer's command line on the window's engine.
#include "config/programinfo.h"
#include "config/textutil.h"
#include "ctlsession.h"
#include "exitstatus.h"
#include "journalexport.h"
#include "link/comm64.h"
#include "link/netportname.h"
#include "link/portnames.h"
#include "options.h"
#include "password.h"
#include "print/reportprint.h"
#include "progress.h"
#include "render.h"
#include "site.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// Self-pipe for signals: the handler writes one byte into [1], and a QSocketNotifier on [0] turns
// it into a call inside the event loop. Both stay -1 if pipe() fails.
int SignalPipe[2] = { -1, -1 };

// The handler only calls write(), which may be called from a signal handler. The result is
// ignored: if the non-blocking pipe is full, a byte is already waiting to wake the notifier.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// Flushed after every call so that watch lines show up at once, even through a pipe.
void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Writes exactly bytes.size() bytes, embedded zero bytes included, then flushes.
void outBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Prints "kvrctl: " and the text to stderr, then hands the status back so a caller can write
// return fail(...).
int fail(int status, const QString& text)
{
    std::fprintf(stderr, "kvrctl: %s\n", text.toUtf8().constData());
    return status;
}

// Runs one command from the parsed options. It holds at most one CtlSession at a time; load drops
// the session once it has copied out a controller's data.
class Ctl
{
public:
    explicit Ctl(const CtlOptions& o)
        : o_(o)
    {
    }

    int run();
    // The flag is kept so that a session created later by open is interrupted as soon as it
    // exists.
    void interrupt()
    {
        interrupted_ = true;
        if (session_)
            session_->interrupt();
    }

private:
    int ports();
    int read();
    int write();
    int diff();
    int report();
    int status();
    int journal();

    // Opens the port, logs in and, with readAll, reads the configuration.
    int open(const QString& port, bool readAll);
    int load(const QString& source, Site& site);
    int sessionFailed(int status) { return fail(status, session_->Error); }

    CtlOptions o_;
    // Chosen on the first open and reused for every later port in the run, so diff of two ports
    // asks only once.
    std::optional<ShortBytes> password_;
    bool passwordChosen_ = false;
    Progress progress_;
    std::unique_ptr<CtlSession> session_;
    bool interrupted_ = false;
};

// Command names must match exactly. An empty or unknown command is a usage error.
int Ctl::run()
{
    const QString& c = o_.command;
    if (c == QLatin1String("ports"))
        return ports();
    if (c == QLatin1String("read"))
        return read();
    if (c == QLatin1String("write"))
        return write();
    if (c == QLatin1String("diff"))
        return diff();
    if (c == QLatin1String("report"))
        return report();
    if (c == QLatin1String("status"))
        return status();
    if (c == QLatin1String("journal"))
        return journal();
    if (c.isEmpty())
        return fail(Exit::Usage, QString::fromUtf8("brak polecenia (kvrctl --help)"));
    return fail(Exit::Usage, QString::fromUtf8("nieznane polecenie %1 (kvrctl --help)").arg(c));
}

int Ctl::open(const QString& port, bool readAll)
{
    if (port.isEmpty())
        return fail(Exit::Usage, QString::fromUtf8("podaj port (--port)"));
    // A mistyped server address is the caller's to mend, found before the
    // password is asked for.
    QString problem;
    // Only network-style names are parsed here; local device names go straight on.
    if (IsNetworkPortName(port) && !ParseNetPortName(port, &problem))
        return fail(Exit::Usage, TComm64::ProblemText(PortProblem::BadAddress, port, problem));
    if (!passwordChosen_) {
        const PasswordResult p = ChoosePassword(o_.passwordFile);
        if (!p.error.isEmpty())
            return fail(p.cancelled ? Exit::Interrupted : Exit::Usage, p.error);
        password_ = p.digits;
        passwordChosen_ = true;
    }
    // Replacing the pointer destroys any earlier session, whose destructor stops its timers and
    // closes its port.
    session_ = std::make_unique<CtlSession>(port, password_, &progress_);
    // Covers a signal that came while the password was asked for and no session existed.
    if (interrupted_)
        session_->interrupt();
    if (const int r = session_->connect())
        return sessionFailed(r);
    if (readAll)
        if (const int r = session_->read())
            return sessionFailed(r);
    return Exit::Ok;
}

// Any source that is not a port is read as a site file. A port is opened, read whole, copied into
// site and closed.
int Ctl::load(const QString& source, Site& site)
{
    if (!IsPortSource(source)) {
        QString error;
        return LoadSiteFile(source, site, error) ? Exit::Ok : fail(Exit::Usage, error);
    }
    if (const int r = open(PortOfSource(source), true))
        return r;
    site.identity = session_->Identity;
    site.config = session_->Memory.ConfigImage;
    site.module = session_->Memory.ModuleCopy;
    site.names = session_->Names;
    site.fromPort = true;
    // Dropping the session closes the port, so a later load or open can use the same port again.
    session_.reset();
    return Exit::Ok;
}

int Ctl::ports()
{
    // The stable names first: they survive a replug and a reboot.
    const QStringList all = PortNames();
    // Each group keeps the order PortNames gave it.
    QStringList stable, other;
    for (const QString& p : all)
        (p.startsWith(QLatin1String("/dev/serial/by-id/")) ? stable : other) << p;
    for (const QString& p : stable + other)
        out(p + QLatin1Char('\n'));
    return Exit::Ok;
}

int Ctl::read()
{
    // -o is required; "-" means standard output.
    if (o_.output.isEmpty())
        return fail(Exit::Usage, QString::fromUtf8("podaj plik wynikowy (-o PLIK albo -o -)"));
    // Found out before the read, not after it.
    if (o_.output == QLatin1String("-") && ::isatty(STDOUT_FILENO))
        return fail(
            Exit::Usage, QString::fromUtf8("-o -: dane binarne nie trafią na terminal; przekieruj wyjście"));
    // Only the parent directory is checked; the file itself is created by SaveSiteFile.
    if (o_.output != QLatin1String("-") && !QFileInfo(o_.output).absoluteDir().exists())
        return fail(Exit::Usage, QString::fromUtf8("%1: nie ma takiego katalogu").arg(o_.output));
    Site site;
    // The port is handed to load as a "port:" source, so it goes through the same path as a port
    // given as an operand.
    if (const int r = load(QStringLiteral("port:") + o_.port, site))
        return r;
    QString error;
    if (!SaveSiteFile(o_.output, site, error))
        return fail(Exit::Usage, error);
    return Exit::Ok;
}

int Ctl::write()
{
    if (o_.operands.size() != 1)
        return fail(
            Exit::Usage, QString::fromUtf8("podaj jeden plik danych (kvrctl write PLIK --port PORT)"));
    Site site;
    if (const int r = load(o_.operands[0], site))
        return r;
    // The controller on the line is read whole, so ModuleCopy holds what it has now.
    if (const int r = open(o_.port, true))
        return r;
    CtlSession& s = *session_;
    // A file with serial 0 names no controller and skips this check.
    if (site.identity.serial != 0 && site.identity.serial != s.Identity.serial && !o_.force)
        return fail(Exit::Usage,
            QString::fromUtf8(
                "%1 to dane kontrolera nr %2, a na linii jest kontroler nr %3 (--force zapisze mimo to)")
                .arg(o_.operands[0])
                .arg(site.identity.serial)
                .arg(s.Identity.serial));

    // Only the range a write covers comes from the file; the synchronisation
    // flags are the controller's own.
    ControllerMemory& m = s.Memory;
    // Addresses from WriteStart up to, but not including, Mem::SyncFlags are taken from the file.
    // Everything else in ConfigImage stays as read.
    for (int a = s.WriteStart(); a < Mem::SyncFlags; ++a)
        m.ConfigImage[size_t(a)] = site.config[size_t(a)];
    // Without names, since only what the controller holds is written.
    const QList<ReportChange> changes = DiffReports(DescribeConfiguration(s.Identity, m.ModuleCopy, s.Names),
        DescribeConfiguration(s.Identity, m.ConfigImage, s.Names), false);
    if (!s.WriteNeeded()) {
        out(QString::fromUtf8("Nie zmieniono danych.\n"));
        return Exit::Ok;
    }
    out(QString::fromUtf8("Zmiany do zapisania:\n") + ChangesText(changes));
    // --dry-run stops after printing the changes, with nothing written.
    if (o_.dryRun)
        return Exit::Ok;
    if (!o_.yes) {
        if (!::isatty(STDIN_FILENO))
            return fail(Exit::Usage, QString::fromUtf8("brak terminala do pytania o zgodę: dodaj --yes"));
        std::fputs("Zapisać zmiany do modułu? [t/N] ", stderr);
        std::fflush(stderr);
        char line[16] = {};
        const QByteArray answer
            = std::fgets(line, sizeof line, stdin) ? QByteArray(line).trimmed().toLower() : "";
        // Accepted answers, trimmed and lowercased: t, tak, y and yes.
        if (answer != "t" && answer != "tak" && answer != "y" && answer != "yes")
            return fail(Exit::Usage, QString::fromUtf8("nie zapisano"));
    }
    if (const int r = s.write())
        return sessionFailed(r);

    // Read back and compare what the controller acknowledged.
    const MemoryImage written = m.ModuleCopy;
    // The second read overwrites ModuleCopy; written keeps the copy from before it for the
    // comparison.
    if (const int r = s.read())
        return sessionFailed(r);
    QStringList wrong;
    for (int a = s.WriteStart(); a < Mem::SyncFlags; ++a)
        if (m.ModuleCopy[size_t(a)] != written[size_t(a)])
            wrong << QStringLiteral("%1").arg(a, 4, 16, QLatin1Char('0')).toUpper();
    if (!wrong.isEmpty())
        return fail(Exit::Verify,
            QString::fromUtf8("odczyt po zapisie różni się od zapisanych danych pod adresami: ")
                + wrong.mid(0, 16).join(QLatin1Char(' '))
                + (wrong.size() > 16 ? QStringLiteral(" ...") : QString()));
    out(QString::fromUtf8("Zapisano i sprawdzono.\n"));
    return Exit::Ok;
}

int Ctl::diff()
{
    if (o_.operands.size() != 2)
        return fail(Exit::Usage, QString::fromUtf8("podaj dwie konfiguracje (kvrctl diff A B)"));
    Site a, b;
    if (const int r = load(o_.operands[0], a))
        return r;
    if (const int r = load(o_.operands[1], b))
        return r;
    // Names live on the PC; against a controller only what it holds counts.
    const bool withNames = !a.fromPort && !b.fromPort;
    const QList<ReportChange> changes = DiffReports(DescribeConfiguration(a.identity, a.config, a.names),
        DescribeConfiguration(b.identity, b.config, b.names), withNames);
    if (o_.json)
        outBytes(JsonText(ChangesJson(changes)));
    else
        out(ChangesText(changes));
    // Exit 1 (Different) means only that the two differ, not that anything failed.
    return changes.isEmpty() ? Exit::Ok : Exit::Different;
}

int Ctl::report()
{
    if (o_.operands.size() != 1)
        return fail(Exit::Usage, QString::fromUtf8("podaj jedną konfigurację (kvrctl report PLIK)"));
    Site site;
    if (const int r = load(o_.operands[0], site))
        return r;
    const ConfigReport description = DescribeConfiguration(site.identity, site.config, site.names);
    if (!o_.pdf.isEmpty()) {
        // Only a file source has a file name to show in the header; a port gets an empty one.
        const QString dataFile = site.fromPort ? QString() : QFileInfo(o_.operands[0]).fileName();
        const QString html = ReportHtml(description, ReportTitleText(),
            ReportHeaderLines(ShortDateText(QDate::currentDate()), site.identity.serial, dataFile));
        if (!WriteReportPdf(html, o_.pdf))
            return fail(Exit::Usage, QString::fromUtf8("%1: nie można zapisać pliku PDF").arg(o_.pdf));
        return Exit::Ok;
    }
    if (o_.json)
        outBytes(JsonText(ReportJson(description, site.identity)));
    else
        out(ReportText(description));
    return Exit::Ok;
}

int Ctl::status()
{
    Site site;
    // The optional configuration is loaded first. If it is itself a port, that session is read and
    // closed before open below.
    if (!o_.config.isEmpty())
        if (const int r = load(o_.config, site))
            return r;
    if (const int r = open(o_.port, false))
        return r;
    CtlSession& s = *session_;
    if (!o_.config.isEmpty()) {
        // The loaded image and names replace the session's, so StatusText and StatusJson describe
        // the line using them.
        s.Memory.ConfigImage = site.config;
        s.Names = site.names;
    }
    std::optional<StatusReply> last;
    const int r = s.watch([&](const StatusReply& now) {
        // The clock ticks in every reply; a line is worth printing only when
        // something else changed or a device transmitted.
        StatusReply same = now;
        // Copying the old uptime means a change in uptime alone never counts as a change.
        if (last)
            same.uptimeSeconds = last->uptimeSeconds;
        if (!last || now.hasRadioEvent() || !(same == *last)) {
            if (o_.json)
                outBytes(o_.watch ? JsonLine(StatusJson(now, s.Memory, s.Names))
                                  : JsonText(StatusJson(now, s.Memory, s.Names)));
            else
                out(StatusText(now, s.Memory, s.Names) + QLatin1Char('\n'));
        }
        last = now;
        // Without --watch, false stops the watch after the first reply.
        return o_.watch;
    });
    // A watch ends with Ctrl+C; that is its normal end.
    if (r == Exit::Interrupted && o_.watch && last)
        return Exit::Ok;
    return r ? sessionFailed(r) : Exit::Ok;
}
int Ctl::journal()
{
    // The single operand must be exactly "export".
    if (o_.operands != QStringList { QStringLiteral("export") })
        return fail(Exit::Usage, QString::fromUtf8("podaj, co zrobić z dziennikiem (kvrctl journal export)"));
    QString error;
    const int r = ExportJournal(o_, error);
    return r ? fail(r, error) : Exit::Ok;
}
} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    // Arguments are decoded with the locale's encoding.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CtlOptions o;
    QString error;
    // Options are parsed before any application object exists, so a usage error needs no Qt setup.
    if (!ParseOptions(arguments, o, error))
        return fail(Exit::Usage, error);
    // Only the PDF needs fonts, and so QtGui; it never needs a display.
    std::unique_ptr<QCoreApplication> app;
    if (!o.pdf.isEmpty()) {
        // Must be set before QGuiApplication is constructed for the offscreen platform to apply.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (o.help) {
        out(HelpText());
        return Exit::Ok;
    }
    if (o.version) {
        out(QStringLiteral("kvrctl ") + FileVersionText() + QLatin1Char('\n'));
        return Exit::Ok;
    }

    Ctl ctl(o);
    // Ctrl+C and a polite kill end the conversation at its next event: the
    // port is closed and no output file is left half written.
    if (::pipe(SignalPipe) == 0) {
        ::fcntl(SignalPipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(SignalPipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction sa {
        };
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGHUP, &sa, nullptr);
    }
    QSocketNotifier notifier(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[16];
        // Draining every waiting byte turns several quick signals into one interrupt.
        while (::read(SignalPipe[0], buf, sizeof buf) > 0) { }
        ctl.interrupt();
    });
    // ctl is destroyed only after run returns, and its session with it, which closes the port.
    return ctl.run();
}
