// The report, "changes to be written" and the comparison with a data file in
// the main window, without a controller. The PDF is turned back into text
// (pdftotext) and into pictures under the build folder (pdftoppm) that a
// person can look at.
#include "app/mainwindow.h"
#include "app/reportcommands.h"
#include "config/settings.h"
#include "editors/gridview.h"
#include "windowenv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using Env = WindowEnv;

// A small known configuration: one device of each kind, a few settings.
void knownConfiguration(TForm1& w)
{
    // The report's header lines below expect these values: serial 123456 prints as "Kontroler SN:
    // 123456", and the version text prints after a "v".
    w.Identity.serial = 123456;
    w.Identity.versionText = "1.01 2016-05-20";
    w.Identity.password = QByteArray::fromHex("0B070E03");
    MemoryImage& m = w.Memory.ConfigImage;
    // poke writes the listed bytes to consecutive addresses, starting at address and counting up.
    const auto poke = [&m](int address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            m.at(size_t(address++)) = b;
    };
    poke(Mem::ServicePassword, { 0x0B, 0x07, 0x0E, 0x03 });
    poke(Mem::OutputModes + 2, { 1 });
    poke(Mem::ContactTypes, { 1 });
    // Bytes 5 and 30 print as "05 min. 30 sek." on the T2 line. The second of them is the seconds
    // byte that changesToBeWritten raises to 31.
    poke(Mem::OutputTimers + 2, { 5, 30 });
    // Bytes 1 and 20 print as "01 godz. 20 min.". compareWithDataFile sets the first byte to 2 in
    // its file, which gives "02 godz. 20 min.".
    poke(Mem::LinkLossTime, { 1, 20 });
    // Offset 8 into the detector serials is the slot that prints as "Czujka nr 3". The siren
    // serial at offset 4 likewise prints as "Sygnalizator nr 2".
    WriteSerial(12345, m, Mem::DetectorSerials + 8);
    poke(Mem::DetectorModels + 2, { 2 });
    poke(Mem::DetectorActions + 2, { 0x24 });
    poke(Mem::DetectorSupervision + 2, { 1 });
    WriteSerial(5000, m, Mem::RemoteSerials);
    poke(Mem::KeyTable, { 0x04 });
    poke(Mem::AssignmentPool, { 0x00, 0x41 });
    WriteSerial(777, m, Mem::SirenSerials + 4);
    poke(Mem::SirenInputs + 1, { 3 });
    poke(Mem::SirenTimes + 2, { 1, 30 });
    poke(Mem::InputSignals + 1, { 14 });
    // A module copy equal to the configuration means nothing differs, which is why the changes
    // window starts with an empty list.
    w.Memory.ModuleCopy = m;
    // A name with Polish diacritics checks that non-ASCII text survives into the PDF and back out
    // through pdftotext.
    w.Names.SetName(KindDetector, 12345, QString::fromUtf8("Żółta ściana łąki"));
    w.Names.SetName(KindRemote, 5000, QStringLiteral("Brama"));
    w.Names.SetName(KindSiren, 777, QString::fromUtf8("Garaż"));
    // The report header is expected to show only the file name, dom.kvr, without the folder.
    w.Files.CurrentDataFile = QStringLiteral("/tmp/dom.kvr");
}

