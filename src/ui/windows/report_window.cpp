#include "report_window.h"

#include "app_state.h"
#include "atomic_save.h"
#include "guard.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "report.h"
#include "report_output.h"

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
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace pellomar {

namespace {

struct PeriodChoice {
    const char* text;
    ReportPeriod period;
};

const PeriodChoice PERIODS[] = {
    {"Today", ReportPeriod::today},           {"Yesterday", ReportPeriod::yesterday},
    {"This week", ReportPeriod::this_week},   {"Last week", ReportPeriod::last_week},
    {"This month", ReportPeriod::this_month}, {"Last month", ReportPeriod::last_month},
    {"This year", ReportPeriod::this_year},   {"Last year", ReportPeriod::last_year},
    {"All time", ReportPeriod::all_time},     {"Custom", ReportPeriod::custom}};
constexpr int DEFAULT_PERIOD = 4; // This month

const ReportGroup GROUPS[] = {ReportGroup::log, ReportGroup::day, ReportGroup::week,
                              ReportGroup::month};

const QString ALL_LOGS = QStringLiteral("All logs");
const QString NO_SECOND_GROUP = QStringLiteral("(none)");
const QString CSV_FILTER = QStringLiteral("CSV files (*.csv)");

enum Column { GROUP_COLUMN, SESSIONS_COLUMN, TIME_COLUMN, HOURS_COLUMN, SHARE_COLUMN };
constexpr int SORT_ROLE = Qt::UserRole;
constexpr int TOTAL_ROLE = Qt::UserRole + 1;

// A row that sorts by the numbers behind its texts, and a TOTAL row that stays last whichever
// way a column is sorted.
class ReportItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override {
        const bool total = data(GROUP_COLUMN, TOTAL_ROLE).toBool();
        const bool other_total = other.data(GROUP_COLUMN, TOTAL_ROLE).toBool();
        const QTreeWidget* tree = treeWidget();
        if (total || other_total) {
            const bool ascending =
                !tree || tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            return ascending ? !total && other_total : total && !other_total;
        }
        const int column = tree ? tree->sortColumn() : GROUP_COLUMN;
        return data(column, SORT_ROLE).toLongLong() < other.data(column, SORT_ROLE).toLongLong();
    }
};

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

QPushButton* report_button(QWidget* window, const char* name, const QString& text,
                           const QString& background) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QLatin1String(name));
    const QFont font = calibri(9, true);
    button->setFont(font);
    button->setFocusPolicy(Qt::TabFocus);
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

ReportPeriod chosen_period(QWidget* window) {
    const int index = part<QComboBox>(window, "period_box")->currentIndex();
    return PERIODS[index < 0 ? DEFAULT_PERIOD : index].period;
}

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
    const QSignalBlocker quiet(then_box);
    then_box->clear();
    then_box->addItem(NO_SECOND_GROUP);
    for (const ReportGroup group : GROUPS)
        if (group != first)
            then_box->addItem(group_heading(group), int(group));
    const int index = kept.isValid() ? then_box->findData(kept) : 0;
    then_box->setCurrentIndex(index < 0 ? 0 : index);
}

// The logs there are now; the chosen one kept while it exists.
void fill_log_box(QWidget* window, const QStringList& names) {
    QComboBox* log_box = part<QComboBox>(window, "log_box");
    const QString kept = log_box->currentIndex() > 0 ? log_box->currentText() : QString();
    const QSignalBlocker quiet(log_box);
    log_box->clear();
    log_box->addItem(ALL_LOGS);
    for (const QString& name : names)
        log_box->addItem(name, name);
    const int index = kept.isEmpty() ? 0 : log_box->findData(kept);
    log_box->setCurrentIndex(index < 0 ? 0 : index);
}

void set_dates(QWidget* window, QDate from, QDate to) {
    QDateEdit* from_edit = part<QDateEdit>(window, "from_edit");
    QDateEdit* to_edit = part<QDateEdit>(window, "to_edit");
    const QSignalBlocker quiet_from(from_edit);
    const QSignalBlocker quiet_to(to_edit);
    from_edit->setDate(from);
    to_edit->setDate(to);
}

