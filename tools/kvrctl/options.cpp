/*
 * Turns kvrctl's argument list into a CtlOptions record and supplies its help text. Two tables
 * pair each option's long name and optional short name with a pointer to the CtlOptions member it
 * fills. ParseOptions walks the arguments once and looks up each option in both tables through
 * matches. The first bare word becomes the command and later words become operands, while options
 * may come before, between or after them. Parsing stops at the first fault by setting the error
 * text and returning false, and the caller decides what help, version and the other fields mean.
 */
#include "options.h"

namespace
{
// One option that takes a value: field points at the CtlOptions string it sets, and a shortName of
// 0 means the option has only the long form.
struct ValueOption {
    const char* longName;
    char shortName;
    QString CtlOptions::*field;
};
// An option without a value; a match sets the pointed-to bool to true, so giving it twice changes
// nothing.
struct FlagOption {
    const char* longName;
    char shortName;
    bool CtlOptions::*field;
};

// Options that take a value, either inline as --name=value or as the next argument; -p and -o are
// the only short forms here. Giving one twice keeps the last value.
const ValueOption ValueOptions[] = {
    { "port", 'p', &CtlOptions::port },
    { "output", 'o', &CtlOptions::output },
    { "password-file", 0, &CtlOptions::passwordFile },
    { "pdf", 0, &CtlOptions::pdf },
    { "config", 0, &CtlOptions::config },
    { "from", 0, &CtlOptions::from },
    { "to", 0, &CtlOptions::to },
    { "since", 0, &CtlOptions::since },
    { "controller", 0, &CtlOptions::controller },
    { "device", 0, &CtlOptions::device },
    { "kind", 0, &CtlOptions::kind },
    { "search", 0, &CtlOptions::search },
    { "journal", 0, &CtlOptions::journal },
};
// Flags that take no value; --name=value for any of them is an error.
const FlagOption FlagOptions[] = {
    { "dry-run", 'n', &CtlOptions::dryRun },
    { "yes", 'y', &CtlOptions::yes },
    { "json", 0, &CtlOptions::json },
    { "watch", 'w', &CtlOptions::watch },
    { "force", 0, &CtlOptions::force },
    { "help", 'h', &CtlOptions::help },
    { "version", 'V', &CtlOptions::version },
};

// True for --longName exactly, or for -c when shortName is set; the zero check keeps long-only
// options from matching any short form. Short forms are never grouped, so -ny matches neither
// flag.
bool matches(const QString& arg, const char* longName, char shortName)
{
    return arg == QLatin1String("--") + QLatin1String(longName)
        || (shortName && arg == QStringLiteral("-") + QLatin1Char(shortName));
}
} // namespace

bool ParseOptions(const QStringList& arguments, CtlOptions& options, QString& error)
{
    // Set by a lone --; from then on every argument, even one starting with a dash, is the command
    // or an operand.
    bool onlyOperands = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // A lone dash and any argument not starting with a dash are words rather than options.
        if (onlyOperands || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            // The first word is the command: in kvrctl journal export, journal is the command and
            // export is the only operand.
            if (options.command.isEmpty())
                options.command = arg;
            else
                options.operands << arg;
            continue;
        }
        // The separator itself is dropped; a second -- after it is an operand, since the first
        // branch has already taken it.
        if (arg == QLatin1String("--")) {
            onlyOperands = true;
            continue;
        }
        QString inlineValue;
        bool hasInline = false;
        // Only long options are split, at the first =: --output=a=b gives option --output with
        // value a=b, while -p=x stays whole and is reported as unknown.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            inlineValue = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            hasInline = true;
        }
        bool known = false;
        // Both loops run for every option; known records a match in either table.
        for (const ValueOption& o : ValueOptions) {
            if (!matches(arg, o.longName, o.shortName))
                continue;
            known = true;
            if (hasInline) {
                options.*o.field = inlineValue;
            } else if (i + 1 < arguments.size()) {
                options.*o.field = arguments[++i];
            } else {
                error = QString::fromUtf8("opcja %1 wymaga wartości").arg(arg);
                return false;
            }
        }
        for (const FlagOption& o : FlagOptions) {
            if (!matches(arg, o.longName, o.shortName))
                continue;
            // --json=1 is refused rather than read as a set flag.
            if (hasInline) {
                error = QString::fromUtf8("opcja %1 nie przyjmuje wartości").arg(arg);
                return false;
            }
            known = true;
            options.*o.field = true;
        }
        // Neither table lists it, so --password and --password=1234 (split above) both reach this
        // message pointing to the password file, the environment variable or the prompt, instead
        // of the generic unknown-option error.
        if (arg == QLatin1String("--password")) {
            error = QString::fromUtf8(
                "hasła nie podaje się w wierszu poleceń (widać je w ps): użyj --password-file, KVR_PASSWORD "
                "albo wpisz je po pytaniu");
            return false;
        }
        // Anything else starting with a dash, including grouped short flags, stops parsing here.
        if (!known) {
            error = QString::fromUtf8("nieznana opcja %1").arg(arg);
            return false;
        }
    }
    // Reaching the end with no command leaves command empty; nothing here requires one.
    return true;
}

