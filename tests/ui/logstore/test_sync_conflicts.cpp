// A log folder with conflict copies from a sync, in the main window: the figures read the log
// and its copies as one, the status line names them and its click merges them, the table menu
// offers the merge only for a log that has copies, and UNDO gives every file back; a session
// saved here that a sync took away is told and put back.
#include "app_state.h"
#include "navigation.h"
#include "status_line.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"
#include "table_state.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QByteArray SHARED = "01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n";
const std::map<QString, QByteArray> FOLDER{
    {"Work.txt", SHARED + "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n"
                          "TOTAL: 02:00:00\n"},
    {"Work (conflict 2027-01-04).txt",
     SHARED + "03-12-26 09:00:00 | 03-12-26 09:30:00 | TIME: 00:30:00\nTOTAL: 01:30:00\n"},
    {"Work-LAPTOP.txt",
     SHARED + "04-12-26 09:00:00 | 04-12-26 09:15:00 | TIME: 00:15:00\nTOTAL: 01:15:00\n"},
    // Named like a copy, but a log of its own.
    {"Work (1).txt", "05-12-26 09:00:00 | 05-12-26 09:05:00 | TIME: 00:05:00\nTOTAL: 00:05:00\n"}};
const QString NOTICE = QStringLiteral("⚠️ Work has 2 conflict copies from a sync: 🔗 MERGE");

App& start_with_copies(AppFixture& fixture) {
    for (const auto& [name, bytes] : FOLDER)
        fixture.write_log(name, bytes);
    return fixture.start();
}

QString figures(const App& app) {
    return app.widgets.total_logs_label->text() + ", " + app.widgets.total_sessions_label->text() +
           ", " + QString::number(app.widgets.tree->topLevelItemCount()) + " rows";
}

QStringList logs_in(const AppFixture& fixture) {
    return without_lock_file(fixture.log_folder(), folder_entries(fixture.log_folder()));
}

int row_of(const App& app, const QString& log_name) {
    for (int row = 0; row < app.widgets.tree->topLevelItemCount(); ++row)
        if (app.widgets.tree->topLevelItem(row)->text(0) == log_name)
            return row;
    return -1;
}

QStringList menu_texts_at(App& app, int row) {
    QTreeWidget* tree = app.widgets.tree;
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
    QTest::mouseClick(app.widgets.window->windowHandle(), Qt::RightButton, {},
                      tree->viewport()->mapTo(app.widgets.window, at));
    QStringList texts;
    for (const QAction* action : app.widgets.table_menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

class TestSyncConflicts : public QObject {
    Q_OBJECT

  private slots:
    void the_notice_merges_and_undo_gives_every_file_back() {
        AppFixture fixture;
        App& app = start_with_copies(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        // Work's four sessions once and the look-alike's one; two logs.
        QCOMPARE(figures(app), QString("TOTAL LOGS: 2, TOTAL SESSIONS: 5, 5 rows"));
        QCOMPARE(app.widgets.status_label->text(), NOTICE);

        QTest::mouseClick(app.widgets.status_label, Qt::LeftButton);
        QCOMPARE(app.widgets.status_label->text(), QString("🔗 2 conflict copies merged into Work"));
        QCOMPARE(logs_in(fixture), (QStringList{"Work (1).txt", "Work.txt"}));
        QCOMPARE(fixture.read_log("Work"),
                 SHARED + "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n"
                          "03-12-26 09:00:00 | 03-12-26 09:30:00 | TIME: 00:30:00\n"
                          "04-12-26 09:00:00 | 04-12-26 09:15:00 | TIME: 00:15:00\n"
                          "TOTAL: 02:45:00\n");
        QCOMPARE(figures(app), QString("TOTAL LOGS: 2, TOTAL SESSIONS: 5, 5 rows"));
        fixture.time.advance(TEMPORARY_STATUS_MS);
        QCOMPARE(app.widgets.status_label->text(), IDLE_TEXT);
        // The notice is gone: a click on the status line does nothing now.
        QTest::mouseClick(app.widgets.status_label, Qt::LeftButton);
        QCOMPARE(app.widgets.status_label->text(), IDLE_TEXT);

        // One undo per copy: every file as it was, and the notice back.
        app.table->undo_action->trigger();
        app.table->undo_action->trigger();
        QCOMPARE(logs_in(fixture).size(), qsizetype(FOLDER.size()));
        for (const auto& [name, bytes] : FOLDER)
            QCOMPARE(read_bytes(fixture.log_folder() + "/" + name), bytes);
        fixture.time.advance(TEMPORARY_STATUS_MS);
        QCOMPARE(app.widgets.status_label->text(), NOTICE);
    }

    void the_table_menu_offers_the_merge_for_a_log_with_copies() {
        AppFixture fixture;
        App& app = start_with_copies(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        QVERIFY(!menu_texts_at(app, row_of(app, "Work (1)")).contains("🔗 MERGE CONFLICT COPIES"));
        app.widgets.table_menu->close();
        QVERIFY(menu_texts_at(app, row_of(app, "Work")).contains("🔗 MERGE CONFLICT COPIES"));
        QAction* merge =
            app.widgets.table_menu->findChild<QAction*>("merge_conflict_copies_action");
        QVERIFY(merge);
        QTest::mouseClick(app.widgets.table_menu, Qt::LeftButton, {},
                          app.widgets.table_menu->actionGeometry(merge).center());
        QCOMPARE(logs_in(fixture), (QStringList{"Work (1).txt", "Work.txt"}));
        QCOMPARE(read_bytes(fixture.log_folder() + "/Work (1).txt"), FOLDER.at("Work (1).txt"));
    }

    // A session saved here that a sync took away: told after the next reading, put back by a
    // click, and no longer told.
    void a_session_a_sync_took_is_told_and_restored() {
        AppFixture fixture;
        fixture.write_log("Work.txt", FOLDER.at("Work.txt"));
        App& app = fixture.start();
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(5000);
        AppFixture::click(app.widgets.stop_button);
        const QByteArray saved = fixture.read_log("Work");
        QVERIFY(saved != FOLDER.at("Work.txt"));

        // The sync brings back the other computer's older version.
        QFile::remove(fixture.log_path("Work"));
        fixture.write_log("Work.txt", FOLDER.at("Work.txt"));
        refresh_table(app);
        fixture.time.advance(TEMPORARY_STATUS_MS);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("⚠️ 1 session(s) saved here are no longer in Work: ↩️ RESTORE"));
        QCOMPARE(fixture.read_log("Work"), FOLDER.at("Work.txt"));

        QTest::mouseClick(app.widgets.status_label, Qt::LeftButton);
        QCOMPARE(app.widgets.status_label->text(), QString("↩️ 1 session(s) restored to Work"));
        // At its place by start, before the other computer's later ones.
        const QByteArray stopped = "05-03-25 14:07:09 | 05-03-25 14:07:14 | TIME: 00:00:05\n";
        QVERIFY(saved.contains(stopped));
        QCOMPARE(
            fixture.read_log("Work"),
            stopped +
                QByteArray(FOLDER.at("Work.txt")).replace("TOTAL: 02:00:00", "TOTAL: 02:00:05"));
        fixture.time.advance(TEMPORARY_STATUS_MS);
        QCOMPARE(app.widgets.status_label->text(), READY_TEXT);
    }
};

QTEST_MAIN(TestSyncConflicts)
#include "test_sync_conflicts.moc"
