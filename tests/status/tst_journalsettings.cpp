// "Ustawienia dziennika" as a person uses it: it shows what is stored (and
// says so when a stored value is damaged), applies at once, cancels without
// a trace, is worked from the keyboard alone, and opens from the page.
#include "journal/journalservice.h"
#include "pagefixture.h"
#include "protocol/connection.h"
#include "status/journalmodel.h"
#include "status/journalpage.h"
#include "status/journalsettingsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace
{
const QString Enabled = QStringLiteral("Dziennik");
const QString Days = QStringLiteral("DziennikDni");

struct World {
    PageFixture f;
    std::unique_ptr<JournalService> service;

    explicit World(const QString& enabled = QString(), const QString& days = QString())
    {
        f.settings.SetUpFolders(f.dir.filePath(QStringLiteral("app")), f.dir.filePath(QStringLiteral("prog")),
            QDateTime::currentDateTime());
        if (!enabled.isNull())
            f.settings.WriteSetting(Settings::Key(), Enabled, enabled);
        if (!days.isNull())
            f.settings.WriteSetting(Settings::Key(), Days, days);
        service = std::make_unique<JournalService>(
            f.settings, f.h.identity, f.h.memory, f.names, f.h.engine.Transfer);
        service->start();
    }
    QString stored(const QString& name) const { return f.settings.ReadSetting(Settings::Key(), name); }
};

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
} // namespace

class TestJournalSettings : public QObject
{
    Q_OBJECT

private slots:
    void showsWhatIsStored_data()
    {
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("shownDays");
        QTest::addColumn<QString>("warning"); // part of it; empty = none shown
        QTest::newRow("defaults") << QString() << QString() << true << 365 << QString();
        QTest::newRow("stored") << "0"
                                << "90" << false << 90 << QString();
        QTest::newRow("days damaged") << "1"
                                      << "rok" << true << 365 << "\"DziennikDni\": \"rok\"";
        QTest::newRow("days out of range") << "1"
                                           << "4000" << true << 365 << "\"DziennikDni\": \"4000\"";
        QTest::newRow("on/off damaged") << "?"
                                        << "30" << true << 30 << "\"Dziennik\": \"?\"";
    }

    void showsWhatIsStored()
    {
        QFETCH(QString, enabled);
        QFETCH(QString, days);
        QFETCH(bool, checked);
        QFETCH(int, shownDays);
        QFETCH(QString, warning);
        World w(enabled, days);
        JournalSettingsDialog d(*w.service);
        QCOMPARE(d.CB_dziennik->isChecked(), checked);
        QCOMPARE(d.SE_dni->value(), shownDays);
        QCOMPARE(d.Label_uwaga->isVisibleTo(&d), !warning.isEmpty());
        QVERIFY2(d.Label_uwaga->text().contains(warning), qPrintable(d.Label_uwaga->text()));
        QCOMPARE(d.ED_plik->text(), QDir::toNativeSeparators(w.service->filePath()));
        QVERIFY(d.ED_plik->text().endsWith(QStringLiteral("journal.db")));
        // Nothing is stored by looking.
        QCOMPARE(w.stored(Days), days);
        QCOMPARE(w.stored(Enabled), enabled);
    }

    void applyCancelAndOk()
    {
        World w(QString(), QStringLiteral("zle"));
        JournalSettingsDialog d(*w.service);
        QVERIFY(w.service->running());
        QCOMPARE(d.ED_rozmiar->text().isEmpty(), false);

        // Anuluj leaves the settings as they were.
        d.CB_dziennik->setChecked(false);
        d.SE_dni->setValue(10);
        d.BB_anuluj->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(w.stored(Days), QStringLiteral("zle"));
        QVERIFY(w.service->running());

        // Zastosuj stores, switches off at once, and the warning goes.
        d.load();
        d.CB_dziennik->setChecked(false);
        d.SE_dni->setValue(10);
        d.BB_zastosuj->click();
        QCOMPARE(w.stored(Enabled), QStringLiteral("0"));
        QCOMPARE(w.stored(Days), QStringLiteral("10"));
        QVERIFY(!w.service->running());
        QVERIFY(!d.Label_uwaga->isVisibleTo(&d));
        QVERIFY(d.ED_rozmiar->text().contains(QStringLiteral("B"))); // the file stays, with its size

        // OK applies and closes.
        d.CB_dziennik->setChecked(true);
        d.BB_ok->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(w.stored(Enabled), QStringLiteral("1"));
        QVERIFY(w.service->running());
    }

    void keyboardOnly()
    {
        World w;
        JournalSettingsDialog d(*w.service);
        showActive(d);
        // Alt+Z the check box, Alt+P to the days, typed, Enter is OK.
        // A mnemonic clicks as a button does, a moment later.
        QTest::keyClick(&d, Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(!d.CB_dziennik->isChecked());
        QTest::keyClick(&d, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), d.SE_dni);
        d.SE_dni->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(w.stored(Days), QStringLiteral("30"));
        QCOMPARE(w.stored(Enabled), QStringLiteral("0"));
        QVERIFY(!w.service->running());

        // Escape cancels; Alt+S applies without closing.
        JournalSettingsDialog again(*w.service);
        showActive(again);
        QTest::keyClick(&again, Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(again.CB_dziennik->isChecked());
        QTest::keyClick(&again, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(w.service->running());
        QVERIFY(again.isVisible());
        QTest::keyClick(&again, Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(!again.CB_dziennik->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!again.isVisible());
        QVERIFY(w.service->running());
        QCOMPARE(w.stored(Enabled), QStringLiteral("1"));
    }

    void opensFromThePage()
    {
        World w(QStringLiteral("0"));
        QVERIFY(!w.service->running());
        JournalPage page(w.f.context(), *w.service);
        page.resize(900, 600);
        showActive(page);
        // Switched on from the dialog, the page reads the new file.
        // The dialog is modal: it is worked from a timer while it runs, once
        // it is the active window (keys reach mnemonics only there); a
        // dialog that does not get there is closed, so the test fails
        // rather than hangs.
        bool seen = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<JournalSettingsDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            if (++ticks > 200) {
                d->reject();
                return;
            }
            if (!d->isActiveWindow()) {
                d->activateWindow();
                return;
            }
            if (!seen) {
                seen = !d->CB_dziennik->isChecked();
                QTest::keyClick(d, Qt::Key_Z, Qt::AltModifier);
            } else if (d->CB_dziennik->isChecked()) {
                QTest::keyClick(d, Qt::Key_Return);
            }
        });
        poll.start();
        QTest::keyClick(&page, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(seen && !QApplication::activeModalWidget());
        QVERIFY(w.service->running());
        w.service->login(LoginOutcome::Accepted, 66051);
        w.service->journal()->waitWritten();
        QTRY_COMPARE(page.model()->rowCount(), 1);
    }
};

QTEST_MAIN(TestJournalSettings)
#include "tst_journalsettings.moc"
