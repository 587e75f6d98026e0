/*
 * Builds the Report window, turns the state of its controls into a request, reads the logs for it
 * on a worker thread, and shows, copies or exports the result. A change to a control goes through
 * on_change to start_reading, which hands a job to read_on_thread; the finished job comes back to
 * the GUI thread in apply_reading, which fills the model and the note. State lives in one
 * ReportReadings object, a child of the window that the functions find again by name, as they do
 * the controls. COPY and the exports call finish_reading first, so they wait for a pending job.
 * Widgets, the list of jobs and the newest job are touched on the GUI thread alone.
 */
#include "report_window.h"

#include "app_state.h"
#include "atomic_save.h"
#include "freed_memory.h"
#include "guard.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "report.h"
#include "report_model.h"
#include "report_output.h"
#include "status_line.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace pellomar {

namespace {

// The text is UTF-8 and is turned into a QString when the box is filled.
struct PeriodChoice {
    const char* text;
    ReportPeriod period;
};

// A place in this array is also the place in the period box: chosen_period uses the box's index
// here directly. Moving a line means DEFAULT_PERIOD has to move with it; counting from 0, "This
// month" stands at 4.
const PeriodChoice PERIODS[] = {
    {"Today", ReportPeriod::today},           {"Yesterday", ReportPeriod::yesterday},
    {"This week", ReportPeriod::this_week},   {"Last week", ReportPeriod::last_week},
    {"This month", ReportPeriod::this_month}, {"Last month", ReportPeriod::last_month},
    {"This year", ReportPeriod::this_year},   {"Last year", ReportPeriod::last_year},
    {"All time", ReportPeriod::all_time},     {"Custom", ReportPeriod::custom}};
constexpr int DEFAULT_PERIOD = 4; // This month

// The order offered in both grouping boxes. Each item carries its enum value as an int, so the
// choice is read back from the item's data and not from its place, which shifts in the second box.
const ReportGroup GROUPS[] = {ReportGroup::log, ReportGroup::day, ReportGroup::week,
                              ReportGroup::month, ReportGroup::note};

// First item of the log box and, unlike the logs after it, without item data; index 0 is what
// means no log is singled out.
const QString ALL_LOGS = QStringLiteral("All logs");
const QString NO_SECOND_GROUP = QStringLiteral("(none)");
const QString CSV_FILTER = QStringLiteral("CSV files (*.csv)");

// Few enough children to open every first-level row at once, as a reader takes in at a glance.
constexpr qsizetype OPEN_CHILDREN_AT_MOST = 5000;
const QString READING_NOTE = QStringLiteral("Reading…");
// A report whose memory is worth handing back to the system once it is let go.
constexpr size_t LARGE_REPORT_ROWS = 20000;

// The readings of one window: each on a thread of its own, the newest one shown and every older
// one cancelled. Its end joins them all, so no reading outlives the window.
class ReportReadings : public QObject {
  public:
    // Shared by the list of jobs, the thread's function and the queued call that reports its end,
    // so it stays alive until the last of them lets go. The request is filled before the thread
    // starts; the results are read on the GUI thread only after a join, so they need no lock.
    struct Job {
        ReportRequest request;
        int column = GROUP_COLUMN;
        Qt::SortOrder order = Qt::AscendingOrder;
        // The one member written by the GUI thread while the reading runs, hence atomic. The
        // request carries its address to the reading.
        std::atomic<bool> cancelled{false};
        std::thread thread;
        // Set by the reading's thread before it says it is done.
        std::shared_ptr<const Report> report;
        ReportOrder report_order;
        std::optional<QString> failure;
        QStringList log_names;
        // Set once the job has been shown, since both finish_reading and the job's own queued call
        // can bring it to apply_reading.
        bool applied = false;
    };

    // The window is the parent, so this object is destroyed with it; the object name is what
    // readings_of searches for.
    ReportReadings(App& app, QWidget* window) : QObject(window), app(app), window(window) {
        setObjectName(QStringLiteral("report_readings"));
    }

    // Cancels every job before joining the first, so they all wind down at the same time and the
    // wait is not the sum of them. The joins come before the list is cleared because destroying a
    // std::thread that is still joinable ends the process.
    ~ReportReadings() override {
        for (const auto& job : jobs)
            job->cancelled = true;
        for (const auto& job : jobs)
            if (job->thread.joinable())
                job->thread.join();
        // Memory back to what it was before the window opened.
        jobs.clear();
        latest.reset();
        // The model is a child of this object and is deleted by the QObject destructor, which runs
        // after this body, so it can still be emptied here. The memory is handed back only once
        // the jobs and the model have let go of their reports.
        model->set_report(nullptr, {});
        return_freed_memory();
    }

