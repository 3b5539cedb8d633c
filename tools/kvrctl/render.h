#pragma once
// What kvrctl prints: a configuration's description, the difference of two
// and the live status, as text in the window's words or as JSON.
#include "protocol/statusreply.h"
#include "words/texts_configreport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class ControllerMemory;
class NamesStore;

// Section titles flush left, items indented, one field a line.
QString ReportText(const ConfigReport& report);
// Secret fields carry their stand-in, never the value.
QJsonObject ReportJson(const ConfigReport& report, const ControllerIdentity& identity);

QString ChangesText(const QList<ReportChange>& changes);
QJsonObject ChangesJson(const QList<ReportChange>& changes);

// memory and names name the device of a radio event (the window's status
// panel does the same with what it has loaded).
QString StatusText(const StatusReply& r, const ControllerMemory& memory, const NamesStore& names);
QJsonObject StatusJson(const StatusReply& r, const ControllerMemory& memory, const NamesStore& names);

// One JSON document on one line, or indented.
QByteArray JsonLine(const QJsonObject& o);
QByteArray JsonText(const QJsonObject& o);
