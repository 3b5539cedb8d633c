// Installs this build into a temporary DESTDIR and packages it with CPack, as
// a user or a distribution would, and checks what lands on the desktop: the
// programs run, the menu entry and metainfo pass the freedesktop validators,
// the icons have their sizes and the Debian package holds the same files.
#include "buildinfo.h"
#include "config/programinfo.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Installs the build once into a temporary DESTDIR and checks the staged tree from several sides.
// It checks each expected file, the installed kvrsoft answering its command line, the desktop
// entry and metainfo through their validators, the kvrsim manual page, and a Debian package CPack
// builds from the same build. initTestCase must succeed first, since root_ holds the install every
// other test reads. External programs run through Run, and tools are looked up on PATH through
// tool. AppId names the desktop entry, metainfo and icon files.
const QString AppId = QStringLiteral("pl.norel.KVRsoft");

// exitCode stays -1 when the program did not finish normally.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 120 s. A timeout, a crash or a program that never started leads to a kill, an error
// text in err and exitCode -1; otherwise both streams are decoded as UTF-8.
Finished Run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The failure text for QVERIFY2: the exit code and both streams.
QString Describe(const Finished& f)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(f.exitCode).arg(f.out, f.err);
}

// Files under root as "usr/...", sorted.
QStringList FilesUnder(const QString& root)
{
    QStringList files;
    // Hidden files count too, and only files, not directories, so the list compares with the
    // regular files dpkg-deb reports.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The value of key in a desktop entry ("Exec=kvrsoft" gives "kvrsoft").
QString DesktopValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The first line starting with key= anywhere in the file wins; a missing file or key gives an
    // empty result.
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsEveryFile_data();
    void installsEveryFile();
    void installedProgramAnswersCommandLine_data();
    void installedProgramAnswersCommandLine();
    void desktopEntryValidatesAndPointsAtInstalledFiles();
    void metainfoValidatesWithItsDesktopEntry();
    void manualPageDescribesKvrsimOptions();
    void debianPackageHoldsTheInstalledFilesAndDependsOnQt();

private:
    // A path such as usr/bin/kvrsoft inside the staged install.
    QString installed(const QString& relative) const { return root_.filePath(relative); }
    QString tool(const QString& name, const QString& debianPackage);

    // Holds the install for every test in the run and is removed with the test object.
    QTemporaryDir root_;
};

// Looks the program up on PATH. When it is absent, this warns with the Debian package to install
// and returns an empty path, which each caller turns into a failure.
QString TestInstall::tool(const QString& name, const QString& debianPackage)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s not found: install the Debian package %s (scripts/kvr does)", qPrintable(name),
            qPrintable(debianPackage));
    return path;
}

void TestInstall::initTestCase()
{
    QVERIFY(root_.isValid());
    // DESTDIR stages the install under root_, while --prefix /usr keeps the paths the package will
    // use, so files land at root_/usr/....
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), root_.path());
    const Finished f = Run(QStringLiteral(CMAKE_COMMAND_PATH),
        { QStringLiteral("--install"), QStringLiteral(TEST_BUILD_DIR), QStringLiteral("--prefix"),
            QStringLiteral("/usr") },
        env);
    // A failure here fails the whole case, since nothing would be installed for the other tests.
    QVERIFY2(f.exitCode == 0, qPrintable(Describe(f)));
}

// One row per installed file; icon rows also carry the square size their PNG must have.
void TestInstall::installsEveryFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("iconSize"); // 0: not a bitmap icon

    QTest::newRow("kvrsoft") << QStringLiteral("usr/bin/kvrsoft") << 0;
    QTest::newRow("kvrsim") << QStringLiteral("usr/bin/kvrsim") << 0;
    QTest::newRow("kvrctl") << QStringLiteral("usr/bin/kvrctl") << 0;
    QTest::newRow("kvrctl completion") << QStringLiteral("usr/share/bash-completion/completions/kvrctl") << 0;
    QTest::newRow("copyright") << QStringLiteral("usr/share/doc/kvrsoft/copyright") << 0;
    QTest::newRow("changelog") << QStringLiteral("usr/share/doc/kvrsoft/changelog.gz") << 0;
    QTest::newRow("desktop entry") << QStringLiteral("usr/share/applications/%1.desktop").arg(AppId) << 0;
    QTest::newRow("metainfo") << QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppId) << 0;
    for (const char* program : { "kvrsoft", "kvrsim", "kvrctl" })
        QTest::newRow(qPrintable(QStringLiteral("manual page %1").arg(QLatin1String(program))))
            << QStringLiteral("usr/share/man/man1/%1.1.gz").arg(QLatin1String(program)) << 0;
    QTest::newRow("scalable icon")
        << QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(AppId) << 0;
    // One PNG for each hicolor size; 48 gives the folder 48x48.
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size)))
            << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId) << size;
}

