// Enabling and disabling controls, with read-only and colours for edit-like ones.
#include "editors/controlstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

class TestControlState : public QObject
{
    Q_OBJECT

private slots:
    void editLikeControls()
    {
        QLineEdit edit;
        QSpinBox spin;
        // The system palette taken before any change is the reference for both the disabled and
        // the restored colours.
        const QPalette system = QApplication::palette(&edit);
        for (QWidget* w : { static_cast<QWidget*>(&edit), static_cast<QWidget*>(&spin) }) {
            DisableControl(w);
            QVERIFY(!w->isEnabled());
            // A disabled edit-like control takes the system Button colour as its background and
            // Dark as its text.
            QCOMPARE(w->palette().color(QPalette::Base), system.color(QPalette::Button));
            QCOMPARE(w->palette().color(QPalette::Text), system.color(QPalette::Dark));
        }
        // Both controls are made read-only as well as disabled.
        QVERIFY(edit.isReadOnly() && spin.isReadOnly());
        EnableControl(&edit);
        QVERIFY(edit.isEnabled() && !edit.isReadOnly());
        // Enabling puts back the system Base and Text colours and clears read-only.
        QCOMPARE(edit.palette().color(QPalette::Base), system.color(QPalette::Base));
        QCOMPARE(edit.palette().color(QPalette::Text), system.color(QPalette::Text));
    }

    void otherControlsOnlyChangeEnabled()
    {
        QCheckBox box;
        const QPalette before = box.palette();
        DisableControl(&box);
        QVERIFY(!box.isEnabled());
        // The check box's palette must be left exactly as it was.
        QCOMPARE(box.palette(), before);
        EnableControl(&box);
        QVERIFY(box.isEnabled());
        DisableControl(nullptr); // tolerated
    }
};

QTEST_MAIN(TestControlState)
#include "tst_controlstate.moc"
