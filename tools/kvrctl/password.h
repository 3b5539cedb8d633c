#pragma once
// Where kvrctl takes the service password from: a file only its owner can
// read, the environment, or a prompt without echo. Never the command line,
// where ps would show it.
#include "link/shortbytes.h"

#include <QString>
#include <optional>

struct PasswordResult {
    std::optional<ShortBytes> digits; // none: take the window's own
    QString error; // non-empty: refuse, naming the source and the fault
    bool cancelled = false; // the prompt ended with Ctrl+C or Ctrl+D
};

// Four hex digits, one password digit each; a single trailing newline is
// allowed. None for anything else.
std::optional<ShortBytes> ParsePassword(QByteArray text);

// A password file: missing, unreadable, readable by group or others, or not
// four hex digits is refused with a message naming the file.
PasswordResult PasswordFromFile(const QString& path);

// --password-file, else KVR_PASSWORD, else a prompt on the terminal; with
// none of them the login uses the window's password (its setting, then the
// built-in one).
PasswordResult ChoosePassword(const QString& passwordFile);
