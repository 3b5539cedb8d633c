/*
 * Formats configuration reports, change lists and controller status for kvrctl's output, each both
 * as plain text and as a QJsonObject. The text and JSON forms of one kind walk the same data in
 * the same order. JsonLine and JsonText then turn an object into compact one-line bytes or
 * indented bytes.
 */
#include "render.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "link/frame.h"
#include "words/statustexts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{
const QString Indent = QStringLiteral("  ");

// One boolean for each of the lowest count bits of value, bit 0 first.
QJsonArray bits(uint32_t value, int count)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(bool((value >> i) & 1));
    return a;
}

QJsonArray masks(const std::array<uint32_t, 4>& m)
{
    QJsonArray a;
    // qint64 keeps masks above the int range as positive numbers.
    for (uint32_t v : m)
        a.append(qint64(v));
    return a;
}

QString radioEventText(const StatusReply& r, const ControllerMemory& memory, const NamesStore& names)
{
    // Two 0xFF bytes placed ahead of the three event bytes form the five-byte record that
    // DescribeDevice takes.
    const uint8_t record[5] = { 0xFF, 0xFF, r.radioEvent[0], r.radioEvent[1], r.radioEvent[2] };
    return DescribeDevice(true, record, memory, names);
}
} // namespace

QString ReportText(const ConfigReport& report)
{
    QString out;
    // Sections start at column 0, items are indented two spaces and fields four; a field with an
    // empty label prints only its value.
    for (const ReportSection& s : report.sections) {
        out += s.title + QLatin1Char('\n');
        for (const ReportItem& item : s.items) {
            out += Indent + item.title + QLatin1Char('\n');
            for (const ReportField& f : item.fields) {
                out += Indent + Indent;
                if (!f.label.isEmpty())
                    out += f.label + QStringLiteral(": ");
                out += f.value + QLatin1Char('\n');
            }
        }
    }
    return out;
}

QJsonObject ReportJson(const ConfigReport& report, const ControllerIdentity& identity)
{
    QJsonArray sections;
    for (const ReportSection& s : report.sections) {
        QJsonArray items;
        for (const ReportItem& item : s.items) {
            QJsonArray fields;
            for (const ReportField& f : item.fields) {
                QJsonObject field { { QStringLiteral("label"), f.label },
                    { QStringLiteral("value"), f.value } };
                // The name and secret keys appear only when true, so readers must treat a missing
                // key as false.
                if (f.isName)
                    field.insert(QStringLiteral("name"), true);
                if (f.secret)
                    field.insert(QStringLiteral("secret"), true);
                fields.append(field);
            }
            items.append(QJsonObject {
                { QStringLiteral("title"), item.title }, { QStringLiteral("fields"), fields } });
        }
        sections.append(
            QJsonObject { { QStringLiteral("title"), s.title }, { QStringLiteral("items"), items } });
    }
    // serial and version come from identity, not from the report, so the caller supplies the
    // controller they describe.
    return QJsonObject { { QStringLiteral("serial"), qint64(identity.serial) },
        { QStringLiteral("version"), QString::fromLatin1(identity.versionText) },
        { QStringLiteral("sections"), sections } };
}

QString ChangesText(const QList<ReportChange>& changes)
{
    QString out;
    for (const ReportChange& c : changes)
        out += c.text() + QLatin1Char('\n');
    return out;
}

QJsonObject ChangesJson(const QList<ReportChange>& changes)
{
    QJsonArray list;
    for (const ReportChange& c : changes) {
        // text repeats c.text(), the same line that ChangesText prints.
        QJsonObject o { { QStringLiteral("section"), c.section }, { QStringLiteral("item"), c.item },
            { QStringLiteral("label"), c.label }, { QStringLiteral("before"), c.before },
            { QStringLiteral("after"), c.after }, { QStringLiteral("text"), c.text() } };
        if (c.secret)
            o.insert(QStringLiteral("secret"), true);
        list.append(o);
    }
    // same is true exactly when the change list is empty.
    return QJsonObject { { QStringLiteral("same"), changes.isEmpty() }, { QStringLiteral("changes"), list } };
}

QString StatusText(const StatusReply& r, const ControllerMemory& memory, const NamesStore& names)
{
    // %1 to %5 take the serial, version, uptime, supply and tamper texts in that order; the output
    // and input bits follow the OUT: label.
    QString out = QStringLiteral("SN: %1  KVR: v%2  %3  %4  %5  OUT: ")
                      .arg(r.serial)
                      .arg(QString::fromLatin1(r.versionText()), UptimeText(r.uptimeSeconds),
                          SupplyText(r.supplyRaw), ControllerTamperText(r.tamper));
    // Outputs are printed bit 0 first, so outputBits 0x05 gives 10100000; the two inputs follow
    // the same order.
    for (int i = 0; i < 8; ++i)
        out += QLatin1Char((r.outputBits >> i) & 1 ? '1' : '0');
    out += QStringLiteral("  IN: ");
    for (int i = 0; i < 2; ++i)
        out += QLatin1Char((r.inputBits >> i) & 1 ? '1' : '0');
    // A received radio event adds its description and a hex dump of its three raw bytes.
    if (r.hasRadioEvent())
        out += QStringLiteral("  Odebrano: ") + radioEventText(r, memory, names) + QStringLiteral(" | ")
            + HexDump(r.radioEvent.data(), 3);
    return out;
}

QJsonObject StatusJson(const StatusReply& r, const ControllerMemory& memory, const NamesStore& names)
{
    QJsonArray sirens;
    for (uint8_t s : r.sirens)
        sirens.append(int(s));
    QJsonObject o { { QStringLiteral("serial"), qint64(r.serial) },
        { QStringLiteral("version"), QString::fromLatin1(r.versionText()) },
        { QStringLiteral("uptime"), qint64(r.uptimeSeconds) },
        { QStringLiteral("uptimeText"), UptimeText(r.uptimeSeconds) },
        { QStringLiteral("supplyRaw"), int(r.supplyRaw) },
        { QStringLiteral("supplyText"), SupplyText(r.supplyRaw) },
        { QStringLiteral("tamper"), r.tamper != 0 },
        { QStringLiteral("tamperText"), ControllerTamperText(r.tamper) },
        { QStringLiteral("outputs"), bits(r.outputBits, 8) },
        { QStringLiteral("inputs"), bits(r.inputBits, 2) }, { QStringLiteral("sirens"), sirens },
        { QStringLiteral("ftb"), masks(r.ftbMask) }, { QStringLiteral("ftr"), masks(r.ftrMask) },
        { QStringLiteral("tamperMask"), masks(r.tamperMask) } };
    if (r.hasRadioEvent())
        o.insert(QStringLiteral("radioEvent"),
            QJsonObject { { QStringLiteral("kind"), int(r.radioEvent[0]) },
                { QStringLiteral("slot"), int(r.radioEvent[1]) + 1 },
                { QStringLiteral("event"), int(r.radioEvent[2]) },
                { QStringLiteral("text"), radioEventText(r, memory, names) } });
    else
        o.insert(QStringLiteral("radioEvent"), QJsonValue::Null);
    return o;
}

QByteArray JsonLine(const QJsonObject& o)
{
    // Compact output plus a newline gives one JSON object per line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray JsonText(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}
