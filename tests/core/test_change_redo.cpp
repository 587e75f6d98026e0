// A planned change redone on a version that a sync put in place after the plan: the change's
// lines taken away and brought in, every line that arrived kept.
#include "change_redo.h"
#include "support/log_fixture.h"

#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Gives redone_on the log before a planned change, after it, and the version now in place, and
// compares the result byte for byte. The change is the difference in session lines between the
// first two, made again on the third, with the total worked out anew. Each of A, B and C lasts one
// hour, so a total in hours is the number of these lines kept.
const QByteArray A = "01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n";
const QByteArray B = "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n";
const QByteArray C = "03-12-26 09:00:00 | 03-12-26 10:00:00 | TIME: 01:00:00\n";
// Starts like B but lasts half an hour, so A, B_EDITED and C come to 02:30:00.
const QByteArray B_EDITED = "02-12-26 09:00:00 | 02-12-26 09:30:00 | TIME: 00:30:00\n";

} // namespace

class TestChangeRedo : public QObject {
    Q_OBJECT

  private slots:
    void the_change_is_made_on_the_new_version_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a delete keeps the line that arrived") << A + B + "TOTAL: 02:00:00\n"
                                                              << A + "TOTAL: 01:00:00\n"
                                                              << A + B + C + "TOTAL: 03:00:00\n"
                                                              << A + C + "TOTAL: 02:00:00\n";
        QTest::newRow("an edit keeps the line that arrived")
            << A + B << A + B_EDITED << A + B + C << A + B_EDITED + C + "TOTAL: 02:30:00\n";
        // B goes between A and C by its date, not to the end.
        QTest::newRow("an added session goes to its place among the new lines")
            << A << A + B << A + C << A + B + C + "TOTAL: 03:00:00\n";
        QTest::newRow("a session the new version holds already is not added twice")
            << A << A + B << A + B + C << A + B + C + "TOTAL: 03:00:00\n";
        QTest::newRow("a delete of a line the other computer deleted too")
            << A + B << A << A + C << A + C + "TOTAL: 02:00:00\n";
        // Lines are counted, not just looked up: two A less one leaves one, and with C that makes
        // 02:00:00.
        QTest::newRow("one of two alike lines deleted leaves the other")
            << A + A << A << A + A + C << A + C + "TOTAL: 02:00:00\n";
        // The line by hand has no time and adds nothing to the total.
        QTest::newRow("a line by hand and a byte-order mark stay as they are")
            << A << A + B << "\xEF\xBB\xBF" + A + "kept by hand\n"
            << "\xEF\xBB\xBF" + A + "kept by hand\n" + B + "TOTAL: 02:00:00\n";
    }
    void the_change_is_made_on_the_new_version() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, expected);
        QCOMPARE(as_written_here(redone_on(before, after, current)), expected);
    }
};

QTEST_GUILESS_MAIN(TestChangeRedo)
#include "test_change_redo.moc"
