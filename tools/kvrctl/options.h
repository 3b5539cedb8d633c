#pragma once
// kvrctl's command line: a command, its operands and the options.
#include <QString>
#include <QStringList>

struct CtlOptions {
    QString command;
    QStringList operands;
    QString port;
    QString output;
    QString passwordFile;
    QString pdf;
    QString config; // status: the data file that names the devices
    // journal export: the page's filters and another journal file
    QString from;
    QString to;
    QString since;
    QString controller;
    QString device;
    QString kind;
    QString search;
    QString journal;
    bool dryRun = false;
    bool yes = false;
    bool json = false;
    bool watch = false;
    bool force = false;
    bool help = false;
    bool version = false;
};

// false with error set for an unknown option or a missing value. The
// password is never an option: ps would show it to every user.
bool ParseOptions(const QStringList& arguments, CtlOptions& options, QString& error);

QString HelpText();
