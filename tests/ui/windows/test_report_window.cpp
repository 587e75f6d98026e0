// The Report window on real widgets: one at a time from the View menu, the table and its TOTAL
// row whichever way it is sorted, fresh readings after STOP, recovery and REFRESH, the clipboard,
// both exports through the atomic save, and the same numbers as pellomar-report.
#include "app_state.h"
#include "report.h"
#include "report_model.h"
#include "report_output.h"
#include "report_window.h"
#include "session_controller.h"
#include "status_line.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/call_later.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "support/recovery_samples.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <span>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The fixture's clock reads 05-03-25 14:07:09: "This month" is March 2025.
const QByteArray ACME = "03-03-25 09:00:00 | 03-03-25 11:00:00 | TIME: 02:00:00\n"
                        "04-03-25 22:00:00 | 05-03-25 01:00:00 | TIME: 03:00:00\n"
                        "27-02-25 09:00:00 | 27-02-25 10:00:00 | TIME: 01:00:00\n"
                        "?? | 05-03-25 09:00:00 | TIME: 00:10:00\n"
                        "TOTAL: 06:10:00\n";
// Half an hour on the clock's own day, Wednesday 5 March. It also serves as the content of other
// logs, and the conflict copy is built from its first line without the TOTAL line.
const QByteArray BAKERY = "05-03-25 08:00:00 | 05-03-25 08:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n";

// A missing part ends the whole test program through qFatal(), so callers use the result without a
// null check. A renamed object therefore shows as an abort that gives the name, not as a failed
// comparison.
template <class Widget> Widget* part(QWidget* window, const char* name) {
    Widget* widget = window->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("the Report window has no %s", name);
    return widget;
}

QTreeView* tree_of(QWidget* window) {
    return part<QTreeView>(window, "report_tree");
}

// The cast is unchecked and holds only while the tree shows the ReportModel directly. With a proxy
// model in between, both the cast and the use of the model's own indexes in the tree would be
// wrong.
ReportModel* model_of(QWidget* window) {
    return static_cast<ReportModel*>(tree_of(window)->model());
}

// The newest choice read and shown.
void settle(QWidget* window) {
    // Keeps the event loop turning while it waits, for up to 20 seconds. A failed check returns
    // only from this helper: the test is marked as failed, but its caller carries on.
    QVERIFY(QTest::qWaitFor([window] { return !report_window_reading(window); }, 20000));
}

// Column 0 comes from the index itself and columns 1 to 4 from its siblings in the same row. An
// empty cell keeps its separator, so a TOTAL row, which has no share, ends in a bar:
// "TOTAL|3|05:30:00|5.50|".
QString cells_of(const QAbstractItemModel* model, const QModelIndex& index, const QString& indent) {
    QStringList cells{indent + model->data(index).toString()};
    for (int column = 1; column < 5; ++column)
        cells << model->data(index.siblingAtColumn(column)).toString();
    return cells.join('|');
}

// Each row as "label|sessions|time|hours|share" in the shown order, children after their
// parent, indented.
QStringList rows_of(QWidget* window) {
    // Waiting here lets a test compare rows straight after a choice or a click without seeing the
    // previous table.
    settle(window);
    QStringList rows;
    const QAbstractItemModel* model = model_of(window);
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex row = model->index(i, 0);
        rows << cells_of(model, row, "");
        // Without a second grouping a row has no children and the loop adds nothing. The tree is
        // never read deeper than these two levels.
        for (int j = 0; j < model->rowCount(row); ++j)
            rows << cells_of(model, model->index(j, 0, row), "  ");
    }
    return rows;
}

QString note_of(QWidget* window) {
    settle(window);
    return part<QLabel>(window, "report_note_label")->text();
}

// Does not wait, unlike note_of(), so it is the one to use for the "Reading…" note, which would be
// gone once the reading had settled.
QString note_of_now(QWidget* window) {
    return part<QLabel>(window, "report_note_label")->text();
}

// The span is left unset, which gives the same report as "All time" in the window. The first day
// of the week comes from the default locale, since it decides which days fall into one week and
// how a week is labelled.
ReportRequest report_request(AppFixture& fixture, const std::vector<ReportGroup>& groups) {
    ReportRequest request;
    request.log_folder = fixture.log_folder();
    request.groups = groups;
    request.first_day_of_week = QLocale().firstDayOfWeek();
    return request;
}

