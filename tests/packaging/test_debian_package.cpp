// The .deb as a user gets it: built by CPack, its fields and files read back with dpkg-deb,
// unpacked into a temporary root, and the unpacked program started through bin/pellomar until
// it has made its folders, then ended with SIGTERM.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Both the expected file list and the check of the unpacked images use this list, so a new icon
// size is added here once.
const QStringList ICON_SIZES = {"16", "24", "32", "48", "64", "128", "256"};

// Runs a tool to its end; its standard output, or a failure naming the tool and its errors.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a tool that is
    // not installed ends here too. The limit is two minutes, since building the package goes
    // through this same helper.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // This records the failure against the running test; the caller then normally goes on with
        // an empty string, so further checks may fail after it.
        QTest::qFail(qPrintable(program + " failed: " + process.errorString() + "\n" +
                                QString::fromUtf8(process.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The package is built and unpacked once. Later tests read either package_, through dpkg-deb, or
// root_, the unpacked tree, and both lie in work_, which removes them at the end.
class TestDebianPackage : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    QString package_;
    QString root_;

  private slots:
    void initTestCase() {
        const QString config = QStringLiteral(BUILD_DIR "/CPackConfig.cmake");
        // CPack takes its settings from the build folder but writes below the temporary one, so
        // the build folder's own packages cannot be mistaken for this one.
        run(CPACK_COMMAND, {"--config", config, "-G", "DEB", "-B", work_.filePath("out")});
        const QStringList debs = QDir(work_.filePath("out")).entryList({"*.deb"}, QDir::Files);
        const QString architecture = run("dpkg", {"--print-architecture"}).trimmed();
        // Comparing the whole list demands exactly one package with the right name. A mismatch
        // leaves the function here, so first() below never runs on an empty list.
        QCOMPARE(debs,
                 QStringList({QString("pellomar_%1_%2.deb").arg(PELLOMAR_VERSION, architecture)}));
        package_ = QDir(work_.filePath("out")).filePath(debs.first());
        root_ = work_.filePath("root");
        // Unpacking with -x copies the files out without installing: no root rights are needed and
        // the system's package database stays as it is.
        run("dpkg-deb", {"-x", package_, root_});
    }

    void control_fields_name_version_maintainer_and_computed_dependencies() {
        const auto field = [this](const char* name) {
            return run("dpkg-deb", {"-f", package_, name}).trimmed();
        };
        QCOMPARE(field("Package"), QString("pellomar"));
        QCOMPARE(field("Version"), QString(PELLOMAR_VERSION));
        QCOMPARE(field("Section"), QString("utils"));
        // A name, a blank and one address in angle brackets, with a single @ and no blanks inside.
        QVERIFY(field("Maintainer").contains(QRegularExpression("^.+ <[^@ ]+@[^@ ]+>$")));
        // The line break and the blank after the summary show that a longer description follows,
        // as continuation lines in a control file begin with a blank.
        QVERIFY(field("Description").startsWith("Local desktop time tracker\n "));
        // Found by dpkg-shlibdeps in the executable, not listed by hand.
        const QString depends = field("Depends");
        // Matched as parts of the text because entries usually carry version bounds, as in "libc6
        // (>= ...)". The Recommends below are compared as whole entries, so a version bound there
        // would fail the test.
        for (const char* library : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6"})
            QVERIFY2(depends.contains(library), qPrintable(depends));
        // Without an opener the buttons that open files do nothing at all.
        const QStringList recommends = field("Recommends").split(QRegularExpression(",\\s*"));
        for (const char* package :
             {"fonts-crosextra-carlito", "fonts-noto-color-emoji", "xdg-utils"})
            QVERIFY2(recommends.contains(package), qPrintable(recommends.join(", ")));
    }

    void files_are_laid_out_for_the_desktop() {
        QStringList files;
        QString link;
        // The listing is in the style of tar -tv: the first letter of a line gives the type, d for
        // a folder and l for a symbolic link, and the path comes last.
        for (const QString& line : run("dpkg-deb", {"-c", package_}).split('\n')) {
            if (line.isEmpty() || line.startsWith('d'))
                continue;
            QString path = line.section(' ', -1);
            if (line.startsWith('l')) {
                // A link's line ends in "path -> target", three pieces split at blanks. The last
                // three are kept for the check of the target, and the third from the end is the
                // path itself.
                link = line.section(' ', -3);
                path = line.section(' ', -3, -3);
            }
            files << path;
        }
        QStringList expected = {"./usr/bin/pellomar", "./usr/bin/pellomar-report",
                                "./usr/lib/pellomar/README.txt", "./usr/lib/pellomar/pellomar",
                                "./usr/share/applications/pellomar.desktop"};
        for (const QString& size : ICON_SIZES)
            expected << QString("./usr/share/icons/hicolor/%1x%1/apps/pellomar.png").arg(size);
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
        // The target is relative: from usr/bin it leads to usr/lib/pellomar under whatever root
        // the package was unpacked in. That lets the test further down start the program through
        // the link.
        QCOMPARE(link, QString("./usr/bin/pellomar -> ../lib/pellomar/pellomar"));
    }

    void desktop_entry_launches_pellomar_with_its_icon() {
        const QString entry = QDir(root_).filePath("usr/share/applications/pellomar.desktop");
        run("desktop-file-validate", {entry});
        QMap<QString, QString> keys;
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines are cut at the first equals sign, so a value may hold more of them. Group headings
        // are ignored, and a key that occurs twice keeps its last value.
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (line.contains('='))
                keys[line.section('=', 0, 0)] = line.section('=', 1);
        QCOMPARE(keys["Name"], QString("Pellomar"));
        QCOMPARE(keys["Exec"], QString("pellomar"));
        QCOMPARE(keys["Icon"], QString("pellomar"));
        QCOMPARE(keys["Terminal"], QString("false"));
        QCOMPARE(keys["Categories"], QString("Utility;Office;"));
        QVERIFY(!keys["Comment"].isEmpty());
        for (const QString& size : ICON_SIZES) {
            QImageReader icon(QDir(root_).filePath(
                QString("usr/share/icons/hicolor/%1x%1/apps/pellomar.png").arg(size)));
            QCOMPARE(icon.format(), QByteArray("png"));
            // The size comes from the image, not from its path, so an icon packed in another
            // size's folder is caught.
            QCOMPARE(icon.size(), QSize(size.toInt(), size.toInt()));
        }
    }

    void unpacked_report_command_reads_a_log_folder() {
        QTemporaryDir logs;
        QFile log(logs.filePath("Acme.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n");
        // Closed before the command starts, so that the buffered line is in the file when the
        // other process reads it.
        log.close();
        const QString out = run(QDir(root_).filePath("usr/bin/pellomar-report"),
                                {"--folder", logs.path(), "--period", "all", "--format", "csv"});
        // One session of one hour: the log's name, 1 session, 3600 seconds, the same as a clock
        // time, and 1.00 in decimal hours.
        QVERIFY2(out.contains("Acme,1,3600,01:00:00,1.00"), qPrintable(out));
    }

    void unpacked_program_starts_makes_its_folders_and_ends_on_sigterm() {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An APPDATA set outside the test is removed, leaving XDG_CONFIG_HOME to decide where the
        // settings folder awaited below appears.
        environment.remove("APPDATA");
        // Qt's offscreen platform needs no display, so the program can start on a build machine
        // without a desktop.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QDir(root_).filePath("usr/bin/pellomar"), {});
        QVERIFY(program.waitForStarted());
        // The folders show that start-up has got this far. A signal sent at once could arrive
        // before the program's own code had run, and the test would then say nothing about how it
        // ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(home.filePath("Documents/Pellomar/Pellomar_Logs")).isDir() &&
                QFileInfo(home.filePath("config/Pellomar")).isDir(),
            10000);

        // bin/pellomar is a symbolic link and not a wrapper script, so the process id belongs to
        // the program itself and the signal reaches it directly.
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(10000));
        // A process that SIGTERM kills by default is reported as CrashExit. A normal exit with
        // code 0 therefore means that the program handled the signal and left by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
