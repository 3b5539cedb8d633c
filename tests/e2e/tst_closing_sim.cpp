// KVRsoft in a real window against kvrsim: closing never half-writes the
// controller nor loses changes without a question, a confirmed write that
// cannot run says so, and replies that cannot be used do not keep the panel
// looking live.
#include "app/closingguard.h"
#include "app/mainwindow.h"
#include "config/memorymap.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace
{
const QColor LampGray(0x80, 0x80, 0x80);

// kvrsim at the line's bit rate, so transfers take their real time, and the
// window on it with its boxes answered by the test.
struct Rig {
    SimProcess sim;
    WindowEnv env;
    MessageAnswerer answers;
    std::unique_ptr<TForm1> form;
    QString readAnswer = QStringLiteral("yes");

    explicit Rig(QStringList arguments = {})
        : sim(arguments << QStringLiteral("--baud") << QStringLiteral("4800"))
    {
    }
    // Shown, connected, and (readAnswer "yes") the configuration read.
    bool start()
    {
        if (sim.portPath().isEmpty())
            return false;
        form = std::make_unique<TForm1>(env.settings, QStringList(), sim.portPath());
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        if (!QTest::qWaitFor([&] { return answered(QString::fromUtf8("Odczytać dane?")) >= 0; }, 15000))
            return false;
        return readAnswer != QLatin1String("yes")
            || QTest::qWaitFor([&] { return form->Engine.Transfer.DataLoaded; }, 30000);
    }
    int answered(const QString& part, int from = 0) const { return answers.answered(part, from); }
    QByteArray controller(int from, int to) { return sim.dump(from, to - from); }
    QByteArray image(int from, int to) const
    {
        return QByteArray(reinterpret_cast<const char*>(form->Memory.ConfigImage.data() + from), to - from);
    }
};

// Up to the sync flags, which the controller changes itself.
constexpr int AreaEnd = Mem::SyncFlags;
} // namespace

class TestClosingSim : public QObject
{
    Q_OBJECT

private slots:
    // Closing while a read or a write runs asks; while changes are neither
    // written nor saved it asks as an editor does. Each answer does what it
    // says, and nothing is left half-written unless chosen.
    void closingAsks_data()
    {
        QTest::addColumn<QString>("during"); // "write", "read" or "" (idle, with a change)
        QTest::addColumn<QStringList>("choices"); // the buttons pressed, in order
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("controllerHas"); // "image", "old" or "" (not checked)
        const QString wait = QString::fromUtf8("Zaczekaj na koniec");
        const QString stop = QString::fromUtf8("Przerwij teraz");
        const QString write = QString::fromUtf8("Zapisz do kontrolera");
        const QString file = QString::fromUtf8("Zapisz do pliku");
        const QString discard = QString::fromUtf8("Odrzuć zmiany");
        const QString cancel = QString::fromUtf8("Anuluj");
        QTest::newRow("write, wait for the end") << "write" << QStringList { wait } << true << "image";
        QTest::newRow("write, stop, cancel") << "write" << QStringList { stop, cancel } << false << "";
        QTest::newRow("write, stop, discard") << "write" << QStringList { stop, discard } << true << "";
        QTest::newRow("read, wait for the end") << "read" << QStringList { wait } << true << "image";
        QTest::newRow("changes, cancel") << "" << QStringList { cancel } << false << "old";
        QTest::newRow("changes, write") << "" << QStringList { write } << true << "image";
        QTest::newRow("changes, save to file") << "" << QStringList { file } << true << "old";
        QTest::newRow("changes, discard") << "" << QStringList { discard } << true << "old";
    }
    void closingAsks()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        QFETCH(QString, during);
        QFETCH(QStringList, choices);
        QFETCH(bool, closes);
        QFETCH(QString, controllerHas);
        Rig rig;
        QVERIFY2(rig.start(), qPrintable(rig.sim.startError()));
        TForm1& form = *rig.form;
        const QString savedFile = rig.env.dir.filePath(QStringLiteral("closing.kvr"));
        form.FileDialogHook = [&](bool, const QString&, const QString&) { return savedFile; };

        // Enough changed bytes that the write takes a few seconds at 4800 bit/s.
        const int from = form.Engine.Transfer.WriteStart;
        for (int a = from; a < Mem::SyncFlags; a += 3)
            form.Memory.cfg(a) = uint8_t(form.Memory.cfg(a) ^ 0x01);
        const QByteArray old = rig.controller(from, AreaEnd);
        if (during == QLatin1String("write")) {
            form.TB_WRClick();
            QTRY_VERIFY_WITH_TIMEOUT(form.PgBar1->value() > from, 10000);
        } else if (during == QLatin1String("read")) {
            // The change is written first, so only the read is under way.
            form.TB_WRClick();
            QTRY_VERIFY_WITH_TIMEOUT(form.Closing->underway() == ClosingGuard::Transfer::None, 60000);
            form.TB_RDClick();
            QTRY_VERIFY_WITH_TIMEOUT(form.PgBar1->value() > Mem::ConfigAreaStart, 10000);
        }

