#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("KVR soft"));
    window.setWindowTitle(QStringLiteral("KVR soft"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
