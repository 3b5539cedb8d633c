#pragma once
// The service chart page (TS_wykr): up to ten of the controller's receiver
// channels (reply 0B) as live traces A..J, each at its own scale, chosen
// from a check list. The scales and the pause after each reply are kept in
// the settings.
#include "editors/page.h"
#include "link/shortbytes.h"

#include <array>

class ChartBox;
class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class RfCharts;

class WykrPage : public Page
{
    Q_OBJECT
public:
    WykrPage(const PageContext& context, RfCharts& charts, QWidget* parent = nullptr);
    // The settings are written when the page goes, with the main window.
    ~WykrPage() override;

    // The switches shown as the engine has them.
    void refresh() override;

    ChartBox* PB1 = nullptr;
    QListWidget* CLB_w = nullptr;
    std::array<QLabel*, 10> ChannelLabels {}; // Label4a, Label5..Label13: "A".."J"
    std::array<QSpinBox*, 10> diagSE {}; // SpinEdit3..SpinEdit12, percent
    QSpinBox* SpinEdit2 = nullptr; // ms after each reply 0B
    QCheckBox* CheckBox11 = nullptr; // "DIAGNOSTICS": the poll asks for 0B
    QCheckBox* CB_RSSI = nullptr; // "RSSI": the poll asks for 08
    QLabel* Label3 = nullptr; // the last reply in hex and the raw values drawn

    // Reply 0B, the whole frame.
    void Wykres(const ShortBytes& frame);
    void CheckBox11Click();

private:
    void readSettings();
    void writeSettings();

    PageContext context_;
    RfCharts& charts_;
};
