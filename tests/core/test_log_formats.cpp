// The exact text forms: duration texts, their two readers, time stamps and session lines.
#include "log_file.h"

#include <QTest>
#include <limits>

using namespace pellomar;

// Test data columns travel as QVariant, so the type has to be known to Qt's meta-type system
// before addColumn and QFETCH use it. The optional keeps a refused text (no value) apart from a
// text that means 0 seconds.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestLogFormats : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs the slot of the same name without "_data" once per row. Values are streamed in
    // the order of the columns, and QFETCH finds them by column name and type.
    void format_time_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("no time at all is 00:00:00") << 0.0 << "00:00:00";
        QTest::newRow("3725 seconds is one hour, two minutes, five seconds")
            << 3725.0 << "01:02:05";
        QTest::newRow("fractions are cut, never rounded") << 59.9 << "00:00:59";
        // Rounding would make this 86400 and turn the text into "1d 00:00:00"; cutting the half
        // second keeps it at the last second of the day.
        QTest::newRow("just under a day stays without a day part") << 86399.5 << "23:59:59";
        QTest::newRow("a whole day carries a day part") << 86400.0 << "1d 00:00:00";
        // 90061.7 is 86400 + 3600 + 60 + 1.7: one of each unit, so a mistake in any single
        // division shows.
        QTest::newRow("90061.7 seconds is 1d 01:01:01") << 90061.7 << "1d 01:01:01";
        QTest::newRow("25 hours and 1 second carries a day part") << 90001.0 << "1d 01:00:01";
        QTest::newRow("days are written without leading zeros")
            << 12.0 * 86400 + 5 << "12d 00:00:05";
        QTest::newRow("a clock set back gives 00:00:00") << -42.5 << "00:00:00";
        // Cutting toward zero gives 0 here, while rounding down would give -1 and a broken clock
        // text.
        QTest::newRow("a just negative time gives 00:00:00") << -0.2 << "00:00:00";
    }
    void format_time() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The namespace is spelled out because the slot has the same name and would hide the
        // function inside this class.
        QCOMPARE(pellomar::format_time(seconds), text);
    }

    void format_total_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("nothing") << qint64(0) << "00:00:00";
        QTest::newRow("a day and a bit") << qint64(90061) << "1d 01:01:01";
        // This is 2^53 + 1, which a double rounds to 2^53. A way through double would end in
        // 07:36:32 instead of 07:36:33.
        QTest::newRow("beyond what a double holds to the second, every second shown")
            << qint64(9007199254740993) << "104249991374d 07:36:33";
        // One below the top of the range is still an exact total: 106751991167300 days and 55806
        // seconds, which is 15:30:06.
        QTest::newRow("the largest true total") << largest - 1 << "106751991167300d 15:30:06";
        // The maximum itself stands for a sum that was stopped at the end of the range, so it is
        // not shown as if it were a real number of days.
        QTest::newRow("a sum held at the end of the range is too large to show")
            << largest << "too large to show";
        QTest::newRow("a negative total gives 00:00:00") << qint64(-5) << "00:00:00";
    }
    void format_total() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(pellomar::format_total(seconds), text);
    }

    void parse_time_to_seconds_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<qint64>>("seconds");
        // An empty optional: the reader gave no value. It is compared as such, so a reader that
        // answers 0 for bad text fails these rows.
        const std::optional<qint64> refused;
        // 86400 + 2 x 3600 + 3 x 60 + 4 = 93784.
        QTest::newRow("a day part is read")
            << QByteArray("1d 02:03:04") << std::optional<qint64>(93784);
        QTest::newRow("plain hours, minutes and seconds")
            << QByteArray("00:05:00") << std::optional<qint64>(300);
        QTest::newRow("surrounding blanks are trimmed")
            << QByteArray(" \t00:00:07 ") << std::optional<qint64>(7);
        // Blanks are dropped around each field too, not just around the whole text: 3600 + 120 + 3
        // = 3723.
        QTest::newRow("one-digit fields and blanks inside fields")
            << QByteArray("1: 2 :3") << std::optional<qint64>(3723);
        // The fields are read as signed numbers, so "-0" counts as 0 minutes: 3600 + 0 + 30 =
        // 3630.
        QTest::newRow("a sign is allowed in a field")
            << QByteArray("+1:-0:30") << std::optional<qint64>(3630);
        QTest::newRow("a day part without a blank")
            << QByteArray("2d00:00:01") << std::optional<qint64>(172801);
        // Split at the colons this still has three pieces, but the last is "00 | Recovered
        // session" and no number. The marker has to be cut off before this reader gets the text.
        QTest::newRow("a recovered field is refused before the cut")
            << QByteArray("00:01:00 | Recovered session") << refused;
        QTest::newRow("two pieces only are refused") << QByteArray("01:02") << refused;
        QTest::newRow("four pieces are refused") << QByteArray("1:2:3:4") << refused;
        QTest::newRow("two day letters are refused") << QByteArray("1d 2d 00:00:00") << refused;
        // An empty field is no zero: reading it as one would turn a damaged time into 3603
        // seconds.
        QTest::newRow("an empty field is refused") << QByteArray("1::3") << refused;
        QTest::newRow("a fraction is refused") << QByteArray("00:00:1.5") << refused;
        // This form belongs to parse_time, whose rows below accept the same text as 90 seconds.
        QTest::newRow("seconds with s are refused") << QByteArray("90s") << refused;
        QTest::newRow("an empty text is refused") << QByteArray("") << refused;
        // The hours alone fit into 64 bits, but times 3600 they do not, so the multiplication has
        // to be checked as well as the number.
        QTest::newRow("a number too large for the total is refused")
            << QByteArray("99999999999999999:00:00") << refused;
    }
    void parse_time_to_seconds() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<qint64>, seconds);
        QCOMPARE(pellomar::parse_time_to_seconds(text), seconds);
    }

    void parse_time_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<qint64>>("seconds");
        const std::optional<qint64> refused;
        // Clock texts give the same result in both readers; the looser one adds plain seconds,
        // with or without an "s" and a fraction.
        QTest::newRow("a day part reads as in the strict reader")
            << QByteArray("1d 02:03:04") << std::optional<qint64>(93784);
        QTest::newRow("one-digit fields are read")
            << QByteArray("1:2:3") << std::optional<qint64>(3723);
        QTest::newRow("seconds with an s") << QByteArray("90s") << std::optional<qint64>(90);
        QTest::newRow("a fraction is truncated") << QByteArray("12.7") << std::optional<qint64>(12);
        QTest::newRow("every s is removed wherever it stands")
            << QByteArray("s1s2s") << std::optional<qint64>(12);
        QTest::newRow("a negative fraction truncates toward zero")
            << QByteArray("-5.9") << std::optional<qint64>(-5);
        QTest::newRow("a leading point") << QByteArray(".5s") << std::optional<qint64>(0);
        // Removing the "s" leaves blanks at the end, so trimming has to work on what remains after
        // the removal.
        QTest::newRow("blanks after removing s") << QByteArray(" 7 s ") << std::optional<qint64>(7);
        QTest::newRow("letters are refused") << QByteArray("abc") << refused;
        // Nothing is left once the letter is gone, and nothing is not 0 seconds.
        QTest::newRow("a lone s is refused") << QByteArray("s") << refused;
        QTest::newRow("a lone point is refused") << QByteArray(".") << refused;
        // Qt's own conversion to double would read this as 1000, so the characters are held to a
        // narrower form than that.
        QTest::newRow("an exponent is refused") << QByteArray("1e3") << refused;
        // With colons in it the text is a clock form or nothing; a bad field does not send it on
        // to the plain seconds.
        QTest::newRow("a clock form with a bad field is refused") << QByteArray("1:x:3") << refused;
    }
    void parse_time() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<qint64>, seconds);
        QCOMPARE(pellomar::parse_time(text), seconds);
    }

    void format_timestamp_is_day_month_two_digit_year_then_clock() {
        // Day 5 and month 3 differ, so swapped fields show, and the 870 ms would give second 10 if
        // they were rounded.
        const QDateTime at(QDate(2025, 3, 5), QTime(14, 7, 9, 870));
        QCOMPARE(pellomar::format_timestamp(at), QStringLiteral("05-03-25 14:07:09"));
        QCOMPARE(pellomar::format_timestamp(QDateTime(QDate(2009, 12, 31), QTime(0, 0))),
                 QStringLiteral("31-12-09 00:00:00"));
    }

    void session_lines_have_three_fields_or_four_when_recovered() {
        QCOMPARE(session_line("05-03-25 14:07:09", "05-03-25 15:07:09", "01:00:00"),
                 QStringLiteral("05-03-25 14:07:09 | 05-03-25 15:07:09 | TIME: 01:00:00"));
        // The fields are joined as they come, without a look at their form, so whoever calls this
        // has to pass finished texts. The marker goes after the time as a fourth field.
        QCOMPARE(session_line("a", "b", "00:01:00", true),
                 QStringLiteral("a | b | TIME: 00:01:00 | Recovered session"));
    }
};

QTEST_GUILESS_MAIN(TestLogFormats)
#include "test_log_formats.moc"
