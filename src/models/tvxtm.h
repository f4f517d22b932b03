#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

#include "foundation/number_format_util.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {
class Worksheet;
}

// Read-only table model of a data frame. Given the worksheet that owns the frame, it follows the worksheet's
// column view records (view position, hidden columns) and its sort step (header arrows).
// Everything data() and headerData() need beyond the cell itself is worked out once per reset, so a cell
// costs the same on a frame of ten million rows as on one of ten. Owners that change the column view
// records call beginResetModel()/endResetModel().
class TVXTM : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TVXTM(std::shared_ptr<tavrixcore::Worksheet> ws = nullptr, tavrixcore::DataFramePtr df = nullptr,
                 bool display_column_types = true);
  ~TVXTM() override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Owners announce changes of the worksheet's column view records through a reset.
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endResetModel;

  // Drops the worksheet and frame (inside a model reset, so attached views follow).
  void delete_();
  // Data-frame position of the first column named col_name; -1 when there is none.
  int get_column_index(const QString& col_name) const;

  std::shared_ptr<tavrixcore::Worksheet> ws;
  tavrixcore::DataFramePtr df;
  NumberFormatUtil tvx_number_format_util;
  mutable bool format_numbers = true;
  bool display_column_types = true;

  // Cells are one line each: line breaks inside a text show as this mark.
  inline static const QString LINE_BREAK_MARK = QStringLiteral("\u21B5");
  static QString single_line(QString text);

  static const QString ARROW_ASCENDING;
  static const QString ARROW_DESCENDING;

 protected slots:
  void resetInternalData() override;

 private:
  enum class CellKind : quint8 { TEXT, FLOAT64, BOOL };
  enum class TypeIcon : quint8 { NONE, TEXT, INT, FLOAT, DATE, BOOL };

  void _rebuild_view_state();
  void _map_view_columns();
  QHash<QString, QString> _sort_arrows() const;
  // The header icon of a column by its type's name.
  static TypeIcon _type_icon(const QString& type_name);
  // Forgets the per-column view state and the sizes: an empty grid.
  void _clear_view_state();
  QVariant _cell_text(int row, int view_col) const;
  QVariant _cell_alignment(int view_col) const;
  QVariant _type_icon(int section) const;
  void _log_read_failure_once(const QString& what) const;

  // Per view column: its data-frame column (-1 when it maps outside the frame), hidden mark, header text and
  // type icon. Per data-frame column: how cells are shown and whether they align right.
  std::vector<int> view_to_df_;
  std::vector<bool> view_hidden_;
  QStringList header_text_;
  std::vector<TypeIcon> view_icon_;
  std::vector<CellKind> df_kind_;
  std::vector<bool> df_right_aligned_;
  int rows_ = 0;
  int cols_ = 0;
  mutable bool read_failure_logged_ = false;
};
