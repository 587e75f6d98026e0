// The Report window on real widgets: one at a time from the View menu, the table and its TOTAL
// row whichever way it is sorted, fresh readings after STOP, recovery and REFRESH, the clipboard,
// both exports through the atomic save, and the same numbers as pellomar-report.
#include "app_state.h"
#include "report.h"
#include "report_output.h"
#include "report_window.h"
#include "session_controller.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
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
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The fixture's clock reads 05-03-25 14:07:09: "This month" is March 2025.
const QByteArray ACME = "03-03-25 09:00:00 | 03-03-25 11:00:00 | TIME: 02:00:00\n"
                        "04-03-25 22:00:00 | 05-03-25 01:00:00 | TIME: 03:00:00\n"
                        "27-02-25 09:00:00 | 27-02-25 10:00:00 | TIME: 01:00:00\n"
                        "?? | 05-03-25 09:00:00 | TIME: 00:10:00\n"
                        "TOTAL: 06:10:00\n";
const QByteArray BAKERY = "05-03-25 08:00:00 | 05-03-25 08:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n";

template <class Widget> Widget* part(QWidget* window, const char* name) {
    Widget* widget = window->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("the Report window has no %s", name);
    return widget;
}

QTreeWidget* tree_of(QWidget* window) {
    return part<QTreeWidget>(window, "report_tree");
}

// Each shown row as "label|sessions|time|hours|share", children after their parent, indented.
QStringList rows_of(QWidget* window) {
    QStringList rows;
    const QTreeWidget* tree = tree_of(window);
    const auto text = [](const QTreeWidgetItem* item, const QString& indent) {
        QStringList cells{indent + item->text(0)};
        for (int column = 1; column < 5; ++column)
            cells << item->text(column);
        return cells.join('|');
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        rows << text(tree->topLevelItem(i), "");
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            rows << text(tree->topLevelItem(i)->child(j), "  ");
    }
    return rows;
}

QString note_of(QWidget* window) {
    return part<QLabel>(window, "report_note_label")->text();
}