void choose(QWidget* window, const char* box, const QString& text) {
    QComboBox* combo = part<QComboBox>(window, box);
    const int index = combo->findText(text);
    // findText() gives -1 for an unknown entry, and setCurrentIndex(-1) would quietly clear the
    // box. Choosing the entry that is already current changes nothing and so sends no change
    // signal.
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// Returns what report_window() finds after the action, so comparing two calls shows whether the
// second made a new window.
QWidget* open_report(App& app) {
    app.widgets.report_action->trigger();
    return report_window(app);
}

// Years of one session a day in each of several logs: a reading long enough to be seen going on.
void write_years(AppFixture& fixture, int logs, int days) {
    // Every log gets the same days, one hour each, so the total in hours is simply logs times
    // days: 8 logs of 3000 days give 24000. Even 8000 days from the start of 2000 end in 2021, so
    // the two-digit years stay distinct.
    for (int log = 0; log < logs; ++log) {
        QByteArray bytes;
        for (int day = 0; day < days; ++day) {
            const QByteArray date = QDate(2000, 1, 1).addDays(day).toString("dd-MM-yy").toLatin1();
            bytes += date + " 09:00:00 | " + date + " 10:00:00 | TIME: 01:00:00\n";
        }
        // The number is padded to two digits, "Log 00" to "Log 19" for twenty logs, which makes
        // the order of the names the order of the numbers.
        fixture.write_log(QString("Log %1.txt").arg(log, 2, 10, QChar('0')), bytes);
    }
}

// A block of the model in the shown order: each row's label and figures, and its sort key in a
// column.
struct Shown {
    QStringList rows;
    QList<qlonglong> keys;
};

Shown shown_block(const QAbstractItemModel* model, const QModelIndex& parent, int column,
                  bool without_total) {
    Shown shown;
    // TOTAL is the last row of the top block only. Blocks of children have no such row, so for
    // them the full count is used.
    const int count = model->rowCount(parent) - (without_total ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        shown.rows << cells_of(model, model->index(i, 0, parent), "");
        // The order is judged by the sort role and not by the shown text, which would mislead: as
        // text "9.1%" comes after "36.4%".
        shown.keys << model->index(i, column, parent).data(REPORT_SORT_ROLE).toLongLong();
    }
    return shown;
}

// Builds the expected rows from the report and not from the model, in the form cells_of() gives
// without an indent. Level 0 is the outer grouping and has a share of the total. Level 1 holds
// children, whose share is empty but still leaves its separator.
QStringList report_block(const Report& report, std::span<const ReportRow> rows, size_t level) {
    QStringList texts;
    for (const ReportRow& row : rows)
        texts << QStringList{group_label(report.groups[level], row.key, report.first_day_of_week),
                             QString::number(row.figures.sessions),
                             clock_hours_text(row.figures.seconds),
                             decimal_hours_text(row.figures.seconds),
                             level == 0 ? share_text(row.figures.seconds, report.total.seconds)
                                        : QString()}
                     .join('|');
    return texts;
}

// Equal neighbours are in order either way, so 3, 3, 1 passes as descending. Blocks of one row or
// none always pass.
bool in_order(const QList<qlonglong>& keys, Qt::SortOrder order) {
    for (qsizetype i = 1; i < keys.size(); ++i)
        if (order == Qt::AscendingOrder ? keys[i - 1] > keys[i] : keys[i - 1] < keys[i])
            return false;
    return true;
}

// Takes a copy, so the caller's list keeps its shown order. Used where the same rows must be
// present but rows with equal keys may stand in any order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

// Logs are read while the event loop keeps running, so a test must settle before it trusts rows or
// notes; rows_of() and note_of() do that themselves. Each test has its own fixture with its own
// log folder, and the clock moves only when fixture.time is advanced, which keeps "This month" and
// the session lengths exact.
class TestReportWindow : public QObject {
    Q_OBJECT

  private slots:
    void the_view_menu_opens_one_window_beside_the_main_window() {
        AppFixture fixture;
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Pellomar Report"));
        QCOMPARE(window->parentWidget(), app.widgets.window.data());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QCOMPARE(window->size(), QSize(REPORT_WINDOW_WIDTH, REPORT_WINDOW_HEIGHT));
        // Different limits mean the window can be resized, unlike the Help windows with their
        // fixed size.
        QVERIFY(window->minimumSize() != window->maximumSize());
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#AABFDE"));
        QCOMPARE(part<QComboBox>(window, "period_box")->currentText(), QString("This month"));

        // The second choice must give back the same window; the count below also rules out a
        // hidden second one.
        QCOMPARE(open_report(app), window);
        QCOMPARE(app.widgets.window->findChildren<QWidget*>("time_report_window").size(), 1);
        window->close();
        // Closing only schedules the deletion, and no event loop runs here to carry it out, so it
        // is forced. Only then can the next choice be seen to build a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!report_window(app));
        QVERIFY(open_report(app));
    }

    void the_table_sums_the_period_and_keeps_total_last_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("note");
        QTest::newRow("this month by log, the night and the undated line told")
            << "This month"
            << "Log"
            << "(none)"
            << QStringList{"Acme|2|05:00:00|5.00|90.9%", "Bakery|1|00:30:00|0.50|9.1%",
                           "TOTAL|3|05:30:00|5.50|"}
            << "⚠️ 1 session without a readable start is not in this period";
        // The session from 22:00 on the 4th to 01:00 on the 5th is split at midnight, two hours to
        // Tuesday and one to Wednesday, where Bakery's half hour makes 01:30. It counts as a
        // session on both days but once in TOTAL, so the days show 1 + 1 + 2 and TOTAL shows 3.
        QTest::newRow("this month by day then log, the night on both days")
            << "This month"
            << "Day"
            << "Log" << QStringList{"03-03-25 Mon|1|02:00:00|2.00|36.4%", "  Acme|1|02:00:00|2.00|",
                                    "04-03-25 Tue|1|02:00:00|2.00|36.4%", "  Acme|1|02:00:00|2.00|",
                                    "05-03-25 Wed|2|01:30:00|1.50|27.3%", "  Acme|1|01:00:00|1.00|",
                                    "  Bakery|1|00:30:00|0.50|",          "TOTAL|3|05:30:00|5.50|"}
            << "⚠️ 1 session without a readable start is not in this period";
        // With no limits on the dates, the undated ten minutes get a row of their own, so there is
        // nothing to note. They count in TOTAL: 1:00 + 5:30 + 0:10 = 6:40, of which ten minutes
        // are 2.5%.
        QTest::newRow("all time by month, undated last")
            << "All time"
            << "Month"
            << "(none)"
            << QStringList{"February 2025|1|01:00:00|1.00|15.0%",
                           "March 2025|3|05:30:00|5.50|82.5%", "(undated)|1|00:10:00|0.17|2.5%",
                           "TOTAL|5|06:40:00|6.67|"}
            << "";
    }

    void the_table_sums_the_period_and_keeps_total_last() {
        QFETCH(QString, period);
        QFETCH(QString, group);
        QFETCH(QString, then);
        QFETCH(QStringList, rows);
        QFETCH(QString, note);
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        fixture.write_log("Bakery.txt", BAKERY);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        // The three choices follow one another without waiting. Only the table after the last one
        // is compared, by rows_of(), which settles first.
        choose(window, "period_box", period);
        choose(window, "group_box", group);
        choose(window, "then_box", then);
        QCOMPARE(rows_of(window), rows);
        QCOMPARE(note_of(window), note);

        // Sorted by time, largest first: TOTAL stays the last row.
        QTreeView* tree = tree_of(window);
        const QAbstractItemModel* model = model_of(window);
        // The telling direction: TOTAL has the largest time of all, so an ordinary descending sort
        // would move it to the top.
        tree->sortByColumn(2, Qt::DescendingOrder);
        const int last = model->rowCount() - 1;
        QCOMPARE(model->index(last, 0).data().toString(), QString("TOTAL"));
        // Stops short of the last row, because TOTAL's larger figure would break the descending
        // order.
        for (int i = 1; i < last; ++i)
            QVERIFY(model->index(i - 1, 2).data(REPORT_SORT_ROLE).toLongLong() >=
                    model->index(i, 2).data(REPORT_SORT_ROLE).toLongLong());
        tree->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(model->index(last, 0).data().toString(), QString("TOTAL"));
    }

    void custom_dates_are_typed_in_the_logs_day_form_and_tab_reaches_every_control() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QDateEdit* from = part<QDateEdit>(window, "from_edit");
        // Outside "Custom" the fields are locked but still show the limits of the period. For
        // "This month" that is the whole month up to the 31st, although the clock stands at the
        // 5th.
        QVERIFY(!from->isEnabled());
        QCOMPARE(from->text(), QString("01-03-25"));
        QCOMPARE(part<QDateEdit>(window, "to_edit")->text(), QString("31-03-25"));
        choose(window, "period_box", "Custom");
        QVERIFY(from->isEnabled());
        from->setFocus();
        // With the day section selected the typed digits replace only the day: 01-03-25 becomes
        // 04-03-25.
        from->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(from, "04");
        QCOMPARE(from->date(), QDate(2025, 3, 4));
        // From the 4th on only the night session is left, whole at three hours. The sessions of 3
        // March and 27 February start too early, and the undated line has no day to fall into the
        // span.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|1|03:00:00|3.00|"));

        window->activateWindow();
        // Keyboard focus exists only in an active window; without the wait focusWidget() could
        // still be null.
        QVERIFY(QTest::qWaitForWindowActive(window));
        part<QComboBox>(window, "period_box")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // Within a date field Tab first moves from day to month to year.
        for (int i = 0; i < 30 && !reached.contains("report_tree"); ++i) {
            QVERIFY(QApplication::focusWidget());
            // The name is noted before Tab is sent, so the starting control is in the list too.
            // The loop ends once the tree has been reached; its limit of 30 steps stops a tab
            // order that never gets there.
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // A date field is noted once for each of its sections. Only the first mention is kept, so
        // the order in which the controls were reached is preserved.
        reached.removeDuplicates();
        QCOMPARE(reached,
                 QStringList({"period_box", "from_edit", "to_edit", "log_box", "group_box",
                              "then_box", "report_refresh_button", "report_copy_button",
                              "export_csv_button", "export_sessions_button", "report_tree"}));
    }

    void every_stored_session_and_refresh_reads_the_logs_again() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        fixture.write_log("Project.txt", EARLIER);
        QDir().mkpath(appdata_folder(fixture));
        // The autosave has to be on disk before start(), since the recovery window is offered for
        // what the program finds there as it starts.
        write_bytes(autosave_path(fixture), PROJECT_AUTOSAVE);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        // Acme gives two sessions of five hours in March, so the earlier session in Project adds
        // the remaining half hour. The recovered session is not counted until it is saved.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|3|05:30:00|5.50|"));

        press(message_window(app, "recovery_window"), "save_session_button");
        // Saving the recovered session adds 01:05:00 without a click on REFRESH.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|4|06:35:00|6.58|"));

        start_session(app, "Acme");
        // The argument is in milliseconds: ten minutes, which take TOTAL from 06:35:00 to
        // 06:45:00.
        fixture.time.advance(600 * 1000);
        stop_timer(app);
        QCOMPARE(rows_of(window).last(), QString("TOTAL|5|06:45:00|6.75|"));

        // Edited in another program: shown at the next refresh.
        fixture.write_log("Acme.txt", ACME + "05-03-25 16:00:00 | 05-03-25 16:30:00 | TIME: "
                                             "00:30:00\n");
        fixture.write_log("Zeta.txt", BAKERY);
        AppFixture::click(part<QPushButton>(window, "report_refresh_button"));
        // The rewritten Acme.txt no longer holds the ten minutes just timed. Acme now has 5:00 +
        // 0:30, Project 0:30 + 1:05 and the new Zeta 0:30, together 07:35:00 in 3 + 2 + 1
        // sessions.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|6|07:35:00|7.58|"));
        // The box of logs must have learnt of Zeta from the same refresh, or it could not be
        // chosen below.
        QVERIFY(part<QComboBox>(window, "log_box")->findText("Zeta") > 0);
        choose(window, "log_box", "Zeta");
        QCOMPARE(rows_of(window),
                 QStringList({"Zeta|1|00:30:00|0.50|100.0%", "TOTAL|1|00:30:00|0.50|"}));
    }

    void a_folder_that_cannot_be_read_is_said_in_the_window() {
        AppFixture fixture;
        App& app = fixture.start();
        QWidget* window = open_report(app);
        // Windows refuses to remove a folder that the opening's reading still lists.
        settle(window);
        QVERIFY(QDir(fixture.log_folder()).removeRecursively());
        AppFixture::click(part<QPushButton>(window, "report_refresh_button"));
        QCOMPARE(note_of(window), QString("❌ Cannot read log folder: No such file or directory"));
        // Rows of the earlier reading must not stay under the error note: what remains is a TOTAL
        // of zero, with its share empty.
        QCOMPARE(rows_of(window), QStringList({"TOTAL|0|00:00:00|0.00|"}));
    }

    void copy_puts_the_shown_table_as_text_and_html() {
        AppFixture fixture;
        // The ampersand tells the two forms apart: it stays as it is in the plain text and must
        // become an entity in the HTML.
        fixture.write_log("Acme & Co.txt", BAKERY);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        // Clicked without settling first, so the copy has to hold the finished table even if the
        // reading begun by opening the window is still going on.
        AppFixture::click(part<QPushButton>(window, "report_copy_button"));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Cells are parted by tabs and every row ends with a line break. TOTAL keeps the tab
        // before its empty share, so all rows have five cells.
        QCOMPARE(data->text(), QString("Log\tSessions\tTime\tHours\tShare\n"
                                       "Acme & Co\t1\t00:30:00\t0.50\t100.0%\n"
                                       "TOTAL\t1\t00:30:00\t0.50\t\n"));
        QVERIFY(data->html().contains("<tr><td>Acme &amp; Co</td><td>1</td><td>00:30:00</td>"));
    }

    void both_exports_write_through_the_atomic_save_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("the table") << "export_csv_button"
                                   << "Pellomar report 01-03-25 to 31-03-25.csv";
        QTest::newRow("the sessions") << "export_sessions_button"
                                      << "Pellomar sessions 01-03-25 to 31-03-25.csv";
    }

    void both_exports_write_through_the_atomic_save() {
        QFETCH(QString, button);
        QFETCH(QString, suggested);
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QPushButton* export_button = part<QPushButton>(window, qPrintable(button));

        // Cancelled: nothing written.
        const QString out = fixture.home() + "/out.csv";
        // No save path has been set yet, so the file dialog answers as if cancelled. The suggested
        // name is recorded all the same, which is how the next check can see it.
        AppFixture::click(export_button);
        QCOMPARE(fixture.desktop.suggested_save_paths,
                 QList<QString>({fixture.home() + "/Documents/" + suggested}));
        QVERIFY(!QFile::exists(out));

        // The same period as the window's "This month", written out as dates. The groups stay at
        // their defaults, so these have to match the grouping the window opens with.
        ReportRequest request;
        request.log_folder = fixture.log_folder();
        request.span = DateSpan{QDate(2025, 3, 1), QDate(2025, 3, 31)};
        QByteArray expected;
        if (button == "export_csv_button") {
            expected = report_csv(run_report(request));
        } else {
            // The sessions are put together row by row after a header, from the same request,
            // where the table comes from a finished report.
            expected = session_csv_header();
            for_each_report_session(
                request, [&](const ReportSession& s) { expected += session_csv_row(s); });
        }
        // Both files begin with the UTF-8 byte order mark. It is checked on the expected bytes
        // because the comparison with the written file would also pass if both lacked it.
        QVERIFY(expected.startsWith("\xEF\xBB\xBF"));
        // Over a link: the link is replaced, its target stays as it was.
        const QString target = fixture.home() + "/target.csv";
        write_bytes(target, "mine");
        // Making the link may fail on Windows, and the test then goes on without it. Elsewhere it
        // must succeed, or the check on the target would prove nothing.
        QVERIFY(QFile::link(target, out) || QSysInfo::productType() == "windows");
        fixture.desktop.save_path = out;
        AppFixture::click(export_button);
        // The bytes as they are: read_bytes would take Windows' CR LF for LF.
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
        // A save that opened the chosen name and wrote to it would follow the link and overwrite
        // these bytes.
        QCOMPARE(read_bytes(target), QByteArray("mine"));
        QVERIFY(note_of(window).startsWith("✅ Saved out.csv"));

        // Refused (a folder stands there): the reason shown, nothing left beside it.
        const QStringList before = folder_entries(fixture.home());
        fixture.desktop.save_path = fixture.home() + "/Documents";
        AppFixture::click(export_button);
        QVERIFY2(note_of(window).startsWith("❌ Documents not saved: "),
                 qPrintable(note_of(window)));
        QCOMPARE(folder_entries(fixture.home()), before);
    }

    void the_model_is_the_report_under_every_sort_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("then");
        QTest::newRow("by log then day") << "Log"
                                         << "Day";
        QTest::newRow("by day then log") << "Day"
                                         << "Log";
        QTest::newRow("by month then week") << "Month"
                                            << "Week";
        // The case without children: the report has one group, so every row must be childless and
        // unexpanded.
        QTest::newRow("by week alone") << "Week"
                                       << "(none)";
        QTest::newRow("by day then note") << "Day"
                                          << "Note";
        QTest::newRow("by note then log") << "Note"
                                          << "Log";
    }

    // The report held by the model is the yardstick. It is first matched with a separate run over
    // the same logs; then, for five columns in both directions, the shown rows must be exactly its
    // rows, with keys in order, TOTAL last and each child under its own parent.
    void the_model_is_the_report_under_every_sort() {
        QFETCH(QString, group);
        QFETCH(QString, then);
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        // Repeating Acme's lines gives days, weeks and months that hold more than one log, so the
        // second level has something to sort. It also leaves a TOTAL line in the middle of the
        // file.
        fixture.write_log("Bakery.txt", BAKERY + ACME);
        // Ten seconds round to 0.00 hours, and the other session crosses midnight from a Sunday to
        // a Monday. The notes run against the dates, z before a, so sorting by note differs from
        // sorting by time.
        fixture.write_log("Zeta.txt",
                          "01-01-25 09:00:00 | 01-01-25 09:00:10 | TIME: 00:00:10 | Note: z\n"
                          "09-02-25 23:00:00 | 10-02-25 01:00:00 | TIME: 02:00:00 | Note: a\n");
        App& app = fixture.start();
        QWidget* window = open_report(app);
        choose(window, "period_box", "All time");
        choose(window, "group_box", group);
        choose(window, "then_box", then);
        settle(window);
        const ReportModel* model = model_of(window);
        // Refers to the report the model holds now. No choice is made after this point, so no new
        // reading replaces it while the loops use it.
        const Report& report = *model->report();
        // All time runs from the first day of any log to the last of any: here the first is in
        // the last log, the last in the first.
        QCOMPARE(part<QDateEdit>(window, "from_edit")->date(), QDate(2025, 1, 1));
        QCOMPARE(part<QDateEdit>(window, "to_edit")->date(), QDate(2025, 3, 5));
        QCOMPARE(report_csv(report),
                 report_csv(run_report(report_request(fixture, report.groups))));
        QTreeView* tree = tree_of(window);
        for (int column = 0; column < 5; ++column)
            for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
                tree->sortByColumn(column, order);
                const QString sort = QString("column %1 %2").arg(column).arg(int(order));
                const Shown top = shown_block(model, {}, column, true);
                QVERIFY2(in_order(top.keys, order), qPrintable(sort));
                // Rows with equal keys have no fixed order among themselves, so the contents are
                // compared without regard to order. The order itself was checked through the keys.
                QCOMPARE(sorted(top.rows), sorted(report_block(report, report.rows, 0)));
                // Ascending by label is the report's own order, so here the exact sequence is
                // required.
                if (column == 0 && order == Qt::AscendingOrder)
                    QCOMPARE(top.rows, report_block(report, report.rows, 0));
                const QModelIndex total = model->index(model->rowCount() - 1, 0);
                QCOMPARE(total.data().toString(), QString("TOTAL"));
                QVERIFY(total.data(Qt::FontRole).value<QFont>().bold());
                QCOMPARE(model->rowCount(total), 0);
                for (int i = 0; i < model->rowCount() - 1; ++i) {
                    const QModelIndex parent = model->index(i, 0);
                    // After a sort the position no longer matches the place in the report.
                    // row_of() leads back from the shown row to its own report row, and the
                    // children are compared with that one.
                    const ReportRow& row = *model->row_of(parent);
                    // With a single group, index(0, 0, parent) is itself invalid because there are
                    // no children, and so is its parent; hence the empty index on the other side.
                    QCOMPARE(model->parent(model->index(0, 0, parent)),
                             report.groups.size() > 1 ? parent : QModelIndex());
                    const Shown children = shown_block(model, parent, column, false);
                    QVERIFY2(in_order(children.keys, order), qPrintable(sort));
                    QCOMPARE(sorted(children.rows),
                             sorted(report_block(report, children_of(report, row), 1)));
                    // Small enough to be opened, and kept open through every sort.
                    QCOMPARE(tree->isExpanded(parent), report.groups.size() > 1);
                }
            }
    }

    void many_children_are_left_closed_for_the_user_to_open() {
        AppFixture fixture;
        write_years(fixture, 2, 3000);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        choose(window, "period_box", "All time");
        choose(window, "then_box", "Day");
        settle(window);
        const ReportModel* model = model_of(window);
        // Each log has one session on each of 3000 days, so grouping by log and then day gives
        // every top row 3000 children, too many to open unasked.
        QCOMPARE(model->rowCount(model->index(0, 0)), 3000);
        QVERIFY(!tree_of(window)->isExpanded(model->index(0, 0)));
        choose(window, "group_box", "Month");
        choose(window, "then_box", "Log");
        settle(window);
        // Turned round, a month has just the two logs as children, and the rows are opened again.
        // The closed state belongs to the size of the table, not to the window.
        QVERIFY(tree_of(window)->isExpanded(model->index(0, 0)));
    }

    void a_newer_choice_cancels_the_older_reading() {
        AppFixture fixture;
        write_years(fixture, 8, 3000);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        settle(window);
        int shown = 0;
        // Connected only after the opening's reading has settled, so its reset is not counted.
        connect(model_of(window), &QAbstractItemModel::modelReset, [&shown] { ++shown; });
        choose(window, "period_box", "All time");
        choose(window, "group_box", "Month");
        // Read without waiting, to show that a reading is under way when the next choice replaces
        // it.
        QCOMPARE(note_of_now(window), QString("Reading…"));
        choose(window, "group_box", "Week");
        settle(window);
        // Three choices but a single reset: the readings for the first two were dropped before
        // they reached the model, so no older table flashed up or overwrote the newest.
        QCOMPARE(shown, 1);
        QCOMPARE(model_of(window)->headerData(0, Qt::Horizontal).toString(), QString("Week"));
        // 8 logs of 3000 one-hour sessions. A reading cut short or mixed with an older one would
        // not give the full 24000.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|24000|24000:00:00|24000.00|"));
        QCOMPARE(part<QDateEdit>(window, "from_edit")->date(), QDate(2000, 1, 1));
    }

    void the_window_answers_while_it_reads() {
        AppFixture fixture;
        write_years(fixture, 20, 8000);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        choose(window, "period_box", "All time");
        choose(window, "then_box", "Day");
        // The readings started by the choices have to be over, so that "Reading…" below can come
        // only from the refresh.
        settle(window);
        // An event posted once the reading has started is handled before it ends.
        bool handled = false;
        QString note;
        // Queued before the click, yet it must run while the reading started by the click is still
        // going on. A window that read the logs inside the click would have finished by then and
        // would leave handled false.
        call_later(window, 0, [&] {
            handled = report_window_reading(window);
            note = note_of_now(window);
        });
        AppFixture::click(part<QPushButton>(window, "report_refresh_button"));
        settle(window);
        QVERIFY(handled);
        QCOMPARE(note, QString("Reading…"));
        QCOMPARE(rows_of(window).last(), QString("TOTAL|160000|160000:00:00|160000.00|"));
    }

    void a_hidden_window_reads_the_logs_when_it_shows_again() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QCOMPARE(rows_of(window).last(), QString("TOTAL|2|05:00:00|5.00|"));
        window->showMinimized();
        start_session(app, "Acme");
        fixture.time.advance(600 * 1000);
        stop_timer(app);
        // Asked before rows_of(), which would wait for a reading and so hide the fact that one had
        // been started.
        QVERIFY(!report_window_reading(window));
        // The stored session is on disk, but a minimized window keeps showing the old figures.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|2|05:00:00|5.00|"));
        window->showNormal();
        // Showing the window again is enough, without REFRESH: the ten minutes bring 05:00:00 to
        // 05:10:00, or 5.17 hours.
        QCOMPARE(rows_of(window).last(), QString("TOTAL|3|05:10:00|5.17|"));
    }

    void the_notes_come_back_after_copy_and_export_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy") << "report_copy_button"
                              << "✅ The table is on the clipboard";
        QTest::newRow("export") << "export_csv_button"
                                << "✅ Saved out.csv";
    }

    void the_notes_come_back_after_copy_and_export() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        const QString undated = "⚠️ 1 session without a readable start is not in this period";
        QCOMPARE(note_of(window), undated);
        // Set for both rows, though only the export asks for a path.
        fixture.desktop.save_path = fixture.home() + "/out.csv";
        AppFixture::click(part<QPushButton>(window, qPrintable(button)));
        QCOMPARE(note_of(window), message);
        // Stops 100 ms before the message is due to go; the next step ends 100 ms after it. The
        // two checks together pin the duration to within that window.
        fixture.time.advance(TEMPORARY_STATUS_MS - 100);
        QCOMPARE(note_of(window), message);
        fixture.time.advance(200);
        // The note belongs to the table and is still true, so it must return; an empty label would
        // lose the warning.
        QCOMPARE(note_of(window), undated);
    }

    void copy_and_the_csv_guard_a_name_a_spreadsheet_would_run() {
        AppFixture fixture;
        fixture.write_log("=1+1.txt", BAKERY);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        settle(window);
        AppFixture::click(part<QPushButton>(window, "report_copy_button"));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // A cell that begins with an equals sign is taken for a formula when pasted into a
        // spreadsheet. The apostrophe in front makes it plain text, and it is needed in both
        // forms, since the program pasted into picks one of them.
        QVERIFY2(data->text().contains("\n'=1+1\t1\t"), qPrintable(data->text()));
        QVERIFY2(data->html().contains("<td>'=1+1</td>"), qPrintable(data->html()));
        QVERIFY(!data->html().contains("<td>=1+1"));
    }

    void the_window_exports_in_the_csv_form_of_a_decimal_comma_locale() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        // A default-constructed QLocale is the current default, so it has to be taken before
        // setDefault() changes it.
        const QLocale before;
        // Set before the program starts, so that window and export both run under the German
        // locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        App& app = fixture.start();
        QWidget* window = open_report(app);
        settle(window);
        const QString out = fixture.home() + "/out.csv";
        fixture.desktop.save_path = out;
        AppFixture::click(part<QPushButton>(window, "export_csv_button"));
        // The default locale is shared by the whole process. It is put back as soon as the file is
        // written, before any check that could leave the test.
        QLocale::setDefault(before);
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
                 report_csv(*model_of(window)->report(), CsvForm::decimal_comma));
        // Spelled out once, because the comparison above uses the same function on both sides.
        // Five hours are 18000 seconds; with the comma as decimal sign, the fields are parted by
        // semicolons.
        QVERIFY(report_csv(*model_of(window)->report(), CsvForm::decimal_comma)
                    .contains("Acme;2;18000;05:00:00;5,00\r\n"));
    }

    void the_window_and_the_command_give_the_same_numbers() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        fixture.write_log("Bakery.txt", BAKERY);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        choose(window, "period_box", "All time");
        choose(window, "group_box", "Week");
        choose(window, "then_box", "Log");
        QProcess command;
        // The command runs as a process of its own, without the fixture's clock. The period "all"
        // does not depend on today's date, so both sides cover the same sessions.
        command.start(PELLOMAR_REPORT_EXECUTABLE, {"--folder", fixture.log_folder(), "--period",
                                                   "all", "--by", "week,log", "--format", "csv"});
        QVERIFY(command.waitForFinished(20000));
        QCOMPARE(command.exitCode(), 0);
        // Week, Log, Sessions, Seconds, Time, Hours against the leaves of the window's tree.
        QStringList from_command;
        // The first mid() drops the three bytes of the byte order mark, the second the header
        // line.
        for (const QByteArray& line : command.readAllStandardOutput().mid(3).split('\n').mid(1)) {
            const QList<QByteArray> fields = line.trimmed().split(',');
            // The text after the last line break splits into a single field and is skipped here.
            // The week in field 0 and the seconds in field 3 have no place in the window's rows
            // and are left out.
            if (fields.size() == 6)
                from_command << QString::fromUtf8(fields[1] + "|" + fields[2] + "|" + fields[4] +
                                                  "|" + fields[5]);
        }
        QStringList from_window;
        for (const QString& row : rows_of(window)) {
            // Keeps label, sessions, time and hours. The share is cut off because the command's
            // lines have none.
            QStringList cells = row.split('|').mid(0, 4);
            // In the command's output TOTAL has an empty log field, so its label is emptied to
            // match. Week rows are not indented and are passed over: the command lists only the
            // logs within them.
            if (cells[0] == "TOTAL")
                cells[0] = "";
            else if (!cells[0].startsWith("  "))
                continue;
            from_window << cells.join('|').trimmed();
        }
        // Acme in the February week, Acme and Bakery in the March week, Acme undated, and TOTAL.
        // Fixing the number keeps two empty lists from passing as equal; the comparison after it
        // also demands the same order.
        QCOMPARE(from_window.size(), 5);
        QCOMPARE(from_command, from_window);
    }

    // A sync's conflict copy is read with its log as one: the shared line once, and a note.
    void a_conflict_copy_is_counted_once_and_noted() {
        AppFixture fixture;
        fixture.write_log("Bakery.txt", BAKERY);
        // Takes Bakery's first line with its line break, leaves out the TOTAL line and adds an
        // hour on the 6th. Read as two separate logs, the files would give three sessions and
        // 02:00:00; with the shared line counted once they give two and 01:30:00.
        fixture.write_log("Bakery (conflict 2025-03-06).txt",
                          BAKERY.first(BAKERY.indexOf('\n') + 1) +
                              "06-03-25 08:00:00 | 06-03-25 09:00:00 | TIME: 01:00:00\n");
        App& app = fixture.start();
        QWidget* window = open_report(app);
        choose(window, "period_box", "All time");
        choose(window, "group_box", "Log");
        choose(window, "then_box", "(none)");
        QCOMPARE(rows_of(window),
                 (QStringList{"Bakery|2|01:30:00|1.50|100.0%", "TOTAL|2|01:30:00|1.50|"}));
        QCOMPARE(note_of(window),
                 QString("⚠️ Bakery has 1 conflict copies from a sync: counted "
                         "once with it until merged"));
    }
};

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
