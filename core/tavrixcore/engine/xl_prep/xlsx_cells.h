#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrixcore::engine {

// One raw spreadsheet cell: its stored value (QString, double, bool or invalid for empty and error cells)
// and its formula text (without "="), if any.
struct XlsxCell {
  QVariant value;
  QString formula;
  bool empty() const { return !value.isValid() && formula.isEmpty(); }
};

// Every sheet of a workbook as a grid of raw cells (rows and columns from 0), read through QuaZip and
// QXmlStreamReader without interpreting number formats.
class XlsxCells {
 public:
  // Throws Error naming the file for a file that is not a readable workbook.
  explicit XlsxCells(const QString& path);

  QStringList sheet_names() const { return names_; }
  bool has_sheet(const QString& name) const { return sheets_.contains(name); }
  const QList<QList<XlsxCell>>& sheet(const QString& name) const;  // empty for an unknown sheet

  // "A1"-style column letters to a 0-based index (-1 when malformed) and back.
  static int column_index(const QString& letters);
  static QString column_letters(int index);
  // A formula moved by (rows, columns): relative references shift, "$"-fixed parts stay (how a shared
  // formula of a filled-down range reads in each of its cells). Text in quotes is left alone.
  static QString shift_formula(const QString& formula, int rows, int columns);

 private:
  QStringList names_;
  QHash<QString, QList<QList<XlsxCell>>> sheets_;
};

}  // namespace tavrixcore::engine
