/*
 * Loads every sheet of a workbook into memory during construction, after which the lookups just
 * read the stored grids. The constructor follows the package's own links: the workbook part gives
 * sheet names and relationship ids, and the relationships turn an id into a part name. The shared
 * strings must be loaded before the first grid, because cells refer to them by index. Each part is
 * unpacked whole and then parsed as a stream, and a damaged one throws, so no half-filled object
 * comes out.
 */
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine {

namespace {

constexpr qint64 kMaxPartBytes = 512LL * 1024 * 1024;
// The last column is XFD, index 16383. Three letters can reach ZZZ, index 18277, so column_index
// alone doesn't keep to this limit.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

QByteArray read_part(QuaZip& zip, const QString& name, const QString& path, bool required) {
  if (!zip.setCurrentFile(name)) {
    if (required) throw Error(QStringLiteral("%1 is not a spreadsheet workbook (no %2)").arg(path, name));
    return {};
  }
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1 in %2").arg(name, path));
  // Checked before readAll, which holds the whole unpacked part in memory.
  if (f.usize() > kMaxPartBytes) throw Error(QStringLiteral("%1 in %2 is too large").arg(name, path));
  const QByteArray data = f.readAll();
  f.close();
  return data;
}

// Relationship targets are relative to the workbook's folder unless they start with a slash, while
// zip names have no leading slash. Both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
// become "xl/worksheets/sheet1.xml".
QString resolve_target(const QString& target) {
  if (target.startsWith(u'/')) return target.mid(1);
  QString t = target;
  while (t.startsWith(QStringLiteral("../"))) t = t.mid(3);
  return t.startsWith(QStringLiteral("xl/")) ? t : QStringLiteral("xl/") + t;
}

}  // namespace

int XlsxCells::column_index(const QString& letters) {
  if (letters.isEmpty() || letters.size() > 3) return -1;
  int n = 0;
  for (QChar c : letters) {
    if (c < u'A' || c > u'Z') return -1;
    // Letters count from 1 to 26 with no zero digit: AA is 1 * 26 + 1 = 27, so index 26. The
    // three-letter limit keeps n far from overflow.
    n = n * 26 + (c.unicode() - 'A' + 1);
  }
  return n - 1;
}

QString XlsxCells::column_letters(int index) {
  QString s;
  // The n - 1 makes up for the missing zero digit. Index 27 starts with n = 28: 27 % 26 = 1 gives
  // B, then n = 27 / 26 = 1 gives A, so AB. An index of -1 gives an empty text.
  for (int n = index + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar(u'A' + (n - 1) % 26));
  return s;
}

QString XlsxCells::shift_formula(const QString& formula, int rows, int columns) {
  // The lookahead rejects a function name such as LOG10( and a reference that runs on into a
  // longer name.
  static const QRegularExpression ref(QStringLiteral(R"((\$?)([A-Z]{1,3})(\$?)([0-9]+)(?![A-Za-z0-9_(]))"));
  QString out;
  bool in_text = false;
  for (qsizetype i = 0; i < formula.size();) {
    if (formula[i] == u'"') {
      // A doubled quote inside a text flips this twice, so the scan is still in the text after it.
      in_text = !in_text;
      out += formula[i++];
      continue;
    }
    // A reference may start only where the character before can't belong to a name; otherwise the
    // ATA1 inside DATA1 would be shifted.
    if (!in_text && (i == 0 || !(formula[i - 1].isLetterOrNumber() || formula[i - 1] == u'_'))) {
      const QRegularExpressionMatch m =
          ref.match(formula, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      if (m.hasMatch()) {
        int col = column_index(m.captured(2));
        int row = m.captured(4).toInt();
        // Column and row are fixed separately: B$2 moved by 3 rows and 1 column becomes C$2.
        if (m.captured(1).isEmpty()) col += columns;
        if (m.captured(3).isEmpty()) row += rows;
        out += m.captured(1) + (col >= 0 ? column_letters(col) : QStringLiteral("#REF")) + m.captured(3) +
               QString::number(row);
        i = m.capturedEnd(0);
        continue;
      }
    }
    out += formula[i++];
  }
  return out;
}

const QList<QList<XlsxCell>>& XlsxCells::sheet(const QString& name) const {
  // Static, so that the reference returned for an unknown name outlives the call.
  static const QList<QList<XlsxCell>> none;
  auto it = sheets_.constFind(name);
  return it == sheets_.cend() ? none : *it;
}

namespace {

// Sheet names and their relationship ids, in workbook order.
QList<QPair<QString, QString>> read_sheet_ids(QuaZip& zip, const QString& path) {
  QList<QPair<QString, QString>> sheet_ids;
  QXmlStreamReader x(read_part(zip, QStringLiteral("xl/workbook.xml"), path, true));
  while (!x.atEnd()) {
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet") {
      QString rid;
      // The id attribute carries a namespace prefix, usually r:, so it is matched by its local
      // name.
      for (const auto& a : x.attributes())
        if (a.name() == u"id") rid = a.value().toString();
      sheet_ids << qMakePair(x.attributes().value(QStringLiteral("name")).toString(), rid);
    }
  }
  if (x.hasError()) throw Error(QStringLiteral("%1: damaged workbook.xml (%2)").arg(path, x.errorString()));
  return sheet_ids;
}

// Relationship id -> zip part.
QHash<QString, QString> read_targets(QuaZip& zip, const QString& path) {
  QHash<QString, QString> targets;
  QXmlStreamReader x(read_part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), path, true));
  while (!x.atEnd())
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship")
      targets.insert(x.attributes().value(QStringLiteral("Id")).toString(),
                     resolve_target(x.attributes().value(QStringLiteral("Target")).toString()));
  if (x.hasError()) throw Error(QStringLiteral("%1: damaged relationships (%2)").arg(path, x.errorString()));
  return targets;
}

