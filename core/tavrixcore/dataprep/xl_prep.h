#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine {

// The spreadsheet round trip: a workbook the user edits in a spreadsheet program, read back as the
// steps that reproduce the edits.
class XlPrep {
 public:
  inline static const QString MARK = QStringLiteral("tavrix-xl-prep");
  inline static const int FORMAT_VERSION = 1;
  inline static const QString DATA_SHEET = QStringLiteral("data");
  inline static const QString META_SHEET = QStringLiteral("_tvx_meta");
  inline static const QString ORIG_SHEET = QStringLiteral("_tvx_orig");

  // Sheet "data" (header + rows), hidden "_tvx_meta" (mark, version, ws_uuid, tab name, export time, then
  // one row per column: name and dtype name) and hidden "_tvx_orig" (labels + an unchanged copy of the
  // data). Returns the warnings; throws like XlsxExport.
  static QStringList export_for_xl_prep(const DataFrame& frame, const QString& path, const QString& ws_uuid,
                                        const QString& tab_name);

  // What WorksheetManager::export_to_xl does with its current data: the sample ("ALL", "TOP", "BOTTOM",
  // "RANDOM"), then a plain workbook or the round-trip one. Never throws: failures (too many rows, an
  // unwritable path) come back as a failed result; cut texts as warnings in the result.
  static OPResult export_to_xl(std::shared_ptr<const DataFrame> frame, const QString& export_file_path,
                               const QString& sampling_method, qint64 sample_size, bool for_xl_prep,
                               const QString& ws_uuid = {}, const QString& tab_name = {});

  // (.dp text, errors and warnings text, result). Never throws: a workbook that cannot be read or was not
  // exported for data preparation gives a failed result.
  static std::tuple<QString, QString, OPResult> import_from_xl(const QString& path);
  // The same with the steps themselves.
  static std::tuple<QList<Step>, QStringList, OPResult> import_steps(const QString& path);
};

}  // namespace tavrixcore::engine