ReportRequest request_of(App& app, QWidget* window) {
    ReportRequest request;
    request.log_folder = app.storage.LOG_FOLDER;
    request.first_day_of_week = QLocale().firstDayOfWeek();
    request.groups = chosen_groups(window);
    const QComboBox* log_box = part<QComboBox>(window, "log_box");
    if (log_box->currentIndex() > 0)
        request.log = log_box->currentData().toString();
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

ReportItem* add_row(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& label, qint64 order,
                    const ReportFigures& figures, const QString& share) {
    auto* item = parent ? new ReportItem(parent) : new ReportItem(tree);
    const QStringList texts{label, QString::number(figures.sessions),
                            clock_hours_text(figures.seconds), decimal_hours_text(figures.seconds),
                            share};
    const qint64 orders[] = {order, figures.sessions, figures.seconds, figures.seconds,
                             figures.seconds};
    for (int column = GROUP_COLUMN; column <= SHARE_COLUMN; ++column) {
        item->setText(column, texts[column]);
        item->setData(column, SORT_ROLE, orders[column]);
        if (column != GROUP_COLUMN)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

void show_report(QWidget* window, const Report& report) {
    QTreeWidget* tree = part<QTreeWidget>(window, "report_tree");
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    QStringList headings;
    for (const ReportGroup group : report.groups)
        headings << group_heading(group);
    tree->setSortingEnabled(false);
    tree->clear();
    tree->setHeaderLabels({headings.join(QStringLiteral(" / ")), QStringLiteral("Sessions"),
                           QStringLiteral("Time"), QStringLiteral("Hours"),
                           QStringLiteral("Share")});
    qint64 order = 0;
    for (const ReportRow& row : report.rows) {
        ReportItem* item =
            add_row(tree, nullptr, group_label(report.groups[0], row.key, first_day), order++,
                    row.figures, share_text(row.figures.seconds, report.total.seconds));
        for (const ReportRow& child : children_of(report, row))
            add_row(tree, item, group_label(report.groups[1], child.key, first_day), order++,
                    child.figures, QString());
    }
    ReportItem* total = add_row(tree, nullptr, TOTAL_LABEL, order, report.total, QString());
    total->setData(GROUP_COLUMN, TOTAL_ROLE, true);
    QFont bold = tree->font();
    bold.setBold(true);
    for (int column = GROUP_COLUMN; column <= SHARE_COLUMN; ++column)
        total->setFont(column, bold);
    tree->setRootIsDecorated(report.groups.size() > 1);
    tree->expandAll();
    tree->setSortingEnabled(true);
}

// The logs read afresh into the window; the report shown, or nullopt when the folder cannot
// be read (the window then says why).
std::optional<Report> read_report(App& app, QWidget* window) {
    const ReportPeriod period = chosen_period(window);
    const bool custom = period == ReportPeriod::custom;
    part<QDateEdit>(window, "from_edit")->setEnabled(custom);
    part<QDateEdit>(window, "to_edit")->setEnabled(custom);
    const QDate today = app.seams.clock.local_now().date();
    if (const auto span = period_dates(period, today, QLocale().firstDayOfWeek()))
        set_dates(window, span->from, span->to);

    Report report;
    try {
        fill_log_box(window, report_log_names(app.storage.LOG_FOLDER));
        report = run_report(request_of(app, window));
    } catch (const LogStoreError& error) {
        Report empty;
        empty.groups = chosen_groups(window);
        show_report(window, empty);
        show_note(window, QStringLiteral("❌ ") + error.reason(), REFUSED_COLOUR);
        return std::nullopt;
    }
    if (period == ReportPeriod::all_time)
        set_dates(window, report.first_day.isValid() ? report.first_day : today,
                  report.last_day.isValid() ? report.last_day : today);
    show_report(window, report);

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
    show_note(window, notes.join(QLatin1Char('\n')),
              report.unreadable.isEmpty() ? NOTICE_COLOUR : REFUSED_COLOUR);
    return report;
}

// The shown table as rows of texts, headings first: the second level in a column of its own,
// collapsed rows left out.
QList<QStringList> shown_table(QWidget* window) {
    const QTreeWidget* tree = part<QTreeWidget>(window, "report_tree");
    const QStringList headings =
        tree->headerItem()->text(GROUP_COLUMN).split(QStringLiteral(" / "));
    const bool nested = headings.size() > 1;
    QStringList first = headings;
    for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
        first << tree->headerItem()->text(column);
    QList<QStringList> rows{first};
    const auto add = [&](const QTreeWidgetItem* item, bool child) {
        QStringList cells;
        if (nested)
            cells << (child ? QString() : item->text(GROUP_COLUMN))
                  << (child ? item->text(GROUP_COLUMN) : QString());
        else
            cells << item->text(GROUP_COLUMN);
        for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
            cells << item->text(column);
        rows.append(cells);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        add(item, false);
        if (item->isExpanded())
            for (int j = 0; j < item->childCount(); ++j)
                add(item->child(j), true);
    }
    return rows;
}

void copy_table(QWidget* window) {
    const QList<QStringList> rows = shown_table(window);
    auto* data = new QMimeData;
    data->setText(table_as_tsv(rows));
    data->setHtml(table_as_html(rows));
    QApplication::clipboard()->setMimeData(data);
    show_note(window, QStringLiteral("✅ The table is on the clipboard"), SAVED_COLOUR);
}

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
    const QString path = app.seams.desktop.choose_save_path(
        window, title, suggested_path(app, window, what), CSV_FILTER);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    try {
        save(path);
        show_note(window, QStringLiteral("✅ Saved ") + name, SAVED_COLOUR);
    } catch (const FolderNotSyncedError& error) {
        show_note(window, QStringLiteral("⚠️ Saved %1 (%2)").arg(name, error.reason()),
                  NOTICE_COLOUR);
    } catch (const LogStoreError& error) {
        show_note(window, QStringLiteral("❌ %1 not saved: %2").arg(name, error.reason()),
                  REFUSED_COLOUR);
    }
}

void export_table(App& app, QWidget* window) {
    export_to_file(app, window, QStringLiteral("report"), QStringLiteral("Export CSV"),
                   [&](const QString& path) {
                       // Read before the save starts: a report that cannot be read leaves the
                       // chosen file alone. The table holds groups only, never sessions.
                       const std::optional<Report> report = read_report(app, window);
                       if (!report)
                           throw LogStoreError(part<QLabel>(window, "report_note_label")->text());
                       save_file_atomically(path, report_csv(*report));
                   });
}

void export_sessions(App& app, QWidget* window) {
    export_to_file(app, window, QStringLiteral("sessions"), QStringLiteral("Export sessions"),
                   [&](const QString& path) { save_session_csv(request_of(app, window), path); });
}

// Every control's change reads the logs again, through the guard.
void on_change(App& app, QWidget* window, const std::function<void()>& before = {}) {
    run_guarded(app, [&] {
        if (before)
            before();
        read_report(app, window);
    });
}

QWidget* build_report_window(App& app) {
    auto* window = new QWidget(app.widgets.window, Qt::Window);
    window->setObjectName(QStringLiteral("time_report_window"));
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

    auto* tree = new QTreeWidget(window);
    tree->setObjectName(QStringLiteral("report_tree"));
    tree->setAccessibleName(QStringLiteral("Report table"));
    tree->setFont(calibri(11));
    tree->setColumnCount(SHARE_COLUMN + 1);
    tree->setAlternatingRowColors(true);
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(GROUP_COLUMN, QHeaderView::Stretch);
    for (int column = SESSIONS_COLUMN; column <= SHARE_COLUMN; ++column)
        tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    tree->setStyleSheet(QStringLiteral("QHeaderView::section { background: #D9E3F0; "
                                       "border: 1px solid #9AAECB; padding: 2px 4px; }"));
    tree->sortByColumn(GROUP_COLUMN, Qt::AscendingOrder);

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
    fill_then_box(window);

    QObject::connect(period_box, &QComboBox::currentIndexChanged, window,
                     [&app, window] { on_change(app, window); });
    for (QDateEdit* edit : {from_edit, to_edit})
        QObject::connect(edit, &QDateEdit::dateChanged, window, [&app, window] {
            if (chosen_period(window) == ReportPeriod::custom)
                on_change(app, window);
        });
    QObject::connect(log_box, &QComboBox::currentIndexChanged, window,
                     [&app, window] { on_change(app, window); });
    QObject::connect(group_box, &QComboBox::currentIndexChanged, window, [&app, window] {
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

QWidget* report_window(App& app) {
    if (!app.widgets.window)
        return nullptr;
    return app.widgets.window->findChild<QWidget*>(QStringLiteral("time_report_window"),
                                                   Qt::FindDirectChildrenOnly);
}

void open_report_window(App& app) {
    if (QWidget* open = report_window(app)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    QWidget* window = build_report_window(app);
    read_report(app, window);
    center_window_on_main(app, window, REPORT_WINDOW_WIDTH, REPORT_WINDOW_HEIGHT);
    window->activateWindow();
}

void refresh_report_window(App& app) {
    if (QWidget* window = report_window(app))
        read_report(app, window);
}

} // namespace pellomar
