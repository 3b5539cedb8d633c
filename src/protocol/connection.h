#pragma once
// The PC link with the controller: the login with the service password, the
// fallback to the working image's password and to the data files saved for
// the controller, the read offer once connected and the write start chosen
// by the firmware version.
#include "link/shortbytes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

class CommandEngine;

// The built-in service password 07 02 0E 04 as the hex digits of a setting.
constexpr const char* DefaultPasswordSetting = "72E4";
// Four hex digits, one password digit each ("72E4" -> 07 02 0E 04); text
// that is not exactly four hex digits gives the built-in password.
ShortBytes PasswordFromSetting(const QString& text);

// Where the login finds the data files saved for a controller. The main
// window wires it to the data-file index; without it a refused login goes
// straight to the warning.
struct LoginFiles {
    // (found, file name without folder) of the next file for serial.
    std::function<std::pair<bool, QString>(bool restart, uint32_t serial)> find;
    // Loads the named file into the identity, names and both images; shows
    // its own error and returns false when that fails.
    std::function<bool(const QString& name)> load;
};

// What became of a login, for whoever keeps a record (the journal): the
// accepted one and the refusal the user is finally told of; tries with
// another password on the way are not outcomes. The password is not passed.
enum class LoginOutcome { Accepted, Refused };

class Connection
{
public:
    explicit Connection(CommandEngine& engine);

    ShortBytes InitialPassword = PasswordFromSetting(QString::fromLatin1(DefaultPasswordSetting));
    ShortBytes SentPassword = InitialPassword;
    bool Connected = false;
    bool LookupRestart = true;
    LoginFiles Files;
    std::function<void(LoginOutcome outcome, uint32_t serial)> LoginDone;

    // The password a not-connected state returns to (from the settings).
    void SetInitialPassword(const ShortBytes& password)
    {
        InitialPassword = password;
        SentPassword = password;
    }

    // Payload of the login request; pads SentPassword with blanks to 4 bytes.
    ShortBytes LoginRequest(bool debug);
    // Payload 05, result, serial (3 bytes), at least 5 bytes long.
    void LoginReply(const ShortBytes& payload);
    void MsgTimerTimer();

    // Write start by firmware version text: 0x10C8 from "1.01" on, else 0x10D0.
    void WriteStartForVersion(const QString& versionText);
    // A status reply showed a supported firmware: write start (0x1060 while the
    // hex page is shown), version text and password into the identity, and
    // Connected.
    void Identified(const QString& versionText, bool hexPageShown);
    // The not-connected state: SentPassword back to the initial one, and
    // Connected cleared.
    void ResetLink();

    // Texts of the login.
    static QString OfferText(uint32_t serial, const QString& fileName);
    // "brak połączenia" raised to a capital, as the warnings show it.
    static QString NoLinkText();
    static QString RefusedText();
    QString ReadOfferText() const;

private:
    void refused(uint32_t serial);
    void giveUp(uint32_t serial);

    CommandEngine& engine_;
};
