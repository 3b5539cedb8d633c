// The main window as a user sees it after reading a controller with a
// plausible installation, at the normal font and at a 14-point font:
// build/screenshots/mainwindow.png and mainwindow-14pt.png, to be looked at.
// At 14 points nothing of the status strip may be squeezed below its size.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestScreenshotsSim : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("file");
        // A point size of 0 leaves the application font as it is.
        QTest::newRow("normal font") << 0 << QStringLiteral("mainwindow.png");
        QTest::newRow("14 points") << 14 << QStringLiteral("mainwindow-14pt.png");
    }
    void mainWindow()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        QFETCH(int, points);
        QFETCH(QString, file);
        // The font is kept so it can be restored at the end, and the next data row then starts
        // from the normal font.
        const QFont normal = QApplication::font();
        if (points > 0) {
            QFont f = normal;
            f.setPointSize(points);
            QApplication::setFont(f);
        }
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        QTemporaryDir dir;
        // Data and settings go into a temporary directory, so the window reads and writes nothing
        // in the user's home.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        MessageAnswerer answers;
        {
            // The form lives in its own scope, so it is destroyed before the application font is
            // reset.
            TForm1 form(settings, {}, sim.portPath());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // The window is grown to at least its minimum size hint, because a 14-point font
            // raises that hint above the initial size.
            form.resize(form.size().expandedTo(form.minimumSizeHint()));
            QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 60000);
            form.PageControl1->setCurrentIndex(0);
            // A fixed pause comes before the lamps are measured and the window is grabbed.
            QTest::qWait(1500);
            // Each visible lamp must be at least its own minimum size hint in both directions, and
            // the lamp's object name names the failure.
            for (IndicatorLamp* l : form.findChildren<IndicatorLamp*>())
                if (l->isVisible())
                    QVERIFY2(l->width() >= l->minimumSizeHint().width()
                            && l->height() >= l->minimumSizeHint().height(),
                        qPrintable(l->objectName()));
            QVERIFY(QDir().mkpath(QStringLiteral(TEST_BUILD_DIR "/screenshots")));
            const QString shot = QStringLiteral(TEST_BUILD_DIR "/screenshots/") + file;
            QVERIFY(form.grab().save(shot));
            qInfo("screenshot: %s", qPrintable(shot));
        }
        QApplication::setFont(normal);
    }
};

KVR_E2E_MAIN(TestScreenshotsSim)
#include "tst_screenshots_sim.moc"