    App& app;
    QWidget* window;
    // Set by build_report_window right after this object is made; owned through QObject
    // parenthood.
    ReportModel* model = nullptr;
    // Jobs not yet joined, including cancelled ones. apply_reading takes each out when it ends.
    std::vector<std::shared_ptr<Job>> jobs;
    // The job whose report is still awaited; null when none is. report_window_reading answers from
    // this.
    std::shared_ptr<Job> latest;
    // Why the report shown could not be read.
    std::optional<QString> failure;
    // The notes of the report shown, brought back after a message of COPY or an export.
    QString notes;
    QString notes_colour;
    // The pending timer that brings the notes back, 0 once it has fired.
    TimerHandle notes_back = 0;
    // A change to a log while the window was hidden: read when it shows again.
    bool stale = false;
};

// Finds a control by its object name, at any depth below the window. The result is null for an
// unknown name or another widget type, and callers use it unchecked, so a name changed in
// build_report_window must be changed in each lookup too.
template <class Widget> Widget* part(QWidget* window, const char* name) {
    return window->findChild<Widget*>(QLatin1String(name));
}

QComboBox* combo_box(QWidget* window, const char* name, const QString& accessible_name) {
    auto* box = new QComboBox(window);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessible_name);
    box->setFont(calibri(11));
    return box;
}

QDateEdit* date_edit(QWidget* window, const char* name, const QString& accessible_name) {
    auto* edit = new QDateEdit(window);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible_name);
    edit->setFont(calibri(11));
    // The log's own day form; its two-digit years are 2000 to 2099.
    edit->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    edit->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    edit->setCalendarPopup(true);
    return edit;
}

// Reached with Tab but not focused by a click, so clicking it leaves the keyboard focus where it
// was.
QPushButton* report_button(QWidget* window, const char* name, const QString& text,
                           const QString& background) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QLatin1String(name));
    const QFont font = calibri(9, true);
    button->setFont(font);
    button->setFocusPolicy(Qt::TabFocus);
    // At least sixteen characters wide, so short texts give buttons of one width, and wider when
    // the text needs it. With 112 pixels for the sixteen characters and a hint of 150, the minimum
    // becomes 162.
    button->setMinimumWidth(std::max(character_width(font, 16), button->sizeHint().width()) + 12);
    button->setFixedHeight(QFontMetrics(font).height() + 18);
    set_colors(button, background, QStringLiteral("black"));
    return button;
}

QLabel* field_label(QWidget* window, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, window);
    label->setFont(calibri(12));
    label->setBuddy(buddy);
    return label;
}

// A box without a current item gives index -1, which would read before the array; it counts as the
// default period instead.
ReportPeriod chosen_period(QWidget* window) {
    const int index = part<QComboBox>(window, "period_box")->currentIndex();
    return PERIODS[index < 0 ? DEFAULT_PERIOD : index].period;
}

// One or two groups, the outer level first. "(none)" carries no item data, so its QVariant is
// invalid and nothing is added; a size above 1 is what the rest of the code takes to mean a nested
// table.
std::vector<ReportGroup> chosen_groups(QWidget* window) {
    std::vector<ReportGroup> groups{
        ReportGroup(part<QComboBox>(window, "group_box")->currentData().toInt())};
    const QVariant second = part<QComboBox>(window, "then_box")->currentData();
    if (second.isValid())
        groups.push_back(ReportGroup(second.toInt()));
    return groups;
}

// "(none)" and the groups other than the first; the choice kept where it still can be.
void fill_then_box(QWidget* window) {
    QComboBox* then_box = part<QComboBox>(window, "then_box");
    const QVariant kept = then_box->currentData();
    const auto first = ReportGroup(part<QComboBox>(window, "group_box")->currentData().toInt());
    // Clearing and refilling change the current item, and each such change would otherwise start a
    // reading through the box's signal.
    const QSignalBlocker quiet(then_box);
    then_box->clear();
    then_box->addItem(NO_SECOND_GROUP);
    for (const ReportGroup group : GROUPS)
        if (group != first)
            then_box->addItem(group_heading(group), int(group));
    // Starting from log then day, a change of the first group to week gives (none), log, day,
    // month, note, and day is found at 2. A change to day itself removes it from the list,
    // findData gives -1, and the box falls back to "(none)".
    const int index = kept.isValid() ? then_box->findData(kept) : 0;
    then_box->setCurrentIndex(index < 0 ? 0 : index);
}