QString run(const QString& program, const QStringList& args)
{
    // run returns the program's standard output. It returns an empty string if the program did not
    // finish within 60 seconds or exited with a nonzero code, so callers treat empty as failure.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void pdfHoldsTheConfiguration()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // The test is skipped rather than failed when either poppler tool is missing.
        if (pdftotext.isEmpty() || pdftoppm.isEmpty())
            QSKIP("pdftotext/pdftoppm (poppler-utils) are not installed");
        Env env;
        TForm1 w(env.settings, {});
        w.Names.AddDefaultNames();
        knownConfiguration(w);
        const QString out = QStringLiteral(TEST_BUILD_DIR "/report");
        // Output from an earlier run is removed first, so the existence checks below can only pass
        // on files made by this run.
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        const QString pdf = out + QStringLiteral("/report.pdf");
        // The hook replaces the save dialog and returns a path with no extension.
        w.Reports->PdfDialogHook = [&](const QString&) { return out + QStringLiteral("/report"); };
        w.Reports->saveReportPdf(); // the extension is added
        QVERIFY(QFileInfo::exists(pdf));

        // -layout keeps table columns apart with runs of spaces, and "-" sends the text to
        // standard output.
        const QString text = run(pdftotext, { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(!text.isEmpty());
        // Each entry is a regular expression. " +" matches the column padding from -layout, and
        // backslashes escape the *, (, ) and + characters that appear literally.
        const QStringList expected {
            "Raport konfiguracji",
            "Kontroler SN: 123456",
            "Plik danych: dom.kvr",
            "Kontroler +SN +123456",
            "KVR +v1.01 2016-05-20",
            "Hasło serwisowe +\\*\\*\\*\\*",
            "OUT1 +Nazwa +Wyjście OUT 1",
            "Sterowanie +Sumą stanów",
            "TMP +Nazwa +Wyjście sabotażowe",
            "T2 +Czas +05 min. 30 sek.",
            "01 godz. 20 min.",
            "Czujka nr 3 +Nazwa +Żółta ściana łąki",
            "Typ czujki +2: DLN-210 \\(PIR\\)",
            "Wyjście +OUT2, PULS",
            "Pilot nr 1 +Nazwa +Brama",
            "Konf. +ORG.",
            "klawisz 1 +OUT1, PULS \\(00-04\\); OUT3, SUMA",
            "IN2 +Nazwa +Wejście IN 2",
            "Dźwięk F \\+ opt. \\(sygn. pożarowa.\\)",
            "Sygnalizator nr 2 +Nazwa +Garaż",
            "Czas +1 min. 30 sek.",
        };
        for (const QString& line : expected)
            QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(line + "\n---\n" + text));
        QVERIFY(!text.contains("B7E3"));
        // Only detector slot 3 holds a serial, so detector 1 must not get a section of its own.
        QVERIFY(!text.contains("Czujka nr 1 "));

        // Pictures of the pages for a person to look at.
        QProcess ppm;
        // The pages are rendered at 70 dpi as PNG files named page-1.png, page-2.png and so on.
        ppm.start(pdftoppm,
            { QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"), pdf,
                out + QStringLiteral("/page") });
        QVERIFY(ppm.waitForFinished(60000));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/page-1.png")));
    }

    void changesToBeWritten()
    {
        Env env;
        TForm1 w(env.settings, {});
        knownConfiguration(w);
        w.show();
        w.Reports->showChanges();
        ChangesDialog* d = w.Reports->ChangesWindow;
        QVERIFY(d);
        // Nothing differs yet, so the list is empty and the "none" label is visible.
        QVERIFY(d->lines().isEmpty());
        QVERIFY(d->Label_none->isVisibleTo(d));

        // The T2 seconds go from 30 to 31, which gives the first expected line. The siren
        // supervision flag and the detector model each add one more line.
        w.Memory.cfg(Mem::OutputTimers + 3) = 31;
        w.Memory.cfg(Mem::SirenSupervision + 1) = 1;
        w.Memory.cfg(Mem::DetectorModels + 2) = 3;
        w.Names.SetName(KindSiren, 777, QStringLiteral("Strych")); // a name is not written
        const QStringList expected { "T2: Czas 05 min. 30 sek. → 05 min. 31 sek.",
            "Czujka nr 3: Typ czujki 2: DLN-210 (PIR) → 3: DHY-210 (czujka dymu)",
            "Sygnalizator nr 2: Kontr. obecn. nie → tak" };
        // QTRY_COMPARE keeps processing events until the list matches or its timeout passes.
        QTRY_COMPARE(d->lines(), expected);
        QVERIFY(!d->Label_none->isVisibleTo(d));

        // Choosing a line shows its page and cell.
        w.PageControl1->setCurrentIndex(3);
        d->LB_changes->setCurrentRow(0);
        emit d->LB_changes->itemActivated(d->LB_changes->item(0));
        QCOMPARE(w.PageControl1->currentWidget()->objectName(), QStringLiteral("TS_OUTS"));
        auto* tms = w.PageControl1->currentWidget()->findChild<GridView*>("SG_TMS");
        // Column 1, row 2 of the timer grid is where activating the T2 line places the cursor.
        QCOMPARE(tms->currentCol(), 1);
        QCOMPARE(tms->currentRow(), 2);
        // The third line, the siren supervision flag, lands on the siren grid at column 6, row 2.
        emit d->LB_changes->itemActivated(d->LB_changes->item(2));
        auto* syg = w.PageControl1->currentWidget()->findChild<GridView*>("SG_syg");
        QVERIFY(syg);
        QCOMPARE(syg->currentCol(), 6);
        QCOMPARE(syg->currentRow(), 2);
        // A page that has no grid yet: the page shows, nothing else happens.
        emit d->LB_changes->itemActivated(d->LB_changes->item(1));
        QCOMPARE(w.PageControl1->currentWidget()->objectName(), QStringLiteral("TS_czujki"));

        d->grab().save(QStringLiteral(TEST_BUILD_DIR "/report-changes.png"));
        w.Memory.ModuleCopy = w.Memory.ConfigImage; // as after a write
        // With the module copy equal to the configuration again, every line goes away.
        QTRY_VERIFY(d->lines().isEmpty());

        // What no page shows but a write sends is listed too; what the write
        // would not send (below its start for this firmware) is not.
        w.Memory.SetSyncFlag(KindRemote, 0);
        // A changed password byte is reported only as "zmienione" (changed), never with its value.
        w.Memory.cfg(Mem::ServicePassword + 1) = 0x17;
        // OutputModes lies below the current write start, so this change stays off the list until
        // WriteStart is lowered.
        w.Memory.cfg(Mem::OutputModes) = 1;
        QTRY_COMPARE(d->lines(),
            (QStringList { "Hasło serwisowe: zmienione", "Pilot nr 1: Synchronizacja nie → tak" }));
        // Lowering the write start to WriteStartModes brings OutputModes into the written range,
        // so its line appears.
        w.Engine.Transfer.WriteStart = Mem::WriteStartModes;
        QTRY_VERIFY(d->lines().contains(QString::fromUtf8("OUT1: Sterowanie Niezależnie → Sumą stanów")));
    }

    void compareWithDataFile()
    {
        Env env;
        TForm1 w(env.settings, {});
        w.Names.AddDefaultNames();
        knownConfiguration(w);
        // The file: another controller's configuration.
        ControllerIdentity fileIdentity = w.Identity;
        fileIdentity.serial = 654321;
        MemoryImage fileImage = w.Memory.ConfigImage;
        WriteSerial(0, fileImage, Mem::SirenSerials + 4);
        fileImage[Mem::LinkLossTime] = 2;
        fileImage[Mem::ServicePassword] = 1;
        NamesStore fileNames;
        fileNames.AddDefaultNames();
        fileNames.SetName(KindDetector, 12345, QStringLiteral("Okno"));
        const QString path = env.dir.filePath(QStringLiteral("inny.kvr"));
        QVERIFY(DataFiles::SaveDataFile(path, fileIdentity, fileImage, fileNames, fileImage));

        // These snapshots of the window's state and of the file's bytes are compared after the
        // failed comparison further down.
        const ControllerIdentity identity = w.Identity;
        const MemoryImage config = w.Memory.ConfigImage;
        const MemoryImage module = w.Memory.ModuleCopy;
        const auto names = w.Names.records();
        const QString current = w.Files.CurrentDataFile;
        const QByteArray fileBytes = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        QStringList messages;
        // Message boxes are captured instead of shown and answered Ok, so the test can count and
        // read them.
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            messages << text;
            return MsgAnswer::Ok;
        };
        QString chosen = path;
        // For an open request the hook returns whatever chosen holds at call time, since chosen is
        // captured by reference. A save request gets an empty path.
        w.FileDialogHook
            = [&](bool save, const QString&, const QString&) { return save ? QString() : chosen; };
        w.Reports->compareWithFile();
        ChangesDialog* d = w.Reports->CompareWindow;
        QVERIFY(d);
        // Names missing from the file show as "(brak)". The remote has no name in fileNames, and
        // the siren is gone entirely.
        QCOMPARE(d->lines(),
            (QStringList { "Kontroler: SN 123456 → 654321", "Hasło serwisowe: zmienione",
                "Maks. czas braku łączności: 01 godz. 20 min. → 02 godz. 20 min.",
                "Czujka nr 3: Nazwa Żółta ściana łąki → Okno", "Pilot nr 1: Nazwa Brama → (brak)",
                "Sygnalizator nr 2: Nazwa Garaż → (brak)",
                "Sygnalizator nr 2: Nr seryjny 0000777 → (brak)" }));
        // The deleted siren's settings stay in the file's bytes: nothing of
        // them would be written, so nothing of them is listed.
        QVERIFY(d->Label_head->text().contains("inny.kvr"));
        QVERIFY(messages.isEmpty());

        // A file too short to read: the error box, and nothing else changes.
        const QString shortFile = env.dir.filePath(QStringLiteral("krotki.kvr"));
        QFile f(shortFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the first 9000 bytes of the saved file are kept.
        f.write(fileBytes.left(9000));
        f.close();
        chosen = shortFile;
        w.Reports->compareWithFile();
        // Exactly one error message is expected. It must start with the read-failure text, then
        // the path of the short file.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(DataFiles::ReadFailedText() + QStringLiteral("\nPlik: ") + shortFile),
            qPrintable(messages[0]));
        // The message states the bytes found, 9000, against the minimum it requires.
        QVERIFY(messages[0].contains(QStringLiteral("9000 z co najmniej 17672")));

        // Each snapshot is compared field by field, and names are compared by their text.
        QCOMPARE(w.Identity.serial, identity.serial);
        QCOMPARE(w.Identity.password, identity.password);
        QVERIFY(w.Memory.ConfigImage == config);
        QVERIFY(w.Memory.ModuleCopy == module);
        QCOMPARE(w.Names.count(), int(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            QCOMPARE(w.Names.records()[i].text(), names[i].text());
        QCOMPARE(w.Files.CurrentDataFile, current);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), fileBytes);
    }

    // The preview opens on the report; closing it returns.
    void previewOpens()
    {
        Env env;
        TForm1 w(env.settings, {});
        knownConfiguration(w);
        bool seen = false;
        // showReport does not return while the preview is open. A timer polling every 100 ms
        // therefore runs inside that dialog's event loop, finds it and rejects it.
        QTimer closer;
        closer.setInterval(100);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // seen becomes true only if the modal dialog is the preview, so any other modal
                // dialog leaves the check failing.
                seen = d->objectName() == QStringLiteral("ReportPreview");
                d->reject();
            }
        });
        closer.start();
        w.Reports->showReport();
        QVERIFY(seen);
    }

    void menuEntries()
    {
        Env env;
        TForm1 w(env.settings, {});
        // Menu actions are looked up by object name only, and their text is not checked.
        for (const char* name : { "Porownaj1", "Raport1", "RaportPDF1", "Zmiany1" })
            QVERIFY2(w.findChild<QAction*>(name), name);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
