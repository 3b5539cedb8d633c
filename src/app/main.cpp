#include "app/aboutbox.h"
#include "app/mainwindow.h"
#include "config/delay.h"
#include "config/programinfo.h"
#include "config/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace
{

const QString AppId = QStringLiteral(KVR_APP_ID);
const QString Description
    = QStringLiteral("Konfiguracja i serwis kontrolera alarmowego KVR-210.\n"
                     "Zmienna środowiskowa KVRSOFT_PORT (np. /dev/ttyUSB0 albo rfc2217://127.0.0.1:4001)\n"
                     "wybiera port na to uruchomienie; port zapamiętany w ustawieniach pozostaje bez zmian.");
const QString ServiceModeHelp = QStringLiteral("Tryb serwisowy (tylko jako pierwszy argument).");
const QString HelpOptionHelp = QStringLiteral("Wyświetla tę pomoc.");
const QString VersionOptionHelp = QStringLiteral("Wyświetla numer wersji.");
const QString HelpHint = QStringLiteral("Pomoc: kvrsoft --help");

// --help and --version need no display; answering them without one keeps them
// usable over ssh and in package checks.
bool AsksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

// A window-system option of Qt's own ("-platform offscreen"), which
// QApplication takes out of the arguments before we see them. Without a
// QApplication (--help, --version) they are still there and are skipped
// here, as any Qt program accepts them.
int QtOptionLength(const QStringList& arguments, int i)
{
    static const QStringList withValue { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("qwindowicon"), QStringLiteral("geometry"),
        QStringLiteral("title"), QStringLiteral("display"), QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("session"), QStringLiteral("name"),
        QStringLiteral("dialogs"), QStringLiteral("fontengine") };
    static const QStringList alone { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
        QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };
    QString arg = arguments[i];
    if (!arg.startsWith(u'-') || arg.startsWith(QStringLiteral("--")))
        return 0;
    arg.remove(0, 1);
    if (arg.startsWith(QStringLiteral("qmljsdebugger=")) || alone.contains(arg))
        return 1;
    if (const int eq = arg.indexOf(u'='); eq > 0 && withValue.contains(arg.left(eq)))
        return 1;
    if (withValue.contains(arg))
        return i + 1 < arguments.size() ? 2 : 1;
    return 0;
}

QStringList WithoutQtOptions(const QStringList& arguments)
{
    QStringList out;
    for (int i = 0; i < arguments.size();) {
        if (arguments[i] == QLatin1String("--")) {
            out += arguments.mid(i);
            break;
        }
        const int n = i > 0 ? QtOptionLength(arguments, i) : 0;
        if (n == 0)
            out << arguments[i];
        i += std::max(n, 1);
    }
    return out;
}

// The arguments after the program name ("/qdkm" first for service mode), or
// nothing when an unknown option was given. --help and --version answer and
// end the program here.
std::optional<QStringList> ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    parser.addPositionalArgument(QStringLiteral("/qdkm"), ServiceModeHelp, QStringLiteral("[/qdkm]"));
    // Our own help and version options: Qt's built-in ones describe themselves
    // in English.
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, HelpOptionHelp);
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") }, VersionOptionHelp);
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kvrsoft: %s\n%s\n", qPrintable(parser.errorText()), qPrintable(HelpHint));
        return std::nullopt;
    }
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(help))
        parser.showHelp();
    return parser.positionalArguments();
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> app = AsksForTextOnly(argc, argv)
        ? std::make_unique<QCoreApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KVRsoft"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norel"));
    QCoreApplication::setApplicationVersion(FileVersionText());

    // Qt's own texts (standard buttons, file dialogs, command-line help) in
    // Polish, like ours.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    const std::optional<QStringList> arguments
        = ParseCommandLine(WithoutQtOptions(QCoreApplication::arguments()));
    if (!arguments)
        return 2;

    // Lets the desktop match the window with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(AppId);
    QApplication::setWindowIcon(QIcon::fromTheme(AppId));

    Settings settings;
    TAboutBox splash(FileVersionText(), BuildTimeText());
    splash.show();
    splash.repaint();
    QApplication::processEvents();

    // The port of a simulated or explicitly chosen controller.
    const QString port = qEnvironmentVariable("KVRSOFT_PORT");
    TForm1 form(settings, *arguments, port);

    EventLoopDelayer().Delay(1000);
    splash.close();
    form.show();
    return QApplication::exec();
}
