/*
 * Shows a report as a two-level tree with a total row under its first level. The report itself is
 * shared and never reordered: sorting builds a ReportOrder, index tables that map shown places to
 * report rows and back, and every lookup goes through them. A child index carries its parent's
 * place in the report, not on screen, so it still finds its parent after a sort. The order given
 * to set_report has to be built from that same report, since its entries are used directly as
 * subscripts.
 */
#include "report_model.h"

#include "report_output.h"

#include <algorithm>
#include <numeric>

namespace pellomar {

namespace {

// Time, hours and share all sort by the seconds behind them, not by their shown text. The group
// column falls to the default and uses the row's place in the report.
qint64 sort_key(const ReportRow& row, std::uint32_t natural, int column) {
    switch (column) {
    case SESSIONS_COLUMN:
        return row.figures.sessions;
    case TIME_COLUMN:
    case HOURS_COLUMN:
    case SHARE_COLUMN:
        return row.figures.seconds;
    default:
        return natural;
    }
}

// One block of rows (the first level, or one row's children) in its shown order: shown[i] is the
// row shown at place i, place[row] where it is shown. Ties keep the report's own order.
void order_block(const std::vector<ReportRow>& all, std::uint32_t first, std::uint32_t count,
                 int column, Qt::SortOrder order, std::uint32_t* shown, std::uint32_t* place) {
    // The entries are positions in the whole vector, not in the block: first 4 and count 3 start
    // as 4, 5, 6.
    std::iota(shown, shown + count, first);
    const bool descending = order == Qt::DescendingOrder;
    if (column == GROUP_COLUMN) {
        if (descending)
            std::reverse(shown, shown + count);
    } else {
        std::stable_sort(shown, shown + count, [&](std::uint32_t a, std::uint32_t b) {
            const qint64 ka = sort_key(all[a], a, column);
            const qint64 kb = sort_key(all[b], b, column);
            // Descending swaps the comparison instead of reversing a sorted result, which would
            // also turn ties around.
            return descending ? ka > kb : ka < kb;
        });
    }
    // The inverse table, counted from the start of the block. With first 4 and shown 6, 4, 5,
    // place becomes 1, 2, 0.
    for (std::uint32_t i = 0; i < count; ++i)
        place[shown[i] - first] = i;
}

QString figure_text(const ReportFigures& figures, int column) {
    switch (column) {
    case SESSIONS_COLUMN:
        return QString::number(figures.sessions);
    case TIME_COLUMN:
        return clock_hours_text(figures.seconds);
    case HOURS_COLUMN:
        return decimal_hours_text(figures.seconds);
    default:
        return {};
    }
}

// The internal id of first-level indexes, total included. A child's id is its parent's report row
// plus one, so that children of row 0 do not collide with it.
constexpr quintptr TOP_LEVEL = 0;

} // namespace

ReportOrder report_order(const Report& report, int column, Qt::SortOrder order) {
    ReportOrder result;
    result.column = column;
    result.order = order;
    const auto rows = std::uint32_t(report.rows.size());
    result.rows.resize(rows);
    result.row_at.resize(rows);
    order_block(report.rows, 0, rows, column, order, result.rows.data(), result.row_at.data());
    result.children.resize(report.children.size());
    result.child_at.resize(report.children.size());
    // Each parent's children are sorted only among themselves, inside their own stretch of the
    // shared vectors. An entry of children is therefore a full position in report.children, while
    // child_at holds a place under the parent.
    for (const ReportRow& row : report.rows) {
        const auto first = std::uint32_t(row.first_child);
        order_block(report.children, first, std::uint32_t(row.child_count), column, order,
                    result.children.data() + first, result.child_at.data() + first);
    }
    return result;
}

void ReportModel::set_report(std::shared_ptr<const Report> report, ReportOrder order) {
    beginResetModel();
    report_ = std::move(report);
    order_ = std::move(order);
    endResetModel();
}

// Null for the total row, which has no ReportRow behind it; callers test is_total or the result
// before using it.
const ReportRow* ReportModel::row_of(const QModelIndex& index) const {
    if (!report_ || !index.isValid())
        return nullptr;
    if (index.internalId() == TOP_LEVEL) {
        if (size_t(index.row()) >= order_.rows.size())
            return nullptr;
        return &report_->rows[order_.rows[size_t(index.row())]];
    }
    const ReportRow& parent = report_->rows[index.internalId() - 1];
    return &report_->children[order_.children[size_t(parent.first_child + index.row())]];
}

// The total sits one place past the last sorted row, so it stays at the bottom whatever the order.
bool ReportModel::is_total(const QModelIndex& index) const {
    return report_ && index.isValid() && index.internalId() == TOP_LEVEL &&
           size_t(index.row()) == order_.rows.size();
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex asks rowCount, which gives the total no children; without this check a total as
    // parent would read past the end of order_.rows below.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, TOP_LEVEL);
    return createIndex(row, column, quintptr(order_.rows[size_t(parent.row())]) + 1);
}

QModelIndex ReportModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == TOP_LEVEL)
        return {};
    // The id gives the parent's report row, and row_at turns that into the place where it is shown
    // now.
    return createIndex(int(order_.row_at[child.internalId() - 1]), GROUP_COLUMN, TOP_LEVEL);
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (!report_)
        return 0;
    // One more for the total, so a report without rows still shows one line.
    if (!parent.isValid())
        return int(report_->rows.size()) + 1;
    // Only the first column of a first-level row has children. The total is ruled out here because
    // row_of would return null for it below.
    if (parent.column() != GROUP_COLUMN || parent.internalId() != TOP_LEVEL || is_total(parent))
        return 0;
    return int(row_of(parent)->child_count);
}

