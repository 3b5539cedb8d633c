#pragma once
// The port dialog: the user picks the serial port of the controller. The
// choice takes effect on the port component at once, OK or not.
#include <QDialog>
#include <QStringList>
#include <functional>

class TComm64;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TFormComm : public QDialog
{
    Q_OBJECT
public:
    // portNames lists what the system offers (PortNames in the program).
    TFormComm(TComm64& comm, std::function<QStringList()> portNames, QWidget* parent = nullptr);

    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* CCB1 = nullptr;
    QPushButton* Button1 = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QGroupBox* RadioGroup3 = nullptr;
    QGroupBox* RadioGroup4 = nullptr;
    QGroupBox* RadioGroup5 = nullptr;
    QCheckBox* CheckBoxDTR = nullptr;
    QCheckBox* CheckBoxRTS = nullptr;
    // What is wrong with a typed network address, as it is typed.
    QLabel* LabelAddress = nullptr;
    // The two forms of a network address, and how to reach a remote site safely.
    QLabel* LabelNetwork = nullptr;

    void FormShow();
    void CCB1Change(const QString& text);
    // Why a typed port name cannot be used; empty when it can.
    QString TypedNameProblem(const QString& text) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QGroupBox* radioGroup(
        const char* name, const QString& title, const QStringList& items, QButtonGroup*& buttons);

    void showTypedProblem(const QString& text);

    TComm64& comm_;
    std::function<QStringList()> portNames_;
    QButtonGroup* baud_ = nullptr;
    QButtonGroup* dataBits_ = nullptr;
    QButtonGroup* stopBits_ = nullptr;
    QButtonGroup* parity_ = nullptr;
};