// The logs there are now; the chosen one kept while it exists.
void fill_log_box(QWidget* window, const QStringList& names) {
    QComboBox* log_box = part<QComboBox>(window, "log_box");
    // Index 0 is "All logs" and -1 an empty box; both leave this empty, which selects the first
    // item again.
    const QString kept = log_box->currentIndex() > 0 ? log_box->currentText() : QString();
    const QSignalBlocker quiet(log_box);
    log_box->clear();
    log_box->addItem(ALL_LOGS);
    for (const QString& name : names)
        log_box->addItem(name, name);
    // Searched by item data and not by text, so a log that happens to be called "All logs" is told
    // apart from the first item, which has no data.
    const int index = kept.isEmpty() ? 0 : log_box->findData(kept);
    log_box->setCurrentIndex(index < 0 ? 0 : index);
}

// The signals are held back because dateChanged starts a reading while Custom is chosen; dates
// filled in by the program must not count as the user's edit.
void set_dates(QWidget* window, QDate from, QDate to) {
    QDateEdit* from_edit = part<QDateEdit>(window, "from_edit");
    QDateEdit* to_edit = part<QDateEdit>(window, "to_edit");
    const QSignalBlocker quiet_from(from_edit);
    const QSignalBlocker quiet_to(to_edit);
    from_edit->setDate(from);
    to_edit->setDate(to);
}

// Copies the controls' state into plain values on the GUI thread, so a reading needs no widget. An
// empty log means all logs, and a request without a span means all time. The cancel flag is not
// set here; start_reading adds it for its own job.
ReportRequest request_of(App& app, QWidget* window) {
    ReportRequest request;
    request.log_folder = app.storage.LOG_FOLDER;
    request.first_day_of_week = QLocale().firstDayOfWeek();
    request.groups = chosen_groups(window);
    const QComboBox* log_box = part<QComboBox>(window, "log_box");
    if (log_box->currentIndex() > 0)
        request.log = log_box->currentData().toString();
    // For a fixed period the edits already hold its dates, as start_reading writes them before it
    // asks for the request.
    if (chosen_period(window) != ReportPeriod::all_time)
        request.span = DateSpan{part<QDateEdit>(window, "from_edit")->date(),
                                part<QDateEdit>(window, "to_edit")->date()};
    return request;
}

void show_note(QWidget* window, const QString& text, const QString& colour) {
    QLabel* note = part<QLabel>(window, "report_note_label");
    note->setText(text);
    // Read out as it stands, also when there is nothing to say.
    note->setAccessibleName(text.isEmpty() ? QStringLiteral("No notes") : text);
    set_text_color(note, colour);
}

// Found by its name: a class without a meta-object of its own cannot be found by its type.
ReportReadings* readings_of(QWidget* window) {
    return static_cast<ReportReadings*>(
        window->findChild<QObject*>(QStringLiteral("report_readings"), Qt::FindDirectChildrenOnly));
}

QTreeView* tree_of(QWidget* window) {
    return part<QTreeView>(window, "report_tree");
}

// A note that stays: the report's own, shown again after any message that passes.
void show_lasting_note(QWidget* window, const QString& text, const QString& colour) {
    ReportReadings* readings = readings_of(window);
    readings->notes = text;
    readings->notes_colour = colour;
    show_note(window, text, colour);
}

// A message of COPY or an export, and after it the report's notes again.
void show_passing_note(QWidget* window, const QString& text, const QString& colour) {
    ReportReadings* readings = readings_of(window);
    show_note(window, text, colour);
    Scheduler& scheduler = readings->app.seams.scheduler;
    // A second message within the delay starts the wait anew; otherwise the first one's timer
    // would wipe it early.
    scheduler.cancel(readings->notes_back);
    // The scheduler belongs to the app and can fire after the window is gone; the guarded pointer
    // is null by then.
    const QPointer<QWidget> alive(window);
    readings->notes_back = scheduler.after(TEMPORARY_STATUS_MS, [alive] {
        if (!alive)
            return;
        ReportReadings* readings = readings_of(alive);
        readings->notes_back = 0;
        // The notes are read when the timer fires and not when it was set, so those kept last are
        // the ones that come back.
        show_note(alive, readings->notes, readings->notes_colour);
    });
}

