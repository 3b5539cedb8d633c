#pragma once
// A configuration described in words, with the texts the pages show: the
// controller, outputs, timers, the link-loss time, detectors, remotes,
// inputs and sirens. Empty slots are left out; the service password is
// never spelled out. The printed report, "changes to be written" and the
// comparison with a data file are all built from this one description, so
// they say the same thing in the same words.
#include "config/controllermemory.h"

#include <QList>
#include <QString>
#include <QStringList>

class NamesStore;

// Where a page shows a field: the page's and the control's objectName and,
// for a grid, the cell. An empty page means no page shows it.
struct ReportCell {
    QString page;
    QString control;
    int col = -1;
    int row = -1;
    bool operator==(const ReportCell&) const = default;
};

struct ReportField {
    QString label; // the column header of the page ("Nr seryjny"); may be empty
    QString value; // the text the page shows
    ReportCell cell;
    bool secret = false; // compared, never shown: value holds a stand-in
    QString compareValue; // what a comparison looks at when secret
    bool isName = false; // the user's name on the PC, not a controller byte
    QList<int> addresses; // the bytes of the image the value is read from
};

struct ReportItem {
    QString title; // "Czujka nr 3", "OUT1", "T2"
    QList<ReportField> fields;
};

struct ReportSection {
    QString title; // "Czujki"
    QList<ReportItem> items;
};

struct ConfigReport {
    QList<ReportSection> sections;
    // One line per field: "Czujka nr 3: Nr seryjny 0012345".
    QStringList lines() const;
};

// Describes image (normally ConfigImage or ModuleCopy) of the controller
// identity with the names of names. Fields whose text is empty are left out.
ConfigReport DescribeConfiguration(
    const ControllerIdentity& identity, const MemoryImage& image, const NamesStore& names);

// One field that reads differently in two descriptions.
struct ReportChange {
    QString section;
    QString item;
    QString label;
    QString before; // "(brak)" when the field is absent
    QString after;
    bool secret = false;
    ReportCell cell;
    bool isName = false;
    QList<int> addresses; // of the field on either side
    // "Czujka nr 3: Nr seryjny 0012345 → (brak)"
    QString text() const;
};

// Field by field, in the order of after (fields only before has follow their
// item). withNames = false leaves out the user's names, which live on the PC
// and are never written to the controller.
QList<ReportChange> DiffReports(const ConfigReport& before, const ConfigReport& after, bool withNames = true);

// Two configurations compared as a write of after over before would see
// them, over the bytes [from, to): a field's change is listed only when one
// of its bytes there differs (names and the controller's identity are not
// bytes and always count), and every other differing byte of the range
// follows in a line of its own: a device's pending synchronisation, a
// keypad's serial number, else the memory region, address and both bytes.
// The password stays hidden whatever the line.
QList<ReportChange> DiffConfigurations(const ControllerIdentity& beforeIdentity, const MemoryImage& before,
    const NamesStore& beforeNames, const ControllerIdentity& afterIdentity, const MemoryImage& after,
    const NamesStore& afterNames, int from, int to, bool withNames);

// The report as an HTML page for printing: a header with the date, the
// controller's serial number and the data file's name, then one table per
// section.
QString ReportHtml(const ConfigReport& report, const QString& title, const QStringList& headerLines);
// The header lines of a printed report.
QStringList ReportHeaderLines(const QString& dateText, uint32_t serial, const QString& dataFile);

// Texts the report itself adds.
QString ReportTitleText(); // "Raport konfiguracji"
QString AbsentText(); // "(brak)"
QString YesText();
QString NoText();
