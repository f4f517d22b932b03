#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

#include "tavrixcore/dataprep/xl_prep.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"

namespace ws_fixture {

// Rewrites the round-trip workbook with `edit` applied to its data sheet (hidden sheets copied as they are).
inline void write_edited(const QString& exported, const QString& out,
                         const std::function<void(QList<QVariantList>&)>& edit) {
  using namespace tavrixcore;
  using namespace tavrixcore::engine;
  const XlsxCells book(exported);
  auto rows_of = [&](const QString& sheet) {
    QList<QVariantList> rows;
    for (const auto& r : book.sheet(sheet)) {
      QVariantList row;
      for (const auto& c : r) row << c.value;
      rows << row;
    }
    return rows;
  };
  QList<QVariantList> data = rows_of(XlPrep::DATA_SHEET);
  edit(data);
  XlsxExport::write_sheets({XlsxExport::Sheet{XlPrep::DATA_SHEET, false, nullptr, false, data},
                            XlsxExport::Sheet{XlPrep::META_SHEET, true, nullptr, false, rows_of(XlPrep::META_SHEET)},
                            XlsxExport::Sheet{XlPrep::ORIG_SHEET, true, nullptr, false, rows_of(XlPrep::ORIG_SHEET)}},
                           out);
}

}  // namespace ws_fixture