// Puts a report into the model and sets the tree up for one level or two. The order must have been
// made from this same report, since it consists of indexes into its rows and children.
void show_report(QWidget* window, std::shared_ptr<const Report> report, ReportOrder order) {
    ReportReadings* readings = readings_of(window);
    QTreeView* tree = tree_of(window);
    const bool nested = report->groups.size() > 1;
    // The limit is inclusive: 5000 children are all opened, 5001 leave each row closed until the
    // user opens it.
    const bool open_all = nested && qsizetype(report->children.size()) <= OPEN_CHILDREN_AT_MOST;
    const std::shared_ptr<const Report>& before = readings->model->report();
    // Worked out before set_report, because `before` refers to the model's own pointer and would
    // show the new report afterwards. 15000 rows with 6000 children make 21000 and count as large.
    const bool large_before =
        before && before->rows.size() + before->children.size() > LARGE_REPORT_ROWS;
    readings->model->set_report(std::move(report), std::move(order));
    if (large_before)
        return_freed_memory();
    tree->setRootIsDecorated(nested);
    // Only after the model holds the new rows, as expansion applies to rows the view can already
    // see.
    if (open_all)
        tree->expandAll();
}

// One note to a line, and an empty text when there is nothing to tell. The reversed dates are
// looked for only under Custom, where the user enters both.
QString notes_of(const Report& report, bool custom) {
    QStringList notes;
    if (custom && report.span && report.span->from > report.span->to)
        notes << QStringLiteral("⚠️ From is after To: no day is in this period");
    if (report.undated_left_out > 0)
        notes << QStringLiteral("⚠️ ") + undated_note(report.undated_left_out);
    for (const QString& unreadable : report.unreadable)
        notes << QStringLiteral("❌ Not read: ") + unreadable;
    for (const Report::Conflicted& log : report.conflicted)
        notes << QStringLiteral(
                     "⚠️ %1 has %2 conflict copies from a sync: counted once with it "
                     "until merged")
                     .arg(log.log)
                     .arg(log.copies);
    return notes.join(QLatin1Char('\n'));
}

// A reading that has ended, on the GUI thread: shown when it is the newest, else dropped.
void apply_reading(QWidget* window, const std::shared_ptr<ReportReadings::Job>& job) {
    ReportReadings* readings = readings_of(window);
    // When called from the job's own queued call the thread is at its very end and this returns
    // almost at once. When called from finish_reading it blocks the GUI until the reading is done.
    if (job->thread.joinable())
        job->thread.join();
    // Taken out only after the join, since this may drop the last owner and with it the
    // std::thread.
    std::erase(readings->jobs, job);
    // Drops a reading that a newer one has replaced, and also the late queued call of a job that
    // finish_reading has already shown.
    if (job != readings->latest || job->applied)
        return;
    job->applied = true;
    readings->latest.reset();
    // Kept beyond this call for export_table, which refuses to write when it is set. A reading
    // that succeeded clears it, as its own failure is empty.
    readings->failure = job->failure;
    if (job->failure) {
        // An empty report takes the place of the old one, so figures for an earlier choice do not
        // stay under the error. It keeps the requested groups because the table and its headings
        // are built from them.
        auto empty = std::make_shared<Report>();
        empty->groups = job->request.groups;
        ReportOrder order = report_order(*empty, job->column, job->order);
        show_report(window, std::move(empty), std::move(order));
        show_lasting_note(window, QStringLiteral("❌ ") + *job->failure, REFUSED_COLOUR);
        return;
    }
    fill_log_box(window, job->log_names);
    const Report& report = *job->report;
    const bool custom = chosen_period(window) == ReportPeriod::custom;
    // No span means all time, so the edits could not be filled beforehand; they now get the first
    // and last day found, or today when there is none. The suggested file name is taken from these
    // edits.
    if (!report.span) {
        const QDate today = readings->app.seams.clock.local_now().date();
        set_dates(window, report.first_day.isValid() ? report.first_day : today,
                  report.last_day.isValid() ? report.last_day : today);
    }
    // The order can be moved out because a job is applied only once; the report itself is shared
    // with the model.
    show_report(window, job->report, std::move(job->report_order));
    show_lasting_note(window, notes_of(report, custom),
                      report.unreadable.isEmpty() ? NOTICE_COLOUR : REFUSED_COLOUR);
}