int ReportModel::columnCount(const QModelIndex&) const {
    return REPORT_COLUMNS;
}

QString ReportModel::display_text(const QModelIndex& index) const {
    const bool total = is_total(index);
    const bool child = index.internalId() != TOP_LEVEL;
    const int column = index.column();
    const ReportRow* row = total ? nullptr : row_of(index);
    if (!total && !row)
        return {};
    const ReportFigures& figures = total ? report_->total : row->figures;
    if (column == GROUP_COLUMN) {
        if (total)
            return TOTAL_LABEL;
        // The first grouping labels the parents, the second their children, so a report with child
        // rows needs two groups.
        const ReportGroup group = report_->groups[child ? 1 : 0];
        return one_line(group_label(group, row->key, report_->first_day_of_week));
    }
    // A share is given only for first-level rows, measured against the total of the whole report.
    if (column == SHARE_COLUMN)
        return total || child ? QString() : share_text(figures.seconds, report_->total.seconds);
    return figure_text(figures, column);
}

qlonglong ReportModel::sort_value(const QModelIndex& index) const {
    // A temporary row carries the total's figures; its natural place is the row count, one above
    // that of any first-level row.
    if (is_total(index))
        return sort_key(ReportRow{{}, report_->total, 0, 0}, std::uint32_t(index.row()),
                        index.column());
    const ReportRow* row = row_of(index);
    if (!row)
        return 0;
    const bool child = index.internalId() != TOP_LEVEL;
    // The row's offset in its own vector is its report position, the same value order_block passes
    // to sort_key.
    const auto natural =
        std::uint32_t(child ? row - report_->children.data() : row - report_->rows.data());
    return sort_key(*row, natural, index.column());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!report_ || !index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return display_text(index);
    case Qt::TextAlignmentRole:
        if (index.column() != GROUP_COLUMN)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        if (is_total(index))
            return total_font_;
        return {};
    case REPORT_SORT_ROLE:
        return sort_value(index);
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case GROUP_COLUMN: {
        QStringList headings;
        if (report_)
            for (const ReportGroup group : report_->groups)
                headings << group_heading(group);
        return headings.join(QStringLiteral(" / "));
    }
    case SESSIONS_COLUMN:
        return QStringLiteral("Sessions");
    case TIME_COLUMN:
        return QStringLiteral("Time");
    case HOURS_COLUMN:
        return QStringLiteral("Hours");
    case SHARE_COLUMN:
        return QStringLiteral("Share");
    default:
        return {};
    }
}

void ReportModel::sort(int column, Qt::SortOrder order) {
    if (!report_ || (column == order_.column && order == order_.order))
        return;
    // Has to come before the kept indexes are read: views and proxies may save persistent indexes
    // in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Which row of the report each kept index (the open rows, the selection) stood for.
    const QModelIndexList kept = persistentIndexList();
    // Parent id and report row for each kept index, taken while order_ still holds the old order,
    // as the old places mean nothing once it is replaced.
    std::vector<std::pair<quintptr, std::uint32_t>> stood;
    stood.reserve(size_t(kept.size()));
    for (const QModelIndex& index : kept) {
        if (index.internalId() == TOP_LEVEL)
            stood.emplace_back(TOP_LEVEL, is_total(index) ? std::uint32_t(order_.rows.size())
                                                          : order_.rows[size_t(index.row())]);
        else
            stood.emplace_back(
                index.internalId(),
                order_.children[size_t(report_->rows[index.internalId() - 1].first_child +
                                       index.row())]);
    }
    order_ = report_order(*report_, column, order);
    QModelIndexList moved;
    moved.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto [id, row] = stood[size_t(i)];
        int place = 0;
        // The total is recorded as the row count, which row_at has no entry for, and keeps its
        // place. Any other row is looked up: report row 2 shown first before moves to place 5 if
        // row_at[2] is now 5.
        if (id == TOP_LEVEL)
            place = row == order_.rows.size() ? int(row) : int(order_.row_at[row]);
        else
            place = int(order_.child_at[row]);
        // The id is reused unchanged because it names the parent's report row, which sorting does
        // not alter.
        moved << createIndex(place, kept[i].column(), id);
    }
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace pellomar
