// The Report window's table as a model over one report: its rows, each with its run of
// children, every cell formatted only when it is drawn. Sorting is an index over the rows, made
// off the GUI thread with the report and again when a heading is clicked; TOTAL stays the last
// row whichever way a column is sorted. Nothing per row is held but the index.
#pragma once

#include "report.h"

#include <QAbstractItemModel>
#include <QFont>
#include <cstdint>
#include <memory>
#include <vector>

namespace pellomar {

enum ReportColumn { GROUP_COLUMN, SESSIONS_COLUMN, TIME_COLUMN, HOURS_COLUMN, SHARE_COLUMN };
inline constexpr int REPORT_COLUMNS = SHARE_COLUMN + 1;
// The number a cell sorts by (a qlonglong): the report's own order for the group column.
inline constexpr int REPORT_SORT_ROLE = Qt::UserRole;

// The shown order of a report's rows and of each row's children, and where each stands.
struct ReportOrder {
    int column = GROUP_COLUMN;
    Qt::SortOrder order = Qt::AscendingOrder;
    std::vector<std::uint32_t> rows;     // shown place -> row of the report
    std::vector<std::uint32_t> row_at;   // row of the report -> shown place
    std::vector<std::uint32_t> children; // per row's block: shown place -> child of the report
    std::vector<std::uint32_t> child_at; // child of the report -> shown place in its block
};

// The order of a report sorted by a column; safe on any thread.
ReportOrder report_order(const Report& report, int column, Qt::SortOrder order);

class ReportModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    using QAbstractItemModel::QAbstractItemModel;

    // Shows another report, its rows in the order given (made for the same report).
    void set_report(std::shared_ptr<const Report> report, ReportOrder order);
    const std::shared_ptr<const Report>& report() const { return report_; }
    const ReportOrder& order() const { return order_; }

    // TOTAL's cells in this font.
    void set_total_font(const QFont& font) { total_font_ = font; }

    // The row of the report shown at an index; null for TOTAL and for no index.
    const ReportRow* row_of(const QModelIndex& index) const;
    bool is_total(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    QString display_text(const QModelIndex& index) const;
    qlonglong sort_value(const QModelIndex& index) const;

    std::shared_ptr<const Report> report_;
    ReportOrder order_;
    QFont total_font_;
};

} // namespace pellomar