QStringList read_shared_strings(QuaZip& zip, const QString& path) {
  QStringList shared;
  // Workbooks written with inline strings only have no shared strings at all.
  if (!zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml"))) return shared;
  QXmlStreamReader x(read_part(zip, QStringLiteral("xl/sharedStrings.xml"), path, true));
  QString cur;
  bool in_si = false;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement && x.name() == u"si") {
      in_si = true;
      cur.clear();
    } else if (t == QXmlStreamReader::StartElement && x.name() == u"t" && in_si) {
      // Rich text has one t element per run; the runs are joined into one string.
      cur += x.readElementText();
    } else if (t == QXmlStreamReader::StartElement && x.name() == u"rPh") {
      x.skipCurrentElement();  // phonetic hints are not part of the text
    } else if (t == QXmlStreamReader::EndElement && x.name() == u"si") {
      // Empty entries are added too, since cells refer to strings by position.
      shared << cur;
      in_si = false;
    }
  }
  if (x.hasError()) throw Error(QStringLiteral("%1: damaged sharedStrings.xml (%2)").arg(path, x.errorString()));
  return shared;
}

struct SharedFormula {
  QString text;
  // The master's cell, from which the offset of each copy is measured.
  int row, col;
};
using SharedFormulas = QHash<QString, SharedFormula>;  // si -> master formula and its cell

// The stored value of a cell from its type attribute and value text.
QVariant cell_value(const QString& type, const QString& v, const QStringList& shared, const QString& path,
                    const QString& ref) {
  if (type == u"s") {
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok || i < 0 || i >= shared.size())
      throw Error(QStringLiteral("%1: bad shared string in cell %2").arg(path, ref));
    return shared[i];
  }
  if (type == u"str" || type == u"inlineStr") return v;
  if (type == u"b") return v.trimmed() == u"1";
  // An error cell or a value that doesn't parse as a number gives an invalid QVariant, the form of
  // an empty cell.
  if (type != u"e") {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d;
  }
  return {};
}

