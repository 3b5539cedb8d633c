#pragma once
// Which controller the loaded configuration belongs to: the one it was read
// from (or last written into), or the one named in the data file it came
// from. Writes and notices compare it with the controller on the line.
#include <QString>
#include <cstdint>

class ConfigOrigin
{
public:
    // 0 = bound to no controller (nothing read, or a file without a serial).
    uint32_t serial() const { return serial_; }
    // The data file the configuration came from; empty when it was read.
    const QString& dataFile() const { return dataFile_; }

    // Read from, or written whole into, the controller with this serial.
    void fromController(uint32_t serial);
    // Opened from a data file whose identity names this serial.
    void fromFile(const QString& path, uint32_t serial);

    // The controller on the line is not the configuration's own.
    bool isOther(uint32_t lineSerial) const
    {
        return serial_ != 0 && lineSerial != 0 && lineSerial != serial_;
    }
    // True once for each other controller that comes onto the line; going
    // back to the configuration's own controller rearms it.
    bool noticeDue(uint32_t lineSerial);

    // "Podłączono inny kontroler: SN 222. Wczytana konfiguracja pochodzi z
    // kontrolera SN 111."
    QString OtherControllerText(uint32_t lineSerial) const;
    // The question before writing into another controller; No writes nothing.
    QString WriteOtherQuestion(uint32_t lineSerial) const;

private:
    uint32_t serial_ = 0;
    QString dataFile_;
    uint32_t noticed_ = 0;
};