// What a reading's thread does: the log names, the report and its shown order; it never
// touches a widget.
void read_on_thread(ReportReadings::Job& job) {
    // An exception that left a thread's function would end the process, so failures are stored in
    // the job and told by apply_reading.
    try {
        job.log_names = report_log_names(job.request.log_folder);
        // A log gone since the box was filled: all logs, as the box will show.
        if (!job.request.log.isEmpty() && !job.log_names.contains(job.request.log))
            job.request.log.clear();
        auto report = std::make_shared<Report>(run_report(job.request));
        // Sorted here so that a long report does not hold up the GUI thread.
        job.report_order = report_order(*report, job.column, job.order);
        // Set last, when nothing after it can throw: a job ends with either a report or a failure,
        // and apply_reading relies on that when it uses the report without a null check.
        job.report = std::move(report);
    } catch (const LogStoreError& error) {
        job.failure = error.reason();
    } catch (const ReportCancelled&) {
        // An empty text is enough: a reading is cancelled when a newer one takes its place or the
        // window ends, and apply_reading then does not show it.
        job.failure = QString();
    } catch (const std::exception& error) {
        job.failure = QString::fromLocal8Bit(error.what());
    }
}

// The logs read afresh for the window's choice, off the GUI thread; an older reading still
// going is cancelled. The window says "Reading…" until the report is shown.
void start_reading(App& app, QWidget* window) {
    // Runs on the GUI thread and returns without waiting. The table shown before stays in place
    // until apply_reading replaces it.
    ReportReadings* readings = readings_of(window);
    readings->stale = false;
    const ReportPeriod period = chosen_period(window);
    const bool custom = period == ReportPeriod::custom;
    part<QDateEdit>(window, "from_edit")->setEnabled(custom);
    part<QDateEdit>(window, "to_edit")->setEnabled(custom);
    const QDate today = app.seams.clock.local_now().date();
    // Before request_of, which takes the span from these edits. With the two swapped, a change
    // from this month to last month would read this month again.
    if (const auto span = period_dates(period, today, QLocale().firstDayOfWeek()))
        set_dates(window, span->from, span->to);

    // Only asks the older thread to stop. Its job stays in the list until its queued call arrives
    // and it can be joined.
    if (readings->latest)
        readings->latest->cancelled = true;
    auto job = std::make_shared<ReportReadings::Job>();
    job->request = request_of(app, window);
    // Points into the job itself, which the thread's function holds a share of, so the address
    // stays good for as long as the reading uses it.
    job->request.cancelled = &job->cancelled;
    const QHeaderView* header = tree_of(window)->header();
    // The header is a widget, so the column and direction are noted here and the thread sorts from
    // the copies.
    job->column = header->sortIndicatorSection();
    job->order = header->sortIndicatorOrder();
    readings->latest = job;
    readings->jobs.push_back(job);
    // A timer left from an earlier message would otherwise put the old notes over "Reading…".
    app.seams.scheduler.cancel(readings->notes_back);
    show_note(window, READING_NOTE, NOTICE_COLOUR);
    job->thread = std::thread([job, readings] {
        read_on_thread(*job);
        // Delivered only while the window lives: its end joins this thread first.
        QMetaObject::invokeMethod(
            readings,
            [job, readings] {
                // Runs from the event loop and not from a caller that could catch, so it goes
                // through the guard like the handlers do.
                run_guarded(readings->app, [&] { apply_reading(readings->window, job); });
            },
            Qt::QueuedConnection);
    });
}

// The reading under way, waited for and shown: what an export writes is what was chosen.
void finish_reading(QWidget* window) {
    ReportReadings* readings = readings_of(window);
    // A copy and not a reference to `latest`: apply_reading resets that member while it is still
    // using the job.
    if (const std::shared_ptr<ReportReadings::Job> job = readings->latest)
        apply_reading(window, job);
}

// The shown table as rows of texts, headings first, in the shown order: the second level in a
// column of its own, closed rows left out. Names a user typed are guarded as the CSV guards them.
QList<QStringList> shown_table(QWidget* window) {
    const QTreeView* tree = tree_of(window);
    const ReportModel* model = readings_of(window)->model;
    QList<QStringList> rows;
    // With no report yet there are no groups to take headings from, so the list is empty, without
    // even a heading row.
    if (!model->report())
        return rows;
    const std::vector<ReportGroup>& groups = model->report()->groups;
    const bool nested = groups.size() > 1;
    QStringList first;
    for (const ReportGroup group : groups)
        first << group_heading(group);
    for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
        first << model->headerData(column, Qt::Horizontal).toString();
    rows.append(first);
    const auto add = [&](const QModelIndex& index, bool child) {
        QString label = model->data(index).toString();
        // The log's name is taken from the row's key and guarded, in place of the displayed text.
        // TOTAL must be ruled out first, since row_of gives null for it.
        if (!model->is_total(index) && groups[child ? 1 : 0] == ReportGroup::log)
            label = formula_guarded(model->row_of(index)->key.log);
        QStringList cells;
        // A nested table has two label columns and fills one of them per row, so with the four
        // figures a row has six cells; a table of one level has five. The heading row above adds
        // one heading per group, which keeps both in step.
        if (nested)
            cells << (child ? QString() : label) << (child ? label : QString());
        else
            cells << label;
        for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
            cells << model->data(index.siblingAtColumn(column)).toString();
        rows.append(cells);
    };
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex row = model->index(i, GROUP_COLUMN);
        add(row, false);
        if (tree->isExpanded(row))
            for (int j = 0; j < model->rowCount(row); ++j)
                add(model->index(j, GROUP_COLUMN, row), true);
    }
    return rows;
}

