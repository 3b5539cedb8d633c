/*
 * Qt Test cases for the outputs page: each test builds a Fixture (controller identity, memory,
 * names and a shown, active page), drives the page's grids and line edits with simulated keys and
 * mouse clicks, then checks the config bytes in ControllerMemory, the texts shown and the cell
 * colours. A byte counts as changed against the value last passed through AcceptWritten, and such
 * cells are expected in GridColors::Changed. Grid helpers and setCurrentCell take the column
 * before the row, unlike QAbstractItemModel::index. The last two tests save screenshots under
 * TEST_BUILD_DIR for people to look at.
 */
#include "config/controllermemory.h"
#include "config/datafile.h"
#include "config/namesstore.h"
#include "editors/outputspage.h"
#include "gridcells.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace
{

// A page on fresh objects, shown and active so that focus moves as for a user.
struct Fixture {
    ControllerIdentity identity;
    // memory is built from identity, so identity must be declared above it: members are
    // constructed in declaration order.
    ControllerMemory memory { identity };
    NamesStore names;
    std::unique_ptr<OutputsPage> page;

    // With no version the identity keeps its default version text; a given one is set before the
    // page is created.
    explicit Fixture(const char* version = nullptr)
    {
        if (version)
            identity.versionText = version;
        names.AddDefaultNames();
        page = std::make_unique<OutputsPage>(memory, names);
        page->show();
        page->activateWindow();
        // hasFocus is only true inside the active window, so the focus checks in enter and leave
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    QColor background(GridView* grid, int col, int row) const
    {
        // Column first, then row, to match setCurrentCell; the model index is built the other way
        // round.
        return grid->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
    }
    QString text(GridView* grid, int col, int row) const
    {
        return grid->model()->index(row, col).data(Qt::DisplayRole).toString();
    }
    // Reads one byte of the configuration image held by memory.
    uint8_t at(int address) const { return memory.cfg(address); }
    // Puts the focus into a field, all of its text selected.
    void enter(QLineEdit* edit)
    {
        edit->setFocus();
        // Focus arrives through events, so QTRY_VERIFY keeps the event loop running until the
        // field has it.
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
    }
    void leave(QLineEdit* edit)
    {
        // Moving the focus to the outputs grid makes the field lose it, which is when the page
        // reformats its text.
        page->SG_OUTS->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
    }
};

} // namespace

// Slots whose names end in _data supply rows to the test slot of the same name, which runs once
// per row.
class TestOutputsPage : public QObject
{
    Q_OBJECT

private slots:
    void contactKeys_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QString>("keys");
        // Keys are typed one at a time; in "N twice on NO" the first n turns 0 into 1 and N turns
        // it back to 0, so n toggles while c and o set a fixed value.
        QTest::addColumn<QString>("bytes"); // the contact byte after each key

        QTest::newRow("N twice on NO") << "SG_OUTS" << 3 << 0 << "nN"
                                       << "10";
        QTest::newRow("C on NC stays NC") << "SG_OUTS" << 8 << 1 << "c"
                                          << "1";
        QTest::newRow("O, then space toggles") << "SG_OUTS" << 1 << 1 << "o "
                                               << "01";
        QTest::newRow("other letters keep the value") << "SG_OUTS" << 2 << 1 << "x"
                                                      << "1";
        QTest::newRow("TMP: C") << "SG_FT_TMP" << 1 << 0 << "c"
                                << "1";
        QTest::newRow("FTB: N twice") << "SG_FT_TMP" << 3 << 1 << "nn"
                                      << "01";
    }

    void contactKeys()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(int, initial);
        QFETCH(QString, keys);
        QFETCH(QString, bytes);
        Fixture f;
        const bool outs = grid == QStringLiteral("SG_OUTS");
        GridView* view = outs ? f.page->SG_OUTS : f.page->SG_FT_TMP;
        // Row 0 of each grid is its header, so data row r maps to byte r - 1; SG_FT_TMP bytes
        // follow at ContactTmp, e.g. SG_OUTS row 3 is ContactTypes + 2.
        const int address = Mem::ContactTypes + (outs ? row - 1 : Mem::ContactTmp + row - 1);
        f.memory.cfg(address) = uint8_t(initial);
        // Accepting the initial byte makes it the baseline, so the cell is expected in Changed
        // only while the byte differs from initial.
        f.memory.AcceptWritten(address, 1);
        view->setFocus();
        // Column 2 holds NO/NC.
        view->setCurrentCell(2, row);
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(view, keys.at(i).toLatin1());
            const int expected = bytes.at(i).digitValue();
            QCOMPARE(int(f.at(address)), expected);
            QCOMPARE(f.text(view, 2, row), expected ? QStringLiteral("NC") : QStringLiteral("NO"));
            QCOMPARE(f.background(view, 2, row),
                expected != initial ? GridColors::Changed : view->gridModel()->gridColor());
        }
        QCOMPARE(view->inplaceEditor(), nullptr); // NO/NC is never edited as text
    }

    // A double click on the current NO/NC cell is a space; elsewhere nothing.
    void doubleClickIsSpace()
    {
        Fixture f;
        GridView* g = f.page->SG_OUTS;
        // The first click makes the cell current, so the following double click counts as a space
        // there.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 4));
        QCOMPARE(g->currentCol(), 2);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 4));
        // Row 4 is byte ContactTypes + 3, turned from 0 into 1.
        QCOMPARE(int(f.at(Mem::ContactTypes + 3)), 1);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 4)); // fixed column
        QCOMPARE(int(f.at(Mem::ContactTypes + 3)), 1);
        GridView* ft = f.page->SG_FT_TMP;
        QTest::mouseDClick(ft->viewport(), Qt::LeftButton, {}, cellCentre(ft, 2, 2));
        // Row 2 of SG_FT_TMP holds the byte at ContactFtr.
        QCOMPARE(int(f.at(Mem::ContactTypes + Mem::ContactFtr)), 1);
    }

    void outputModeNeedsFirmware101()
    {
        {
            Fixture f; // no controller seen: "1.00"
            GridView* g = f.page->SG_OUTS;
            // Even with mode 1 stored, every row below still reads "Niezależnie" in gray and takes
            // no flags, so the mode column is shown as not in use.
            f.memory.cfg(Mem::OutputModes + 1) = 1;
            for (int row = 1; row <= 8; ++row) {
                const QModelIndex i = g->model()->index(row, 3);
                QCOMPARE(i.data().toString(), QStringLiteral("Niezależnie"));
                QCOMPARE(i.data(Qt::ForegroundRole).value<QBrush>().color(), GridColors::Gray);
                QCOMPARE(g->model()->flags(i), Qt::NoItemFlags);
            }
            g->setFocus();
            g->setCurrentCell(2, 2);
            // Right from column 2 stays there because column 3 cannot be entered; the click below
            // must not move the cell either.
            QTest::keyClick(g, Qt::Key_Right);
            QCOMPARE(g->currentCol(), 2);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 5));
            QCOMPARE(g->currentCol(), 2);
            QCOMPARE(g->currentRow(), 2);
        }
        {
            // A version text beginning 1.01 opens the mode column to keyboard and editing.
            Fixture f("1.01 2016-05-20");
            GridView* g = f.page->SG_OUTS;
            g->setFocus();
            g->setCurrentCell(2, 2);
            QTest::keyClick(g, Qt::Key_Right);
            QCOMPARE(g->currentCol(), 3);
            // Space toggles the mode byte 0 -> 1 -> 0, and the text follows it.
            QTest::keyClick(g, Qt::Key_Space);
            QCOMPARE(int(f.at(Mem::OutputModes + 1)), 1);
            QCOMPARE(f.text(g, 3, 2), QStringLiteral("Sumą stanów"));
            QCOMPARE(f.background(g, 3, 2), GridColors::Changed);
            QTest::keyClick(g, Qt::Key_Space);
            QCOMPARE(int(f.at(Mem::OutputModes + 1)), 0);
            QCOMPARE(f.text(g, 3, 2), QStringLiteral("Niezależnie"));
        }
    }

    void outputNamesAreUpperCaseAndLimited()
    {
        Fixture f;
        GridView* g = f.page->SG_OUTS;
        g->setFocus();
        g->setCurrentCell(1, 5);
        // A letter typed on the name cell opens the in-place editor with that letter already in
        // it.
        QTest::keyClick(g, Qt::Key_B);
        QLineEdit* e = g->inplaceEditor();
        QVERIFY(e);
        QTest::keyClicks(e, "rama ");
        for (const QString& t : { QStringLiteral("ą"), QStringLiteral("ę") })
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, t, Qt::NoModifier);
        QCOMPARE(f.names.NameText(KindOutput, 5), QStringLiteral("BRAMA ąę")); // only a..z raised
        QTest::keyClicks(e, QString(40, u'x'));
        // After 40 more x the name is cut at 32 characters.
        QCOMPARE(f.names.NameText(KindOutput, 5).size(), 32);
        // Names are kept in NamesStore, so editing one leaves every config byte as accepted.
        QCOMPARE(f.memory.Differs(Mem::ConfigAreaStart, Mem::ConfigAreaSize), false);
    }

    void timers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");

        // Typed digits are mmss: "0775" gives 7 min and 75 s, and seconds above 59 become 59.
        QTest::newRow("seconds clamped") << "0775" << 7 << 59 << "07 min. 59 sek.";
        QTest::newRow("one digit of minutes") << "5" << 5 << 0 << "05 min. 00 sek.";
        QTest::newRow("full range") << "9959" << 99 << 59 << "99 min. 59 sek.";
        QTest::newRow("zero") << "0000" << 0 << 0 << "00 min. 00 sek.";
    }

    void timers()
    {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        Fixture f;
        // Each timer takes two bytes, minutes then seconds; T3 is index 2, so its bytes start at
        // offset 4 and it is shown on row 3.
        const int a = Mem::OutputTimers + 2 * 2; // T3
        f.memory.cfg(a) = 12;
        f.memory.cfg(a + 1) = 34;
        f.memory.AcceptWritten(a, 2);
        GridView* g = f.page->SG_TMS;
        // The preset bytes 12 and 34 come back as text in the edit role.
        QCOMPARE(g->model()->index(3, 1).data(Qt::EditRole).toString(), QStringLiteral("12 min. 34 sek."));
        g->setFocus();
        g->setCurrentCell(1, 3);
        QTest::keyClick(g, typed.at(0).toLatin1());
        QLineEdit* e = g->inplaceEditor();
        QVERIFY(e);
        QTest::keyClicks(e, typed.mid(1));
        QCOMPARE(int(f.at(a)), minutes);
        QCOMPARE(int(f.at(a + 1)), seconds);
        QCOMPARE(f.text(g, 1, 3), shown);
        QCOMPARE(f.background(g, 1, 3), GridColors::Changed);
        QCOMPARE(int(f.at(a + 2)), 0); // T4 untouched
    }

    void shortTimerTextIgnored()
    {
        Fixture f;
        f.memory.cfg(Mem::OutputTimers) = 3;
        f.memory.cfg(Mem::OutputTimers + 1) = 4;
        // Text handed straight to SG_TMSSetEditText is ignored while it is empty or too short,
        // keeping the bytes 3 and 4.
        for (const char* t : { "", "5", "12" })
            f.page->SG_TMSSetEditText(1, 1, QString::fromLatin1(t));
        QCOMPARE(int(f.at(Mem::OutputTimers)), 3);
        QCOMPARE(int(f.at(Mem::OutputTimers + 1)), 4);
        // An oversized seconds number is clamped to 59 rather than wrapping, and minutes take the
        // 1.
        f.page->SG_TMSSetEditText(1, 1, QStringLiteral("1 min. 99999999999 sek."));
        QCOMPARE(int(f.at(Mem::OutputTimers)), 1);
        QCOMPARE(int(f.at(Mem::OutputTimers + 1)), 59);
    }

    void linkLossTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("shown");

        // Bytes are hours then minutes; the time is raised to at least 20 minutes, capped at 49 h
        // 50 min, and minutes over 59 carry, so 0090 becomes 1 h 30 min.
        QTest::newRow("5 minutes raised to 20") << "0005" << 0 << 20 << "00 godz. 20 min.";
        QTest::newRow("99 h 59 min capped") << "9959" << 49 << 50 << "49 godz. 50 min.";
        QTest::newRow("in range") << "0130" << 1 << 30 << "01 godz. 30 min.";
        QTest::newRow("minutes carry") << "0090" << 1 << 30 << "01 godz. 30 min.";
    }

    void linkLossTime()
    {
        QFETCH(QString, typed);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, shown);
        Fixture f;
        // Two hours and zero minutes become the accepted baseline; refresh is needed before the
        // field shows them.
        f.memory.cfg(Mem::LinkLossTime) = 2;
        f.memory.AcceptWritten(Mem::LinkLossTime, 2);
        f.page->refresh();
        QCOMPARE(f.page->ME_TRG->text(), QStringLiteral("02 godz. 00 min."));
        f.enter(f.page->ME_TRG);
        // Typing begins at the first digit so the four typed characters cover the whole time.
        f.page->ME_TRG->setCursorPosition(0);
        QTest::keyClicks(f.page->ME_TRG, typed);
        // The bytes follow each key, before the field is left.
        QCOMPARE(int(f.at(Mem::LinkLossTime)), hours);
        QCOMPARE(int(f.at(Mem::LinkLossTime + 1)), minutes);
        f.leave(f.page->ME_TRG);
        // The normalised text appears only after the field loses focus.
        QCOMPARE(f.page->ME_TRG->text(), shown);
        QCOMPARE(f.page->ME_TRG->palette().color(QPalette::Base), GridColors::Changed);
    }

    void password()
    {
        Fixture f;
        QLineEdit* p = f.page->ME_pass;
        QCOMPARE(p->echoMode(), QLineEdit::Password);
        f.enter(p);
        // Only hex digits are kept and letters are raised: "1g2a-b" gives "12AB", one byte per
        // character holding its digit value, 1, 2, 10 and 11.
        QTest::keyClicks(p, QStringLiteral("1g2a-b"));
        QCOMPARE(p->text(), QStringLiteral("12AB"));
        QCOMPARE(p->displayText(), QStringLiteral("****"));
        const int b = Mem::ServicePassword;
        QCOMPARE(
            QList<int>({ f.at(b), f.at(b + 1), f.at(b + 2), f.at(b + 3) }), QList<int>({ 1, 2, 10, 11 }));
        QCOMPARE(p->palette().color(QPalette::Base), GridColors::Changed);
        // SpeedButton1 switches the field between hidden and plain text.
        QTest::mouseClick(f.page->SpeedButton1, Qt::LeftButton);
        QCOMPARE(p->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(f.page->SpeedButton1, Qt::LeftButton);
        QCOMPARE(p->echoMode(), QLineEdit::Password);

        // A blank and a short text read back as zeros once the field is left.
        f.enter(p);
        // "3 4" stores its blank as 0 and the missing fourth character as 0.
        QTest::keyClicks(p, QStringLiteral("3 4"));
        QCOMPARE(QList<int>({ f.at(b), f.at(b + 1), f.at(b + 2), f.at(b + 3) }), QList<int>({ 3, 0, 4, 0 }));
        f.leave(p);
        QCOMPARE(p->text(), QStringLiteral("3040"));

        // Delete removes the character after the cursor like in any field.
        f.enter(p);
        p->setCursorPosition(0);
        // Deleting the first character shifts the rest left, so byte 0 gets 0 and byte 1 gets 4.
        QTest::keyClick(p, Qt::Key_Delete);
        QCOMPARE(p->text(), QStringLiteral("040"));
        QCOMPARE(f.at(b), 0);
        QCOMPARE(f.at(b + 1), 4);
    }

    void passwordShowsLowDigit()
    {
        Fixture f;
        // Each byte shows as its low hex digit: 0x1A as A, the zero bytes as 0 and 0x07 as 7.
        f.memory.cfg(Mem::ServicePassword) = 0x1A;
        f.memory.cfg(Mem::ServicePassword + 3) = 0x07;
        f.memory.AcceptWritten(Mem::ServicePassword, 4);
        f.page->refresh();
        QCOMPARE(f.page->PasswordText(), QStringLiteral("A007"));
        QCOMPARE(f.page->ME_pass->text(), QStringLiteral("A007"));
    }

    void loadedFileShowsChangedContacts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.kvr"));
        {
            ControllerIdentity id;
            ControllerMemory m(id);
            NamesStore n;
            m.cfg(Mem::ContactTypes + 2) = 1; // OUT3 NC, controller has NO
            m.cfg(Mem::ContactTypes + Mem::ContactFtb) = 1;
            // The file is written in its own scope, from objects separate from the fixture.
            QVERIFY(DataFiles::SaveDataFile(path, id, m.ConfigImage, n, m.ModuleCopy));
        }
        Fixture f;
        DataFileRead read = DataFiles::ReadDataFile(path);
        QVERIFY2(read.content, qPrintable(read.error));
        DataFiles files;
        // Adopting the file loads its contents into the fixture's identity, memory and names,
        // while the accepted baseline stays as the fixture started, so the loaded NC bytes show as
        // changed.
        files.AdoptDataFile(std::move(*read.content), path,
            { f.identity, f.memory.ConfigImage, f.memory.ModuleCopy, f.names });
        f.page->refresh();
        QCOMPARE(f.text(f.page->SG_OUTS, 2, 3), QStringLiteral("NC"));
        QCOMPARE(f.background(f.page->SG_OUTS, 2, 3), GridColors::Changed);
        QCOMPARE(f.background(f.page->SG_OUTS, 2, 4), GridColors::Editable);
        // Row 3 of SG_FT_TMP holds the byte at ContactFtb, set to 1 in the file.
        QCOMPARE(f.background(f.page->SG_FT_TMP, 2, 3), GridColors::Changed);
        QCOMPARE(f.background(f.page->SG_FT_TMP, 2, 1), f.page->SG_FT_TMP->gridModel()->gridColor());
    }

    void fixedTexts()
    {
        Fixture f;
        // Fixed headers and labels are checked in the page's Polish texts, column first as
        // elsewhere.
        QCOMPARE(f.page->windowTitle(), QStringLiteral("Czasy/Wyjścia"));
        QCOMPARE(f.text(f.page->SG_OUTS, 0, 8), QStringLiteral("OUT8"));
        QCOMPARE(f.text(f.page->SG_OUTS, 3, 0), QStringLiteral("Sterowanie"));
        QCOMPARE(f.text(f.page->SG_OUTS, 1, 2), QStringLiteral("Wyjście OUT 2"));
        QCOMPARE(f.text(f.page->SG_FT_TMP, 1, 2), QStringLiteral("Awaria łączności"));
        QCOMPARE(f.text(f.page->SG_TMS, 0, 3), QStringLiteral("  T3"));
        QCOMPARE(f.text(f.page->SG_TMS, 1, 0), QStringLiteral("Czas"));
    }

    // A read configuration with a few edits, saved for people to look at.
    // At a larger font every text still fits its cell, and a person can see
    // it in the screenshot.
    void largeFont()
    {
        const QFont normal = QApplication::font();
        QFont large = normal;
        large.setPointSize(14);
        QApplication::setFont(large);
        // The scope guard puts the normal font back even when a QVERIFY returns early.
        const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
        // The page is created after the font change, so it lays out at 14 points.
        Fixture f("1.01 2016-05-20");
        f.names.SetName(KindOutput, 1, QStringLiteral("Brama wjazdowa"));
        f.page->refresh();
        for (GridView* g : { f.page->SG_OUTS, f.page->SG_FT_TMP, f.page->SG_TMS }) {
            const QFontMetrics fm(g->font());
            for (int row = 0; row < g->model()->rowCount(); ++row)
                for (int col = 0; col < g->model()->columnCount(); ++col) {
                    const QModelIndex i = g->model()->index(row, col);
                    const QString text = i.data(Qt::DisplayRole).toString();
                    // TextOffsetRole gives where the text starts inside its cell; text plus offset
                    // must fit both the column width and the row height.
                    const QPoint offset = i.data(GridModel::TextOffsetRole).toPoint();
                    const QString where
                        = g->objectName() + QStringLiteral(" %1,%2: ").arg(col).arg(row) + text;
                    QVERIFY2(
                        offset.x() + fm.horizontalAdvance(text) <= g->columnWidth(col), qPrintable(where));
                    QVERIFY2(offset.y() + fm.height() <= g->rowHeight(row), qPrintable(where));
                }
        }
        // The link-loss field must be at least as wide as it asks to be.
        QVERIFY(f.page->ME_TRG->width() >= f.page->ME_TRG->sizeHint().width());
        QDir().mkpath(QStringLiteral(TEST_BUILD_DIR "/screenshots"));
        QVERIFY(f.page->grab().save(QStringLiteral(TEST_BUILD_DIR "/screenshots/outputspage-14pt.png")));
    }

    void screenshot()
    {
        Fixture f("1.01 2016-05-20");
        // Timer i gets i minutes and 5 * i seconds, giving varied values across the grid.
        for (int i = 0; i < Mem::TimerCount; ++i) {
            f.memory.cfg(Mem::OutputTimers + 2 * i) = uint8_t(i);
            f.memory.cfg(Mem::OutputTimers + 2 * i + 1) = uint8_t(5 * i);
        }
        f.memory.cfg(Mem::LinkLossTime) = 1;
        f.memory.cfg(Mem::ServicePassword + 3) = 5;
        f.memory.cfg(Mem::ContactTypes + 4) = 1;
        f.memory.cfg(Mem::OutputModes + 6) = 1;
        // The whole config area becomes the baseline; the edits below it then show as changed.
        f.memory.AcceptWritten(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        f.names.SetName(KindOutput, 1, QStringLiteral("Brama wjazdowa"));
        f.memory.cfg(Mem::ContactTypes + 1) = 1; // changed: OUT2 NC
        f.memory.cfg(Mem::OutputModes + 2) = 1; // changed: OUT3 state sum
        f.memory.cfg(Mem::ContactTypes + Mem::ContactFtr) = 1;
        f.memory.cfg(Mem::OutputTimers + 2 * 3) = 42; // changed: T4
        // Link-loss minutes 30 against the accepted 0, another changed value.
        f.memory.cfg(Mem::LinkLossTime + 1) = 30;
        f.page->refresh();
        // Selecting the name cell of row 5 puts a current cell in the screenshot.
        f.page->SG_OUTS->setCurrentCell(1, 5);
        const QImage shot = f.page->grab().toImage();
        QVERIFY(!shot.isNull());
        QDir().mkpath(QStringLiteral(TEST_BUILD_DIR "/screenshots"));
        QVERIFY(shot.save(QStringLiteral(TEST_BUILD_DIR "/screenshots/outputspage.png")));
    }
};

// QTEST_MAIN creates the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestOutputsPage)
#include "tst_outputspage.moc"
