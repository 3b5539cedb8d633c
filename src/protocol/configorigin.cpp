/*
 * Remembers the controller serial that the configuration came from, and the file when it was
 * loaded from one, and builds the notices shown when another controller is connected. Both setters
 * clear noticed_, so the next mismatch is reported again.
 */
#include "protocol/configorigin.h"

void ConfigOrigin::fromController(uint32_t serial)
{
    serial_ = serial;
    dataFile_.clear();
    noticed_ = 0;
}

void ConfigOrigin::fromFile(const QString& path, uint32_t serial)
{
    serial_ = serial;
    dataFile_ = path;
    noticed_ = 0;
}

bool ConfigOrigin::noticeDue(uint32_t lineSerial)
{
    if (!isOther(lineSerial)) {
        noticed_ = 0;
        return false;
    }
    // One notice per differing serial: a line serial of 7 against a configuration from 5 is
    // reported once, and a match in between clears it.
    if (noticed_ == lineSerial)
        return false;
    noticed_ = lineSerial;
    return true;
}

QString ConfigOrigin::OtherControllerText(uint32_t lineSerial) const
{
    return QString::fromUtf8(
        "Podłączono inny kontroler: SN %1. Wczytana konfiguracja pochodzi z kontrolera SN %2.")
        .arg(lineSerial)
        .arg(serial_);
}

QString ConfigOrigin::WriteOtherQuestion(uint32_t lineSerial) const
{
    return OtherControllerText(lineSerial) + QStringLiteral("\n\n")
        + QString::fromUtf8(
            "Zapisać konfigurację kontrolera SN %1 do kontrolera SN %2? "
            "Zostaną zapisane wszystkie dane, a ustawienia kontrolera SN %2 zostaną zastąpione.")
              .arg(serial_)
              .arg(lineSerial);
}