// The same rows go out as tab-separated text and as HTML, and the program that pastes takes the
// form it can use.
void copy_table(QWidget* window) {
    finish_reading(window);
    const QList<QStringList> rows = shown_table(window);
    auto* data = new QMimeData;
    data->setText(table_as_tsv(rows));
    data->setHtml(table_as_html(rows));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    show_passing_note(window, QStringLiteral("✅ The table is on the clipboard"), SAVED_COLOUR);
}

// The edits' text has hyphens between day, month and year, so it can stand in a file name. It
// depends on what finish_reading may just have written to the edits, so that call comes first.
QString suggested_path(App& app, QWidget* window, const QString& what) {
    // The Documents folder: the one that holds Pellomar's own.
    const QString documents = QFileInfo(app.storage.BASE_FOLDER).absolutePath();
    return QDir(documents).filePath(QStringLiteral("Pellomar %1 %2 to %3.csv")
                                        .arg(what, part<QDateEdit>(window, "from_edit")->text(),
                                             part<QDateEdit>(window, "to_edit")->text()));
}

// Asks for a file, then has save() write it through the one atomic save, so a failure leaves
// nothing half-written. The window says how it went.
void export_to_file(App& app, QWidget* window, const QString& what, const QString& title,
                    const std::function<void(const QString&)>& save) {
    // The reading under way first: the file is named by its dates, and its message is the last.
    finish_reading(window);
    const QString path = app.seams.desktop.choose_save_path(
        window, title, suggested_path(app, window, what), CSV_FILTER);
    // An empty path means the dialog was cancelled: nothing is written and the note stays as it
    // is.
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // The handlers turn a failed save into a message in the window. A folder that could not be
    // synced still counts as saved, with a caution; a LogStoreError, including one thrown by the
    // save function itself, is told as not saved.
    try {
        save(path);
        show_passing_note(window, QStringLiteral("✅ Saved ") + name, SAVED_COLOUR);
    } catch (const FolderNotSyncedError& error) {
        show_passing_note(window, QStringLiteral("⚠️ Saved %1 (%2)").arg(name, error.reason()),
                          NOTICE_COLOUR);
    } catch (const LogStoreError& error) {
        show_passing_note(window, QStringLiteral("❌ %1 not saved: %2").arg(name, error.reason()),
                          REFUSED_COLOUR);
    }
}

// Spreadsheets of a locale with a decimal comma read its own CSV form by default.
CsvForm window_csv_form() {
    return csv_form_of(QLocale());
}

void export_table(App& app, QWidget* window) {
    export_to_file(app, window, QStringLiteral("report"), QStringLiteral("Export CSV"),
                   [&](const QString& path) {
                       // The report shown, as chosen: one that could not be read leaves the
                       // chosen file alone.
                       finish_reading(window);
                       const ReportReadings* readings = readings_of(window);
                       // Thrown before the save begins and caught in export_to_file, so it appears
                       // as "not saved" with the reading's own reason.
                       if (readings->failure)
                           throw LogStoreError(*readings->failure);
                       // Holds its own share of the report, so it stays whole through the write
                       // whatever the model shows.
                       const std::shared_ptr<const Report> report = readings->model->report();
                       save_file_atomically_with(path, [&](QIODevice& device) {
                           write_report_csv(
                               *report,
                               [&device](QByteArrayView bytes) {
                                   // A short count or -1 both differ from the size asked for.
                                   // Throwing breaks off the save instead of going on with a gap
                                   // in the file.
                                   if (device.write(bytes.data(), bytes.size()) != bytes.size())
                                       throw LogStoreError(device.errorString());
                               },
                               window_csv_form());
                       });
                   });
}

// Unlike export_table this goes by the request and not by the report shown: the controls are read
// again once the path is known.
void export_sessions(App& app, QWidget* window) {
    export_to_file(app, window, QStringLiteral("sessions"), QStringLiteral("Export sessions"),
                   [&](const QString& path) {
                       save_session_csv(request_of(app, window), path, window_csv_form());
                   });
}

