// Any bytes as the settings file: every value read from it is brought into
// its range; a stored placement never puts a window outside the screen or
// makes it larger than the screen.
#include "config/settings.h"
#include "config/textutil.h"
#include "protocol/connection.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>

namespace
{
QApplication& app()
{
    static int argc = 1;
    static char name[] = "fuzz_settings_file";
    static char* argv[] = { name, nullptr };
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    static QTemporaryDir dir;
    static int serial = 0;
    // A new name each time: QSettings keeps what it parsed per file name.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("s%1.ini").arg(++serial));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        Settings settings(path);
        const QString key = Settings::Key();
        if (PasswordFromSetting(settings.ReadSetting(key, QStringLiteral("pwd"))).size() != 4)
            std::abort();
        for (int i = 0; i < 10; ++i)
            ParseCount(settings.ReadSetting(key, QStringLiteral("dse%1").arg(i)));
        ParseCount(settings.ReadSetting(key, QStringLiteral("ddel")));
        settings.ReadSetting(key, QStringLiteral("RS"));
        settings.ReadSetting(key, QStringLiteral("stn"));

        for (const QString& name : { QStringLiteral("KVR soft"), QStringLiteral("433 MHz") }) {
            QWidget window;
            window.setWindowTitle(name);
            window.setMinimumSize(200, 150);
            window.resize(640, 480);
            PlaceWindow(window, settings);
            const QRect area = window.screen()->availableGeometry();
            if (window.width() > area.width() || window.height() > area.height())
                std::abort();
            if (window.width() < 200 || window.height() < 150)
                std::abort();
            if (!QRect(window.pos(), window.size()).intersects(window.screen()->virtualGeometry()))
                std::abort();
        }
    }
    QFile::remove(path);
    return 0;
}
