#include "status/testpage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace
{
// Trace memos keep the latest lines only, so a long session cannot grow them
// without bound.
constexpr int MemoLines = 5000;

class MemoClearer : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            if (auto* m = qobject_cast<QPlainTextEdit*>(o->parent())) {
                m->clear();
                return true;
            }
        return false;
    }
};

QPlainTextEdit* memo(const char* name, bool fixed, QWidget* parent, QObject* clearer)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setMaximumBlockCount(MemoLines);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (fixed)
        m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m->viewport()->installEventFilter(clearer);
    return m;
}

QCheckBox* check(const char* name, const QString& text, bool on, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}
} // namespace

TestPage::TestPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TS_testy"));
    auto* clearer = new MemoClearer(this);
    auto* row = new QHBoxLayout(this);
    auto* outer = new QSplitter(Qt::Horizontal, this);
    row->addWidget(outer);

    auto* left = new QSplitter(Qt::Vertical, outer);
    Memo1 = memo("Memo1", false, left, clearer);
    Memo5 = memo("Memo5", true, left, clearer);
    Memo4 = memo("Memo4", true, left, clearer);

    auto* controls = new QWidget(outer);
    controls->setObjectName(QStringLiteral("PanelTest"));
    auto* col = new QVBoxLayout(controls);
    Label_UPTIME = new QLabel(QStringLiteral("Czas: 00:00"), controls);
    Label_UPTIME->setObjectName(QStringLiteral("Label_UPTIME"));
    CB_DEB = check("CB_DEB", QStringLiteral("PCLINK START DEBUG "), true, controls);
    CB_RXbeep = check("CB_RXbeep", QStringLiteral("Rx beep"), false, controls);
    CB_AL = check("CB_AL", QStringLiteral("Alarm OUT1"), false, controls);
    CB_IN2 = check("CB_IN2", QStringLiteral("Alarm IN2"), false, controls);
    for (QWidget* w : { static_cast<QWidget*>(Label_UPTIME), static_cast<QWidget*>(CB_DEB),
             static_cast<QWidget*>(CB_RXbeep), static_cast<QWidget*>(CB_AL), static_cast<QWidget*>(CB_IN2) })
        col->addWidget(w);
    col->addStretch(1);

    Memo2 = memo("Memo2", false, outer, clearer);
    outer->setStretchFactor(0, 3);
    outer->setStretchFactor(2, 2);
}

void TestPage::addLine(QPlainTextEdit* memo, const QString& line)
{
    memo->appendPlainText(line);
}
