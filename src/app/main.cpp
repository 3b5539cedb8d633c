#include "app/aboutbox.h"
#include "app/mainwindow.h"
#include "config/delay.h"
#include "config/programinfo.h"
#include "config/settings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVRsoft"));
    QApplication::setOrganizationName(QStringLiteral("Norel"));

    // Qt's own texts (standard buttons, file dialogs) in Polish, like ours.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    Settings settings;
    TAboutBox splash(FileVersionText(), BuildTimeText());
    splash.show();
    splash.repaint();
    QApplication::processEvents();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // The port of a simulated or explicitly chosen controller.
    const QString port = qEnvironmentVariable("KVRSOFT_PORT");
    TForm1 form(settings, arguments, port);

    EventLoopDelayer().Delay(1000);
    splash.close();
    form.show();
    return app.exec();
}
