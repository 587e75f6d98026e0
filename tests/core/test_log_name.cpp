// The log name rules: START's trimming, the typed name, the refused names and the length limit.
#include "log_name.h"

#include <QTest>

using namespace pellomar;

class TestLogName : public QObject {
    Q_OBJECT

  private slots:
    void start_log_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks are trimmed, then the trailing dot") << "  Project. "
                                                                   << "Project";
        QTest::newRow("a name of dots only is empty") << "..."
                                                      << "";
        QTest::newRow("dots with blanks around them are empty too") << "  ... "
                                                                    << "";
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
        QCOMPARE(pellomar::start_log_name(typed), name);
    }

    void the_typed_name_keeps_trailing_dots() {
        QCOMPARE(typed_log_name("  Work. "), QStringLiteral("Work."));
    }

    void validate_log_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        for (const char c : QByteArray("\\/:*?\"<>|"))
            QTest::addRow("'%c' is refused", c)
                << QStringLiteral("a%1b").arg(QLatin1Char(c)) << false;
        QTest::newRow("a tab is refused") << "a\tb" << false;
        QTest::newRow("NUL is refused") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("a line end is refused") << "a\nb" << false;
        QTest::newRow("the device CON is refused") << "CON" << false;
        QTest::newRow("device names are refused in any letter case") << "nUl" << false;
        QTest::newRow("a device name before a dot is refused") << "aux.backup" << false;
        QTest::newRow("blanks before the dot do not hide a device") << "con  .log" << false;
        QTest::newRow("a device left by trimming the dots is refused")
            << pellomar::start_log_name("NUL .") << false;
        QTest::newRow("COM1 is refused") << "COM1" << false;
        QTest::newRow("LPT9 is refused") << "lpt9" << false;
        QTest::newRow("PRN is refused") << "PRN" << false;
        QTest::newRow("a longer word that begins like a device is fine") << "CONSOLE" << true;
        QTest::newRow("COM10 is no device") << "COM10" << true;
        QTest::newRow("COM0 is no device") << "COM0" << true;
        QTest::newRow("a device name inside a name is fine") << "my CON" << true;
        QTest::newRow("letters, digits, blanks and emoji are fine") << "Café ☕ 2025" << true;
        QTest::newRow("inner dots are fine") << "a.b.c" << true;
#ifndef Q_OS_WIN
        QTest::newRow("61 four-byte emoji fit a file name with its save's suffix")
            << QString("🚀").repeated(61) << true;
        QTest::newRow("62 four-byte emoji do not fit a file name")
            << QString("🚀").repeated(62) << false;
        QTest::newRow("75 three-byte characters fit") << QString("€").repeated(75) << true;
#endif
    }
    void validate_log_name() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(pellomar::validate_log_name(name), valid);
    }

    void the_limit_counts_code_points_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("75 letters are allowed") << QString(75, 'a') << true;
        QTest::newRow("76 letters are too many") << QString(76, 'a') << false;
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

QTEST_GUILESS_MAIN(TestLogName)
#include "test_log_name.moc"
