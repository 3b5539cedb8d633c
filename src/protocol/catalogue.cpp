#include "protocol/catalogue.h"

#include "config/textutil.h"

QString ErrorText(uint8_t code)
{
    switch (code) {
    case 0: return QStringLiteral("OK.");
    case LinkError::WrongSum: return QStringLiteral("Niezgodna suma kontrolna");
    case LinkError::BadLength: return QString::fromUtf8("Niewłaściwa ilość danych dla tego polecenia");
    case LinkError::UnknownCommand: return QStringLiteral("Nieznane polecenie");
    case LinkError::AddressOutOfRange: return QStringLiteral("Adres poza zakresem");
    case LinkError::NoPcLink: return QString::fromUtf8("PCLINK - brak połączenia");
    case LinkError::WrongPassword: return QString::fromUtf8("PCLINK - błędne hasło");
    case LinkError::PcLinkOk: return QStringLiteral("PCLINK OK!");
    default: return QString::fromUtf8("Błąd ") + HexText(code);
    }
}

int MinimumReplyLength(const ShortBytes& payload)
{
    if (payload.isEmpty())
        return 1;
    switch (payload[0]) {
    case Cmd::ReadBlock:
    case Cmd::WriteBlock: return 4; // code, address, count
    case Cmd::Status: return 83; // up to the siren tamper memory
    case Cmd::Login: return 5; // code, result, 3-byte serial
    case Cmd::Levels1: return 97; // 24 records after the code
    case Cmd::Levels2: return 129; // 32 records after the code
    case Cmd::RfLevel: return 2; // code, level
    case Cmd::DeleteSiren: return 3; // code, index, progress
    case Cmd::ErrorReply: return 2; // code, error
    case Cmd::Trace90: return 6; // code, direction, 4 message bytes
    case Cmd::TraceA0: return 4; // code, kind, slot, event
    case Cmd::Listen:
        if (payload.size() < 2)
            return 2;
        switch (payload[1]) {
        case LinkError::UnknownCommand: return 7; // kind, serial, model
        case 2:
        case 5: return 5; // kind, slot, event
        default: return 2;
        }
    default: return 1;
    }
}
