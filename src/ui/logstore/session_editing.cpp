#include "session_editing.h"

#include "app_state.h"
#include "guard.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "navigation.h"
#include "session_edit.h"
#include "session_line.h"
#include "session_table.h"
#include "statistics_labels.h"
#include "status_line.h"
#include "table_state.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace pellomar {

namespace {

const QString STAMP_FORMAT = QStringLiteral("dd-MM-yy HH:mm:ss");
const QString CANCEL_GREY = QStringLiteral("#D3D3D3");

struct SelectedSession {
    TableEntry row;
    QString path;
};

std::optional<SelectedSession> selected_session(const App& app) {
    const QTreeWidgetItem* item = focus_row(app);
    if (!item)
        return std::nullopt;
    const TableEntry row = row_entry(*item);
    const std::optional<QString> path = existing_log_file(app, row.log_name);
    if (!path)
        return std::nullopt;
    return SelectedSession{row, *path};
}

std::optional<QDateTime> stamp_time(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::optional<Stamp> stamp = read_stamp(bytes);
    if (!stamp)
        return std::nullopt;
    return QDateTime(stamp->date, stamp->time);
}

QString signed_duration(qint64 seconds) {
    return seconds < 0 ? QStringLiteral("-") + format_time(static_cast<double>(-seconds))
                       : format_time(static_cast<double>(seconds));
}

// What the main window shows after a change: the table as it was, the total it showed (the
// running log's while a session runs, else the changed log's, which its right click chose),
// the counts and the message.
void show_changed(App& app, const QString& log_name, const QString& done, const QString& warning) {
    notify_log_changed(app);
    reload_table_as_shown(app);
    const QString total_log = running_log(app).value_or(log_name);
    show_total(app,
               calculate_total(log_file_path(app.storage.LOG_FOLDER, total_log), *app.log_cache));
    update_statistics(app);
    if (warning.isEmpty())
        show_temporary_status(app, done, NOTICE_COLOUR, idle_or_ready_text(app));
    else
        show_temporary_status(app, QStringLiteral("⚠️ %1 (%2)").arg(done, warning),
                              NOTICE_COLOUR, idle_or_ready_text(app));
}

void show_not_found(App& app, const QString& log_name) {
    show_temporary_status(app,
                          QStringLiteral("❌ Session not found in %1: file changed").arg(log_name),
                          REFUSED_COLOUR, idle_or_ready_text(app));
    // The table showed a line the file no longer holds.
    reload_table_as_shown(app);
}

QDateTimeEdit* stamp_field(QWidget* parent, const QString& object_name, const QDateTime& value) {
    auto* field = new QDateTimeEdit(parent);
    field->setObjectName(object_name);
    field->setDisplayFormat(STAMP_FORMAT);
    // The log's two-digit years are 2000 to 2099.
    field->setDateTimeRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                            QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    field->setDateTime(value);
    field->setFont(calibri(12));
    field->setCalendarPopup(false);
    return field;
}

QLabel* field_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(calibri(12, true));
    set_text_color(label, QStringLiteral("black"));
    return label;
}

// SAVE: the refusals in the window; else the line rewritten and the window closed. A failed
// save leaves the window open with the reason.
void save_edited_session(App& app, MessageWindow* window, const SelectedSession& selected,
                         const EditedSession& edited, QLabel* message) {
    const qint64 seconds = edited.start.secsTo(edited.stop);
    if (seconds < 0) {
        message->setText(QStringLiteral("❌ The stop is before the start."));
        return;
    }
    if (seconds > MAX_EDITED_SESSION_SECONDS) {
        message->setText(QStringLiteral("❌ A session cannot be longer than 30 days."));
        return;
    }
    RewriteOutcome outcome;
    try {
        outcome = rewrite_log_lines(selected.path, selected.row, edited);
    } catch (const LogStoreError& error) {
        message->setText(QStringLiteral("❌ Session not changed: ") + error.reason());
        return;
    }
    window->close_window();
    if (!outcome.found) {
        show_not_found(app, selected.row.log_name);
        return;
    }
    show_changed(app, selected.row.log_name,
                 QStringLiteral("✏️ Session changed in %1").arg(selected.row.log_name),
                 outcome.warning);
}

void remove_session(App& app, const SelectedSession& selected) {
    RewriteOutcome outcome;
    try {
        outcome = rewrite_log_lines(selected.path, selected.row, std::nullopt);
    } catch (const LogStoreError& error) {
        show_temporary_status(app, QStringLiteral("❌ Session not deleted: ") + error.reason(),
                              REFUSED_COLOUR, idle_or_ready_text(app));
        return;
    }
    if (!outcome.found) {
        show_not_found(app, selected.row.log_name);
        return;
    }
    show_changed(app, selected.row.log_name,
                 QStringLiteral("🗑️ Session deleted from %1").arg(selected.row.log_name),
                 outcome.warning);
}

} // namespace

void add_session_editing_entries(App& app) {
    QMenu* menu = app.widgets.table_menu;
    QAction* edit = menu->addAction(QStringLiteral("✏️ EDIT SESSION"));
    edit->setObjectName(QStringLiteral("edit_session_action"));
    QAction* remove = menu->addAction(QStringLiteral("🗑️ DELETE SESSION"));
    remove->setObjectName(QStringLiteral("delete_session_action"));
    QObject::connect(edit, &QAction::triggered, menu, guarded(app, edit_selected_session));
    QObject::connect(remove, &QAction::triggered, menu, guarded(app, delete_selected_session));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&app, edit, remove] {
        run_guarded(app, [&] {
            const std::optional<SelectedSession> selected = selected_session(app);
            remove->setEnabled(selected.has_value());
            edit->setEnabled(selected && stamp_time(selected->row.start) &&
                             stamp_time(selected->row.stop));
        });
    });
}

