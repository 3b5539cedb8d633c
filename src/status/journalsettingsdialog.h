#pragma once
// "Ustawienia dziennika": recording on or off, how long events are kept,
// where the file is and how big. Applying takes effect at once.
#include <QDialog>

class JournalService;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class JournalSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit JournalSettingsDialog(JournalService& service, QWidget* parent = nullptr);

    // What the settings say now (a damaged value shown with its default).
    void load();
    // Stores and applies what the controls say.
    void apply();

    QCheckBox* CB_dziennik = nullptr;
    QSpinBox* SE_dni = nullptr;
    QLineEdit* ED_plik = nullptr;
    QLineEdit* ED_rozmiar = nullptr;
    QLabel* Label_uwaga = nullptr;
    QPushButton* BB_ok = nullptr;
    QPushButton* BB_anuluj = nullptr;
    QPushButton* BB_zastosuj = nullptr;

private:
    void showFile();

    JournalService& service_;
};
