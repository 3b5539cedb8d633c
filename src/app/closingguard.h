#pragma once
// Closing the main window never leaves the controller half-written nor loses
// changes without a question: during a read or a write it asks whether to
// wait for the end or stop now; with changes neither written nor saved it
// asks what to do with them, as an editor does.
#include "config/controllermemory.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class CommandEngine;
class QWidget;

class ClosingGuard : public QObject
{
public:
    // save: "Zapisz" as the menu does it. window: closed again once a
    // transfer the user chose to wait for has ended.
    ClosingGuard(
        CommandEngine& engine, ControllerMemory& memory, QWidget& window, std::function<void()> save);

    // From the window's close event: true = close now.
    bool mayClose();
    // The image as it is now is kept in a file (opened or saved).
    void markSaved() { saved_ = memory_.ConfigImage; }

    enum class Transfer { None, Reading, Writing };
    // A read or a write, with its closing commands (04, the sirens' 0C and
    // the devices' 0F), still under way or queued.
    Transfer underway() const;
    // Changes that neither the controller nor a file holds.
    bool changesAtRisk() const;

private:
    int ask(const QString& text, const QStringList& buttons, int defaultIndex, int escapeIndex);
    void closeWhenDone();

    CommandEngine& engine_;
    ControllerMemory& memory_;
    QWidget& window_;
    std::function<void()> save_;
    MemoryImage saved_ {};
    QTimer wait_;
};
