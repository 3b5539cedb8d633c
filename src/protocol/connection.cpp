/*
 * Runs the login with the controller and what follows it. A wrong-password reply first retries
 * with the working image's service password, then refused() offers the data files saved under the
 * reply's serial until one is loaded and its password retried, or giveUp() warns and halts. An
 * accepted login clears Connected and queues a status request; Identified sets Connected, and only
 * then does MsgTimerTimer offer the read. SentPassword and LookupRestart carry the state from one
 * reply to the next.
 */
#include "protocol/connection.h"

#include "link/frame.h"
#include "protocol/commandengine.h"

#include <QFileInfo>

namespace
{
constexpr uint8_t Blank = 0x20;
} // namespace

// Each character is parsed as one hex digit. A non-hex character stops the loop, so the count
// falls short and the built-in setting is parsed instead. The recursion ends because the built-in
// text is four valid digits.
ShortBytes PasswordFromSetting(const QString& text)
{
    ShortBytes digits;
    if (text.size() == Mem::PasswordDigits) {
        for (QChar c : text) {
            bool ok = false;
            const int v = QString(c).toInt(&ok, 16);
            if (!ok)
                break;
            digits.append(uint8_t(v));
        }
    }
    if (digits.size() == Mem::PasswordDigits)
        return digits;
    return PasswordFromSetting(QString::fromLatin1(DefaultPasswordSetting));
}

Connection::Connection(CommandEngine& engine)
    : engine_(engine)
{
}

ShortBytes Connection::LoginRequest(bool debug)
{
    // Pads SentPassword itself, so the later comparison with the image's password sees the padded
    // bytes.
    while (SentPassword.size() < Mem::PasswordDigits)
        SentPassword.append(Blank);
    // Layout: code, the password bytes, a zero byte, then 1 for debug or 0.
    ShortBytes request { Cmd::Login };
    request.append(SentPassword);
    request.append(0x00);
    request.append(debug ? 1 : 0);
    return request;
}

void Connection::LoginReply(const ShortBytes& payload)
{
    const uint8_t result = payload[1];
    // Big-endian 24-bit serial, e.g. 00 01 02 gives 258. Bytes 1 to 4 are read unchecked, so the
    // payload must be at least five bytes.
    const uint32_t serial = (uint32_t(payload[2]) << 16) | (uint32_t(payload[3]) << 8) | payload[4];
    engine_.host().Memo1Add(TraceStamp() + QStringLiteral("Rx SN    : ") + QString::number(serial));

    if (result == LinkError::WrongPassword) {
        const MemoryImage& image = engine_.memory().ConfigImage;
        const ShortBytes p
            = ShortBytes::fromRaw(image.data() + Mem::ServicePassword, Mem::ServicePasswordLength);
        // When SentPassword already equals the image's password, that retry has been used, so the
        // data-file lookup follows instead of the same retry again.
        if (p != SentPassword) {
            // Try the working image's password before bothering the user.
            LookupRestart = true;
            SentPassword = p;
            engine_.PollTurn();
            return;
        }
        refused(serial);
        return;
    }
    if (result == LinkError::PcLinkOk) {
        // A new link: which controller this is, and whether its firmware is
        // supported, the next status reply says; the read offer waits for it.
        Connected = false;
        engine_.identity().serial = serial;
        engine_.PendingCommand = ShortBytes { Cmd::Status };
        engine_.PollTurn();
        engine_.Transfer.DataLoaded = false;
        engine_.MsgTimer.start();
        if (LoginDone)
            LoginDone(LoginOutcome::Accepted, serial);
    }
}

