#pragma once
// The strip of indicators under the toolbar that shows the controller's live
// state, decoded from every status reply (STATupdate).
#include "link/shortbytes.h"
#include "protocol/livestatus.h"
#include "protocol/statusreply.h"

#include <QWidget>
#include <array>
#include <optional>

class ControllerIdentity;
class ControllerMemory;
class NamesStore;
class IndicatorLamp;
class QGroupBox;
class QLabel;
class QMenu;
class StatusPanelHost;

class StatusPanel : public QWidget
{
    Q_OBJECT
public:
    StatusPanel(StatusPanelHost& host, ControllerIdentity& identity, ControllerMemory& memory,
        const NamesStore& names, LiveStatus& live, QWidget* parent = nullptr);

    // A status reply's whole frame (FF FF L payload sum), or empty for the
    // not-connected state.
    void STATupdate(const ShortBytes& frame);

    // Main timer tick: the siren alarm countdowns.
    void countDownSirens();

    // The siren pop-up menu (PopupMenu3) and its handlers; t = the menu's tag.
    QMenu* PopupMenu3 = nullptr;
    int popupTag = 0;
    void N0wy1Click(int itemTag);
    void Sygnza1Click();
    void Sygnwyczuwania1Click();
    void Konfiguruj1Click();

    QGroupBox* GB_conn = nullptr;
    QGroupBox* GB_stan = nullptr;
    QGroupBox* GB_INS = nullptr;
    QGroupBox* GB_sygn = nullptr;
    QGroupBox* GB_outs = nullptr;
    QLabel* LabelSN = nullptr;
    QLabel* LabelVer = nullptr;
    QLabel* Label_conn = nullptr;
    QLabel* Label_zas = nullptr;
    QLabel* Label14 = nullptr;
    IndicatorLamp* We_1 = nullptr;
    IndicatorLamp* We_2 = nullptr;
    IndicatorLamp* Wy_TMP = nullptr;
    IndicatorLamp* Wy_FTR = nullptr;
    IndicatorLamp* Wy_FTB = nullptr;
    std::array<IndicatorLamp*, 8> outs {}; // Wy_1..Wy_8
    std::array<IndicatorLamp*, 4> S_n {}; // S_1..S_4

    // Ticks of the 500 ms timer a siren that reported an alarm stays red.
    // Wider than a byte: 2 x 255 + 1 must fit.
    std::array<uint16_t, 4> tm {};

    // Fixed layout size of the reply payload this decoder reads.
    static constexpr int StatusPayloadSize = StatusReply::PayloadSize;

private:
    void notConnected();
    void apply(const StatusReply& reply);
    void setConnFont(bool connected);
    void buildSirenMenu();
    void queueSirenValue(uint8_t selector, uint16_t value);

    StatusPanelHost& host_;
    ControllerIdentity& identity_;
    ControllerMemory& memory_;
    const NamesStore& names_;
    LiveStatus& live_;
    // The reply last shown; none after the not-connected state.
    std::optional<StatusReply> last_;
};
