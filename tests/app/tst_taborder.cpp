// Tab walks each page's controls in the order its layouts hold them: a
// column or group at a time, as they read on the screen.
#include "app/mainwindow.h"
#include "config/settings.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The controls Tab stops at on a page, in focus-chain order; a control's
// inner parts (a spin box's editor) count as the control.
QList<QWidget*> tabStops(QWidget* window, QWidget* page)
{
    QList<QWidget*> stops;
    QWidget* w = window;
    do {
        w = w->nextInFocusChain();
        if (!page->isAncestorOf(w) || !w->isVisibleTo(page) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
            inner = inner || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p);
        if (!inner && !w->focusProxy() && !stops.contains(w))
            stops << w;
    } while (w != window);
    return stops;
}

void inLayoutOrder(QWidget* w, const QList<QWidget*>& stops, QList<QWidget*>& out);

void inLayoutOrder(QLayout* layout, const QList<QWidget*>& stops, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            inLayoutOrder(item->widget(), stops, out);
        else if (item->layout())
            inLayoutOrder(item->layout(), stops, out);
    }
}

// The tab stops in the order the layouts (or, without one, the children)
// place them.
void inLayoutOrder(QWidget* w, const QList<QWidget*>& stops, QList<QWidget*>& out)
{
    if (stops.contains(w) && !out.contains(w))
        out << w;
    if (w->layout())
        inLayoutOrder(w->layout(), stops, out);
    // A child placed by hand (a button over a grid) is reached with what it
    // sits on; see placeFloating.
    if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        for (int i = 0; i < splitter->count(); ++i)
            inLayoutOrder(splitter->widget(i), stops, out);
        return;
    }
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && !w->layout())
            inLayoutOrder(c, stops, out);
}

// Tab stops outside every layout, placed right after the stop they sit on.
void placeFloating(QWidget* page, const QList<QWidget*>& stops, QList<QWidget*>& out)
{
    for (QWidget* w : stops) {
        if (out.contains(w))
            continue;
        const QPoint centre = w->mapTo(page, w->rect().center());
        qsizetype at = out.size();
        for (qsizetype i = 0; i < out.size(); ++i)
            if (QRect(out[i]->mapTo(page, QPoint()), out[i]->size()).contains(centre))
                at = i + 1;
        out.insert(at, w);
    }
}

QString describe(const QList<QWidget*>& stops, QWidget* page)
{
    QStringList out;
    for (QWidget* w : stops) {
        const QPoint p = w->mapTo(page, QPoint());
        out << QStringLiteral("%1(%2,%3)")
                   .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName())
                   .arg(p.x())
                   .arg(p.y());
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestTabOrder : public QObject
{
    Q_OBJECT

private slots:
    void pagesInReadingOrder_data()
    {
        QTest::addColumn<QString>("page");
        for (const char* p :
            { "TS_OUTS", "TS_czujki", "TS_PLT", "TS_SYG", "TS_diag", "TS_HEX", "TS_testy", "TS_wykr" })
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void pagesInReadingOrder()
    {
        QFETCH(QString, page);
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        TForm1 w(settings, { QStringLiteral("/qdkm") });
        w.resize(1100, 760);
        w.show();
        QWidget* p = w.PageControl1->findChild<QWidget*>(page);
        QVERIFY(p);
        w.PageControl1->setCurrentWidget(p);
        QApplication::processEvents();
        const QList<QWidget*> stops = tabStops(&w, p);
        QList<QWidget*> expected;
        inLayoutOrder(p, stops, expected);
        placeFloating(p, stops, expected);
        QCOMPARE(expected.size(), stops.size());
        qsizetype first = 0;
        while (first < stops.size() && stops[first] == expected[first])
            ++first;
        QVERIFY2(stops == expected,
            qPrintable(QStringLiteral("\n  Tab: %1\n  layout: %2")
                           .arg(describe(stops.mid(first, 8), p), describe(expected.mid(first, 8), p))));
    }
};

QTEST_MAIN(TestTabOrder)
#include "tst_taborder.moc"
