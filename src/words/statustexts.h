#pragma once
// Texts of the status panel that other pages share: a device and its radio
// event, a siren's state, and the siren's alarm time.
#include <QString>
#include <cstdint>

class ControllerMemory;
class NamesStore;

// Model 0..7 of a detector (4 = siren); "OK." when nothing is reported.
QString DeviceEventText(int model, uint8_t event);
QString SirenStateText(uint8_t state);
// Seconds of siren i's alarm from ConfigImage, capped at 255.
int SirenAlarmTime(const ControllerMemory& memory, int siren);
// record: bytes 2, 3, 4 = kind, slot index, event (bytes 0 and 1 unused).
QString DescribeDevice(
    bool withEvent, const uint8_t record[5], const ControllerMemory& memory, const NamesStore& names);

// "Czas: d dni, hh:mm:ss" with the time of day in the user's long format.
QString UptimeText(uint32_t seconds);
// "TMP: OK", or "TMP: otwarty" for any other value than 0.
QString ControllerTamperText(uint8_t tamper);
// "Zasilanie: 13.8V" with the user's decimal separator.
QString SupplyText(uint16_t raw);
// The controller's own tamper: "TMP: OK" or "TMP: otwarty".
QString ControllerTamperText(uint8_t tamper);
