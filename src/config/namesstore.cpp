#include "config/namesstore.h"

#include "config/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

QString NameRecord::text() const
{
    qsizetype length = 0;
    while (length < TextUnits && name[size_t(length)] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(name.data()), length);
}

void NameRecord::setText(const QString& text)
{
    name.fill(0);
    const qsizetype n = std::min<qsizetype>(text.size(), TextUnits);
    for (qsizetype i = 0; i < n; ++i)
        name[size_t(i)] = text[i].unicode();
}

QByteArray NameRecord::toBytes() const
{
    QByteArray out(RecordSize, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    p[0] = kind; // reserved bytes stay zero
    qToLittleEndian<quint32>(key, p + 4);
    for (int i = 0; i < TextUnits; ++i)
        qToLittleEndian<quint16>(name[size_t(i)], p + 8 + 2 * i);
    return out;
}

NameRecord NameRecord::fromBytes(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() >= RecordSize);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    NameRecord r;
    r.kind = p[0];
    r.key = qFromLittleEndian<quint32>(p + 4);
    for (int i = 0; i < TextUnits; ++i)
        r.name[size_t(i)] = qFromLittleEndian<quint16>(p + 8 + 2 * i);
    return r;
}

const NameRecord* NamesStore::FindName(int kind, uint32_t key) const
{
    if (key == 0)
        return nullptr;
    for (const NameRecord& r : records_)
        if (r.kind == kind && r.key == key)
            return &r;
    return nullptr;
}

NameRecord* NamesStore::find(int kind, uint32_t key)
{
    return const_cast<NameRecord*>(std::as_const(*this).FindName(kind, key));
}

QString NamesStore::NameText(int kind, uint32_t key) const
{
    const NameRecord* r = FindName(kind, key);
    return r ? r->text() : QString();
}

QString NamesStore::SlotName(int kind, int slot, const MemoryImage& config) const
{
    if (kind < KindRemote || kind > KindSiren)
        return QString();
    return NameText(kind, ReadSerial(config, ControllerMemory::SlotAddress(kind, slot)));
}

void NamesStore::SetName(int kind, uint32_t key, const QString& text)
{
    if (key == 0)
        return;
    const QString name = TrimBlanks(text);
    if (NameRecord* r = find(kind, key)) {
        r->setText(name);
        return;
    }
    if (name.isEmpty())
        return;
    NameRecord r;
    r.kind = uint8_t(kind);
    r.key = key;
    r.setText(name);
    records_.push_back(r);
}

void NamesStore::ClearNames()
{
    records_.clear();
}

void NamesStore::AddDefaultNames()
{
    for (uint32_t n = 1; n <= 8; ++n)
        if (!FindName(KindOutput, n))
            SetName(KindOutput, n, QStringLiteral("Wyjście OUT %1").arg(n));
    for (uint32_t n = 1; n <= 2; ++n)
        if (!FindName(KindInput, n))
            SetName(KindInput, n, QStringLiteral("Wejście IN %1").arg(n));
}

bool NamesStore::appendRecord(const NameRecord& record)
{
    if (count() >= MaxRecords)
        return false;
    records_.push_back(record);
    return true;
}

void ReadNameRecords(QIODevice& device, NamesStore& names)
{
    QByteArray buffer(NameRecord::RecordSize, '\0');
    for (;;) {
        const qint64 got = device.read(buffer.data(), NameRecord::RecordSize);
        if (got != NameRecord::RecordSize)
            return; // end of file, short last record or read error
        if (!names.appendRecord(NameRecord::fromBytes(buffer)))
            return;
    }
}

void NamesStore::LoadNamesFile(const QString& path)
{
    ClearNames();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    ReadNameRecords(file, *this);
}

bool NamesStore::SaveNamesFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const NameRecord& r : records_) {
        if (r.kind == KindOutput || r.kind == KindInput)
            continue;
        if (file.write(r.toBytes()) != NameRecord::RecordSize) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

QString NamesStore::WriteFailedText()
{
    return QStringLiteral("Zapis nazw urządzeń (names.dat) nie powiódł się.");
}
