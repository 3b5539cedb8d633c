#pragma once
// The "433 MHz" window: a live chart of the RF level the controller hears.
// While it is open (and not stopped) the poll asks for the RF level instead
// of the status, so the controller serves no wireless device meanwhile; the
// warning says so.
#include <QDialog>
#include <array>

class ChartBox;
class QCheckBox;
class QLabel;
class QPushButton;
class RfCharts;
class Settings;

class TForm_RSSI : public QDialog
{
    Q_OBJECT
public:
    TForm_RSSI(RfCharts& charts, Settings& settings, QWidget* parent = nullptr);
    ~TForm_RSSI() override;

    ChartBox* PB1 = nullptr;
    QWidget* Panel2 = nullptr; // the scale
    std::array<QLabel*, 5> ScaleLabels {}; // "-10dBm" .. "-90dBm"
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr; // the warning
    QCheckBox* CB_stop = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void FormShow();
    void FormClose();
    void CB_stopClick();
    void BitBtn1Click();
    void Panel2Resize();

    // Closing by any way (button, Escape, the frame) ends RF polling.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RfCharts& charts_;
    Settings& settings_;
};
