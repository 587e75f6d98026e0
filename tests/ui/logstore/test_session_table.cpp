// The session table on screen: its look, the loads and the entry put at the top.
#include "app_state.h"
#include "session_table.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using pellomar::test::AppFixture;

namespace {

// n sessions of one log, stopped one minute apart on 01-03-25 from 10:00 on.
QByteArray sessions(int n, int first_minute = 0) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        // Minutes are counted from 10:00 and carried into the hour: 65 gives 11:05. The stamps
        // stay within the day up to minute 839, which is 23:59; the largest used here is 599, or
        // 19:59.
        const int minute = first_minute + i;
        const QByteArray stop = QStringLiteral("01-03-25 %1:%2:00")
                                    .arg(10 + minute / 60, 2, 10, QLatin1Char('0'))
                                    .arg(minute % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        // Start and duration are the same in all lines, so only the stop decides the order of the
        // rows.
        bytes += "01-03-25 09:00:00 | " + stop + " | TIME: 00:00:01\n";
    }
    // A fixed text, not the sum of the lines: these logs serve tests that look at rows, not at
    // totals.
    return bytes + "TOTAL: 00:00:00\n";
}

} // namespace

// Each test starts the application on log files it has just written and then reads the tree
// itself. table_entries gives the data behind the rows, while text and toolTip give what is drawn,
// and the two may differ for long fields.
class TestSessionTable : public QObject {
    Q_OBJECT

  private slots:
    void look() {
        AppFixture fixture;
        // More rows than the view holds, so that the scroll bar has something to do.
        fixture.write_log("Work.txt", sessions(20));
        QTreeWidget* tree = fixture.start().widgets.tree;

        QCOMPARE(tree->columnCount(), 4);
        QVERIFY(!tree->rootIsDecorated());
        // In pixels, and fixed: the user cannot drag them, so a text that does not fit stays cut.
        const int widths[] = {180, 165, 165, 110};
        const char* headings[] = {"LOG NAME", "STARTED", "STOPPED", "DURATION"};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(tree->columnWidth(column), widths[column]);
            QCOMPARE(tree->header()->sectionResizeMode(column), QHeaderView::Fixed);
            QCOMPARE(tree->headerItem()->text(column), QString(headings[column]));
            QCOMPARE(tree->headerItem()->background(column).color(), QColor("#CBCFFA"));
            QCOMPARE(tree->headerItem()->font(column).pointSize(), 11);
            QVERIFY(tree->headerItem()->font(column).bold());
            QCOMPARE(tree->topLevelItem(0)->textAlignment(column), int(Qt::AlignCenter));
        }
        QCOMPARE(tree->font().family(), QString("Calibri"));
        QCOMPARE(tree->font().pointSize(), 10);

