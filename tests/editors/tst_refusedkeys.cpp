// Every editable column of every editor page against every key it refuses,
// typed as the first key into the selected cell, on the grid and into the
// editor just opened with its text selected: not a byte of either image,
// not a name, not a change mark may move. Name columns refuse no printable
// key; the sirens' IN1/IN2 columns take every printable one.
#include "config/keyassignments.h"
#include "editors/detectorspage.h"
#include "editors/hexpage.h"
#include "editors/inputspage.h"
#include "editors/outputspage.h"
#include "editors/remotespage.h"
#include "pageharness.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace
{
// Everything an editor page shows or keeps, to compare before and after.
struct Snapshot {
    MemoryImage config;
    MemoryImage module;
    QByteArray names;
    QList<bool> marks;

    bool operator==(const Snapshot&) const = default;
};

// A plausible controller, read once, with a few edits not yet written.
struct Fixture : PageHarness {
    std::unique_ptr<QWidget> page;

    Fixture()
    {
        identity.versionText = "1.01 2016-05-20";
        ControllerMemory& m = memory;
        m.StoreTimer(0, 1, 30);
        m.cfg(Mem::ContactTypes) = 7;
        m.cfg(Mem::ContactTypes + Mem::ContactTmp) = 7;
        m.cfg(Mem::OutputModes) = 1;
        m.cfg(Mem::LinkLossTime) = 1;
        m.cfg(Mem::LinkLossTime + 1) = 30;
        WriteSerial(12345, m.ConfigImage, Mem::DetectorSerials);
        m.cfg(Mem::DetectorModels) = 2;
        m.cfg(Mem::DetectorActions) = 0x24;
        m.cfg(Mem::DetectorSupervision) = 5;
        WriteSerial(777, m.ConfigImage, Mem::RemoteSerials);
        WriteSerial(778, m.ConfigImage, Mem::RemoteSerials + 4);
        WriteSerial(779, m.ConfigImage, Mem::RemoteSerials + 8);
        const uint8_t lists[] = { MakeAssignment(0, 4), MakeAssignment(2, 1), MakeAssignment(4, 2) };
        StoreKeyAssignments(m, 0, 0, lists);
        StoreKeyAssignments(m, 1, 2, lists);
        StoreKeyAssignments(m, 2, 1, lists);
        m.cfg(Mem::RemoteLinkTable + 1) = 1; // remote 2 borrows, its own lists kept in the pool
        m.cfg(Mem::RemoteLinkTable + 2) = 1;
        m.cfg(Mem::InputSignals) = 10;
        m.cfg(Mem::ContactTypes + Mem::ContactIn1) = 7;
        m.cfg(Mem::InputPriorities) = 5;
        m.cfg(Mem::SirenSupervision) = 1;
        m.cfg(Mem::SirenInputs) = 0x85;
        m.cfg(Mem::SirenTimes) = 1;
        m.cfg(Mem::SirenTimes + 1) = 30;
        m.ModuleCopy = m.ConfigImage;
        // Not yet written: a new siren, a model and a timer.
        WriteSerial(4100001, m.ConfigImage, Mem::SirenSerials);
        m.cfg(Mem::DetectorModels + 1) = 3;
        m.StoreTimer(1, 0, 10);
        names.SetName(KindDetector, 12345, QStringLiteral("Drzwi"));
        names.SetName(KindRemote, 777, QStringLiteral("Brama"));
        names.SetName(KindSiren, 4100001, QStringLiteral("Hall"));
    }

    void show(const QString& which)
    {
        if (which == QLatin1String("outputs"))
            page = std::make_unique<OutputsPage>(memory, names);
        else if (which == QLatin1String("detectors"))
            page = std::make_unique<DetectorsPage>(context());
        else if (which == QLatin1String("remotes"))
            page = std::make_unique<RemotesPage>(context());
        else if (which == QLatin1String("inputs"))
            page = std::make_unique<InputsPage>(context());
        else
            page = std::make_unique<HexPage>(context());
        page->resize(1000, 700);
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    Snapshot snapshot() const
    {
        Snapshot s { memory.ConfigImage, memory.ModuleCopy, {}, {} };
        for (const NameRecord& r : names.records())
            s.names += r.toBytes();
        for (const GridView* g : page->findChildren<GridView*>())
            for (int row = 0; row < g->model()->rowCount(); ++row)
                for (int col = 0; col < g->model()->columnCount(); ++col)
                    s.marks << g->model()->index(row, col).data(GridModel::ChangedRole).toBool();
        return s;
    }
};

// A key as the keyboard types it, for characters QTest has no key for too.
void typeKey(QWidget* target, QChar key)
{
    const int code = key.unicode() < 128 ? key.toUpper().unicode() : int(Qt::Key_unknown);
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(code), QString(key), Qt::NoModifier);
}

// The printable ASCII keys and a few others (Polish letters, a digit of another script).
QString CandidateKeys()
{
    QString keys;
    for (char16_t c = 32; c < 127; ++c)
        keys += QChar(c);
    return keys + QStringLiteral("ąŻé٣");
}

QString Describe(QChar key)
{
    return key == u' ' ? QStringLiteral("Space")
                       : QStringLiteral("'%1' (U+%2)").arg(key).arg(int(key.unicode()), 4, 16, QChar(u'0'));
}

// Where two snapshots part: the first address, name or mark that differs.
QString Difference(const Snapshot& a, const Snapshot& b)
{
    for (size_t i = 0; i < a.config.size(); ++i)
        if (a.config[i] != b.config[i])
            return QStringLiteral("ConfigImage[%1] %2 -> %3")
                .arg(int(i), 4, 16)
                .arg(a.config[i])
                .arg(b.config[i]);
    if (a.module != b.module)
        return QStringLiteral("ModuleCopy");
    if (a.names != b.names)
        return QStringLiteral("names");
    return QStringLiteral("change marks");
}
} // namespace

