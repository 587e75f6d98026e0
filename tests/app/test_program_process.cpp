// The program as a process: it ends cleanly on a termination signal, says plainly when there
// is no graphical session, and looks for README.txt beside its real executable, also through
// links and under another argv[0].
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// A clean environment: temporary home, no display at all.
QProcessEnvironment environment_for(const QTemporaryDir& home) {
    // Copies the inherited environment instead of starting from an empty one, so that PATH and the
    // like still reach the program; only what would tie it to the tester's session or folders is
    // taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These are removed rather than set to empty text. A test that wants a platform or a display
    // puts it back itself, so a forgotten one shows up as a missing session and not as a window on
    // the tester's desktop.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "APPDATA"})
        environment.remove(name);
    // Both point into the temporary folder, so what the program makes there goes away with it. The
    // tests look for the settings under config/Pellomar and for the logs under Documents, relative
    // to this home.
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    return environment;
}

// Only builds the path and creates nothing, so a test can wait for the program itself to make the
// folder.
QString log_folder(const QTemporaryDir& home) {
    return home.filePath("Documents/Pellomar/Pellomar_Logs");
}

} // namespace

class TestProgramProcess : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs the function of the same name without _data once for each row, with a fresh
    // home each time.
    void termination_signals_end_it_cleanly_data() {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void termination_signals_end_it_cleanly() {
        QFETCH(int, signal_number);
        QTemporaryDir home;
        QProcessEnvironment environment = environment_for(home);
        // Put back after environment_for() removed it: with the offscreen platform the program
        // gets past its check for a graphical session without any display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PELLOMAR_EXECUTABLE, {});
        QVERIFY(program.waitForStarted());
        // The folders are made once the signals are caught.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.filePath("config/Pellomar")).isDir() &&
                                     QFileInfo(log_folder(home)).isDir(),
                                 10000);

        // A result of 0 only says that the signal could be sent. What the program made of it shows
        // in the exit status below.
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal_number), 0);
        QVERIFY(program.waitForFinished(10000));
        // A process that dies of the signal's default action is reported as CrashExit, so
        // NormalExit proves that the signal was caught and the program left by its own way out.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Idle: nothing to recover at the next start.
        QVERIFY(!QFile::exists(home.filePath("config/Pellomar/autosave.txt")));
    }

    // The first row has nothing to try and expects the message naming the variables. The other two
    // name a display or a platform that then fails, and expect the message about not reaching a
    // session. The texts are only the beginnings of the messages.
    void without_a_graphical_session_it_says_so_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("message");
        QTest::newRow("no display set")
            << ""
            << ""
            << "Pellomar needs a graphical session: neither DISPLAY nor";
        QTest::newRow("a display that is gone")
            << ":9471"
            << ""
            << "Pellomar needs a graphical session and could not reach one";
        QTest::newRow("a platform that cannot start")
            << ""
            << "xcb"
            << "Pellomar needs a graphical session and could not reach one";
    }

    void without_a_graphical_session_it_says_so() {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, message);
        QTemporaryDir home;
        QProcessEnvironment environment = environment_for(home);
        // An empty column means the variable stays unset, which is not the same as setting it to
        // an empty value.
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", platform);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PELLOMAR_EXECUTABLE, {});
        QVERIFY(program.waitForFinished(10000));

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // Code 1 together with NormalExit means the program reported the problem and returned. An
        // abort inside Qt over a platform that fails to load would read as CrashExit instead.
        QCOMPARE(program.exitCode(), 1);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
        // The program has to give up before it makes its folders, so a failed start leaves no
        // Documents folder behind.
        QVERIFY(!QFileInfo::exists(home.filePath("Documents")));
    }

    // Each command runs in the root folder built by the test, and exec replaces the shell with the
    // probe. The third row gives a false argv[0], from which the answer would be /usr/bin; the
    // fourth gives a bare name without any folder.
    void the_readme_is_looked_for_beside_the_real_executable_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("started directly") << "exec lib/pellomar/probe";
        QTest::newRow("through the relative link") << "exec bin/probe";
        QTest::newRow("through the link, under another name")
            << "exec -a /usr/bin/elsewhere bin/probe";
        QTest::newRow("found on PATH") << "PATH=$PWD/bin exec probe";
    }

    void the_readme_is_looked_for_beside_the_real_executable() {
        QFETCH(QString, command);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("lib/pellomar"));
        QVERIFY(QDir(root.path()).mkpath("bin"));
        QVERIFY(QFile::copy(PROGRAM_FOLDER_DRIVER, root.filePath("lib/pellomar/probe")));
        // The execute bit is set explicitly, so that the copy can be started whatever permissions
        // the copying carried over.
        QVERIFY(QFile::setPermissions(root.filePath("lib/pellomar/probe"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A relative target is resolved from the folder of the link, not from the working
        // directory: bin/../lib/pellomar/probe.
        QVERIFY(QFile::link("../lib/pellomar/probe", root.filePath("bin/probe")));

        QProcess probe;
        probe.setWorkingDirectory(root.path());
        // It has to be bash, since exec -a is not part of a plain POSIX shell.
        probe.start("bash", {"-c", command});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        // The expected folder is made canonical because the temporary folder may itself be reached
        // through a link, while the probe reports the resolved path.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                 QFileInfo(root.filePath("lib/pellomar")).canonicalFilePath());
    }
};

// The test itself opens no window, so it runs without a display; only the programs it starts deal
// with one.
QTEST_GUILESS_MAIN(TestProgramProcess)
#include "test_program_process.moc"
