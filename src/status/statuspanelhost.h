#pragma once
// What the status panel needs from the main window and the engine.
#include "link/shortbytes.h"

#include <QByteArray>
#include <QString>

class StatusPanelHost
{
public:
    virtual ~StatusPanelHost() = default;

    virtual bool portOpen() = 0;
    // The same action as releasing the mouse on the port indicator.
    virtual void closePortByIndicator() = 0;
    // Modal error box with one OK button.
    virtual void showStatusError(const QString& text) = 0;
    // The hex page's tab is shown (service mode).
    virtual bool hexPageShown() = 0;
    // Not connected: SentPassword back to its first value, Connected cleared.
    virtual void linkDown() = 0;
    // A supported controller identified itself: choose the write start (0x1060
    // when the hex page is shown), store version and SentPassword in the
    // identity, set Connected.
    virtual void controllerSupported(const QByteArray& versionText, bool hexShown) = 0;
    // Siren commands overwrite whatever was queued and start RW_Timer.
    virtual void queueSirenCommand(const ShortBytes& command) = 0;

    virtual bool PlayWave(const QString& name) = 0;
    virtual void beep() = 0;
    // Third status-bar panel, cleared by the main timer ten ticks later.
    virtual void showRadioEvent(const QString& text) = 0;
    // The test page: Memo2, Label_UPTIME and the sound switches.
    virtual void addRadioEventLine(const QString& line) = 0;
    virtual void setUptimeText(const QString& text) = 0;
    virtual bool alarmOut1Checked() = 0; // CB_AL
    virtual bool alarmIn2Checked() = 0; // CB_IN2
    virtual bool rxBeepChecked() = 0; // CB_RXbeep
};