class TestRefusedKeys : public QObject
{
    Q_OBJECT

private slots:
    void refusedFirstKeyChangesNothing_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("grid"); // a grid's name, or a masked field's
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("taken"); // the keys the column acts on

        const char* const digits = "0123456789";
        const char* const contact = "CONcon ";
        const char* const space = " ";
        const char* const hex = "0123456789ABCDEFabcdef";
        const struct {
            const char* name;
            const char* page;
            const char* grid;
            int col;
            int row;
            const char* taken;
        } columns[] = {
            { "outputs, NO/NC", "outputs", "SG_OUTS", 2, 1, contact },
            { "outputs, control mode", "outputs", "SG_OUTS", 3, 1, space },
            { "outputs, service NO/NC", "outputs", "SG_FT_TMP", 2, 1, contact },
            { "outputs, timer", "outputs", "SG_TMS", 1, 1, digits },
            { "outputs, link-loss time", "outputs", "ME_TRG", 0, 0, digits },
            { "detectors, serial", "detectors", "SG_CZ", 2, 1, digits },
            { "detectors, type", "detectors", "SG_CZ", 3, 1, digits },
            { "detectors, output", "detectors", "SG_CZ", 4, 1, digits },
            { "detectors, supervision", "detectors", "SG_CZ", 5, 1, space },
            { "remotes, serial", "remotes", "SG_plt", 2, 1, digits },
            { "remotes, link", "remotes", "SG_plt", 3, 2, digits },
            { "inputs, NO/NC", "inputs", "SG_INs", 2, 1, space },
            { "inputs, signalling", "inputs", "SG_INs", 3, 1, digits },
            { "inputs, priority", "inputs", "SG_INs", 4, 1, space },
            { "sirens, serial", "inputs", "SG_syg", 2, 1, digits },
            { "sirens, time", "inputs", "SG_syg", 5, 1, digits },
            { "sirens, supervision", "inputs", "SG_syg", 6, 1, space },
            { "hex, accept-all row", "hex", "SG_HEX", 3, 2, hex },
            { "hex, last byte", "hex", "SG_HEX", 8, 128, hex },
        };
        for (const auto& c : columns)
            QTest::newRow(c.name) << QString::fromLatin1(c.page) << QString::fromLatin1(c.grid) << c.col
                                  << c.row << QString::fromLatin1(c.taken);
    }

    void refusedFirstKeyChangesNothing()
    {
        QFETCH(QString, page);
        QFETCH(QString, grid);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, taken);
        Fixture f;
        f.show(page);
        auto* g = f.page->findChild<GridView*>(grid);
        auto* field = f.page->findChild<QLineEdit*>(grid);
        QVERIFY(g || field);
        const bool editable = g && (g->model()->flags(g->model()->index(row, col)) & Qt::ItemIsEditable);

        int tried = 0;
        for (QChar key : CandidateKeys()) {
            if (taken.contains(key))
                continue;
            // On the grid, then into the editor its first key or F2 opens.
            for (const bool editorOpen : { false, true }) {
                if (editorOpen && !editable && !field)
                    continue;
                QWidget* target = field;
                if (g) {
                    g->setFocus();
                    g->setCurrentCell(col, row);
                    QCOMPARE(g->currentCol(), col);
                    if (editorOpen) {
                        QTest::keyClick(g, Qt::Key_F2);
                        QVERIFY(g->inplaceEditor());
                        QVERIFY(
                            g->inplaceEditor()->hasSelectedText() || g->inplaceEditor()->text().isEmpty());
                    }
                    target = editorOpen ? static_cast<QWidget*>(g->inplaceEditor()) : g;
                } else {
                    field->setFocus();
                    field->selectAll();
                }
                const Snapshot before = f.snapshot();
                typeKey(target, key);
                QApplication::processEvents();
                const Snapshot after = f.snapshot();
                QVERIFY2(after == before,
                    qPrintable(Describe(key)
                        + (editorOpen ? QStringLiteral(" in the editor: ") : QStringLiteral(": "))
                        + Difference(before, after)));
                if (g && g->inplaceEditor())
                    QTest::keyClick(g->inplaceEditor(), Qt::Key_Escape);
                ++tried;
            }
        }
        QVERIFY(tried > 0);
    }
};

QTEST_MAIN(TestRefusedKeys)
#include "tst_refusedkeys.moc"
