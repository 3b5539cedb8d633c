// The service pages in a real window started with "/qdkm", against the
// simulated controller: trace frames decoded on the test page, a raw command
// answered, and a byte edited on the hex page written to the controller.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "editors/hexpage.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "status/testpage.h"
#include "status/tracememo.h"
#include "windowenv.h"
#include "words/tracetexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{
const QColor Red(0xFF, 0, 0);

bool memoHas(TraceMemo* memo, const QString& part)
{
    return memo->toPlainText().contains(part);
}

void save(QWidget* w, const char* name)
{
    QTest::qWait(200);
    const QString shot = QStringLiteral(TEST_BUILD_DIR "/") + QLatin1String(name);
    QVERIFY(w->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}
} // namespace

class TestServiceSim : public QObject
{
    Q_OBJECT

private slots:
    void servicePagesAgainstTheController()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        WindowEnv env;
        Settings& settings = env.settings;

        TForm1 form(settings, { QStringLiteral("/qdkm") }, sim.portPath());
        // The read offer after the login is answered Yes; what was asked is
        // kept to tell why a read did not finish.
        QStringList asked;
        form.MessageHook = [&asked](const QString& text, MsgKind, MsgButtons, bool) {
            asked << text;
            return MsgAnswer::Yes;
        };
        form.resize(1200, 860);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY2_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded,
            qPrintable(QStringLiteral("asked: ") + asked.join(QStringLiteral(" | "))), 40000);
        QCOMPARE(int(form.Engine.Transfer.WriteStart), 0x1060);
        TestPage* t = form.TS_testy;
        QVERIFY(t);
        form.PageControl1->setCurrentWidget(t);

        // Trace frames sent unasked appear decoded. The poll cycle is halted
        // meanwhile: a trace frame read together with a reply is lost with the
        // rest of the receive buffer once the reply is handled.
        const auto unasked = [&](const QString& command, TraceMemo* memo, const QString& line) {
            form.Engine.PendingCommand = ShortBytes { Cmd::Halt };
            QTest::qWait(300);
            QVERIFY(sim.command(command).startsWith(QStringLiteral("OK")));
            QTRY_VERIFY2_WITH_TIMEOUT(memoHas(memo, line), qPrintable(memo->toPlainText()), 5000);
            form.Engine.ForceCommand(ShortBytes { Cmd::None });
        };
        unasked(QStringLiteral("trace90 00 05 A3 00 21"), t->Memo5,
            Trace90Text(ShortBytes { 0x90, 0x00, 0x05, 0xA3, 0x00, 0x21 }));
        unasked(QStringLiteral("trace90 01 00 07 00 00"), t->Memo5,
            Trace90Text(ShortBytes { 0x90, 0x01, 0x00, 0x07, 0x00, 0x00 }));
        unasked(QStringLiteral("traceA0 1 3 2"), t->Memo4,
            QStringLiteral("Czujka nr 03 : Licznik synchr. 16<Δ<32000"));
        QVERIFY(form.Engine.Conn.Connected);

        // With "no stat" the status replies are not decoded: the input goes
        // unnoticed until SendCmd asks for a status of its own.
        t->CB_stop->setChecked(true);
        QTest::qWait(500);
        QVERIFY(sim.command(QStringLiteral("input 1 on")).startsWith(QStringLiteral("OK")));
        QTest::qWait(1500);
        QVERIFY(form.Panel13->We_1->fill() != Red);
        t->Memo1->clear();
        t->Edit1->setText(QStringLiteral("02"));
        QTest::mouseClick(t->Button3, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->We_1->fill(), Red, 5000);
        QVERIFY(memoHas(t->Memo1, QStringLiteral("Rx CRC OK: FF FF 55 02 ")));
        QVERIFY(memoHas(t->Memo1, QStringLiteral("Tx       : FF FF 03 02 ")));
        t->CB_stop->setChecked(false);
        save(&form, "service_testpage.png");

        // A byte typed on the hex page reaches the controller, and only it;
        // bytes below 0x1060 are never written in service mode.
        auto* hex = qobject_cast<HexPage*>(form.page("TS_HEX"));
        QVERIFY(hex);
        form.PageControl1->setCurrentWidget(hex);
        const QByteArray before = sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(before.size(), Mem::ConfigAreaSize);
        const int edited = 0x1300, low = 0x1010;
        const uint8_t value = uint8_t(before[edited - 0x1000]) == 0x5C ? 0xA7 : 0x5C;
        const auto typeAt = [&](int address, const QString& text) {
            hex->SG_HEX->setFocus();
            hex->SG_HEX->setCurrentCell((address - 0x1000) % 8 + 1, (address - 0x1000) / 8 + 1);
            hex->SG_HEX->scrollTo(hex->SG_HEX->currentIndex());
            QTest::keyClicks(hex->SG_HEX, text.left(1));
            QVERIFY(hex->SG_HEX->inplaceEditor());
            QTest::keyClicks(hex->SG_HEX->inplaceEditor(), text.mid(1));
            QTest::keyClick(hex->SG_HEX->inplaceEditor(), Qt::Key_Return);
        };
        typeAt(low, QStringLiteral("77"));
        typeAt(edited, QString::number(value, 16));
        QCOMPARE(form.Memory.cfg(edited), value);
        QCOMPARE(form.Memory.cfg(low), uint8_t(0x77));
        save(&form, "service_hexpage_edited.png");

        QVERIFY(form.TB_WR->isEnabled());
        // The write is queued only when nothing else is; the status cycle
        // has resumed after "no stat" within a second.
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.NothingQueued(), 3000);
        QTest::mouseClick(form.TB_WR, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(
            !form.Memory.Differs(edited, 1), qPrintable(t->Memo1->toPlainText().right(1000)), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            IsSingle(form.Engine.ActiveCommand, Cmd::None) || form.Engine.ActiveCommand[0] != Cmd::WriteBlock,
            5000);
        QByteArray expected = before;
        expected[edited - 0x1000] = char(value);
        QCOMPARE(sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex(), expected.toHex());
        QVERIFY(form.Memory.Differs(low, 1));
        save(&form, "service_hexpage_written.png");
    }
};

KVR_E2E_MAIN(TestServiceSim)

#include "tst_service_sim.moc"
