#pragma once

#include <QString>

namespace tavrixworker {

// The spreadsheet model of a linear or logistic pipeline: the exported rows with formulas that compute the
// prediction from the coefficients, each formula cell carrying its computed value.
class WorkerXlModel {
 public:
  // Reads the trainer's description (excel_spec.json) and writes the workbook; throws Error naming the file.
  static void write(const QString& spec_path, const QString& xlsx_path);
  static QString column_letters(int index);  // 0 -> "A", 26 -> "AA"
};

}  // namespace tavrixworker
