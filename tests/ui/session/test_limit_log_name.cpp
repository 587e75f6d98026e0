// limit_log_name on a real entry: every edit is checked as the text would become.
#include "limit_log_name.h"
#include "support/app_fixture.h"

#include <QLineEdit>
#include <QTest>

using namespace pellomar;
using pellomar::test::AppFixture;

// Runs pasted and typed text through a QLineEdit that carries a LogNameValidator and compares what
// the entry holds afterwards. A paste is judged as one edit, so a single bad character or one too
// many drops all of it, while typed keys are judged one by one and the good ones before a refused
// key stay.
class TestLimitLogName : public QObject {
    Q_OBJECT

  private slots:
    void edits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const QString a74(74, 'a');
        QTest::newRow("up to 75 characters") << a74 << "b" << a74 + "b";
        QTest::newRow("a 76th character is refused") << a74 + "b"
                                                     << "c" << a74 + "b";
        QTest::newRow("an emoji counts as one character") << a74 << "☕🚀" << a74;
        // Tells characters from UTF-16 units: the rocket takes two units, so the text is 76 units
        // long but 75 characters, and it must pass.
        QTest::newRow("an emoji as the 75th") << a74 << "🚀" << a74 + "🚀";
        QTest::newRow("a paste past the limit is refused whole")
            << QString(70, 'a') << "123456" << QString(70, 'a');
        QTest::newRow("a tab is refused") << "Work"
                                          << "\tx"
                                          << "Work";
        QTest::newRow("a pasted line end is refused") << ""
                                                      << "Project\n"
                                                      << "";
        QTest::newRow("blanks and dots are fine") << ""
                                                  << " a. "
                                                  << " a. ";
    }
    void edits() {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QLineEdit entry;
        entry.setValidator(new LogNameValidator(&entry));
        entry.setText(before);
        entry.end(false);
        entry.insert(pasted);
        QCOMPARE(entry.text(), after);
    }

    void typing_stops_at_the_limit() {
        QLineEdit entry;
        entry.setValidator(new LogNameValidator(&entry));
        // The entry holds 73 characters, then ⏱ makes 74 and é makes 75. The rocket and the z
        // would each be a 76th, so both are dropped.
        AppFixture::type(&entry, QString(73, 'x') + "⏱é🚀z");
        QCOMPARE(entry.text(), QString(73, 'x') + "⏱é");
        // Replacing the whole text by a shorter one is an ordinary edit.
        entry.selectAll();
        AppFixture::type(&entry, "n");
        QCOMPARE(entry.text(), QString("n"));
    }
};

QTEST_MAIN(TestLimitLogName)
#include "test_limit_log_name.moc"