void edit_selected_session(App& app) {
    const std::optional<SelectedSession> selected = selected_session(app);
    if (!selected)
        return;
    const std::optional<QDateTime> start = stamp_time(selected->row.start);
    const std::optional<QDateTime> stop = stamp_time(selected->row.stop);
    if (!start || !stop)
        return;

    MessageWindow* window = prepare_message_window(app, EDIT_WINDOW_WIDTH, EDIT_WINDOW_HEIGHT);
    window->setObjectName(QStringLiteral("edit_session_window"));
    window->setWindowTitle(EDIT_WINDOW_TITLE);
    // Here the close box and Escape cancel: nothing is lost by closing an edit.
    window->on_close_request = [window] { window->close_window(); };

    auto* fields = new QWidget(window);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto* name = new QLineEdit(selected->row.log_name, fields);
    name->setObjectName(QStringLiteral("edit_log_name"));
    name->setReadOnly(true);
    name->setFont(calibri(12));
    name->setCursorPosition(0);
    name->setMinimumWidth(220);
    QDateTimeEdit* start_field = stamp_field(fields, QStringLiteral("edit_start"), *start);
    QDateTimeEdit* stop_field = stamp_field(fields, QStringLiteral("edit_stop"), *stop);
    auto* duration = field_label(fields, QString());
    duration->setObjectName(QStringLiteral("edit_duration_label"));
    grid->addWidget(field_label(fields, QStringLiteral("Log")), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Start")), 1, 0);
    grid->addWidget(start_field, 1, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Stop")), 2, 0);
    grid->addWidget(stop_field, 2, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Duration")), 3, 0);
    grid->addWidget(duration, 3, 1);
    add_centered(window, fields, 20, 8);

    QLabel* message = add_message_label(window, QString(), calibri(11, true), 0, 4);
    message->setObjectName(QStringLiteral("edit_message_label"));
    set_text_color(message, REFUSED_COLOUR);
    message->setMinimumHeight(message->fontMetrics().height());

    QHBoxLayout* row = add_button_row(window, 4, 10);
    QPushButton* save = message_button(window, QStringLiteral("edit_save_button"),
                                       QStringLiteral("💾 SAVE"), calibri(13, true), 10, GO_GREEN);
    QPushButton* cancel =
        message_button(window, QStringLiteral("edit_cancel_button"), QStringLiteral("CANCEL"),
                       calibri(13, true), 10, CANCEL_GREY);
    add_to_row(row, save, 10);
    add_to_row(row, cancel, 10);
    finish_message_window(window);

    const auto show_duration = [start_field, stop_field, duration, message] {
        duration->setText(signed_duration(start_field->dateTime().secsTo(stop_field->dateTime())));
        message->clear();
    };
    show_duration();
    QObject::connect(start_field, &QDateTimeEdit::dateTimeChanged, duration, show_duration);
    QObject::connect(stop_field, &QDateTimeEdit::dateTimeChanged, duration, show_duration);
    on_click(app, save, [&app, window, selected = *selected, start_field, stop_field, message] {
        save_edited_session(app, window, selected,
                            {start_field->dateTime(), stop_field->dateTime()}, message);
    });
    on_click(app, cancel, [window] { window->close_window(); });
    // The stop is what a forgotten session needs corrected.
    stop_field->setFocus(Qt::OtherFocusReason);
}

void delete_selected_session(App& app) {
    const std::optional<SelectedSession> selected = selected_session(app);
    if (!selected)
        return;
    MessageWindow* window =
        prepare_message_window(app, DELETE_QUESTION_WIDTH, DELETE_QUESTION_HEIGHT);
    window->setObjectName(QStringLiteral("delete_session_question"));
    window->on_close_request = [window] { window->close_window(); };
    QLabel* question = add_message_label(
        window, QStringLiteral("Delete this session of %1?").arg(selected->row.log_name),
        calibri(15, true), 20, 8);
    question->setWordWrap(true);
    question->setFixedWidth(DELETE_QUESTION_WIDTH - 30);
    add_message_label(window,
                      QStringLiteral("%1  →  %2   (%3)")
                          .arg(selected->row.start, selected->row.stop, selected->row.duration),
                      calibri(12), 0, 18)
        ->setObjectName(QStringLiteral("delete_session_label"));
    QHBoxLayout* row = add_button_row(window, 0, 0);
    QPushButton* remove =
        message_button(window, QStringLiteral("delete_button"), QStringLiteral("🗑️ DELETE"),
                       calibri(15, true), 12, DROP_RED);
    QPushButton* cancel = message_button(window, QStringLiteral("delete_cancel_button"),
                                         QStringLiteral("CANCEL"), calibri(15, true), 12, GO_GREEN);
    add_to_row(row, remove, 10);
    add_to_row(row, cancel, 10);
    finish_message_window(window);
    on_click(app, remove, [&app, window, selected = *selected] {
        window->close_window();
        remove_session(app, selected);
    });
    on_click(app, cancel, [window] { window->close_window(); });
}

void reload_table_as_shown(App& app) {
    if (app.table->searched_log.isEmpty()) {
        load_all_logs(app);
        return;
    }
    const QString searched = app.table->searched_log;
    app.widgets.tree->clear();
    show_entries(app.widgets.tree, load_table_entries(app.storage.LOG_FOLDER, searched));
}

} // namespace pellomar
