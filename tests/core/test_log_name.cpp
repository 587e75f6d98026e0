// The log name rules: START's trimming, the typed name, the refused names and why, and the
// length limits.
#include "log_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;

// Feeds typed text to the functions that turn it into a log name and compares the result, or the
// reported fault, with a table of expectations. A slot ending in _data fills rows, and Qt Test
// runs the slot of the same name without that suffix once per row, which fetches its values by
// column name. The fault enum is declared a metatype so that it can travel in such a column. Most
// checks work on strings alone; those about existing logs build a new temporary folder for each
// row, so nothing carries over from one to the next.
Q_DECLARE_METATYPE(pellomar::LogNameFault)

class TestLogName : public QObject {
    Q_OBJECT

  private slots:
    // Pins the order of the steps: blanks go first, then the trailing dots, each once. "  ... "
    // becomes "..." and then the empty name.
    void start_log_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks are trimmed, then the trailing dot") << "  Project. "
                                                                   << "Project";
        QTest::newRow("a name of dots only is empty") << "..."
                                                      << "";
        QTest::newRow("dots with blanks around them are empty too") << "  ... "
                                                                    << "";
        // Trimming gives "Project .", and removing the dot gives "Project ". The blanks are not
        // trimmed a second time, so the result may end in one.
        QTest::newRow("a blank left exposed by removing dots stays") << "Project . "
                                                                     << "Project ";
        QTest::newRow("inner dots stay") << "a.b"
                                         << "a.b";
        QTest::newRow("tabs and line ends are blanks as well") << "\tWork\n"
                                                               << "Work";
    }
    void start_log_name() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        // The qualifier is needed: inside the class the plain name finds this slot, which takes no
        // arguments and hides the function under test.
        QCOMPARE(pellomar::start_log_name(typed), name);
    }

    // Unlike start_log_name, this one trims only the blanks, so the dot survives.
    void the_typed_name_keeps_trailing_dots() {
        QCOMPARE(typed_log_name("  Work. "), QStringLiteral("Work."));
    }

    void validate_log_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<LogNameFault>("fault");
        const auto invalid = LogNameFault::invalid_characters;
        const auto reserved = LogNameFault::reserved;
        const auto too_long = LogNameFault::too_long;
        const auto fine = LogNameFault::none;
        // Gives nine rows, such as "a:b". Looping over a QByteArray leaves out the closing NUL,
        // which a loop over the bare literal would also visit.
        for (const char c : QByteArray("\\/:*?\"<>|"))
            QTest::addRow("'%c' is refused", c)
                << QStringLiteral("a%1b").arg(QLatin1Char(c)) << invalid;
        QTest::newRow("a tab is refused") << "a\tb" << invalid;
        // Joined from pieces because a plain "a\0b" literal would be cut at the NUL when it is
        // converted to a QString.
        QTest::newRow("NUL is refused") << QString("a") + QChar(0) + "b" << invalid;
        QTest::newRow("a line end is refused") << "a\nb" << invalid;
        QTest::newRow("a bad character before a device name is named as such") << "CON|" << invalid;
        QTest::newRow("the device CON is refused") << "CON" << reserved;
        QTest::newRow("device names are refused in any letter case") << "nUl" << reserved;
        // The part before the first dot decides: "aux.backup" is judged as "aux", while
        // "notes.CON" further down is judged as "notes".
        QTest::newRow("a device name before a dot is refused") << "aux.backup" << reserved;
        QTest::newRow("blanks before the dot do not hide a device") << "con  .log" << reserved;
        // start_log_name turns "NUL ." into "NUL ", so the blank that its trimming leaves behind
        // must not hide the device.
        QTest::newRow("a device left by trimming the dots is refused")
            << pellomar::start_log_name("NUL .") << reserved;
        QTest::newRow("COM1 is refused") << "COM1" << reserved;
        QTest::newRow("LPT9 is refused") << "lpt9" << reserved;
        QTest::newRow("PRN is refused") << "PRN" << reserved;
        QTest::newRow("COM0 is refused") << "COM0" << reserved;
        QTest::newRow("LPT0 before an extension is refused") << "lpt0.txt" << reserved;
        // Windows takes the superscripts one, two and three as digits in these device names, but
        // not four, which a later row accepts.
        QTest::newRow("COM with a superscript one is refused")
            << QString::fromUtf8("COM¹") << reserved;
        QTest::newRow("COM with a superscript two is refused")
            << QString::fromUtf8("com²") << reserved;
        QTest::newRow("LPT with a superscript three is refused")
            << QString::fromUtf8("LPT³.log") << reserved;
        QTest::newRow("CONIN$ is refused") << "CONIN$" << reserved;
        QTest::newRow("conout$ before an extension is refused") << "conout$.txt" << reserved;
        QTest::newRow("a longer word that begins like a device is fine") << "CONSOLE" << fine;
        QTest::newRow("COM10 is no device") << "COM10" << fine;
        QTest::newRow("COM with a superscript four is no device")
            << QString::fromUtf8("COM⁴") << fine;
        QTest::newRow("CONIN without its dollar is fine") << "CONIN" << fine;
        QTest::newRow("a device name inside a name is fine") << "my CON" << fine;
        QTest::newRow("a device name after the first dot is fine") << "notes.CON" << fine;
        QTest::newRow("letters, digits, blanks and emoji are fine") << "Café ☕ 2025" << fine;
        QTest::newRow("inner dots are fine") << "a.b.c" << fine;
