#include "navigation.h"

#include "app_state.h"
#include "guard.h"
#include "limit_log_name.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_name.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "look.h"
#include "session_editing.h"
#include "session_table.h"
#include "statistics.h"
#include "statistics_labels.h"
#include "status_line.h"
#include "sync_conflicts.h"
#include "table_state.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <optional>

namespace pellomar {

namespace {

// A reading of one log, noted as read or unread: a log that cannot be read is named on the
// status line until it reads, and nullopt stands for what it would have given.
template <typename Read>
auto read_log(App& app, const QString& name, Read read) -> std::optional<decltype(read())> {
    try {
        auto result = read();
        note_log_read(app, name);
        return result;
    } catch (const LogStoreError& error) {
        note_log_unread(app, name, error.reason());
        return std::nullopt;
    }
}

// Two habits of Qt's item views that the table must not have: a keyboard focus-in makes the
// first row current, and a right button press selects (or, off the rows, deselects) by itself.
// The right click belongs to show_table_menu alone.
class TableBindings : public QObject {
  public:
    TableBindings(App& app, QObject* parent)
        : QObject(parent), app_(app), viewport_(app.widgets.tree->viewport()) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            return watched == app_.widgets.tree && focus_in_without_focus_row(event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return watched == viewport_ &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::ContextMenu: {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            if (watched != viewport_ || request->reason() != QContextMenuEvent::Mouse)
                return false;
            run_guarded(app_, [&] { show_table_menu(app_, request->pos()); });
            return true;
        }
        default:
            return false;
        }
    }

  private:
    // Qt leaves the current row alone only on a focus-in by mouse; any other is handed on as one.
    bool focus_in_without_focus_row(QEvent* event) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (app_.widgets.tree->currentIndex().isValid() || focus->reason() == Qt::MouseFocusReason)
            return false;
        QFocusEvent as_by_mouse(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(app_.widgets.tree, &as_by_mouse);
        return true;
    }

    App& app_;
    // Held from the start: the viewport still gets events while the table is being destroyed,
    // when the table can no longer be asked for it.
    const QObject* viewport_;
};

} // namespace

// The log file of a name, if the name passes the log name rules and the file is there. A
// refused name never becomes a path: it is a log without a file.
std::optional<QString> existing_log_file(const App& app, const QString& name) {
    if (!log_file_exists(app.storage.LOG_FOLDER, name))
        return std::nullopt;
    return log_file_for_name(app.storage.LOG_FOLDER, name);
}

// The focus row: the current item, if it is selected. While Qt empties the table it reports a
// selection change with the old current item still set; that is no row the user touched.
QTreeWidgetItem* focus_row(const App& app) {
    QTreeWidgetItem* current = app.widgets.tree->currentItem();
    return current && current->isSelected() ? current : nullptr;
}

void on_enter(App& app) {
    const QString name = typed_log_name(app.widgets.category_entry->text());
    if (name.isEmpty()) {
        FolderReading reading;
        read_whole_folder(app, [&] {
            reading = read_log_folder(app.storage.LOG_FOLDER, *app.log_cache);
            return reading.counts;
        });
        show_total_of_all_logs(app, reading.total, reading.counts);
        show_entries(app.widgets.tree, reading.entries);
        note_conflict_copies(app, reading.with_copies);
        app.table->searched_log.clear();
        set_main_status(app, MainStatus::idle);
        return;
    }
    const std::optional<QString> path = existing_log_file(app, name);
    if (!path) {
        set_main_status(app, MainStatus::not_found);
        return;
    }
    // Both are read before either is shown: a failed read leaves the table as it was, and no
    // other log's total beside the name.
    const std::optional<qint64> total =
        read_log(app, name, [&] { return calculate_total(*path, *app.log_cache); });
    std::optional<std::vector<TableEntry>> entries;
    if (total)
        entries = read_log(app, name, [&] {
            return load_table_entries(app.storage.LOG_FOLDER, app.widgets.category_entry->text());
        });
    if (!entries) {
        show_unknown_total(app);
        set_main_status(app, MainStatus::ready);
        return;
    }
    show_total(app, *total);
    show_entries(app.widgets.tree, *entries);
    app.table->searched_log = app.widgets.category_entry->text();
    set_main_status(app, MainStatus::ready);
}