// Every control's change reads the logs again, through the guard.
void on_change(App& app, QWidget* window, const std::function<void()>& before = {}) {
    // `before` runs inside the same guard and ahead of the reading, so changes it makes to the
    // controls are part of the request.
    run_guarded(app, [&] {
        if (before)
            before();
        start_reading(app, window);
    });
}

// Reads what changed while the window was hidden or minimised once it shows again.
class ShowWatch : public QObject {
  public:
    using QObject::QObject;

    // The cast holds because the filter is installed on the report window alone. A window shown
    // while still minimised keeps its stale mark until a later state change restores it;
    // start_reading then clears the mark, so one reading follows.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Show || type == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            ReportReadings* readings = readings_of(window);
            if (readings && readings->stale && !window->isMinimized())
                run_guarded(readings->app, [&] { start_reading(readings->app, window); });
        }
        // The event is only observed; returning true would keep it from the window.
        return false;
    }
};

// Builds the window without showing it or reading anything. Controls get their first values before
// their signals are connected, so the setup itself starts no reading; open_report_window starts
// the first one.
QWidget* build_report_window(App& app) {
    auto* window = new QWidget(app.widgets.window, Qt::Window);
    window->setObjectName(QStringLiteral("time_report_window"));
    // Closing destroys the window and with it ReportReadings, which cancels and joins what is
    // still running. The next opening builds a new one with the default choices.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(REPORT_WINDOW_TITLE);
    window->setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));
    window->setFont(calibri(11));
    fill_background(window);

    QComboBox* period_box = combo_box(window, "period_box", QStringLiteral("Period"));
    for (const PeriodChoice& choice : PERIODS)
        period_box->addItem(QString::fromUtf8(choice.text));
    period_box->setCurrentIndex(DEFAULT_PERIOD);
    QDateEdit* from_edit = date_edit(window, "from_edit", QStringLiteral("From"));
    QDateEdit* to_edit = date_edit(window, "to_edit", QStringLiteral("To"));
    QComboBox* log_box = combo_box(window, "log_box", QStringLiteral("Log"));
    log_box->addItem(ALL_LOGS);
    QComboBox* group_box = combo_box(window, "group_box", QStringLiteral("Group by"));
    for (const ReportGroup group : GROUPS)
        group_box->addItem(group_heading(group), int(group));
    QComboBox* then_box = combo_box(window, "then_box", QStringLiteral("Then by"));

    for (QComboBox* box : {period_box, log_box})
        box->setMinimumContentsLength(28);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(field_label(window, QStringLiteral("Period:"), period_box), period_box);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_edit);
    dates->addWidget(field_label(window, QStringLiteral("To:"), to_edit));
    dates->addWidget(to_edit);
    dates->addStretch(1);
    form->addRow(field_label(window, QStringLiteral("From:"), from_edit), dates);
    form->addRow(field_label(window, QStringLiteral("Log:"), log_box), log_box);
    auto* grouping = new QHBoxLayout;
    grouping->addWidget(group_box);
    grouping->addWidget(field_label(window, QStringLiteral("Then by:"), then_box));
    grouping->addWidget(then_box);
    grouping->addStretch(1);
    form->addRow(field_label(window, QStringLiteral("Group by:"), group_box), grouping);

    auto* buttons = new QHBoxLayout;
    QPushButton* refresh_button = report_button(
        window, "report_refresh_button", QStringLiteral("🔄 REFRESH"), QStringLiteral("#30B0FF"));
    QPushButton* copy_button = report_button(window, "report_copy_button", QStringLiteral("📋 COPY"),
                                             QStringLiteral("#B1CDDC"));
    QPushButton* csv_button = report_button(
        window, "export_csv_button", QStringLiteral("💾 EXPORT CSV…"), QStringLiteral("#6AB9D9"));
    QPushButton* sessions_button =
        report_button(window, "export_sessions_button", QStringLiteral("💾 EXPORT SESSIONS…"),
                      QStringLiteral("#6AB9D9"));
    for (QPushButton* button : {refresh_button, copy_button, csv_button, sessions_button})
        buttons->addWidget(button);
    buttons->addStretch(1);

    // Made before the first call that looks it up with readings_of.
    auto* readings = new ReportReadings(app, window);
    auto* tree = new QTreeView(window);
    tree->setObjectName(QStringLiteral("report_tree"));
    tree->setAccessibleName(QStringLiteral("Report table"));
    tree->setFont(calibri(11));
    readings->model = new ReportModel(readings);
    QFont bold = tree->font();
    bold.setBold(true);
    readings->model->set_total_font(bold);
    tree->setModel(readings->model);
    tree->setAlternatingRowColors(true);
    // Lets the view take one row's height for all of them instead of measuring each, which matters
    // with many thousands of rows.
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(false);
    // After setModel, as a resize mode is set on a section and the sections come from the model.
    tree->header()->setSectionResizeMode(GROUP_COLUMN, QHeaderView::Stretch);
    for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
        tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    tree->setStyleSheet(QStringLiteral("QHeaderView::section { background: #D9E3F0; "
                                       "border: 1px solid #9AAECB; padding: 2px 4px; }"));
    // Before sorting is enabled, because enabling it sorts at once by whatever the header
    // indicates. start_reading later takes the column and direction from the same header.
    tree->sortByColumn(GROUP_COLUMN, Qt::AscendingOrder);
    tree->setSortingEnabled(true);
    window->installEventFilter(new ShowWatch(window));

    auto* note = new QLabel(window);
    note->setObjectName(QStringLiteral("report_note_label"));
    note->setFont(calibri(11, true));
    note->setWordWrap(true);
    note->setAccessibleName(QStringLiteral("No notes"));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(15, 12, 15, 12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(tree, 1);
    layout->addWidget(note);
    // Needs the first group box filled, as it leaves out the group chosen there.
    fill_then_box(window);

    QObject::connect(period_box, &QComboBox::currentIndexChanged, window,
                     [&app, window] { on_change(app, window); });
    for (QDateEdit* edit : {from_edit, to_edit})
        QObject::connect(edit, &QDateEdit::dateChanged, window, [&app, window] {
            // Outside Custom the dates follow from the period, so a change to them is no choice of
            // the user's.
            if (chosen_period(window) == ReportPeriod::custom)
                on_change(app, window);
        });
    QObject::connect(log_box, &QComboBox::currentIndexChanged, window,
                     [&app, window] { on_change(app, window); });
    QObject::connect(group_box, &QComboBox::currentIndexChanged, window, [&app, window] {
        // The second box is refilled before the reading starts; otherwise the request could name
        // the same group twice.
        on_change(app, window, [window] { fill_then_box(window); });
    });
    QObject::connect(then_box, &QComboBox::currentIndexChanged, window,
                     [&app, window] { on_change(app, window); });
    QObject::connect(refresh_button, &QPushButton::clicked, window,
                     [&app, window] { on_change(app, window); });
    QObject::connect(copy_button, &QPushButton::clicked, window,
                     [&app, window] { run_guarded(app, [window] { copy_table(window); }); });
    QObject::connect(csv_button, &QPushButton::clicked, window,
                     [&app, window] { run_guarded(app, [&] { export_table(app, window); }); });
    QObject::connect(sessions_button, &QPushButton::clicked, window,
                     [&app, window] { run_guarded(app, [&] { export_sessions(app, window); }); });
    return window;
}

} // namespace

