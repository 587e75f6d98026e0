#include "session_table.h"

#include "app_state.h"
#include "log_name.h"
#include "look.h"
#include "statistics_labels.h"
#include "sync_conflicts.h"
#include "table_state.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

namespace pellomar {

namespace {

constexpr int COLUMN_WIDTHS[] = {180, 165, 165, 110};

// Far more than a cell shows. A hand-edited line can hold megabytes in one field, and laying
// out such a text to elide it costs seconds and gigabytes on every paint. Only the drawn text
// is cut: the row keeps its whole texts beside it, and everything that reads a row reads those.
constexpr qsizetype MAX_CELL_TEXT = 200;
constexpr int WHOLE_TEXT_ROLE = Qt::UserRole;

QString cell_text(const QString& text) {
    if (text.size() <= MAX_CELL_TEXT)
        return text;
    qsizetype end = MAX_CELL_TEXT;
    if (text[end - 1].isHighSurrogate())
        --end;
    return text.first(end) + QStringLiteral("…");
}

QTreeWidgetItem* make_row(const QTreeWidget* tree, const TableEntry& entry) {
    const QString whole[] = {entry.log_name, entry.start, entry.stop, entry.duration};
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < columns.size(); ++column) {
        item->setText(column, cell_text(whole[column]));
        item->setData(column, WHOLE_TEXT_ROLE, whole[column]);
        item->setTextAlignment(column, Qt::AlignCenter);
        item->setSizeHint(column, QSize(COLUMN_WIDTHS[column], TABLE_ROW_HEIGHT));
    }
    // A long log name is cut short in its cell; two logs that begin alike would look the same.
    const int room =
        COLUMN_WIDTHS[0] - 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    if (tree->fontMetrics().horizontalAdvance(entry.log_name) > room)
        item->setToolTip(0, entry.log_name);
    return item;
}

bool same_row(const QTreeWidgetItem* shown, const QTreeWidgetItem* row) {
    if (!shown)
        return false;
    for (int column = 0; column < columns.size(); ++column)
        if (shown->text(column) != row->text(column))
            return false;
    return true;
}

} // namespace

QTreeWidget* build_session_table(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->setFont(calibri(10));

    auto* heading = new QTreeWidgetItem;
    for (int column = 0; column < columns.size(); ++column) {
        heading->setText(column, columns[column].toUpper());
        heading->setTextAlignment(column, Qt::AlignCenter);
        heading->setFont(column, calibri(11, true));
        heading->setBackground(column, QBrush(QColor(HEADING_COLOUR)));
        heading->setForeground(column, QBrush(QColor(QStringLiteral("black"))));
    }
    tree->setHeaderItem(heading);

    // Fusion paints a heading as a gradient from the button colour; a style sheet paints it
    // flat in the heading's own. No row is current until the user touches one, so the frame
    // shows where the keyboard is, dark as a focused button's border; both frames are as wide,
    // so focus moves nothing.
    tree->setStyleSheet(
        QStringLiteral("QTreeView { border: 2px solid %1; }"
                       "QTreeView:focus { border-color: %2; }"
                       "QHeaderView::section { background-color: %3; color: black;"
                       " border: none; border-right: 1px solid %4;"
                       " border-bottom: 1px solid %4; }")
            .arg(FRAME_COLOUR, FOCUS_FRAME_COLOUR, HEADING_COLOUR, HEADING_LINE_COLOUR));

    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    for (int column = 0; column < columns.size(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, COLUMN_WIDTHS[column]);
    }

    // Exactly 8 rows under the headings, the columns and the scroll bar side by side.
    int rows_width = 0;
    for (const int width : COLUMN_WIDTHS)
        rows_width += width;
    const int frame = 2 * tree->frameWidth();
    tree->setFixedSize(rows_width + tree->verticalScrollBar()->sizeHint().width() + frame,
                       header->sizeHint().height() + TABLE_VISIBLE_ROWS * TABLE_ROW_HEIGHT + frame);
    return tree;
}

void show_entries(QTreeWidget* tree, const std::vector<TableEntry>& entries) {
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const TableEntry& entry : entries)
        rows.append(make_row(tree, entry));
    // The view keeps its scroll position across a reload: rows new on top would sit above the
    // visible part, unseen.
    const bool new_top = !rows.isEmpty() && !same_row(tree->topLevelItem(0), rows.front());
    tree->clear();
    tree->addTopLevelItems(rows);
    tree->selectionModel()->clear();
    if (new_top)
        tree->scrollToTop();
}

// Each load reads first and replaces the rows after: a failed one leaves the table as it was.
void load_all_logs(App& app) {
    FolderReading reading;
    read_whole_folder(app, [&] {
        reading = read_log_folder(app.storage.LOG_FOLDER, *app.log_cache);
        return reading.counts;
    });
    show_entries(app.widgets.tree, reading.entries);
    note_conflict_copies(app, reading.with_copies);
    app.table->searched_log.clear();
    // The first reading that has the total of all logs gives it to a label that lacks it.
    if (total_of_all_logs_unknown(app))
        show_total_of_all_logs(app, reading.total, reading.counts);
}

void load_table(App& app) {
    if (typed_log_name(app.widgets.category_entry->text()).isEmpty()) {
        load_all_logs(app);
        return;
    }
    show_entries(app.widgets.tree,
                 load_table_entries(app.storage.LOG_FOLDER, app.widgets.category_entry->text()));
    app.table->searched_log = app.widgets.category_entry->text();
}

void put_entry_at_top(App& app, const TableEntry& entry) {
    app.widgets.tree->insertTopLevelItem(0, make_row(app.widgets.tree, entry));
    app.widgets.tree->scrollToTop();
}

TableEntry row_entry(const QTreeWidgetItem& row) {
    const auto whole = [&](int column) { return row.data(column, WHOLE_TEXT_ROLE).toString(); };
    return {whole(0), whole(1), whole(2), whole(3)};
}

std::vector<TableEntry> table_entries(const QTreeWidget* tree) {
    std::vector<TableEntry> entries;
    entries.reserve(static_cast<std::size_t>(tree->topLevelItemCount()));
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        entries.push_back(row_entry(*tree->topLevelItem(row)));
    return entries;
}

} // namespace pellomar