QString HelpText()
{
    // Returned as fixed UTF-8 text; the options it lists mirror the two tables above, so a new
    // table entry appears in the help only if a line is added here too.
    return QString::fromUtf8("Użycie: kvrctl POLECENIE [opcje]\n"
                             "\n"
                             "Polecenia programu KVRsoft dla kontrolera KVR-210 z wiersza poleceń: kopia\n"
                             "konfiguracji, przywrócenie, porównanie, raport, podgląd stanu i eksport\n"
                             "dziennika zdarzeń. Działa tak samo jak okno programu: ten sam port,\n"
                             "logowanie, odczyt, zapis, opis konfiguracji i dziennik.\n"
                             "\n"
                             "Polecenia:\n"
                             "  ports                 porty szeregowe, jak w oknie wyboru portu; najpierw\n"
                             "                        stałe nazwy /dev/serial/by-id/ (porty sieciowe nie\n"
                             "                        są wyszukiwane: podaje się je adresem)\n"
                             "  read -p PORT -o PLIK  odczyt konfiguracji do pliku danych (.kvr) takiego,\n"
                             "                        jaki zapisuje okno; -o - pisze na standardowe wyjście\n"
                             "  write PLIK -p PORT    zapis do modułu tylko tego, co się różni, potem\n"
                             "                        ponowny odczyt i sprawdzenie\n"
                             "  diff A B              różnice dwóch konfiguracji; A i B to pliki .kvr albo\n"
                             "                        port:PORT (kontroler na linii)\n"
                             "  report ŹRÓDŁO         opis konfiguracji (plik .kvr albo port:PORT)\n"
                             "  status -p PORT        stan kontrolera\n"
                             "  journal export        dziennik zdarzeń (strona \"Dziennik\") jako CSV, taki\n"
                             "                        jak z okna; wybór zdarzeń jak filtry tej strony\n"
                             "\n"
                             "Opcje:\n"
                             "  -p, --port PORT       port: ścieżka urządzenia (/dev/ttyUSB0,\n"
                             "                        /dev/serial/by-id/...), COMn albo adres serwera\n"
                             "                        portu szeregowego: socket://HOST:PORT (surowe TCP)\n"
                             "                        lub rfc2217://HOST:PORT (Telnet, RFC 2217)\n"
                             "  -o, --output PLIK     plik wynikowy poleceń read i journal export;\n"
                             "                        istniejący plik jest zastępowany dopiero po\n"
                             "                        zapisaniu całego nowego; journal export bez -o\n"
                             "                        albo z -o - pisze na standardowe wyjście\n"
                             "  --password-file PLIK  hasło serwisowe: cztery cyfry szesnastkowe; plik\n"
                             "                        może czytać tylko jego właściciel (chmod 600)\n"
                             "  -n, --dry-run         write: tylko lista zmian, nic nie jest zapisywane\n"
                             "  -y, --yes             write: bez pytania o zgodę\n"
                             "  --force               write: także do kontrolera o innym numerze seryjnym\n"
                             "                        niż w pliku\n"
                             "  --json                wynik jako JSON (status --watch: jeden obiekt JSON\n"
                             "                        w wierszu)\n"
                             "  --pdf PLIK            report: raport do pliku PDF, taki jak z okna\n"
                             "  -w, --watch           status: kolejne wiersze przy każdej zmianie, aż do\n"
                             "                        Ctrl+C\n"
                             "  --config PLIK         status: plik .kvr, z którego biorą się nazwy i typy\n"
                             "                        urządzeń w zdarzeniach radiowych\n"
                             "  --from CZAS           journal export: zdarzenia od CZAS: RRRR-MM-DD albo\n"
                             "                        \"RRRR-MM-DD GG:MM[:SS]\" (czas lokalny)\n"
                             "  --to CZAS             journal export: zdarzenia przed CZAS; sama data\n"
                             "                        to koniec tego dnia\n"
                             "  --since OKRES         journal export: today (dziś) albo ostatnie 30m,\n"
                             "                        24h, 7d\n"
                             "  --controller NR       journal export: tylko kontroler o tym numerze\n"
                             "                        seryjnym\n"
                             "  --device URZĄDZENIE   journal export: część nazwy urządzenia albo jego\n"
                             "                        numer seryjny\n"
                             "  --kind RODZAJ[,...]   journal export: alarmy, usterki, sabotaz, radio,\n"
                             "                        programowanie, polaczenie\n"
                             "  --search TEKST        journal export: zdarzenia, których opis albo nazwa\n"
                             "                        urządzenia zawiera TEKST (wielkość liter, także\n"
                             "                        polskich, bez znaczenia)\n"
                             "  --journal PLIK        journal export: inny plik dziennika niż journal.db\n"
                             "                        w folderze danych programu; plik jest tylko\n"
                             "                        czytany\n"
                             "  -h, --help            ten tekst\n"
                             "  -V, --version         wersja programu\n"
                             "\n"
                             "Hasło serwisowe: z --password-file, ze zmiennej KVR_PASSWORD albo wpisane\n"
                             "bez echa na terminalu; bez żadnego z nich to samo hasło, którego używa okno\n"
                             "(z ustawień, inaczej wbudowane). Hasła nie podaje się jako argumentu.\n"
                             "Protokół kontrolera przesyła hasło jawnie: do odległego obiektu łącz się\n"
                             "tylko przez VPN albo tunel SSH (ssh -L 4001:serwer:4001 obiekt, potem\n"
                             "--port socket://localhost:4001).\n"
                             "\n"
                             "Postęp odczytu i zapisu widać na standardowym wyjściu błędów, gdy jest ono\n"
                             "terminalem. Ctrl+C przerywa: port zostaje zamknięty, a plik wynikowy nie\n"
                             "powstaje.\n"
                             "\n"
                             "Kod wyjścia:\n"
                             "  0  powodzenie (diff: konfiguracje są takie same)\n"
                             "  1  diff: konfiguracje się różnią\n"
                             "  2  błędne wywołanie, błąd pliku albo hasła\n"
                             "  3  błąd portu albo połączenia\n"
                             "  4  kontroler odrzucił hasło serwisowe\n"
                             "  5  odczyt po zapisie różni się od zapisanych danych\n"
                             "  130  przerwano (Ctrl+C)\n");
}
