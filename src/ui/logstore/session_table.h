// The session table on screen: the `tree` widget, its loads from the log files and the
// entry put at the top after a STOP or a recovery. The reading and ordering live in log_scan.
#pragma once

#include "log_scan.h"

#include <QStringList>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace pellomar {

struct App;

inline const QStringList columns = {QStringLiteral("Log Name"), QStringLiteral("Started"),
                                    QStringLiteral("Stopped"), QStringLiteral("Duration")};
inline constexpr int TABLE_ROW_HEIGHT = 23;
inline constexpr int TABLE_VISIBLE_ROWS = 8;

// The table with its look: four centred columns of fixed width, 8 rows tall, a scroll bar.
QTreeWidget* build_session_table(QWidget* parent);

// Replaces every row; afterwards no row is selected and none holds the focus. With a new row
// on top the view goes to the top; otherwise it stays where it was scrolled to.
void show_entries(QTreeWidget* tree, const std::vector<TableEntry>& entries);

// Both loads empty the table first; if reading fails they throw and leave it empty.
void load_all_logs(App& app);
void load_table(App& app);

// One row above all others, scrolled into view; nothing is re-sorted, cut or deselected.
void put_entry_at_top(App& app, const TableEntry& entry);

// A row's whole texts, as its entry gave them: a cell draws a long text cut short, and the cut
// text is no row's data.
TableEntry row_entry(const QTreeWidgetItem& row);

// The entries shown, top down, whole.
std::vector<TableEntry> table_entries(const QTreeWidget* tree);

} // namespace pellomar