void TestInstall::installsEveryFile()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(path + QStringLiteral(" is not installed")));
    QVERIFY(info.size() > 0);
    // Programs must carry the executable bit.
    if (path.startsWith(QLatin1String("usr/bin/")))
        QVERIFY(info.isExecutable());
    // A file that fails to load as an image has an empty size and fails the size check.
    if (iconSize > 0) {
        const QImage image(info.filePath());
        QCOMPARE(image.size(), QSize(iconSize, iconSize));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestInstall::installedProgramAnswersCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withDisplay"); // offscreen; otherwise no display at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Matches the whole standard output: KVRsoft, the escaped version text and one newline, so
    // dots in the version match only themselves.
    const QString version
        = QStringLiteral("^KVRsoft %1\\n$").arg(QRegularExpression::escape(FileVersionText()));
    // Rows with withDisplay false must answer with no display platform available at all.
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << false << 0 << version
                               << QStringLiteral("^$");
    QTest::newRow("-v after /qdkm") << QStringList { QStringLiteral("/qdkm"), QStringLiteral("-v") } << false
                                    << 0 << version << QStringLiteral("^$");
    // Qt's own options come first, as in any Qt program.
    QTest::newRow("-platform offscreen --version") << QStringList { QStringLiteral("-platform"),
        QStringLiteral("offscreen"), QStringLiteral("--version") }
                                                   << false << 0 << version << QStringLiteral("^$");
    QTest::newRow("-style=Fusion -reverse -v")
        << QStringList { QStringLiteral("-style=Fusion"), QStringLiteral("-reverse"), QStringLiteral("-v") }
        << false << 0 << version << QStringLiteral("^$");
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << false << 0
                            << QStringLiteral("\\[/qdkm\\].*--version.*/qdkm +Tryb serwisowy")
                            << QStringLiteral("^$");
    // Unknown options exit with 2, quote the option and point to --help on standard error; these
    // rows run on the offscreen platform.
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--port=/dev/ttyS0") } << true << 2
                                    << QStringLiteral("^$")
                                    << QStringLiteral("^kvrsoft: .*\"port\".*\\n.*kvrsoft --help\\n$");
    QTest::newRow("unknown option after /qdkm")
        << QStringList { QStringLiteral("/qdkm"), QStringLiteral("-x") } << true << 2 << QStringLiteral("^$")
        << QStringLiteral("\"x\"");
}

void TestInstall::installedProgramAnswersCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withDisplay);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes each way to reach a display that the environment offers here, so rows without
    // offscreen run with none.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (withDisplay)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_.path()); // keeps Qt's warning about it out of stderr
    const Finished f = Run(installed(QStringLiteral("usr/bin/kvrsoft")), arguments, env);
    // Dots match newlines, so the --help pattern can span its lines.
    const QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    QVERIFY2(f.exitCode == exitCode, qPrintable(Describe(f)));
    QVERIFY2(QRegularExpression(out, options).match(f.out).hasMatch(), qPrintable(Describe(f)));
    QVERIFY2(QRegularExpression(err, options).match(f.err).hasMatch(), qPrintable(Describe(f)));
}

void TestInstall::desktopEntryValidatesAndPointsAtInstalledFiles()
{
    const QString validator
        = tool(QStringLiteral("desktop-file-validate"), QStringLiteral("desktop-file-utils"));
    QVERIFY(!validator.isEmpty());
    const QString entry = installed(QStringLiteral("usr/share/applications/%1.desktop").arg(AppId));
    const Finished f = Run(validator, { entry });
    // The validator must also print nothing, so hints fail the test just as errors do.
    QVERIFY2(f.exitCode == 0 && f.out.isEmpty() && f.err.isEmpty(), qPrintable(Describe(f)));

    // Exec must be a bare program name; the check joins it to usr/bin in the staged tree.
    const QString exec = DesktopValue(entry, QStringLiteral("Exec"));
    QVERIFY(QFileInfo(installed(QStringLiteral("usr/bin/") + exec)).isExecutable());
    // Icon names the app id, which the theme resolves to the scalable SVG checked next.
    QCOMPARE(DesktopValue(entry, QStringLiteral("Icon")), AppId);
    QVERIFY(QFileInfo::exists(
        installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(AppId))));
}

void TestInstall::metainfoValidatesWithItsDesktopEntry()
{
    const QString appstreamcli = tool(QStringLiteral("appstreamcli"), QStringLiteral("appstream"));
    QVERIFY(!appstreamcli.isEmpty());
    // The whole tree: the metainfo itself, and the desktop entry it launches.
    const Finished f
        = Run(appstreamcli, { QStringLiteral("validate-tree"), QStringLiteral("--no-net"), root_.path() });
    // Only the exit code decides; --no-net keeps the validation off the network.
    QVERIFY2(f.exitCode == 0, qPrintable(Describe(f)));
}

