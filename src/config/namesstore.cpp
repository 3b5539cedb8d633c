/*
 * Holds device, output and input names as fixed 520-byte records in a vector, looked up by kind
 * and key with a linear scan. Loading clears the store and reads records through ReadNameRecords
 * until the end, an error or a bad record. It keeps a damage message that later makes
 * SaveNamesFileAsked ask before overwriting. Saving writes only device records through QSaveFile,
 * so output and input names, such as the defaults from AddDefaultNames, never reach names.dat.
 */
#include "config/namesstore.h"

#include "config/filereasons.h"
#include "config/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

QString NameRecord::text() const
{
    qsizetype length = 0;
    // Stops at the first zero unit or after 256 units, so a full record has no terminator.
    while (length < TextUnits && name[size_t(length)] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(name.data()), length);
}

void NameRecord::setText(const QString& text)
{
    name.fill(0);
    qsizetype n = std::min<qsizetype>(text.size(), TextUnits);
    // Never half a pair at the cut, never a lone half anywhere: a file
    // holding one would be refused when opened again.
    if (n == TextUnits && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
        --n;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const bool paired = (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            || (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
        // Unpaired surrogates become U+FFFD, so problem() accepts the record when it is read back.
        name[size_t(i)] = c.isSurrogate() && !paired ? char16_t(QChar::ReplacementCharacter) : c.unicode();
    }
}

QByteArray NameRecord::toBytes() const
{
    QByteArray out(RecordSize, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    // Layout: kind at byte 0, bytes 1..3 zero, key at 4..7, then 256 units at 8..519 (8 + 512 =
    // 520).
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

QString NameRecord::problem() const
{
    if (kind > KindInput)
        return QStringLiteral("rodzaj nazwy %1 spoza 0..5").arg(kind);
    if (key == 0)
        return QStringLiteral("nazwa o kluczu 0");
    const QString t = text();
    // Checks only the text up to its first zero unit; a valid pair is skipped as one character.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return QStringLiteral("nazwa nie jest poprawnym tekstem UTF-16");
    }
    return QString();
}

const NameRecord* NamesStore::FindName(int kind, uint32_t key) const
{
    if (key == 0)
        return nullptr;
    // appendRecord allows duplicates, and only the first match is ever found or changed.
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
    // A serial of 0 finds no record, so an empty slot gets an empty name.
    return NameText(kind, ReadSerial(config, ControllerMemory::SlotAddress(kind, slot)));
}

void NamesStore::SetName(int kind, uint32_t key, const QString& text)
{
    if (key == 0)
        return;
    const QString name = TrimBlanks(text);
    // An existing record takes the new text even when it is empty, and keeps its place. Records
    // added here are not bounded by MaxRecords.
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

NameRecordsRead ReadNameRecords(QIODevice& device, NamesStore& names)
{
    QByteArray buffer(NameRecord::RecordSize, '\0');
    for (int number = 1;; ++number) {
        // got < 0 is a read error and 0 the clean end, returned with all fields empty. 1..519
        // bytes is a trailing piece, reported in ignored.
        const qint64 got = device.read(buffer.data(), NameRecord::RecordSize);
        if (got < 0)
            return { ReadErrorProblem(device), {}, {} };
        if (got == 0)
            return {};
        if (got < NameRecord::RecordSize)
            return { {}, {},
                QStringLiteral("końcowe %1 bajtów, krótsze niż rekord nazwy (%2 bajtów)")
                    .arg(got)
                    .arg(NameRecord::RecordSize) };
        const NameRecord record = NameRecord::fromBytes(buffer);
        // The bad record is not appended; the records before it stay in names.
        if (const QString problem = record.problem(); !problem.isEmpty())
            return { {}, QStringLiteral("rekord nazwy nr %1: %2").arg(number).arg(problem), {} };
        if (!names.appendRecord(record))
            return { {}, {}, QStringLiteral("nazwy ponad %1").arg(NamesStore::MaxRecords) };
    }
}

void NamesStore::LoadNamesFile(const QString& path)
{
    ClearNames();
    namesFileDamage_.clear();
    const QString first = QStringLiteral("Plik nazw urządzeń nie został odczytany w całości i nie zostanie "
                                         "zastąpiony bez pytania.");
    // A dangling symlink is not treated as missing: it goes on to ReadOpenProblem and is reported
    // as damage.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    if (const QString problem = ReadOpenProblem(path); !problem.isEmpty()) {
        namesFileDamage_ = FileProblemMessage(first, path, problem);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        namesFileDamage_ = FileProblemMessage(first, path, ReadErrorProblem(file));
        return;
    }
    const NameRecordsRead read = ReadNameRecords(file, *this);
    if (!read.readError.isEmpty())
        namesFileDamage_ = FileProblemMessage(first, path, read.readError);
    else if (!read.badRecord.isEmpty())
        namesFileDamage_ = FileProblemMessage(
            first, path, QStringLiteral("to nie jest plik nazw (%1)").arg(read.badRecord));
    else if (!read.ignored.isEmpty())
        namesFileDamage_ = FileProblemMessage(first, path, QStringLiteral("pominięto ") + read.ignored);
}

bool NamesStore::SaveNamesFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const NameRecord& r : records_) {
        if (r.kind == KindOutput || r.kind == KindInput)
            continue;
        // On a short write, cancelWriting discards the pending file and leaves the old names.dat
        // unchanged.
        if (file.write(r.toBytes()) != NameRecord::RecordSize) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

NamesFileWrite NamesStore::SaveNamesFileAsked(
    const QString& path, const std::function<bool(const QString&)>& confirm)
{
    if (!namesFileDamage_.isEmpty()) {
        // A missing confirm callback counts as refusal.
        if (!confirm || !confirm(DamagedQuestion()))
            return NamesFileWrite::Kept;
        // The message is cleared before writing, so even if this save fails, the next one will not
        // ask again.
        namesFileDamage_.clear();
    }
    return SaveNamesFile(path) ? NamesFileWrite::Written : NamesFileWrite::Failed;
}

QString NamesStore::DamagedQuestion() const
{
    return namesFileDamage_ + QStringLiteral("\n\nZastąpić go nazwami z programu?");
}

QString NamesStore::WriteFailedText()
{
    return QStringLiteral("Zapis nazw urządzeń (names.dat) nie powiódł się.");
}