// Reads the <c> element the reader stands on, at (row, col); a shared formula's copies shift its master.
XlsxCell read_cell(QXmlStreamReader& x, int row, int col, const QString& ref, const QString& type,
                   const QStringList& shared, SharedFormulas& shared_formulas, const QString& path) {
  XlsxCell cell;
  QString v;
  bool has_v = false;
  // On damaged XML atEnd stops the loop, and read_grid then reports the reader's error.
  while (!(x.isEndElement() && x.name() == u"c") && !x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"f") {
      // Attributes are taken first, because readElementText moves the reader off the element.
      const bool is_shared = x.attributes().value(QStringLiteral("t")) == u"shared";
      const QString si = x.attributes().value(QStringLiteral("si")).toString();
      cell.formula = x.readElementText();
      if (is_shared && !cell.formula.isEmpty()) {
        shared_formulas.insert(si, SharedFormula{cell.formula, row, col});
      } else if (is_shared && shared_formulas.contains(si)) {
        const SharedFormula& m = shared_formulas[si];
        // A master B2*2 in C2 reads as B5*2 in C5, three rows down. The master has to come earlier
        // in the sheet than its copies, as it is looked up while reading.
        cell.formula = XlsxCells::shift_formula(m.text, row - m.row, col - m.col);
      }
    } else if (x.isStartElement() && x.name() == u"v") {
      v = x.readElementText();
      has_v = true;
    } else if (x.isStartElement() && x.name() == u"t") {
      // Inline text may also be split into several runs.
      v += x.readElementText();
      has_v = true;
    }
  }
  // A cell that has only a style keeps an invalid value and so counts as empty.
  if (has_v) cell.value = cell_value(type, v, shared, path, ref);
  return cell;
}

QList<QList<XlsxCell>> read_grid(QuaZip& zip, const QString& part, const QString& path, const QString& name,
                                 const QStringList& shared) {
  QXmlStreamReader x(read_part(zip, part, path, true));
  QList<QList<XlsxCell>> grid;
  SharedFormulas shared_formulas;
  int row = -1;
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t != QXmlStreamReader::StartElement) continue;
    if (x.name() == u"row") {
      const QString r = x.attributes().value(QStringLiteral("r")).toString();
      // The r attribute is optional and counts from 1. Text that is not a number converts to 0,
      // giving -1, which is refused below.
      row = r.isEmpty() ? row + 1 : r.toInt() - 1;
      if (row < 0 || row >= kMaxRows) throw Error(QStringLiteral("%1: bad row number in sheet '%2'").arg(path, name));
    } else if (x.name() == u"c") {
      const QString ref = x.attributes().value(QStringLiteral("r")).toString();
      const QString type = x.attributes().value(QStringLiteral("t")).toString();
      qsizetype k = 0;
      while (k < ref.size() && ref[k].isLetter()) ++k;
      int col = XlsxCells::column_index(ref.left(k));
      // A cell without a reference goes right after the cells stored so far in its row.
      if (ref.isEmpty()) col = grid.size() > row && row >= 0 ? static_cast<int>(grid[row].size()) : 0;
      // This also catches the -1 of a malformed reference and a cell that stands before any row
      // element.
      if (col < 0 || col >= kMaxColumns || row < 0)
        throw Error(QStringLiteral("%1: bad cell reference '%2' in sheet '%3'").arg(path, ref, name));
      const XlsxCell cell = read_cell(x, row, col, ref, type, shared, shared_formulas, path);
      while (grid.size() <= row) grid.append(QList<XlsxCell>());
      while (grid[row].size() <= col) grid[row].append(XlsxCell());
      // The grid grows just far enough for this cell, so rows differ in length and an index must
      // be checked against each row's size.
      grid[row][col] = cell;
    }
  }
  if (x.hasError()) throw Error(QStringLiteral("%1: damaged sheet '%2' (%3)").arg(path, name, x.errorString()));
  return grid;
}

}  // namespace

XlsxCells::XlsxCells(const QString& path) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) throw Error(QStringLiteral("%1 is not a readable spreadsheet workbook").arg(path));
  const QList<QPair<QString, QString>> sheet_ids = read_sheet_ids(zip, path);
  const QHash<QString, QString> targets = read_targets(zip, path);
  const QStringList shared = read_shared_strings(zip, path);
  for (const auto& [name, rid] : sheet_ids) {
    const QString part = targets.value(rid);
    if (part.isEmpty()) throw Error(QStringLiteral("%1: sheet '%2' has no part").arg(path, name));
    QList<QList<XlsxCell>> grid = read_grid(zip, part, path, name, shared);
    // The hash has no order of its own; this list keeps the workbook's.
    names_ << name;
    sheets_.insert(name, grid);
  }
}

}  // namespace tavrixcore::engine
