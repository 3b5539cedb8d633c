#pragma once
// The new-device wizard: the controller listens (command 09), the user makes
// a device transmit twice, the wizard checks it is one new device and puts it
// with a name into a free slot of the configuration. The device reaches the
// controller with the next write.
#include "editors/page.h"
#include "link/shortbytes.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormNewDev : public QDialog
{
    Q_OBJECT
public:
    explicit TFormNewDev(const PageContext& context, QWidget* parent = nullptr);

    QLabel* Label_cmd = nullptr;
    QLabel* Label_msg = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit_typ = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_SN = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* CB_nr = nullptr;
    QLabel* Label_slot = nullptr; // what the chosen slot makes the device do
    QPushButton* BitBtn_res = nullptr;
    QPushButton* BitBtn_next = nullptr;
    QPushButton* BitBtn_ok = nullptr;
    QPushButton* BitBtn_out = nullptr;
    // Keeps status requests going while the resynchronisation question is open.
    QTimer Timer1;

    uint32_t Rx__SN = 0; // serial of a report of type 3 not yet consumed
    uint32_t LastSN = 0; // serial of the device heard first
    ShortBytes Rx__St; // the first 7 bytes of the last report of type 3
    uint8_t step = 0;

    // Reply 09 while command 09 is in progress; ignored while the wizard is
    // closed. A report that comes while a step waits is handled after it.
    void Rx_NEW_DEVICE(const ShortBytes& payload);
    void ManageIt();

    void BitBtn_nextClick();
    void BitBtn_okClick();
    void BitBtn_resClick();
    void BitBtn_outClick();
    void FormShow();
    void FormClose();
    void Timer1Timer();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void handleReport(const ShortBytes& payload);
    void startOver();
    void heardFirst();
    void heardAgain();
    void deviceRead();
    // Yellow message, 2 s, then listening again; the step stays.
    void refuse(const QString& text);
    void rearm();
    // Waits with the shared pause; false when the wizard was started over or
    // closed meanwhile, so the step in progress must not go on.
    bool wait(int ms);
    void setMessage(const QString& text, const QColor& colour);
    void setFieldsColour(const QColor& colour);
    void showSlotSettings();

    PageContext context_;
    bool open_ = false;
    int busy_ = 0; // waits and questions in progress
    quint64 run_ = 0; // counts starts over and closes
    int lastKind_ = -1;
    QList<ShortBytes> queued_;
};