// Restart is passed only on the first find, since LookupRestart is cleared after it. No moves to
// the next file; any other non-Yes answer, a missing loader or a failed load ends in giveUp.
void Connection::refused(uint32_t serial)
{
    EngineHost& host = engine_.host();
    for (;;) {
        std::pair<bool, QString> next { false, QString() };
        if (Files.find)
            next = Files.find(LookupRestart, serial);
        LookupRestart = false;
        if (!next.first)
            break;
        const MsgAnswer answer
            = host.MessageDlg(OfferText(serial, next.second), MsgKind::Information, MsgButtons::YesNo);
        if (answer == MsgAnswer::No)
            continue;
        if (answer != MsgAnswer::Yes || !Files.load || !Files.load(next.second))
            break;
        engine_.Origin.fromFile(next.second, engine_.identity().serial);
        engine_.NotConnectedUpdate();
        host.Update_();
        // The loaded file's password is sent next. If it is refused too, it equals the image's
        // password, so LoginReply comes straight back here and the lookup goes on after this file.
        SentPassword = ShortBytes::fromRaw(
            engine_.memory().ConfigImage.data() + Mem::ServicePassword, Mem::ServicePasswordLength);
        engine_.PollTurn();
        return;
    }
    giveUp(serial);
}

void Connection::giveUp(uint32_t serial)
{
    // Recorded before the warning, which waits for the user.
    if (LoginDone)
        LoginDone(LoginOutcome::Refused, serial);
    engine_.host().MessageDlg(RefusedText(), MsgKind::Warning, MsgButtons::Ok);
    engine_.PendingCommand = ShortBytes { Cmd::Halt };
}

QString Connection::OfferText(uint32_t serial, const QString& fileName)
{
    // completeBaseName drops the folder and the last extension, so "a/b.c.dat" shows as "b.c".
    const QString cr = QStringLiteral("\r");
    return QString::fromUtf8("Niezgodne hasło serwisowe.") + cr + cr
        + QString::fromUtf8("Odebrano zgłoszenie modułu KVR-210") + QStringLiteral(", ")
        + QStringLiteral("numer seryjny") + QStringLiteral(": %1.").arg(serial) + cr + cr
        + QString::fromUtf8("Otworzyć plik danych \"%1\" modułu z tym numerem seryjnym?")
              .arg(QFileInfo(fileName).completeBaseName());
}

QString Connection::NoLinkText()
{
    return QString::fromUtf8("Brak połączenia");
}

QString Connection::RefusedText()
{
    return NoLinkText() + QStringLiteral("\n\n") + QString::fromUtf8("Błędne hasło serwisowe");
}

QString Connection::ReadOfferText() const
{
    // The serial says which controller this is; another one than the
    // configuration's own is named as such before the question.
    const uint32_t serial = engine_.identity().serial;
    QString text = QStringLiteral("\n") + QString::fromUtf8("Połączono z kontrolerem")
        + QStringLiteral(": KVR-210 v.") + QString::fromLatin1(engine_.identity().versionText)
        + QStringLiteral(", SN %1").arg(serial) + QStringLiteral("\n\n");
    if (engine_.Origin.isOther(serial))
        text += engine_.Origin.OtherControllerText(serial) + QStringLiteral("\n\n");
    return text + QString::fromUtf8("Odczytać dane?");
}

void Connection::MsgTimerTimer()
{
    if (!Connected)
        return;
    engine_.MsgTimer.stop();
    if (engine_.host().MessageDlg(ReadOfferText(), MsgKind::Confirmation, MsgButtons::YesNo)
        == MsgAnswer::Yes)
        engine_.PendingCommand = ShortBytes { Cmd::ReadBlock };
}

void Connection::WriteStartForVersion(const QString& versionText)
{
    engine_.Transfer.WriteStart = Mem::WriteStartOld;
    // Case-sensitive text comparison of the first four characters: "1.00" gives the old start,
    // "1.10" the modes one.
    if (QString::compare(versionText.left(4), QStringLiteral("1.01"), Qt::CaseSensitive) >= 0)
        engine_.Transfer.WriteStart = Mem::WriteStartModes;
}

void Connection::Identified(const QString& versionText, bool hexPageShown)
{
    WriteStartForVersion(versionText);
    if (hexPageShown)
        engine_.Transfer.WriteStart = Mem::WriteStartService;
    ControllerIdentity& id = engine_.identity();
    id.versionText = versionText.left(255).toLatin1();
    // The password recorded is the one the controller accepted.
    id.password = SentPassword.toByteArray();
    Connected = true;
}

void Connection::ResetLink()
{
    SentPassword = InitialPassword;
    Connected = false;
}
