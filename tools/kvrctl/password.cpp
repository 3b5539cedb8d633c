/*
 * Turns the service password into ShortBytes, one byte per hexadecimal digit, taking it from a
 * file, the KVR_PASSWORD environment variable or a terminal prompt. ChoosePassword tries these
 * sources in that order and stops at the first one present, and each source's text goes through
 * ParsePassword. A result with neither digits nor an error tells the caller to use its default
 * password.
 */
#include "password.h"

#include "config/memorymap.h"

#include <QFile>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
const QString NotDigits = QString::fromUtf8("hasło to cztery cyfry szesnastkowe, np. 72E4");

QString fileError(const QString& path, const QString& what)
{
    return QStringLiteral("%1: %2").arg(path, what);
}

// Reads one line from the terminal on standard input with echo off, the
// question on standard error; none on Ctrl+C or the end of input.
std::optional<QByteArray> prompt(const char* text)
{
    termios saved {};
    const bool haveAttrs = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveAttrs) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards anything typed before the prompt; without terminal attributes
        // the read still happens, but with echo on.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
    QByteArray line;
    bool ended = false;
    // At most 64 bytes are kept; a longer line comes back cut short, and ParsePassword then
    // refuses it for its length.
    for (char c = 0; line.size() < 64;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0) {
            ended = true; // Ctrl+C interrupts the read, Ctrl+D ends the input
            break;
        }
        if (c == '\n')
            break;
        line.append(c);
    }
    if (haveAttrs)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    if (ended)
        return std::nullopt;
    return line;
}
} // namespace

std::optional<ShortBytes> ParsePassword(QByteArray text)
{
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.size() != Mem::PasswordDigits)
        return std::nullopt;
    ShortBytes digits;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        // Each character becomes its own value from 0 to 15, so 72E4 gives the bytes 7, 2, 14, 4.
        digits.append(uint8_t(QByteArray(1, c).toInt(nullptr, 16)));
    }
    return digits;
}

PasswordResult PasswordFromFile(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return { std::nullopt, fileError(path, QStringLiteral("plik nie istnieje")) };
    if (!S_ISREG(st.st_mode))
        return { std::nullopt, fileError(path, QStringLiteral("to nie jest zwykły plik")) };
    // Any group or other permission bit refuses the file, even write or execute on its own.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return { std::nullopt,
            fileError(path,
                QString::fromUtf8("plik mogą czytać inni niż jego właściciel (chmod 600 %1)").arg(path)) };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { std::nullopt, fileError(path, QString::fromUtf8("nie można odczytać pliku")) };
    // Reading 64 bytes is enough to judge the file, because any longer content fails the length
    // check.
    const QByteArray text = file.read(64);
    const auto digits = ParsePassword(text);
    if (!digits)
        return { std::nullopt, fileError(path, NotDigits) };
    return { digits, QString() };
}

PasswordResult ChoosePassword(const QString& passwordFile)
{
    if (!passwordFile.isEmpty())
        return PasswordFromFile(passwordFile);
    if (qEnvironmentVariableIsSet("KVR_PASSWORD")) {
        const auto digits = ParsePassword(qgetenv("KVR_PASSWORD"));
        if (!digits)
            return { std::nullopt, QStringLiteral("KVR_PASSWORD: ") + NotDigits };
        return { digits, QString() };
    }
    // With no terminal on standard input nobody can answer, so the default password is used
    // without a message.
    if (!::isatty(STDIN_FILENO))
        return {};
    const auto line = prompt("Hasło serwisowe (Enter: hasło z ustawień programu): ");
    if (!line)
        return { std::nullopt, QStringLiteral("Przerwano."), true };
    // Spaces around the typed digits are dropped here; in the file or the variable only one
    // trailing newline is removed.
    if (line->trimmed().isEmpty())
        return {};
    const auto digits = ParsePassword(line->trimmed());
    if (!digits)
        return { std::nullopt, NotDigits };
    return { digits, QString() };
}
