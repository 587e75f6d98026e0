// The compact total when one log cannot be read. Runs under the LD_PRELOAD fault library.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "statistics_labels.h"
#include "support/app_fixture.h"
#include "support/faults.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

// Starts the app with two logs, enters the compact view while Secret.txt refuses to open, and
// checks which entries make the total unknown. The fault is then lifted, and one tick has to bring
// the true total without the view being entered again.
class TestCompactFaults : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(fault_library_loaded(), "the fault library is not preloaded"); }

    void a_total_that_lacks_an_unreadable_log_is_unknown_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("total"); // once it reads
        QTest::newRow("all logs lack it") << ""
                                          << "TOTAL: 01:10:00";
        QTest::newRow("its own") << "Secret"
                                 << "TOTAL: 01:00:00";
        QTest::newRow("another log's does not") << "Play"
                                                << "TOTAL: 00:10:00";
    }
    void a_total_that_lacks_an_unreadable_log_is_unknown() {
        QFETCH(QString, typed);
        QFETCH(QString, total);
        AppFixture fixture;
        fixture.write_log("Secret.txt", "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                                        "TOTAL: 01:00:00\n");
        fixture.write_log("Play.txt", "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00\n"
                                      "TOTAL: 00:10:00\n");
        App& app = fixture.start();
        app.widgets.category_entry->setText(typed);
        {
            // The fault lasts as long as this object, so the closing brace lifts it before the
            // clock moves on.
            const Faults unreadable(fixture.log_path("Secret"), "open:1+:EACCES");
            enter_compact_view(app);
            const QString shown = app.compact->compact_total_label->text();
            // Play.txt is read by itself, so the fault on Secret.txt leaves its total alone. An
            // empty entry adds both logs, 01:00:00 + 00:10:00 = 01:10:00; with Secret.txt missing
            // the sum would be 00:10:00, and that must not be shown as if it were complete.
            if (typed == "Play")
                QCOMPARE(shown, total);
            else
                QCOMPARE(shown, UNKNOWN_TOTAL);
        }
        // Readable again: the next tick has it.
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(), total);
    }
};

QTEST_MAIN(TestCompactFaults)
#include "test_compact_faults.moc"
