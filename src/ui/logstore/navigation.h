// Moving among logs from the main window: the search, picking a row of the session table,
// opening a log file or the log folder, the pop-up menus of the table and of the entry, and
// Refresh. No handler here writes a file.
#pragma once

#include <QPoint>
#include <QString>
#include <optional>

class QTreeWidgetItem;

namespace pellomar {

struct App;

// The log file of a name, if the name passes the log name rules and the file is there.
std::optional<QString> existing_log_file(const App& app, const QString& name);

// The row that holds the table's focus (the current item, if selected), or null.
QTreeWidgetItem* focus_row(const App& app);

// The search, from SEARCH and the Return key. A log that cannot be read leaves total_label
// and the table as they were and says so on the status line.
void on_enter(App& app);

void view_log_file(App& app);
void open_log_folder(App& app);

// On every change of the table's selection; reads the focus row (the current item).
void select_log_from_table(App& app);

// A right click at a point of the table's viewport: the row there becomes the only selected
// row and the focus row, then table_menu pops up. Off the rows, nothing happens.
void show_table_menu(App& app, const QPoint& viewport_pos);

// table_menu's one entry: opens the focus row's log file if it exists.
void open_selected_log(App& app);

// A right click at a point of category_entry: Copy, Paste, Cut, Select All.
void show_entry_menu(App& app, const QPoint& entry_pos);

void refresh_table(App& app);

// Once at start-up: table_menu, and the table's bindings (selection, right click, and no
// focus row until the user touches one).
void bind_session_table(App& app);

} // namespace pellomar