        // Eight rows of 23 pixels fill the view; the bar reaches the other twelve.
        QCOMPARE(tree->visualItemRect(tree->topLevelItem(0)).height(), 23);
        QCOMPARE(tree->viewport()->height(), 8 * 23);
        QVERIFY(tree->verticalScrollBar()->isVisible());
        // The bar counts rows, not pixels: with 8 of 20 in view, 12 is the furthest first row.
        QCOMPARE(tree->verticalScrollBar()->maximum(), 20 - 8);
        tree->verticalScrollBar()->setValue(5);
        // Value 5 puts row 5 at the upper edge, with no part of row 4 left above it.
        QCOMPARE(tree->itemAt(1, 1), tree->topLevelItem(5));
        tree->scrollToItem(tree->topLevelItem(19));
        // With row 19 at the lower edge, the first visible one is 19 - 7 = 12.
        QCOMPARE(tree->verticalScrollBar()->value(), 12);
    }

    void loading_all_logs_orders_newest_first_without_a_focus_row() {
        AppFixture fixture;
        // Durations are read in several spellings and shown in one: 3599s becomes 00:59:59, and
        // the 1:0:0 of the next log becomes 01:00:00.
        fixture.write_log("Old.txt", "31-12-24 23:00:00 | 31-12-24 23:59:59 | TIME: 3599s\n");
        fixture.write_log("New.txt", "05-01-25 08:00:00 | 05-01-25 09:00:00 | TIME: 1:0:0\n");
        // It has New's start but a later stop, so where it counts as a log it stands above New.
        fixture.write_log("Work.TXT", "05-01-25 08:00:00 | 06-01-25 09:00:00 | TIME: 1:0:0\n");
        App& app = fixture.start();
        std::vector<TableEntry> expected{
            {"New", "05-01-25 08:00:00", "05-01-25 09:00:00", "01:00:00"},
            {"Old", "31-12-24 23:00:00", "31-12-24 23:59:59", "00:59:59"}};
#ifdef Q_OS_WIN
        // Windows file names ignore letter case: a log, named as on disk.
        expected.insert(expected.begin(),
                        {"Work", "05-01-25 08:00:00", "06-01-25 09:00:00", "01:00:00"});
#endif
        QCOMPARE(table_entries(app.widgets.tree), expected);
        // Qt keeps the current item and the selection apart, so one can be empty while the other
        // is not; both are checked.
        QVERIFY(!app.widgets.tree->currentItem());
        QVERIFY(app.widgets.tree->selectedItems().isEmpty());

        // A row touched before the next load is forgotten by it.
        app.widgets.tree->setCurrentItem(app.widgets.tree->topLevelItem(1));
        load_all_logs(app);
        QVERIFY(!app.widgets.tree->currentItem());
        QVERIFY(app.widgets.tree->selectedItems().isEmpty());
    }

    void an_entry_at_the_top_goes_above_a_full_load() {
        AppFixture fixture;
        fixture.write_log("A.txt", sessions(300));
        // Starts at minute 300, so B stops between 15:00 and 19:59, after the last of A at 14:59.
        fixture.write_log("B.txt", sessions(300, 300));
        App& app = fixture.start();
        // Of the 600 stored sessions, a load shows the newest 500.
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 500);
        app.widgets.tree->setCurrentItem(app.widgets.tree->topLevelItem(3));
        // Held as a pointer, so the comparison below can tell the same row from a new one with
        // equal text.
        QTreeWidgetItem* selected = app.widgets.tree->currentItem();

        const TableEntry entry{"C", "05-03-25 14:07:09", "05-03-25 14:08:14", "00:01:05"};
        put_entry_at_top(app, entry);
        // The limit belongs to the load: the entry is added, and no row at the bottom is dropped
        // for it.
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 501);
        QCOMPARE(table_entries(app.widgets.tree).front(), entry);
        // The row itself survives and only moves from place 3 to 4. A table built anew would have
        // lost the user's selection.
        QCOMPARE(app.widgets.tree->currentItem(), selected);
        QCOMPARE(app.widgets.tree->selectedItems(), QList<QTreeWidgetItem*>{selected});
        // A row put in singly must look like the loaded ones, in alignment and in height.
        QCOMPARE(app.widgets.tree->topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));
        QCOMPARE(app.widgets.tree->visualItemRect(app.widgets.tree->topLevelItem(0)).height(), 23);
    }

    // Scrolled down to older sessions, the user must not miss new ones above the visible part;
    // a reload that changes nothing on top keeps the place.
    void new_rows_on_top_are_shown_and_an_unchanged_top_keeps_the_place_data() {
        // at_the_top tells whether the change brings a new first row. Only then may the view leave
        // the place the user scrolled to.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("at_the_top");
        QTest::newRow("a STOP") << "stop" << true;
        QTest::newRow("a refresh after a newer session was stored elsewhere") << "newer" << true;
        QTest::newRow("an empty search after one log's") << "empty search" << true;
        QTest::newRow("a refresh with nothing new") << "refresh" << false;
    }
    void new_rows_on_top_are_shown_and_an_unchanged_top_keeps_the_place() {
        QFETCH(QString, change);
        QFETCH(bool, at_the_top);
        AppFixture fixture;
        fixture.write_log("Work.txt", sessions(30));
        // Home stops from 11:40 to 12:09 and Work from 10:00 to 10:29, so in the full table Home's
        // rows are all above Work's.
        fixture.write_log("Home.txt", sessions(30, 100));
        App& app = fixture.start();
        QTreeWidget* tree = app.widgets.tree;
        // Loads Work alone and then empties the field without a load. The load further down brings
        // Home's rows in on top, and the first row changes from the 10:29 stop to the 12:09 one.
        if (change == "empty search") {
            app.widgets.category_entry->setText("Work");
            load_table(app);
            app.widgets.category_entry->clear();
        }
        // The scroll bar gets its range with the layout; before that, the value 15 could be cut
        // down to a smaller one.
        QCoreApplication::processEvents();
        tree->verticalScrollBar()->setValue(15);
        if (change == "stop") {
            app.widgets.category_entry->setText("Work");
            AppFixture::click(app.widgets.start_button);
            fixture.time.advance(1000);
            AppFixture::click(app.widgets.stop_button);
        } else {
            // One session more than before: minute 130, a stop at 12:10, becomes the new first
            // row. For a plain refresh the file stays as it is and the same load runs.
            if (change == "newer")
                fixture.write_log("Home.txt", sessions(31, 100));
            load_table(app);
        }
        // The layout of the new rows has to be done before places on screen are compared.
        QCoreApplication::processEvents();
        QTreeWidgetItem* top = tree->topLevelItem(0);
        // Asks whether the user can see the first row; the bar's exact value is checked apart from
        // it.
        QCOMPARE(tree->viewport()->rect().contains(tree->visualItemRect(top).center()), at_the_top);
        QCOMPARE(tree->verticalScrollBar()->value(), at_the_top ? 0 : 15);
    }

    void a_log_name_too_long_for_its_cell_shows_whole_as_a_tooltip() {
        const QString long_name =
            "Quarterly report for the regional marketing and communications department";
        AppFixture fixture;
        fixture.write_log(long_name + ".txt", sessions(1));
        // Stops one minute later than the long-named log, so Work is row 0.
        fixture.write_log("Work.txt", sessions(1, 1));
        App& app = fixture.start();
        QCOMPARE(app.widgets.tree->topLevelItem(0)->text(0), QString("Work"));
        // A name that fits has no tooltip, as it would only repeat the cell.
        QVERIFY(app.widgets.tree->topLevelItem(0)->toolTip(0).isEmpty());
        QCOMPARE(app.widgets.tree->topLevelItem(1)->toolTip(0), long_name);

        // The same rule has to hold for a row put in singly, which does not come from a load.
        put_entry_at_top(app, {long_name, "05-03-25 14:07:09", "05-03-25 14:08:14", "00:01:05"});
        QCOMPARE(app.widgets.tree->topLevelItem(0)->toolTip(0), long_name);
        // The times always fit.
        QVERIFY(app.widgets.tree->topLevelItem(0)->toolTip(1).isEmpty());
    }

    void a_field_of_megabytes_shows_only_its_beginning_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("column");
        // Four megabytes in one field, far beyond what a cell could show.
        const QByteArray huge(4 * 1024 * 1024, 'x');
        QTest::newRow("a start") << "05-03-25 " + huge + " | 05-03-25 14:08:14 | TIME: 00:01:05"
                                 << 1;
        QTest::newRow("a stop") << "05-03-25 14:07:09 | 05-03-25 " + huge + " | TIME: 00:01:05"
                                << 2;
        // An emoji across the cut is kept whole or left out, never split.
        QTest::newRow("a start of emoji")
            << "05-03-25 " + QByteArray(90, 'x') + QStringLiteral("😀").repeated(100000).toUtf8() +
                   " | 05-03-25 14:08:14 | TIME: 00:01:05"
            << 1;
    }
    void a_field_of_megabytes_shows_only_its_beginning() {
        // Laying out megabytes of text to elide it froze the window for seconds at every paint.
        QFETCH(QByteArray, line);
        QFETCH(int, column);
        AppFixture fixture;
        fixture.write_log("Work.txt", line + "\nTOTAL: 00:01:05\n");
        App& app = fixture.start();
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        // What is drawn, as opposed to the row's data read by table_entries below.
        const QString shown = app.widgets.tree->topLevelItem(0)->text(column);
        // The fields are separated by bars, so table column 1, the start, is part 0 of the line
        // and column 2, the stop, is part 1.
        const QString field = QString::fromUtf8(line.split('|')[column - 1].trimmed());
        // At most 200 UTF-16 units of the field and the ellipsis.
        QVERIFY2(shown.size() <= 201, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(field.startsWith(shown.chopped(1)));
        // In the emoji row 9 + 90 = 99 units come before the first emoji, and each emoji takes
        // two, so one pair covers units 199 and 200, counted from 0. A plain cut after 200 units
        // would keep only its first half.
        QVERIFY(!shown.chopped(1).back().isHighSurrogate());
        QCOMPARE(app.widgets.tree->topLevelItem(0)->text(3), QString("00:01:05"));
        // Only what is drawn is cut: the row's data is the field whole.
        const TableEntry row = table_entries(app.widgets.tree).front();
        // Editing and deleting need the whole text to find the line in the file, so the cut must
        // not reach the data.
        QCOMPARE(column == 1 ? row.start : row.stop, field);
    }

    // names lists the log of each expected row from the top. For all logs, Home stands between
    // Work's two sessions, which shows that the order goes by time and not by log.
    void loading_one_log_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the typed name, trimmed") << "  Work  " << QStringList{"Work", "Work"};
        QTest::newRow("empty gives all logs") << "  " << QStringList{"Work", "Home", "Work"};
        // The start has already filled the table with three rows, so an empty result also shows
        // that the earlier rows were removed, not left standing under a name they do not belong
        // to.
        QTest::newRow("a log without a file gives none") << "Play" << QStringList{};
        QTest::newRow("a refused name gives none") << "../Work" << QStringList{};
    }
    void loading_one_log() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        AppFixture fixture;
        fixture.write_log("Work.txt", "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                                      "03-03-25 09:00:00 | 03-03-25 10:00:00 | TIME: 01:00:00\n");
        fixture.write_log("Home.txt", "02-03-25 09:00:00 | 02-03-25 10:00:00 | TIME: 01:00:00\n");
        App& app = fixture.start();
        // The text is set and the load called directly, without the search button, so trimming and
        // refusing are checked in the load itself.
        app.widgets.category_entry->setText(typed);
        load_table(app);
        QStringList shown;
        for (const TableEntry& entry : table_entries(app.widgets.tree))
            shown << entry.log_name;
        QCOMPARE(shown, names);
        QVERIFY(!app.widgets.tree->currentItem());
    }
};

QTEST_MAIN(TestSessionTable)
#include "test_session_table.moc"