void TestInstall::manualPageDescribesKvrsimOptions()
{
    // gzip -dc writes the roff source to standard output; the checks look for the title line, an
    // OPTIONS section and the --device option in bold with its hyphens escaped.
    const Finished f = Run(QStringLiteral("gzip"),
        { QStringLiteral("-dc"), installed(QStringLiteral("usr/share/man/man1/kvrsim.1.gz")) });
    QVERIFY2(f.exitCode == 0, qPrintable(Describe(f)));
    QVERIFY2(f.out.contains(QLatin1String(".TH KVRSIM \"1\"")), qPrintable(f.out.left(200)));
    QVERIFY(f.out.contains(QLatin1String(".SH OPTIONS")));
    QVERIFY(f.out.contains(QLatin1String("\\fB\\-\\-device\\fR PATH")));
}

void TestInstall::debianPackageHoldsTheInstalledFilesAndDependsOnQt()
{
    const QString dpkgDeb = tool(QStringLiteral("dpkg-deb"), QStringLiteral("dpkg"));
    QVERIFY(!dpkgDeb.isEmpty());
    // dpkg-shlibdeps is only required to be present here; the Depends checks below expect library
    // dependencies worked out from the programs.
    QVERIFY(!tool(QStringLiteral("dpkg-shlibdeps"), QStringLiteral("dpkg-dev")).isEmpty());
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Packages the build with its CPackConfig into a fresh folder, so exactly one kvrsoft_*.deb
    // must appear there.
    const Finished cpack = Run(QStringLiteral(CPACK_COMMAND_PATH),
        { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(),
            QStringLiteral("--config"), QStringLiteral(TEST_BUILD_DIR "/CPackConfig.cmake") });
    QVERIFY2(cpack.exitCode == 0, qPrintable(Describe(cpack)));
    const QStringList debs = QDir(out.path()).entryList({ QStringLiteral("kvrsoft_*.deb") }, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = QDir(out.path()).filePath(debs.first());

    const Finished contents = Run(dpkgDeb, { QStringLiteral("-c"), deb });
    QVERIFY2(contents.exitCode == 0, qPrintable(Describe(contents)));
    QStringList packaged;
    // "-rwxr-xr-x root/root 123 2026-12-12 21:00 ./usr/bin/kvrsoft"
    static const QRegularExpression file(
        QStringLiteral("^-\\S+\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\./(\\S+)$"));
    // A line matches only when it starts with -, a regular file, so directories and links are
    // skipped; the path after ./ is kept.
    for (const QString& line : contents.out.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = file.match(line);
        if (m.hasMatch())
            packaged << m.captured(1);
    }
    packaged.sort();
    // The package must hold exactly the files installed, no more and no fewer.
    QCOMPARE(packaged, FilesUnder(root_.path()));

    // dpkg-deb -f prints the named control fields as Field: value lines.
    const Finished fields = Run(dpkgDeb,
        { QStringLiteral("-f"), deb, QStringLiteral("Package"), QStringLiteral("Version"),
            QStringLiteral("Depends") });
    QVERIFY2(fields.exitCode == 0, qPrintable(Describe(fields)));
    QVERIFY2(fields.out.contains(QLatin1String("Package: kvrsoft\n")), qPrintable(fields.out));
    // The package version must be the build's KVR_VERSION_TEXT.
    QVERIFY2(fields.out.contains(QStringLiteral("Version: %1\n").arg(QStringLiteral(KVR_VERSION_TEXT))),
        qPrintable(fields.out));
    // Computed from the programs: the C library and Qt's widgets at least.
    QVERIFY2(fields.out.contains(QRegularExpression(QStringLiteral("Depends:.*\\blibc6 \\(>="))),
        qPrintable(fields.out));
    QVERIFY2(fields.out.contains(QRegularExpression(QStringLiteral("Depends:.*\\blibqt6widgets6 \\(>="))),
        qPrintable(fields.out));
    // Qt's Polish texts are data, which no library dependency brings.
    QVERIFY2(fields.out.contains(QRegularExpression(QStringLiteral("Depends:.*\\bqt6-translations-l10n\\b"))),
        qPrintable(fields.out));

    // Debian's own checks: no error and no warning.
    const QString lintian = tool(QStringLiteral("lintian"), QStringLiteral("lintian"));
    QVERIFY(!lintian.isEmpty());
    // --fail-on error,warning makes lintian exit non-zero on any warning as well as on errors.
    const Finished lint = Run(lintian, { QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb });
    QVERIFY2(lint.exitCode == 0, qPrintable(Describe(lint)));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
