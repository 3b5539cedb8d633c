#pragma once
// The service page "Testy" (TS_testy): the four trace memos, the decoders of
// the frames the controller sends unasked, a raw command sender, the
// switches that change what the poll cycle sends and the siren test
// commands. Its queueing buttons overwrite whatever was queued.
#include "editors/page.h"
#include "status/testtools.h"

#include <array>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TraceMemo;

class TestPage : public Page, public TestTools
{
    Q_OBJECT
public:
    explicit TestPage(const PageContext& context, QWidget* parent = nullptr);

    void refresh() override { }

    // The lines each memo keeps; older ones go. The journal and the log file
    // hold the full record, so these are the last stretch for the eye. A
    // line costs 300-400 bytes here (a plain-text memo took over a kilobyte),
    // so the four at their caps take about 12 MB of the 80 MB a service
    // session may use (bench_soak).
    // Link trace: six lines a status cycle, the last ~40 minutes at 4800 bit/s.
    static constexpr int Memo1Lines = 20000;
    // Radio events and the 0xA0 and 0x90 traces come now and then: days of a busy site.
    static constexpr int Memo2Lines = 5000;
    static constexpr int Memo4Lines = 5000;
    static constexpr int Memo5Lines = 5000;

    TraceMemo* Memo1 = nullptr; // link trace
    TraceMemo* Memo2 = nullptr; // radio events
    TraceMemo* Memo4 = nullptr; // 0xA0 event trace
    TraceMemo* Memo5 = nullptr; // 0x90 siren link trace
    QLabel* Label_UPTIME = nullptr;
    QCheckBox* CB_DEB = nullptr;
    QCheckBox* CB_RXbeep = nullptr;
    QCheckBox* CB_AL = nullptr;
    QCheckBox* CB_IN2 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CB_TX = nullptr;
    QCheckBox* CB_stop = nullptr;
    QCheckBox* CB_echo = nullptr;
    // Mirrored by the chart page's CheckBox11.
    QCheckBox* CB_DIAGNOSTICS = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button1 = nullptr;
    std::array<QCheckBox*, 4> CheckBox {}; // CheckBox1..CheckBox4
    QSpinBox* SpinEdit13 = nullptr;
    std::array<QGroupBox*, 4> RG_S {}; // RG_S1..RG_S4
    QPushButton* Btn_HRNsen = nullptr;
    QLabel* Label16 = nullptr;

    // Handlers.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Btn_HRNsenClick();
    void CB_TXClick();
    void CB_DIAGNOSTICSClick();
    void SpinEdit1Change();
    void Memo1DblClick(TraceMemo* memo);
    // The item chosen in RG_S(siren + 1).
    int sirenItem(int siren) const;
    void setSirenItem(int siren, int item);

    // TestTools
    void Memo1Add(const QString& line) override;
    bool Memo1Kept() const override { return true; }
    void Memo2Add(const QString& line) override;
    void Memo4Add(const QString& line) override;
    void Memo5Add(const QString& line) override;
    void DecodeTraceA0(const ShortBytes& fromLength) override;
    void DecodeTrace90(const ShortBytes& payload) override;
    ShortBytes RawCommand() override;
    void setUptimeText(const QString& text) override;
    bool alarmOut1Checked() const override;
    bool alarmIn2Checked() const override;
    bool rxBeepChecked() const override;

signals:
    // Button5: the new-device wizard, whatever is queued.
    void newDeviceDialogRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildControls();
    QGroupBox* buildSirenGroup(int siren, QWidget* parent);
    void queueSirenResync();
    // Edit1 as a command; none (and, when tell, the reason shown) when the
    // text holds anything but hex digits and blanks.
    std::optional<ShortBytes> typedCommand(bool tell);

    PageContext context_;
    std::array<QButtonGroup*, 4> sirenGroups_ {};
};