void view_log_file(App& app) {
    const QString name = typed_log_name(app.widgets.category_entry->text());
    if (name.isEmpty()) {
        show_temporary_status(app, QStringLiteral("❌ Enter Log name to view file!"), REFUSED_COLOUR,
                              IDLE_TEXT);
        return;
    }
    const std::optional<QString> path = existing_log_file(app, name);
    if (!path) {
        if (running_log(app) == name)
            show_temporary_status(
                app, QStringLiteral("⚠️ Log file will be created after session ends"),
                NOTICE_COLOUR, running_status_text(app));
        else
            set_main_status(app, MainStatus::not_found);
        return;
    }
    // The editor is not waited for; if it cannot be opened the status line keeps what it had.
    if (!app.seams.desktop.open_path(*path))
        return;
    set_main_status(app, running_log(app) ? MainStatus::running : MainStatus::ready);
}

void open_log_folder(App& app) {
    app.seams.desktop.open_path(app.storage.LOG_FOLDER);
}

void select_log_from_table(App& app) {
    if (running_log(app))
        return;
    const QTreeWidgetItem* row = focus_row(app);
    if (!row)
        return;
    // The name comes from a file or a recovered session, not from typing, yet it becomes a path
    // only under the same rules. A log removed since the load has nothing left to read.
    const QString name = row_entry(*row).log_name;
    const std::optional<QString> path = existing_log_file(app, name);
    if (!path)
        note_log_read(app, name);
    const std::optional<qint64> total =
        path ? read_log(app, name, [&] { return calculate_total(*path, *app.log_cache); })
             : std::optional<qint64>(0);
    app.widgets.category_validator->show_as_it_stands(name);
    if (total)
        show_total(app, *total);
    else
        show_unknown_total(app);
    set_main_status(app, MainStatus::ready);
}

void show_table_menu(App& app, const QPoint& viewport_pos) {
    QTreeWidgetItem* row = app.widgets.tree->itemAt(QPoint(0, viewport_pos.y()));
    if (!row)
        return;
    // Current first, as a click does, so the selection handler that follows reads this row.
    app.widgets.tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    app.widgets.tree->selectionModel()->select(app.widgets.tree->currentIndex(),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
    app.widgets.table_menu->popup(app.widgets.tree->viewport()->mapToGlobal(viewport_pos));
}

void open_selected_log(App& app) {
    const QTreeWidgetItem* row = focus_row(app);
    if (!row)
        return;
    if (const std::optional<QString> path = existing_log_file(app, row_entry(*row).log_name))
        app.seams.desktop.open_path(*path);
}

void show_entry_menu(App& app, const QPoint& entry_pos) {
    QLineEdit* entry = app.widgets.category_entry;
    auto* menu = new QMenu(entry);
    menu->setObjectName(QStringLiteral("entry_menu"));
    set_menu_look(menu);
    // The entry's own slots are what its keyboard shortcuts run; paste goes through its
    // validator, so the length limit holds.
    const bool selected = entry->hasSelectedText();
    menu->addAction(QStringLiteral("Copy"), entry, &QLineEdit::copy)->setEnabled(selected);
    menu->addAction(QStringLiteral("Paste"), entry, &QLineEdit::paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu->addAction(QStringLiteral("Cut"), entry, &QLineEdit::cut)->setEnabled(selected);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All"), entry, &QLineEdit::selectAll)
        ->setEnabled(!entry->text().isEmpty());
    // Built afresh each time; gone once it has closed and its entry has run.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(entry->mapToGlobal(entry_pos));
}

void refresh_table(App& app) {
    load_all_logs(app);
    update_statistics(app);
    show_temporary_status(app, QStringLiteral("✅ Table refreshed"), REFRESHED_COLOUR,
                          idle_or_ready_text(app));
}

void bind_session_table(App& app) {
    app.widgets.table_menu = new QMenu(app.widgets.tree);
    app.widgets.table_menu->setObjectName(QStringLiteral("table_menu"));
    set_menu_look(app.widgets.table_menu);
    QAction* view = app.widgets.table_menu->addAction(QStringLiteral("📄 VIEW LOG FILE"));
    view->setObjectName(QStringLiteral("view_selected_log_action"));
    QObject::connect(view, &QAction::triggered, app.widgets.tree, guarded(app, open_selected_log));
    add_session_editing_entries(app);
    bind_conflict_merge(app);

    QObject::connect(app.widgets.tree, &QTreeWidget::itemSelectionChanged, app.widgets.tree,
                     guarded(app, select_log_from_table));
    auto* bindings = new TableBindings(app, app.widgets.tree);
    app.widgets.tree->installEventFilter(bindings);
    app.widgets.tree->viewport()->installEventFilter(bindings);
}

} // namespace pellomar