// Null without a main window and when no report window is open. Only direct children are searched,
// which fits the parent given in build_report_window.
QWidget* report_window(App& app) {
    if (!app.widgets.window)
        return nullptr;
    return app.widgets.window->findChild<QWidget*>(QStringLiteral("time_report_window"),
                                                   Qt::FindDirectChildrenOnly);
}

void open_report_window(App& app) {
    // There is one report window at a time. An open one is restored if minimised and brought
    // forward with its choices kept; if a log changed meanwhile, ShowWatch reads it again as it
    // shows.
    if (QWidget* open = report_window(app)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    QWidget* window = build_report_window(app);
    start_reading(app, window);
    center_window_on_main(app, window, REPORT_WINDOW_WIDTH, REPORT_WINDOW_HEIGHT);
    window->activateWindow();
}

void refresh_report_window(App& app) {
    QWidget* window = report_window(app);
    if (!window)
        return;
    // Several changes while the window is out of sight set the same flag, so they cost one reading
    // when it returns. A visible window reads at once, and a reading still under way gives way to
    // the new one.
    if (window->isVisible() && !window->isMinimized())
        start_reading(app, window);
    else
        readings_of(window)->stale = true;
}

// True from the start of a reading until its result is taken up on the GUI thread, so also while a
// finished job waits in the event queue. The window must not be null.
bool report_window_reading(QWidget* window) {
    const ReportReadings* readings = readings_of(window);
    return readings && readings->latest;
}

} // namespace pellomar
