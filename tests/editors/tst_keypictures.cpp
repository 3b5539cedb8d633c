// The key pictures of the remotes grid on a screen with two device pixels
// to the pixel: drawn at that ratio, not scaled up from one.
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/keypictures.h"
#include "editors/remotespage.h"
#include "engineharness.h"
#include "status/livestatus.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Whether the image is a pixel-doubled picture: every 2 x 2 block one colour.
bool PixelDoubled(const QImage& image)
{
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c || image.pixel(x + 1, y + 1) != c)
                return false;
        }
    return true;
}
} // namespace

class TestKeyPictures : public QObject
{
    Q_OBJECT

private slots:
    void drawnAtTheRatio_data()
    {
        QTest::addColumn<int>("key");
        for (int k = 0; k < 6; ++k)
            QTest::newRow(qPrintable(QString::number(k))) << k;
    }
    void drawnAtTheRatio()
    {
        QFETCH(int, key);
        const QPixmap one = KeyPicture(key, 1.0);
        const QPixmap two = KeyPicture(key, 2.0);
        QCOMPARE(one.size(), KeyPictureSize(key));
        QCOMPARE(two.size(), KeyPictureSize(key) * 2);
        QCOMPARE(two.devicePixelRatio(), 2.0);
        QCOMPARE(two.deviceIndependentSize().toSize(), KeyPictureSize(key));
        QVERIFY(!PixelDoubled(two.toImage()));
        // The outline sits on whole device pixels: the middle of the top edge
        // is opaque in the first device row at both ratios.
        QCOMPARE(qAlpha(one.toImage().pixel(one.width() / 2, 0)), 255);
        QCOMPARE(qAlpha(two.toImage().pixel(two.width() / 2, 1)), 255);
        QCOMPARE(qAlpha(two.toImage().pixel(two.width() / 2, 0)), 255);
    }

    // Each key shows a picture of its own.
    void keysDiffer()
    {
        QList<QImage> seen;
        for (int k = 0; k < 6; ++k) {
            const QImage i = KeyPicture(k, 2.0).toImage();
            QVERIFY(!seen.contains(i));
            seen << i;
        }
        QVERIFY(KeyPicture(6, 1.0).isNull());
        QVERIFY(KeyPicture(-1, 1.0).isNull());
    }

    // The page draws its headers at the screen's ratio.
    void pageUsesTheScreenRatio()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        EngineHarness h;
        NamesStore names;
        LiveStatus live;
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("s.ini")));
        RemotesPage page(PageContext { h.memory, names, h.identity, h.engine, live, settings, h.host });
        page.resize(1000, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (int col = 4; col <= 9; ++col) {
            const QPixmap pm
                = page.SG_plt->model()->index(0, col).data(GridModel::PictureRole).value<QPixmap>();
            QCOMPARE(pm.devicePixelRatio(), 2.0);
            QCOMPARE(pm.size(), KeyPictureSize(col - 4) * 2);
        }
        const QPixmap shot
            = page.SG_plt->grab(page.SG_plt->cellRect(4, 0).united(page.SG_plt->cellRect(9, 0)));
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        QVERIFY(shot.save(QStringLiteral(TEST_BUILD_DIR "/remotes_keys_x2.png")));
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestKeyPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keypictures.moc"