void choose(QWidget* window, const char* box, const QString& text) {
    QComboBox* combo = part<QComboBox>(window, box);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

QWidget* open_report(App& app) {
    app.widgets.report_action->trigger();
    return report_window(app);
}

} // namespace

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
        QVERIFY(window->minimumSize() != window->maximumSize());
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#AABFDE"));
        QCOMPARE(part<QComboBox>(window, "period_box")->currentText(), QString("This month"));

        QCOMPARE(open_report(app), window);
        QCOMPARE(app.widgets.window->findChildren<QWidget*>("time_report_window").size(), 1);
        window->close();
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
        QTest::newRow("this month by day then log, the night on both days")
            << "This month"
            << "Day"
            << "Log" << QStringList{"03-03-25 Mon|1|02:00:00|2.00|36.4%", "  Acme|1|02:00:00|2.00|",
                                    "04-03-25 Tue|1|02:00:00|2.00|36.4%", "  Acme|1|02:00:00|2.00|",
                                    "05-03-25 Wed|2|01:30:00|1.50|27.3%", "  Acme|1|01:00:00|1.00|",
                                    "  Bakery|1|00:30:00|0.50|",          "TOTAL|3|05:30:00|5.50|"}
            << "⚠️ 1 session without a readable start is not in this period";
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
        choose(window, "period_box", period);
        choose(window, "group_box", group);
        choose(window, "then_box", then);
        QCOMPARE(rows_of(window), rows);
        QCOMPARE(note_of(window), note);

        // Sorted by time, largest first: TOTAL stays the last row.
        QTreeWidget* tree = tree_of(window);
        tree->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QString("TOTAL"));
        for (int i = 1; i + 1 < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i - 1)->data(2, Qt::UserRole).toLongLong() >=
                    tree->topLevelItem(i)->data(2, Qt::UserRole).toLongLong());
        tree->sortByColumn(2, Qt::AscendingOrder);
        QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QString("TOTAL"));
    }

    void custom_dates_are_typed_in_the_logs_day_form_and_tab_reaches_every_control() {
        AppFixture fixture;
        fixture.write_log("Acme.txt", ACME);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QDateEdit* from = part<QDateEdit>(window, "from_edit");
        QVERIFY(!from->isEnabled());
        QCOMPARE(from->text(), QString("01-03-25"));
        QCOMPARE(part<QDateEdit>(window, "to_edit")->text(), QString("31-03-25"));
        choose(window, "period_box", "Custom");
        QVERIFY(from->isEnabled());
        from->setFocus();
        from->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(from, "04");
        QCOMPARE(from->date(), QDate(2025, 3, 4));
        QCOMPARE(rows_of(window).last(), QString("TOTAL|1|03:00:00|3.00|"));

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        part<QComboBox>(window, "period_box")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // Within a date field Tab first moves from day to month to year.
        for (int i = 0; i < 30 && !reached.contains("report_tree"); ++i) {
            QVERIFY(QApplication::focusWidget());
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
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
        write_bytes(autosave_path(fixture), PROJECT_AUTOSAVE);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QCOMPARE(rows_of(window).last(), QString("TOTAL|3|05:30:00|5.50|"));

        press(message_window(app, "recovery_window"), "save_session_button");
        QCOMPARE(rows_of(window).last(), QString("TOTAL|4|06:35:00|6.58|"));

        start_session(app, "Acme");
        fixture.time.advance(600 * 1000);
        stop_timer(app);
        QCOMPARE(rows_of(window).last(), QString("TOTAL|5|06:45:00|6.75|"));

        // Edited in another program: shown at the next refresh.
        fixture.write_log("Acme.txt", ACME + "05-03-25 16:00:00 | 05-03-25 16:30:00 | TIME: "
                                             "00:30:00\n");
        fixture.write_log("Zeta.txt", BAKERY);
        AppFixture::click(part<QPushButton>(window, "report_refresh_button"));
        QCOMPARE(rows_of(window).last(), QString("TOTAL|6|07:35:00|7.58|"));
        QVERIFY(part<QComboBox>(window, "log_box")->findText("Zeta") > 0);
        choose(window, "log_box", "Zeta");
        QCOMPARE(rows_of(window),
                 QStringList({"Zeta|1|00:30:00|0.50|100.0%", "TOTAL|1|00:30:00|0.50|"}));
    }

    void a_folder_that_cannot_be_read_is_said_in_the_window() {
        AppFixture fixture;
        App& app = fixture.start();
        QWidget* window = open_report(app);
        QVERIFY(QDir(fixture.log_folder()).removeRecursively());
        AppFixture::click(part<QPushButton>(window, "report_refresh_button"));
        QCOMPARE(note_of(window), QString("❌ Cannot read log folder: No such file or directory"));
        QCOMPARE(rows_of(window), QStringList({"TOTAL|0|00:00:00|0.00|"}));
    }

    void copy_puts_the_shown_table_as_text_and_html() {
        AppFixture fixture;
        fixture.write_log("Acme & Co.txt", BAKERY);
        App& app = fixture.start();
        QWidget* window = open_report(app);
        AppFixture::click(part<QPushButton>(window, "report_copy_button"));
        const QMimeData* data = QApplication::clipboard()->mimeData();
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
        AppFixture::click(export_button);
        QCOMPARE(fixture.desktop.suggested_save_paths,
                 QList<QString>({fixture.home() + "/Documents/" + suggested}));
        QVERIFY(!QFile::exists(out));

        ReportRequest request;
        request.log_folder = fixture.log_folder();
        request.span = DateSpan{QDate(2025, 3, 1), QDate(2025, 3, 31)};
        QByteArray expected;
        if (button == "export_csv_button") {
            expected = report_csv(run_report(request));
        } else {
            expected = session_csv_header();
            for_each_report_session(
                request, [&](const ReportSession& s) { expected += session_csv_row(s); });
        }
        QVERIFY(expected.startsWith("\xEF\xBB\xBF"));
        // Over a link: the link is replaced, its target stays as it was.
        const QString target = fixture.home() + "/target.csv";
        write_bytes(target, "mine");
        QVERIFY(QFile::link(target, out) || QSysInfo::productType() == "windows");
        fixture.desktop.save_path = out;
        AppFixture::click(export_button);
        // The bytes as they are: read_bytes would take Windows' CR LF for LF.
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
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
        command.start(PELLOMAR_REPORT_EXECUTABLE, {"--folder", fixture.log_folder(), "--period",
                                                   "all", "--by", "week,log", "--format", "csv"});
        QVERIFY(command.waitForFinished(20000));
        QCOMPARE(command.exitCode(), 0);
        // Week, Log, Sessions, Seconds, Time, Hours against the leaves of the window's tree.
        QStringList from_command;
        for (const QByteArray& line : command.readAllStandardOutput().mid(3).split('\n').mid(1)) {
            const QList<QByteArray> fields = line.trimmed().split(',');
            if (fields.size() == 6)
                from_command << QString::fromUtf8(fields[1] + "|" + fields[2] + "|" + fields[4] +
                                                  "|" + fields[5]);
        }
        QStringList from_window;
        const QTreeWidget* tree = tree_of(window);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = tree->topLevelItem(i);
            for (int j = 0; j < row->childCount(); ++j)
                from_window << QStringList{row->child(j)->text(0), row->child(j)->text(1),
                                           row->child(j)->text(2), row->child(j)->text(3)}
                                   .join('|');
            if (row->text(0) == "TOTAL")
                from_window << QStringList{"", row->text(1), row->text(2), row->text(3)}.join('|');
        }
        QCOMPARE(from_window.size(), 5);
        QCOMPARE(from_command, from_window);
    }

    // A sync's conflict copy is read with its log as one: the shared line once, and a note.
    void a_conflict_copy_is_counted_once_and_noted() {
        AppFixture fixture;
        fixture.write_log("Bakery.txt", BAKERY);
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
