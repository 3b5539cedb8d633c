/*
 * Converts the controller identity to and from a fixed-size little-endian record. The record holds
 * two 32-bit words at offsets 0 and 4, two length-prefixed 256-byte text fields at 8 and 264, and
 * a reserved tail at 520. toRecord and fromRecord share these offsets, so a record read and
 * written back keeps its tail bytes.
 */
#include "config/controlleridentity.h"

#include <QtEndian>
#include <algorithm>

QString ControllerIdentity::versionNumber() const
{
    // Only the first four characters count, and only when the text is longer than four. For
    // example, "1.02a" gives "1.02", while "1.02" gives "1.00".
    if (versionText.size() > 4)
        return QString::fromLatin1(versionText.left(4));
    return QStringLiteral("1.00");
}

bool ControllerIdentity::hasOutputModes() const
{
    // This is a plain string comparison, so "1.01" and "1.10" qualify but "1.00" does not.
    return QString::compare(versionNumber(), QStringLiteral("1.01"), Qt::CaseSensitive) >= 0;
}

namespace
{
constexpr int SerialOffset = 4;
constexpr int PasswordOffset = 8;
constexpr int VersionOffset = 264;
constexpr int TextFieldSize = 256;
constexpr int TailOffset = 520;

void putText(QByteArray& out, int offset, const QByteArray& text)
{
    // One length byte plus at most 255 text bytes fills the 256-byte field. Longer text is cut.
    const int length = int(std::min<qsizetype>(text.size(), TextFieldSize - 1));
    out[offset] = char(length);
    std::copy_n(text.constData(), length, out.begin() + offset + 1);
}

QByteArray takeText(QByteArrayView bytes, int offset)
{
    // The length byte is read unsigned, so it gives 0 to 255.
    const int length = uint8_t(bytes[offset]);
    return bytes.sliced(offset + 1, length).toByteArray();
}
} // namespace

QByteArray ControllerIdentity::toRecord() const
{
    // Bytes not written below stay zero.
    QByteArray out(RecordSize, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<quint32>(reserved0, p);
    qToLittleEndian<quint32>(serial, p + SerialOffset);
    putText(out, PasswordOffset, password);
    putText(out, VersionOffset, versionText);
    std::copy(reservedTail.begin(), reservedTail.end(), p + TailOffset);
    return out;
}

ControllerIdentity ControllerIdentity::fromRecord(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() >= RecordSize);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    ControllerIdentity id;
    id.reserved0 = qFromLittleEndian<quint32>(p);
    id.serial = qFromLittleEndian<quint32>(p + SerialOffset);
    id.password = takeText(bytes, PasswordOffset);
    id.versionText = takeText(bytes, VersionOffset);
    std::copy_n(p + TailOffset, id.reservedTail.size(), id.reservedTail.begin());
    return id;
}