        const int seen = int(rig.answers.texts.size());
        int next = 0;
        rig.answers.choose = [&](QMessageBox* box) -> QAbstractButton* {
            // Stopping a transfer tells the user what was left undone.
            if (box->text().contains(QString::fromUtf8("danych przerwany")))
                return box->button(QMessageBox::Ok);
            if (next == 0)
                box->grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_closing.png"));
            return MessageAnswerer::captioned(box, choices.value(next++));
        };
        form.close();
        // Asked, and not closed while asked.
        QVERIFY(rig.answers.texts.size() > seen);
        if (during == QLatin1String("write"))
            QVERIFY(rig.answers.texts[seen].startsWith(QString::fromUtf8("Trwa zapis")));
        else if (during == QLatin1String("read"))
            QVERIFY(rig.answers.texts[seen].startsWith(QString::fromUtf8("Trwa odczyt")));
        else
            QVERIFY(rig.answers.texts[seen].startsWith(QString::fromUtf8("Zmiany konfiguracji")));
        QCOMPARE(next, int(choices.size()));
        QTRY_COMPARE_WITH_TIMEOUT(form.isVisible(), !closes, 60000);
        if (!closes) {
            QTest::qWait(500);
            QVERIFY(form.isVisible());
        }
        if (controllerHas == QLatin1String("image"))
            QCOMPARE(rig.controller(from, AreaEnd).toHex(), rig.image(from, AreaEnd).toHex());
        else if (controllerHas == QLatin1String("old"))
            QCOMPARE(rig.controller(from, AreaEnd).toHex(), old.toHex());
        if (choices.contains(QString::fromUtf8("Zapisz do pliku")))
            QVERIFY(QFileInfo::exists(savedFile));
        if (during == QLatin1String("write") && closes
            && choices.first() == QString::fromUtf8("Zaczekaj na koniec")) {
            // The write's closing command went out: nothing is left to send.
            QCOMPARE(form.Closing->underway(), ClosingGuard::Transfer::None);
        }
    }

    // The PC link lapses while "Zapisać wszystko?" is open: after "Tak" the
    // write cannot run, and the user is told so.
    void confirmedWriteThatCannotRunIsReported()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        Rig rig({ QStringLiteral("--link-timeout"), QStringLiteral("1") });
        QVERIFY2(rig.start(), qPrintable(rig.sim.startError()));
        TForm1& form = *rig.form;
        QElapsedTimer open;
        rig.answers.choose = [&](QMessageBox* box) -> QAbstractButton* {
            if (!box->text().contains(QString::fromUtf8("Zapisać wszystko")))
                return MessageAnswerer::declining(box);
            if (!open.isValid())
                open.start();
            return open.hasExpired(2500) ? box->button(QMessageBox::Yes) : nullptr;
        };
        const int seen = int(rig.answers.texts.size());
        form.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(QString::fromUtf8("Zapisać wszystko"), seen) >= 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.answered(QString::fromUtf8("Zapis danych przerwany"), seen) >= 0, 10000);
        QCOMPARE(form.PgBar1->value(), form.PgBar1->minimum());
    }

    // Status replies too short to use: after a few cycles the panel shows
    // that its data is not current and why, and is live again once they heal.
    void unusableRepliesDoNotLookLive()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        Rig rig;
        rig.readAnswer = QStringLiteral("no");
        rig.answers.choose = &MessageAnswerer::declining;
        QVERIFY2(rig.start(), qPrintable(rig.sim.startError()));
        TForm1& form = *rig.form;
        QVERIFY(rig.sim.command(QStringLiteral("input 1 on")).startsWith(QLatin1String("OK")));
        QVERIFY(rig.sim.command(QStringLiteral("tamper on")).startsWith(QLatin1String("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->Label14->text(), QStringLiteral("TMP: otwarty"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->We_1->fill(), QColor(0xFF, 0, 0), 5000);

        QVERIFY(rig.sim.command(QStringLiteral("fault short on")).startsWith(QLatin1String("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(
            form.Panel13->Label_conn->text(), QString::fromUtf8("Brak połączenia"), 8000);
        QCOMPARE(form.Panel13->We_1->fill(), LampGray);
        // Not known, like the lamps.
        QCOMPARE(form.Panel13->Label14->text(), QStringLiteral("TMP: ---"));
        QCOMPARE(form.Panel13->Label_zas->text(), QStringLiteral("Zaslianie: __,_V"));
        QVERIFY2(form.StatusPanels[2]->text().contains(QString::fromUtf8("niepełne")),
            qPrintable(form.StatusPanels[2]->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!form.TB_WR->isEnabled(), 1000);

        QVERIFY(rig.sim.command(QStringLiteral("fault short off")).startsWith(QLatin1String("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->Label_conn->text(), QString::fromUtf8("Połączono"), 8000);
        QCOMPARE(form.Panel13->Label14->text(), QStringLiteral("TMP: otwarty"));
    }
};

KVR_E2E_MAIN(TestClosingSim)

#include "tst_closing_sim.moc"
