/*
 * Edits the journal settings held by JournalService: whether recording is on and how many days
 * events are kept. It also shows the file's path and size read-only, with any problems the stored
 * settings reported. The constructor ends with load, which fills the controls from
 * service_.settings(). apply builds a fresh JournalSettings from the two editable controls, passes
 * it to service_.apply and refreshes the file fields. OK applies and closes, Zastosuj applies and
 * stays open, and Anuluj only closes, so anything applied earlier stays applied.
 */
#include "status/journalsettingsdialog.h"

#include "journal/journalservice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
const QString Caption = QStringLiteral("Ustawienia dziennika");
const QString RecordText = QString::fromUtf8("&Zapisuj zdarzenia w dzienniku");
const QString KeepText = QStringLiteral("&Przechowuj zdarzenia przez:");
const QString KeepName = QStringLiteral("Przechowuj zdarzenia przez (dni)");
const QString DaysSuffix = QStringLiteral(" dni");
const QString DaySuffix = QString::fromUtf8(" dzień");
const QString FileText = QStringLiteral("P&lik dziennika:");
const QString SizeText = QStringLiteral("&Rozmiar pliku:");
const QString NoFileText = QStringLiteral("brak pliku");
const QString WarningName = QStringLiteral("Uwaga");
const QString ApplyText = QStringLiteral("Za&stosuj");
const QString CancelText = QStringLiteral("Anuluj");

// Turns label text into an accessible name: "P&lik dziennika:" becomes "Plik dziennika".
QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}
} // namespace

JournalSettingsDialog::JournalSettingsDialog(JournalService& service, QWidget* parent)
    : QDialog(parent)
    , service_(service)
{
    setObjectName(QStringLiteral("FormDziennik"));
    setWindowTitle(Caption);
    const QFontMetrics fm(font());

    CB_dziennik = new QCheckBox(RecordText, this);
    CB_dziennik->setObjectName(QStringLiteral("CB_dziennik"));
    CB_dziennik->setAccessibleName(plain(RecordText));
    SE_dni = new QSpinBox(this);
    SE_dni->setObjectName(QStringLiteral("SE_dni"));
    // The range comes from JournalSettings' own limits, so the spin box cannot produce a retention
    // outside them.
    SE_dni->setRange(JournalSettings::MinRetentionDays, JournalSettings::MaxRetentionDays);
    SE_dni->setSuffix(DaysSuffix);
    // The suffix becomes singular only for 1: a value of 1 shows " dzień", any other shows " dni".
    connect(SE_dni, &QSpinBox::valueChanged, this,
        [this](int days) { SE_dni->setSuffix(days == 1 ? DaySuffix : DaysSuffix); });
    SE_dni->setAccessibleName(KeepName);
    // The file's folder is long: the field shows it whole and can be copied.
    ED_plik = new QLineEdit(this);
    ED_plik->setObjectName(QStringLiteral("ED_plik"));
    ED_plik->setReadOnly(true);
    ED_plik->setAccessibleName(plain(FileText));
    // Wide enough for about 56 average characters, so a long folder path shows without scrolling.
    ED_plik->setMinimumWidth(fm.averageCharWidth() * 56);
    ED_rozmiar = new QLineEdit(this);
    ED_rozmiar->setObjectName(QStringLiteral("ED_rozmiar"));
    ED_rozmiar->setReadOnly(true);
    ED_rozmiar->setAccessibleName(plain(SizeText));
    // Sized to the widest expected size text, "1 023,9 MB", plus four characters of room.
    ED_rozmiar->setMinimumWidth(
        fm.horizontalAdvance(QStringLiteral("1 023,9 MB")) + fm.averageCharWidth() * 4);
    Label_uwaga = new QLabel(this);
    Label_uwaga->setObjectName(QStringLiteral("Label_uwaga"));
    Label_uwaga->setAccessibleName(WarningName);
    Label_uwaga->setWordWrap(true);
    // The problems can be selected and copied, not just read.
    Label_uwaga->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette warn = Label_uwaga->palette();
    warn.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    Label_uwaga->setPalette(warn);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // The check box gets a row of its own with no label, spanning both columns.
    form->addRow(CB_dziennik);
    const auto row = [&](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, this);
        l->setBuddy(field);
        form->addRow(l, field);
    };
    row(KeepText, SE_dni);
    row(FileText, ED_plik);
    row(SizeText, ED_rozmiar);

    auto* buttons = new QDialogButtonBox(this);
    BB_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BB_anuluj = buttons->addButton(CancelText, QDialogButtonBox::RejectRole);
    BB_zastosuj = buttons->addButton(ApplyText, QDialogButtonBox::ApplyRole);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    BB_anuluj->setObjectName(QStringLiteral("BB_anuluj"));
    BB_zastosuj->setObjectName(QStringLiteral("BB_zastosuj"));
    BB_ok->setAccessibleName(QStringLiteral("OK"));
    BB_anuluj->setAccessibleName(CancelText);
    BB_zastosuj->setAccessibleName(plain(ApplyText));
    // As the default button, Enter applies and closes.
    BB_ok->setDefault(true);
    connect(BB_ok, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(BB_anuluj, &QPushButton::clicked, this, &QDialog::reject);
    connect(BB_zastosuj, &QPushButton::clicked, this, &JournalSettingsDialog::apply);

    auto* col = new QVBoxLayout(this);
    col->addLayout(form);
    col->addWidget(Label_uwaga);
    col->addStretch(1);
    col->addWidget(buttons);
    setTabOrder(CB_dziennik, SE_dni);
    setTabOrder(SE_dni, ED_plik);
    setTabOrder(ED_plik, ED_rozmiar);
    // Runs last, because it writes to every control created above.
    load();
}

void JournalSettingsDialog::load()
{
    const JournalSettings s = service_.settings();
    CB_dziennik->setChecked(s.enabled);
    SE_dni->setValue(s.retentionDays);
    // Each problem gets its own line; with none, the label is hidden and takes no space.
    Label_uwaga->setText(s.problems.join(QLatin1Char('\n')));
    Label_uwaga->setVisible(!s.problems.isEmpty());
    showFile();
}

void JournalSettingsDialog::apply()
{
    // Only enabled and retentionDays are set; every other field keeps JournalSettings' defaults.
    JournalSettings s;
    s.enabled = CB_dziennik->isChecked();
    s.retentionDays = SE_dni->value();
    service_.apply(s);
    // What was damaged is stored anew.
    Label_uwaga->clear();
    Label_uwaga->hide();
    showFile();
}

// The cursor goes back to 0 so the start of a long path is what shows. A negative size means there
// is no file. Otherwise the size uses Polish number formatting with one decimal in traditional
// units, e.g. 1536 bytes gives "1,5 KB".
void JournalSettingsDialog::showFile()
{
    ED_plik->setText(QDir::toNativeSeparators(service_.filePath()));
    ED_plik->setCursorPosition(0);
    const qint64 size = service_.fileSize();
    ED_rozmiar->setText(size < 0
            ? NoFileText
            : QLocale(QLocale::Polish).formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat));
}
