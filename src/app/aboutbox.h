#pragma once
// The about box: product name, program version and build time. It doubles as
// the splash screen; any key or click closes it.
#include <QDialog>

class QLabel;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    TAboutBox(const QString& fileVersionText, const QString& buildTimeText, QWidget* parent = nullptr);

    QLabel* Version = nullptr;
    QLabel* Label_date = nullptr;

    void FormShow();
    void ProgramIconClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString fileVersionText_;
    QString buildTimeText_;
};
