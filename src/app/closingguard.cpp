/*
 * Decides whether the main window may close. It asks first when a transfer to or from the
 * controller is running or queued, or when the engine reports changed addresses and the
 * configuration image differs from the copy last marked saved. Choosing to wait, or to write the
 * changes, starts a polling timer. That timer calls closeWhenDone until the engine has nothing in
 * flight, then closes the window, which runs mayClose again. The saved copy is taken at
 * construction and replaced by markSaved after each open or save.
 */
#include "app/closingguard.h"

#include "protocol/commandengine.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace
{
const QString WriteUnderwayText = QString::fromUtf8(
    "Trwa zapis danych do kontrolera.\n\n"
    "Zaczekać na jego koniec? Program zamknie się sam po zakończeniu zapisu.\n\n"
    "Przerwanie teraz zostawi kontroler zapisany tylko częściowo: część ustawień będzie nowa, część "
    "stara, a sygnalizatory i urządzenia nie zostaną powiadomione o zmianach.");
const QString ReadUnderwayText = QString::fromUtf8(
    "Trwa odczyt danych z kontrolera.\n\n"
    "Zaczekać na jego koniec? Program zamknie się sam po zakończeniu odczytu.\n\n"
    "Przerwanie teraz niczego nie zmienia w kontrolerze; w programie zostanie konfiguracja odczytana "
    "tylko częściowo.");
const QString WaitButton = QString::fromUtf8("Zaczekaj na koniec");
const QString StopButton = QString::fromUtf8("Przerwij teraz");
const QString ChangesText
    = QString::fromUtf8("Zmiany konfiguracji nie zostały zapisane ani do kontrolera, ani do pliku.\n\n"
                        "Co zrobić ze zmianami przed zamknięciem programu?");
const QString WriteButton = QString::fromUtf8("Zapisz do kontrolera");
const QString SaveButton = QString::fromUtf8("Zapisz do pliku");
const QString DiscardButton = QString::fromUtf8("Odrzuć zmiany");
const QString CancelButton = QString::fromUtf8("Anuluj");
// Poll period of the wait timer: an ended transfer is noticed within 200 ms.
constexpr int WaitPollMs = 200;

// True when the command's first byte equals any of the codes. An empty command matches nothing.
bool isOneOf(const ShortBytes& command, std::initializer_list<uint8_t> codes)
{
    if (command.isEmpty())
        return false;
    for (uint8_t c : codes)
        if (command[0] == c)
            return true;
    return false;
}
} // namespace

ClosingGuard::ClosingGuard(
    CommandEngine& engine, ControllerMemory& memory, QWidget& window, std::function<void()> save)
    : engine_(engine)
    , memory_(memory)
    , window_(window)
    , save_(std::move(save))
    , saved_(memory.ConfigImage)
{
    // Each tick calls closeWhenDone, which stops the timer itself once nothing is under way.
    wait_.setInterval(WaitPollMs);
    connect(&wait_, &QTimer::timeout, this, [this] { closeWhenDone(); });
}

ClosingGuard::Transfer ClosingGuard::underway() const
{
    // A write counts together with its closing commands, wherever they sit: active, pending or
    // deferred. Any non-zero byte in ChangedDevices also counts as writing. Writes are checked
    // before reads, so a write always wins.
    const std::initializer_list<uint8_t> writing
        = { Cmd::WriteBlock, Cmd::EndOfWrite, Cmd::ConfigureSirens, Cmd::StatusWithChanges };
    if (isOneOf(engine_.ActiveCommand, writing) || isOneOf(engine_.PendingCommand, writing)
        || isOneOf(engine_.DeferredCommand, writing))
        return Transfer::Writing;
    for (uint8_t b : engine_.ChangedDevices)
        if (b != 0)
            return Transfer::Writing;
    if (isOneOf(engine_.ActiveCommand, { Cmd::ReadBlock })
        || isOneOf(engine_.PendingCommand, { Cmd::ReadBlock }))
        return Transfer::Reading;
    return Transfer::None;
}

bool ClosingGuard::changesAtRisk() const
{
    // Both conditions must hold: the transfer still reports a changed address, and the image
    // differs from the saved copy. An image edited back to its saved state therefore asks nothing.
    return engine_.Transfer.FirstChangedAddress(false) != MemoryTransfer::NoAddress
        && memory_.ConfigImage != saved_;
}

bool ClosingGuard::mayClose()
{
    // Stops any earlier wait, so a repeated close does not leave two ways of closing running.
    wait_.stop();
    if (const Transfer t = underway(); t != Transfer::None) {
        const QString text = t == Transfer::Writing ? WriteUnderwayText : ReadUnderwayText;
        // Index 1 is "stop now". The default, Escape and closing the box all give index 0, which
        // means wait and poll.
        if (ask(text, { WaitButton, StopButton }, 0, 0) != 1) {
            wait_.start();
            return false;
        }
        engine_.AbortTransfer();
        // The follow-ups of a stopped write are not sent either.
        engine_.PendingCommand = ShortBytes { Cmd::None };
        engine_.DeferredCommand.clear();
    }
    if (!changesAtRisk())
        return true;
    // Writing is offered only where there is a controller to write to.
    const bool canWrite = engine_.Conn.Connected && engine_.portOpen();
    QStringList buttons { SaveButton, DiscardButton, CancelButton };
    if (canWrite)
        buttons.prepend(WriteButton);
    const QString chosen
        = buttons.value(ask(ChangesText, buttons, int(buttons.size()) - 1, int(buttons.size()) - 1));
    if (chosen == WriteButton) {
        // Starts the write and keeps the window open. The timer closes it once the write and its
        // follow-ups have ended, and the guard then asks again only if changes are still at risk.
        engine_.Transfer.TB_WRClick();
        wait_.start();
        return false;
    }
    if (chosen == SaveButton) {
        if (save_)
            save_();
        // The window closes only if saving removed the risk. A cancelled or failed save keeps it
        // open.
        return !changesAtRisk();
    }
    // Discard closes. Cancel, or an empty choice, keeps the window open.
    return chosen == DiscardButton;
}

void ClosingGuard::closeWhenDone()
{
    if (underway() != Transfer::None)
        return;
    wait_.stop();
    window_.close();
}

int ClosingGuard::ask(const QString& text, const QStringList& buttons, int defaultIndex, int escapeIndex)
{
    QMessageBox box(&window_);
    box.setObjectName(QStringLiteral("MessageDlg"));
    box.setWindowTitle(window_.windowTitle());
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    QList<QPushButton*> made;
    for (const QString& b : buttons)
        made << box.addButton(b, QMessageBox::ActionRole);
    box.setDefaultButton(made.value(defaultIndex));
    box.setEscapeButton(made.value(escapeIndex));
    box.exec();
    // A click outside the added buttons, or none at all, gives the escape index.
    const int chosen = int(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return chosen < 0 ? escapeIndex : chosen;
}
