#pragma once
// The modal wait window shown while the controller deletes a siren. Its bar
// advances by itself by 0.1 every 100 ms and the window closes when the bar
// reaches the maximum; the user cannot close it earlier.
#include <QDialog>
#include <QTimer>

class QProgressBar;

class TForm_Delay : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_Delay(QWidget* parent = nullptr);

    QProgressBar* PgBar1 = nullptr;
    QTimer Timer1;

    void FormShow();
    void Timer1Timer();
    // Reply 0x20: the maximum becomes the controller's progress value.
    void setMaximum(double value);
    double position() const { return tenths_ / 10.0; }
    double maximum() const { return maxTenths_ / 10.0; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showPosition();
    // Whole tenths, so that a hundred steps of 0.1 reach 10 exactly.
    int tenths_ = 0;
    int maxTenths_ = 100;
};