#ifdef Q_OS_WIN
        // The limit is 255 units for the whole file name: 251 and the four of ".txt" just reach
        // it.
        QTest::newRow("251 UTF-16 units fit with .txt") << QString(251, 'a') << fine;
        QTest::newRow("252 UTF-16 units do not") << QString(252, 'a') << too_long;
#else
        // Here the limit counts UTF-8 bytes: 62 * 4 + 4 = 252 fits in 255, while 63 * 4 + 4 = 256
        // does not.
        QTest::newRow("62 four-byte emoji fit: 252 bytes with .txt")
            << QString("🚀").repeated(62) << fine;
        QTest::newRow("63 four-byte emoji do not fit a file name")
            << QString("🚀").repeated(63) << too_long;
        QTest::newRow("251 bytes fit a file name with .txt") << QString(251, 'a') << fine;
        QTest::newRow("252 bytes do not") << QString(252, 'a') << too_long;
        QTest::newRow("75 three-byte characters fit") << QString("€").repeated(75) << fine;
#endif
    }
    void validate_log_name() {
        QFETCH(QString, name);
        QFETCH(LogNameFault, fault);
        // Where two rules could apply, the bad character must win, because the next check expects
        // a refusal for that fault alone.
        QCOMPARE(log_name_fault(name), fault);
        // Only the characters keep a name from becoming a path: a device name or a long name
        // may be a log made by hand.
        QCOMPARE(pellomar::validate_log_name(name), fault != LogNameFault::invalid_characters);
    }

    // Past the rules for a new log only a log that is there already: one made by hand.
    void a_session_name_beyond_the_new_log_rules_needs_its_log_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("log_exists");
        QTest::addColumn<LogNameFault>("fault");
        QTest::newRow("75 letters make a new log")
            << QString(75, 'a') << false << LogNameFault::none;
        QTest::newRow("76 letters are too long for a new log")
            << QString(76, 'a') << false << LogNameFault::too_long;
        // The same 76 letters are refused one row earlier; only the log already in the folder
        // makes the difference.
        QTest::newRow("76 letters of a log made by hand are fine")
            << QString(76, 'a') << true << LogNameFault::none;
        QTest::newRow("200 letters of a log made by hand are fine")
            << QString(200, 'a') << true << LogNameFault::none;
        QTest::newRow("a device name is refused for a new log")
            << "aux" << false << LogNameFault::reserved;
        QTest::newRow("characters that lead out of the folder are refused whatever exists")
            << "a:b" << false << LogNameFault::invalid_characters;
#ifndef Q_OS_WIN
        // Windows makes no such file under its plain name.
        QTest::newRow("a device name of a log made by hand is fine")
            << "aux" << true << LogNameFault::none;
        QTest::newRow("a device name before a dot, made by hand, is fine")
            << "Con.2024" << true << LogNameFault::none;
#endif
    }
    void a_session_name_beyond_the_new_log_rules_needs_its_log() {
        QFETCH(QString, name);
        QFETCH(bool, log_exists);
        QFETCH(LogNameFault, fault);
        QTemporaryDir dir;
        if (log_exists) {
            // The file stays empty, as only its presence matters, and it is closed at the end of
            // this block, before the questions below.
            QFile file(dir.filePath(name + ".txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(session_log_name_fault(dir.path(), name), fault);
        QCOMPARE(log_file_exists(dir.path(), name), log_exists);
        // new_log_name_fault sees no folder, so it can agree with the session's answer only where
        // no log exists.
        if (!log_exists)
            QCOMPARE(new_log_name_fault(name), fault);
    }

    void a_folder_is_no_log_made_by_hand_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<LogNameFault>("fault");
        // 80 letters exceed the 75 allowed for a new log, yet with ".txt" they still make a valid
        // folder name, so mkdir succeeds.
        QTest::newRow("a long name") << QString(80, 'a') << LogNameFault::too_long;
#ifndef Q_OS_WIN
        // The listing is asked for a device name: it too must find a file, not a folder.
        // Windows makes no such folder under its plain name.
        QTest::newRow("a device name") << "aux" << LogNameFault::reserved;
#endif
    }
    void a_folder_is_no_log_made_by_hand() {
        QFETCH(QString, name);
        QFETCH(LogNameFault, fault);
        QTemporaryDir dir;
        // The folder bears the exact name a log would have. If it were taken for one, the name
        // would pass and the session would have no file to write to.
        QVERIFY(QDir(dir.path()).mkdir(name + ".txt"));
        QVERIFY(!log_file_exists(dir.path(), name));
        QCOMPARE(session_log_name_fault(dir.path(), name), fault);
    }

    void the_limit_counts_code_points_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("75 letters are allowed") << QString(75, 'a') << true;
        QTest::newRow("76 letters are too many") << QString(76, 'a') << false;
        // Each emoji is a surrogate pair, so counting QString's length would give 150 and refuse
        // the name. This count is separate from the file name limit: 75 emoji pass here, though
        // log_name_fault finds 63 too long where bytes count.
        QTest::newRow("75 emoji are allowed though they take 150 UTF-16 units")
            << QString("😀").repeated(75) << true;
        QTest::newRow("76 emoji are too many") << QString("😀").repeated(76) << false;
    }
    void the_limit_counts_code_points() {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        QCOMPARE(within_log_name_limit(text), allowed);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestLogName)
#include "test_log_name.moc"
