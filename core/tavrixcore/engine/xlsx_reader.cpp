#include "tavrixcore/engine/xlsx_reader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

namespace {

// The serial of 1970-01-01 in each date system.
constexpr double EPOCH_1900 = 25569.0, EPOCH_1904 = 24107.0;

struct Cell {
  enum Kind : uint8_t { EMPTY, NUMBER, BOOL, TEXT, DATE, TIME } kind = EMPTY;
  double num = 0;
  // a NUMBER cell: the digits its XML holds, where its double may not give them back; an EMPTY one: the error its
  // formula gave ("#N/A"), if any
  QString text;
  bool day = false;  // a DATE cell whose format shows no time of day
};

// At most this many characters hold at most 15 digits, which a double gives back.
constexpr qsizetype kShortNumber = 15;

QByteArray read_entry(QuaZip& zip, const QString& name, bool required, const QString& path) {
  if (!zip.setCurrentFile(name)) {
    if (required) throw Error(QStringLiteral("Cannot read %1: the workbook has no %2").arg(path, name));
    return {};
  }
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: damaged entry %2").arg(path, name));
  QByteArray data = f.readAll();
  if (f.getZipError() != 0) throw Error(QStringLiteral("Cannot read %1: damaged entry %2").arg(path, name));
  return data;
}

// A part the workbook may leave out (shared strings, styles): none when it has no such entry.
std::optional<QByteArray> read_optional_entry(QuaZip& zip, const QString& name, const QString& path) {
  if (!zip.setCurrentFile(name)) return std::nullopt;
  return read_entry(zip, name, true, path);
}

void check_xml(const QXmlStreamReader& xml, const QString& path, const QString& entry) {
  if (xml.hasError())
    throw Error(QStringLiteral("Cannot read %1: malformed %2 (%3)").arg(path, entry, xml.errorString()));
}

int column_of_ref(QStringView ref) {
  int col = 0;
  for (QChar c : ref) {
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
    col = col * 26 + (c.unicode() - 'A' + 1);
  }
  return col - 1;
}

QString unique_name(const QString& base, QSet<QString>& used) {
  QString name = base;
  for (int k = 1; used.contains(name); ++k) name = QStringLiteral("%1.%2").arg(base).arg(k);
  used.insert(name);
  return name;
}

}  // namespace

namespace {

// The format letters of a number format code (outside quotes, brackets and escaped characters), lower case.
QString format_letters(const QString& code) {
  QString out;
  bool in_quote = false, in_bracket = false;
  for (int i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (in_quote) {
      if (c == QLatin1Char('"')) in_quote = false;
      continue;
    }
    if (in_bracket) {
      if (c == QLatin1Char(']')) in_bracket = false;
      continue;
    }
    if (c == QLatin1Char('"'))
      in_quote = true;
    else if (c == QLatin1Char('['))
      in_bracket = true;
    else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*'))
      ++i;
    else if (QStringLiteral("dmyhsDMYHS").contains(c))
      out += c.toLower();
  }
  return out;
}

}  // namespace

bool XlsxReader::is_date_format(int id, const QString& code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  return !format_letters(code).isEmpty();
}

bool XlsxReader::is_day_format(int id, const QString& code) {
  if (id >= 14 && id <= 17) return true;
  if ((id >= 18 && id <= 22) || (id >= 45 && id <= 47)) return false;
  const QString letters = format_letters(code);
  return !letters.isEmpty() && !letters.contains(QLatin1Char('h')) && !letters.contains(QLatin1Char('s'));
}

namespace {

struct SheetPart {
  bool date1904 = false;
  QString entry;
};

// The workbook's date system and the zip entry of the named sheet (the first sheet when no name is given).
SheetPart locate_sheet(QuaZip& zip, const QString& path, const QString& sheet_name) {
  SheetPart part;
  QString sheet_rid;
  {
    QXmlStreamReader xml(read_entry(zip, QStringLiteral("xl/workbook.xml"), true, path));
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QLatin1String("workbookPr")) {
        const auto v = xml.attributes().value(QLatin1String("date1904"));
        part.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
      } else if (xml.name() == QLatin1String("sheet") && sheet_rid.isEmpty()) {
        const auto attrs = xml.attributes();
        if (sheet_name.isEmpty() || attrs.value(QLatin1String("name")) == sheet_name) {
          for (const auto& a : attrs)
            if (a.name() == QLatin1String("id")) sheet_rid = a.value().toString();
        }
      }
    }
    check_xml(xml, path, QStringLiteral("workbook.xml"));
  }
  if (sheet_rid.isEmpty())
    throw Error(sheet_name.isEmpty() ? QStringLiteral("Cannot read %1: the workbook has no sheet").arg(path)
                                     : QStringLiteral("Cannot read %1: no sheet named '%2'").arg(path, sheet_name));
  {
    QXmlStreamReader xml(read_entry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true, path));
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")) continue;
      if (xml.attributes().value(QLatin1String("Id")) == sheet_rid) {
        QString target = xml.attributes().value(QLatin1String("Target")).toString();
        part.entry = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
      }
    }
    check_xml(xml, path, QStringLiteral("workbook.xml.rels"));
  }
  if (part.entry.isEmpty()) throw Error(QStringLiteral("Cannot read %1: the sheet's part is missing").arg(path));
  return part;
}

QStringList read_shared_strings(QuaZip& zip, const QString& path) {
  QStringList shared;
  // Workbooks written with inline strings only have no shared strings at all.
  const auto data = read_optional_entry(zip, QStringLiteral("xl/sharedStrings.xml"), path);
  if (!data) return shared;
  QXmlStreamReader xml(*data);
  QString cur;
  int depth_rph = 0;
  while (!xml.atEnd()) {
    const auto tok = xml.readNext();
    if (tok == QXmlStreamReader::StartElement) {
      if (xml.name() == QLatin1String("si"))
        cur.clear();
      else if (xml.name() == QLatin1String("rPh"))
        ++depth_rph;
      else if (xml.name() == QLatin1String("t") && depth_rph == 0)
        cur += xml.readElementText();
    } else if (tok == QXmlStreamReader::EndElement) {
      if (xml.name() == QLatin1String("si"))
        shared << cur;
      else if (xml.name() == QLatin1String("rPh"))
        --depth_rph;
    }
  }
  check_xml(xml, path, QStringLiteral("sharedStrings.xml"));
  return shared;
}

// Which cell formats show dates, and which of those show no time of day.
struct DateStyles {
  std::vector<bool> is_date, is_day, is_time;  // is_time: a time of day without a date
};

DateStyles read_date_styles(QuaZip& zip, const QString& path) {
  DateStyles styles;
  const auto data = read_optional_entry(zip, QStringLiteral("xl/styles.xml"), path);
  if (!data) return styles;  // no formats: every number is a number
  QXmlStreamReader xml(*data);
  QHash<int, QString> custom;
  bool in_xfs = false;
  while (!xml.atEnd()) {
    const auto tok = xml.readNext();
    if (tok == QXmlStreamReader::StartElement) {
      if (xml.name() == QLatin1String("numFmt")) {
        custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                      xml.attributes().value(QLatin1String("formatCode")).toString());
      } else if (xml.name() == QLatin1String("cellXfs")) {
        in_xfs = true;
      } else if (in_xfs && xml.name() == QLatin1String("xf")) {
        const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
        styles.is_date.push_back(XlsxReader::is_date_format(id, custom.value(id)));
        styles.is_day.push_back(XlsxReader::is_day_format(id, custom.value(id)));
        const QString letters = format_letters(custom.value(id));
        styles.is_time.push_back((id >= 18 && id <= 21) || (id >= 45 && id <= 47) ||
                                 (id > 163 && !letters.contains(QLatin1Char('d')) &&
                                  !letters.contains(QLatin1Char('y')) &&
                                  (letters.contains(QLatin1Char('h')) || letters.contains(QLatin1Char('s')))));
      }
    } else if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
      in_xfs = false;
    }
  }
  check_xml(xml, path, QStringLiteral("styles.xml"));
  return styles;
}

// The text of an inline string element (<is>), its runs joined.
QString read_inline_text(QXmlStreamReader& xml) {
  QString txt;
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("t"))
      txt += xml.readElementText();
    else if (xml.name() == QLatin1String("r")) {
      while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("t"))
          txt += xml.readElementText();
        else
          xml.skipCurrentElement();
      }
    } else
      xml.skipCurrentElement();
  }
  return txt;
}

// A cell's value from its type attribute and <v> text.
Cell value_cell(const QString& t, const QString& v, int style, const QStringList& shared, const DateStyles& styles,
                const QString& path) {
  if (t == QLatin1String("s")) {
    bool ok = false;
    const int k = v.toInt(&ok);
    if (!ok || k < 0 || k >= shared.size())
      throw Error(QStringLiteral("Cannot read %1: bad shared string reference").arg(path));
    return Cell{Cell::TEXT, 0, shared[k]};
  }
  if (t == QLatin1String("b")) return Cell{Cell::BOOL, v.trimmed() == QLatin1String("1") ? 1.0 : 0.0, {}};
  if (t == QLatin1String("str") || t == QLatin1String("inlineStr")) return Cell{Cell::TEXT, 0, v};
  if (t == QLatin1String("e")) return Cell{Cell::EMPTY, 0, v.trimmed()};
  bool ok = false;
  double d = v.toDouble(&ok);
  if (!ok) {
    // A number a double does not take (beyond its range, below its smallest) keeps its text.
    const NumberText n = NumberText::of(v);
    if (!n.is_number() || n.kind == NumberText::Kind::SPECIAL)
      throw Error(QStringLiteral("Cannot read %1: bad number '%2'").arg(path, v.left(40)));
    d = n.value;
  }
  const bool is_date =
      style >= 0 && static_cast<size_t>(style) < styles.is_date.size() && styles.is_date[static_cast<size_t>(style)];
  const bool is_day = is_date && styles.is_day[static_cast<size_t>(style)] && d == std::floor(d);
  // A cell of a time format below one day is a time of day, as the spreadsheet shows it.
  if (is_date && styles.is_time[static_cast<size_t>(style)] && d >= 0 && d < 1) return Cell{Cell::TIME, d, {}};
  if (is_date) return Cell{Cell::DATE, d, {}, is_day};
  // A text of at most 15 characters is what its double gives back, unless the double is below a normal one's
  // range: only the others are kept.
  const bool subnormal = d != 0 && std::fabs(d) < std::numeric_limits<double>::min();
  return Cell{Cell::NUMBER, d, !ok || subnormal || v.size() > kShortNumber ? v.trimmed() : QString()};
}

// Reads the <c> element the reader stands on into its row.
void read_cell(QXmlStreamReader& xml, std::vector<Cell>& row, const QStringList& shared, const DateStyles& styles,
               const QString& path) {
  const auto attrs = xml.attributes();
  int col = column_of_ref(attrs.value(QLatin1String("r")));
  if (col < 0) col = static_cast<int>(row.size());
  if (col > 16383) throw Error(QStringLiteral("Cannot read %1: cell reference out of range").arg(path));
  const QString t = attrs.value(QLatin1String("t")).toString();
  const int style = attrs.value(QLatin1String("s")).toInt();
  Cell cell;
  QString v;
  bool has_v = false;
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("v")) {
      v = xml.readElementText();
      has_v = true;
    } else if (xml.name() == QLatin1String("is")) {
      cell = Cell{Cell::TEXT, 0, read_inline_text(xml)};
    } else {
      xml.skipCurrentElement();
    }
  }
  // A formula whose value was never computed (openpyxl writes `<v></v>`) is an empty cell.
  if (has_v && !v.isEmpty()) cell = value_cell(t, v, style, shared, styles, path);
  if (row.size() <= static_cast<size_t>(col)) row.resize(static_cast<size_t>(col) + 1);
  row[static_cast<size_t>(col)] = std::move(cell);
}

// The sheet's rows, streamed, header first; blank rows keep their place.
std::vector<std::vector<Cell>> read_sheet_rows(QuaZip& zip, const QString& sheet_entry, const QString& path,
                                               qint64 max_rows, qint64* sheet_rows, const QStringList& shared,
                                               const DateStyles& styles) {
  std::vector<std::vector<Cell>> rows;
  QByteArray data = read_entry(zip, sheet_entry, true, path);
  QXmlStreamReader xml(data);
  std::vector<Cell>* row = nullptr;
  qint64 expected_row = 1;
  while (!xml.atEnd()) {
    const auto tok = xml.readNext();
    if (tok != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("dimension") && sheet_rows) {
      // "A1:J5": the last row number minus the header row.
      const QString ref = xml.attributes().value(QLatin1String("ref")).toString();
      const QString last = ref.section(QLatin1Char(':'), -1);
      qsizetype i = 0;
      while (i < last.size() && last[i].isLetter()) ++i;
      *sheet_rows = std::max<qint64>(0, last.mid(i).toLongLong() - 1);
    } else if (xml.name() == QLatin1String("row")) {
      const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong();
      while (r > expected_row && (max_rows < 0 || static_cast<qint64>(rows.size()) <= max_rows)) {
        rows.emplace_back();
        ++expected_row;
      }
      if (max_rows >= 0 && static_cast<qint64>(rows.size()) > max_rows) break;
      rows.emplace_back();
      row = &rows.back();
      expected_row = (r > 0 ? r : expected_row) + 1;
    } else if (xml.name() == QLatin1String("c") && row) {
      read_cell(xml, *row, shared, styles, path);
    }
  }
  check_xml(xml, path, sheet_entry);
  return rows;
}

// The name of column c from the header row, reserved names freed and duplicates numbered.
QString header_name(const std::vector<Cell>& hdr, size_t c, QSet<QString>& used, QStringList* renamed) {
  QString name;
  if (c < hdr.size() && hdr[c].kind != Cell::EMPTY) {
    name = hdr[c].kind == Cell::TEXT
               ? hdr[c].text
               : value_text(hdr[c].kind == Cell::BOOL ? QVariant(hdr[c].num != 0) : QVariant(hdr[c].num));
    if (hdr[c].kind == Cell::NUMBER && hdr[c].num == std::floor(hdr[c].num))
      name = QString::number(static_cast<qint64>(hdr[c].num));
  }
  if (name.isEmpty()) name = QStringLiteral("Unnamed: %1").arg(c);
  if (name.startsWith(HIDDEN_PREFIX)) {
    const QString old_name = name;
    QStringList taken(used.begin(), used.end());
    for (size_t k = c + 1; k < hdr.size(); ++k)
      if (hdr[k].kind == Cell::TEXT) taken << hdr[k].text;
    name = FileReader::free_reserved_name(old_name, taken);
    if (renamed)
      *renamed << QStringLiteral(
                      "the column \"%1\" was renamed to \"%2\" because names beginning with \"%3\" "
                      "are reserved")
                      .arg(old_name, name, HIDDEN_PREFIX);
  }
  return unique_name(name, used);
}

// A whole number cell's value that the column's integers hold as written.
bool whole_cell(const Cell& cell) { return cell.num == std::floor(cell.num) && std::fabs(cell.num) < 9.2e18; }

// A number cell's digits: its XML's, or its double's where that gives them back.
QString cell_digits(const Cell& cell) {
  if (!cell.text.isEmpty()) return cell.text;
  return whole_cell(cell) ? QString::number(static_cast<qint64>(cell.num)) : float_text(cell.num);
}

// A whole number cell's digits as its XML holds them, in positional form ("1.2345e+17" -> "123450000000000000");
// its double's where the cell keeps no XML text.
QString whole_digits(const Cell& cell) {
  if (cell.text.isEmpty()) return cell_digits(cell);
  std::string plain = NumberText::plain(cell.text.toStdString());
  if (const size_t point = plain.find('.');
      point != std::string::npos && plain.find_first_not_of('0', point + 1) == std::string::npos)
    plain.resize(point);
  return plain.empty() || plain.find('.') != std::string::npos ? cell_digits(cell) : QString::fromStdString(plain);
}

// The text cells of a column that are words for a missing value ("n/a", "NA", "#N/A"), read as missing in a column of
// numbers, dates or true/false, and the cells of a formula's error, missing in any; the sheet rows of the first of
// each and their words.
struct TextCells {
  qint64 missing = 0, errors = 0;
  QList<qint64> missing_rows, error_rows;
  QStringList missing_words, error_words;
};

bool missing_word_cell(const Cell& cell) {
  return cell.kind == Cell::TEXT && ColumnValues::missing_word(cell.text.toUtf8());
}

// "row 4", "rows 4, 9 and 3 more".
QString sheet_rows_text(const QList<qint64>& rows, qint64 total) {
  QStringList shown;
  for (const qint64 r : rows) shown << QString::number(r);
  QString text = (total == 1 ? QStringLiteral("row ") : QStringLiteral("rows ")) + shown.join(QStringLiteral(", "));
  if (total > shown.size()) text += QStringLiteral(" and %1 more").arg(total - shown.size());
  return text;
}

// Milliseconds since 1970 of a date cell's serial. The 1900 system counts a 29 February 1900 that never was:
// its serials below 60 are one day later than the days they count.
double date_ms(double serial, double epoch_offset) {
  if (epoch_offset == EPOCH_1900 && serial > 0 && serial < 60) serial += 1;
  return std::round((serial - epoch_offset) * 86400000.0);
}

// Whether a date cell's day is beyond the times a frame holds (nanoseconds in 64 bits).
bool far_date(const Cell& cell, double epoch_offset) {
  return std::fabs(date_ms(cell.num, epoch_offset)) > 9223372036854.0;
}

// Nanoseconds since 1970 of a date cell's serial, of a day a frame holds.
qint64 date_ns(double serial, double epoch_offset) {
  return static_cast<qint64>(date_ms(serial, epoch_offset)) * 1000000LL;
}

// A time cell's text: "HH:MM:SS", with microseconds when it has them.
QString time_text(double fraction) {
  const qint64 us = std::llround(fraction * 86400.0 * 1e6);
  const qint64 s = us / 1000000, rest = us % 1000000;
  QString text = QStringLiteral("%1:%2:%3")
                     .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                     .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 60, 2, 10, QLatin1Char('0'));
  if (rest) text += QStringLiteral(".%1").arg(rest, 6, 10, QLatin1Char('0'));
  return text;
}

// Narrowest type that holds every non-empty cell of column c (words for a missing value aside, where other cells
// type it), number cells typed by the number rule over their XML digits: `decimal_scale` is the scale of an exact
// decimal column (an OBJECT one), else -1; all_date_day: every cell a date with no time; `far_dates`: a column of dates
// kept as text, one of them beyond the days a frame holds.
// `numbers`: the rule's tally of a column of number cells only (none for others); `first_beyond`: its first number
// beyond a float's range; `texts`: the column's text cells.
DType column_type(const std::vector<std::vector<Cell>>& rows, size_t c, bool& all_date_day, int& decimal_scale,
                  std::optional<NumberTally>& numbers, QString& first_beyond, TextCells& texts, double epoch_offset,
                  bool& far_dates) {
  const qint64 nrows = static_cast<qint64>(rows.size()) - 1;
  bool all_whole = true, all_num = true, all_bool = true, all_date = true, all_day = true, any = false, far = false;
  NumberTally tally;
  decimal_scale = -1;
  for (qint64 r = 1; r <= nrows; ++r) {
    const auto& row = rows[static_cast<size_t>(r)];
    if (c >= row.size()) continue;
    const Cell& cell = row[c];
    if (cell.kind == Cell::EMPTY) {
      if (cell.text.isEmpty()) continue;
      if (texts.error_rows.size() < 10) texts.error_rows << r + 1;
      if (texts.error_words.size() < 10 && !texts.error_words.contains(cell.text)) texts.error_words << cell.text;
      ++texts.errors;
      continue;
    }
    if (missing_word_cell(cell)) {
      if (texts.missing_rows.size() < 10) texts.missing_rows << r + 1;
      if (texts.missing_words.size() < 10 && !texts.missing_words.contains(cell.text)) texts.missing_words << cell.text;
      ++texts.missing;
      continue;
    }
    any = true;
    all_num = all_num && cell.kind == Cell::NUMBER;
    if (all_num) {
      const NumberText n = NumberText::of(cell_digits(cell));
      if (n.kind == NumberText::Kind::BEYOND && first_beyond.isEmpty()) first_beyond = cell_digits(cell).left(40);
      tally.add(n);
      all_whole = all_whole && whole_cell(cell);
    }
    all_bool = all_bool && cell.kind == Cell::BOOL;
    all_date = all_date && cell.kind == Cell::DATE;
    far = far || (all_date && far_date(cell, epoch_offset));
    all_day = all_day && cell.day;
  }
  all_date_day = all_date && all_day;
  if (!any) return texts.missing > 0 ? DType::OBJECT : DType::FLOAT64;  // an empty column: all-missing numbers
  if (all_num) {
    numbers = tally;
    switch (tally.column()) {
      case NumberTally::Column::INTEGER:
        return DType::INT64;
      case NumberTally::Column::FLOAT:
        // Whole values written with a point ("3.0") are integers all the same.
        return all_whole ? DType::INT64 : DType::FLOAT64;
      case NumberTally::Column::DECIMAL:
        decimal_scale = tally.scale;
        return DType::OBJECT;
      default:
        return DType::OBJECT;
    }
  }
  far_dates = all_date && far;
  all_date_day = all_date_day && !far;
  return all_bool ? DType::BOOL : all_date && !far ? DType::DATETIME : DType::OBJECT;
}

// A number cell's text in a text or exact decimal column: as its float where a float gives back its XML digits,
// else those digits as written (exact decimals at the column's `scale`).
QString number_cell_text(const Cell& cell, int scale) {
  if (cell.text.isEmpty() && scale < 0)
    return whole_cell(cell) ? QString::number(static_cast<qint64>(cell.num)) : float_text(cell.num);
  const std::string xml = cell_digits(cell).toStdString();
  if (scale >= 0) return QString::fromStdString(NumberText::plain(xml, '.', scale));
  const NumberText n = NumberText::of(xml);
  if (n.kind == NumberText::Kind::WHOLE || n.kind == NumberText::Kind::FLOAT || !n.is_number())
    return whole_cell(cell) ? whole_digits(cell) : float_text(cell.num);
  const QString digits = QString::fromStdString(NumberText::plain(xml));
  return digits.isEmpty() ? cell.text : digits;
}

// A cell's text in a text column.
QString cell_text(const Cell& cell, double epoch_offset, int scale) {
  if (cell.kind == Cell::TEXT) return cell.text;
  if (cell.kind == Cell::BOOL) return cell.num != 0 ? QStringLiteral("True") : QStringLiteral("False");
  if (cell.kind == Cell::DATE && far_date(cell, epoch_offset)) {
    const double ms = date_ms(cell.num, epoch_offset), days = std::floor(ms / 86400000.0);
    const QString day = QDate::fromJulianDay(2440588 + static_cast<qint64>(days)).toString(Qt::ISODate);
    return cell.day ? day : day + QLatin1Char(' ') + time_text((ms - days * 86400000.0) / 86400000.0);
  }
  if (cell.kind == Cell::DATE) return Timestamp{date_ns(cell.num, epoch_offset), {}, cell.day}.to_string();
  if (cell.kind == Cell::TIME) return time_text(cell.num);
  return number_cell_text(cell, scale);
}

// The kind a text column's note names a cell by; "" for a text.
QString kind_word(const Cell& cell) {
  switch (cell.kind) {
    case Cell::NUMBER:
      return QStringLiteral("number");
    case Cell::DATE:
      return QStringLiteral("date");
    case Cell::TIME:
      return QStringLiteral("time");
    case Cell::BOOL:
      return QStringLiteral("true/false");
    default:
      return {};
  }
}

// Of a column kept as text whose cells of one kind (numbers, dates, times, true/false) are more than all its others
// (words for a missing value aside), the note naming those others; "" for any other column.
QString odd_cells_note(const std::vector<std::vector<Cell>>& rows, size_t c, const QString& name, double epoch_offset) {
  QHash<QString, qint64> counts;
  qint64 all = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (c >= rows[r].size() || rows[r][c].kind == Cell::EMPTY || missing_word_cell(rows[r][c])) continue;
    ++counts[kind_word(rows[r][c])];
    ++all;
  }
  QString most;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (!it.key().isEmpty() && (most.isEmpty() || it.value() > counts.value(most))) most = it.key();
  const qint64 others = all - counts.value(most);
  if (most.isEmpty() || others == 0 || counts.value(most) <= others) return {};
  QList<qint64> odd_rows;
  QStringList odd_texts;
  for (size_t r = 1; r < rows.size() && (odd_rows.size() < 10 || odd_texts.size() < 3); ++r) {
    if (c >= rows[r].size() || rows[r][c].kind == Cell::EMPTY || missing_word_cell(rows[r][c]) ||
        kind_word(rows[r][c]) == most)
      continue;
    if (odd_rows.size() < 10) odd_rows << qint64(r) + 1;
    const QString text = cell_text(rows[r][c], epoch_offset, -1).left(40);
    if (odd_texts.size() < 3 && !odd_texts.contains(text)) odd_texts << text;
  }
  return delimited::kept_as_text_note(name, most, odd_texts, sheet_rows_text(odd_rows, others));
}

// Of a column of dates and times, some of days alone, the note naming the fewer of the two; "" where they are one.
QString times_beside_dates_note(const std::vector<std::vector<Cell>>& rows, size_t c, const QString& name) {
  qint64 days = 0, times = 0;
  QList<qint64> day_rows, time_rows;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (c >= rows[r].size() || rows[r][c].kind != Cell::DATE) continue;
    QList<qint64>& at = rows[r][c].day ? day_rows : time_rows;
    ++(rows[r][c].day ? days : times);
    if (at.size() < 10) at << qint64(r) + 1;
  }
  if (days == 0 || times == 0) return {};
  return delimited::times_beside_dates_note(
      name, days < times, days < times ? sheet_rows_text(day_rows, days) : sheet_rows_text(time_rows, times));
}

void append_cell(Column& col, DType t, const Cell& cell, double epoch_offset, int scale) {
  switch (t) {
    case DType::INT64: {
      bool ok = false;
      const qint64 v = whole_digits(cell).toLongLong(&ok);
      col.append_int(ok ? v : static_cast<qint64>(cell.num));
      break;
    }
    case DType::FLOAT64:
      col.append_double(cell.num);
      break;
    case DType::BOOL:
      col.append_bool(cell.num != 0);
      break;
    case DType::DATETIME:
      col.append_int(date_ns(cell.num, epoch_offset));
      break;
    default:
      col.append_text(cell_text(cell, epoch_offset, scale));
  }
}

}  // namespace

std::shared_ptr<const DataFrame> XlsxReader::read_frame(const QString& path, const QString& sheet_name, qint64 max_rows,
                                                        qint64* sheet_rows, QStringList* renamed, QStringList* notes) {
  if (sheet_rows) *sheet_rows = 0;
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) throw Error(QStringLiteral("Cannot read %1: not a valid xlsx workbook").arg(path));

  const SheetPart part = locate_sheet(zip, path, sheet_name);
  const QStringList shared = read_shared_strings(zip, path);
  const DateStyles styles = read_date_styles(zip, path);
  auto rows = read_sheet_rows(zip, part.entry, path, max_rows, sheet_rows, shared, styles);
  if (rows.empty()) return DataFrame::empty_frame();
  // Text cells "\N", a dump's mark, are missing in every column, as in a delimited file.
  // Of each column, the cells "\N" and the sheet rows of the first ten.
  std::vector<std::pair<qint64, QList<qint64>>> dump_nulls;
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Cell& cell = rows[r][c];
      ColumnValues::Detail detail;
      const QByteArray t = cell.kind == Cell::TEXT ? cell.text.toUtf8() : QByteArray();
      if (t.isEmpty() || ColumnValues::kind_of(t.constData(), t.size(), detail) != ColumnValues::DUMP_NULL) continue;
      cell = Cell{};
      if (dump_nulls.size() <= c) dump_nulls.resize(c + 1);
      if (dump_nulls[c].second.size() < 10) dump_nulls[c].second << static_cast<qint64>(r) + 1;
      ++dump_nulls[c].first;
    }
  QList<std::pair<QString, QString>> dump_columns;

  size_t ncols = 0;
  for (const auto& r : rows) ncols = std::max(ncols, r.size());
  const qint64 nrows = static_cast<qint64>(rows.size()) - 1;
  std::vector<Column> cols;
  QSet<QString> used;
  const double epoch_offset = part.date1904 ? EPOCH_1904 : EPOCH_1900;
  // The number columns kept as text, named as a delimited file's are.
  delimited::NumberPlan kept;
  kept.types.resize(qsizetype(ncols));
  kept.decimal_comma.resize(qsizetype(ncols));
  kept.thousands.resize(qsizetype(ncols));
  for (size_t c = 0; c < ncols; ++c) {
    const QString name = header_name(rows[0], c, used, renamed);
    if (c < dump_nulls.size() && dump_nulls[c].first > 0)
      dump_columns.append({name, sheet_rows_text(dump_nulls[c].second, dump_nulls[c].first)});
    bool date_only = false;
    int scale = -1;
    std::optional<NumberTally> numbers;
    QString first_beyond;
    TextCells texts;
    bool far_dates = false;
    const DType t = column_type(rows, c, date_only, scale, numbers, first_beyond, texts, epoch_offset, far_dates);
    if (far_dates) kept.marks_notes << FileReader::times_as_text_note({name});
    if (t == DType::DATETIME && !date_only)
      if (const QString mixed = times_beside_dates_note(rows, c, name); !mixed.isEmpty()) kept.marks_notes << mixed;
    using Kind = NumberTally::Column;
    if (numbers && (numbers->column() == Kind::WIDE_INTEGER || numbers->column() == Kind::LONG ||
                    numbers->column() == Kind::BEYOND))
      delimited::type_by_tally(kept, int(c), name, *numbers, [&] { return first_beyond; });
    // Words for a missing value are missing where the other cells type the column, as in a delimited file.
    const bool typed = t != DType::OBJECT || scale >= 0;
    const bool missing_read = typed && texts.missing > 0;
    if (missing_read) {
      QStringList quoted;
      for (const QString& w : texts.missing_words) quoted << QStringLiteral("\"%1\"").arg(w.left(40));
      const QString kind = t == DType::DATETIME ? QStringLiteral("date")
                           : t == DType::BOOL   ? QStringLiteral("true/false")
                                                : QStringLiteral("number");
      kept.marks_notes << QStringLiteral("the %1 column \"%2\" holds %3 for a missing value, read as missing: %4")
                              .arg(kind, name, quoted.join(QStringLiteral(", ")),
                                   sheet_rows_text(texts.missing_rows, texts.missing));
    } else if (!typed && !far_dates) {
      if (const QString odd = odd_cells_note(rows, c, name, epoch_offset); !odd.isEmpty()) kept.marks_notes << odd;
    }
    if (texts.errors > 0) {
      QStringList quoted;
      for (const QString& w : texts.error_words) quoted << QStringLiteral("\"%1\"").arg(w.left(40));
      kept.marks_notes << QStringLiteral("the column \"%1\" holds formula errors (%2), read as missing: %3")
                              .arg(name, quoted.join(QStringLiteral(", ")),
                                   sheet_rows_text(texts.error_rows, texts.errors));
    }
    Column col(name, t);
    col.set_date_only(date_only);
    col.set_exact_decimal(scale >= 0);
    col.reserve(nrows);
    for (qint64 r = 1; r <= nrows; ++r) {
      const auto& row = rows[static_cast<size_t>(r)];
      if (c >= row.size() || row[c].kind == Cell::EMPTY || (missing_read && missing_word_cell(row[c])))
        col.append_null();
      else
        append_cell(col, t, row[c], epoch_offset, scale);
    }
    cols.push_back(std::move(col));
  }
  if (!dump_columns.isEmpty()) kept.marks_notes.prepend(delimited::dump_nulls_note(dump_columns));
  if (notes) *notes = kept.notes();
  return DataFrame::from_columns(std::move(cols));
}

ReadOutcome XlsxReader::read(DbConnection& con, const QString& path, const QString& table_name,
                             const SampleSpec& spec) {
  const bool top = spec.technique == SamplingTechnique::TOP && spec.sample_size;
  const bool all = spec.technique == SamplingTechnique::ALL || !spec.sample_size;
  QStringList renamed, numbers;
  auto frame =
      read_frame(path, spec.sheet_name, top ? std::max<qint64>(0, *spec.sample_size) : -1, nullptr, &renamed, &numbers);
  renamed << numbers;
  const QString note = renamed.isEmpty() ? QString()
                                         : QFileInfo(path).fileName() + QStringLiteral(": ") +
                                               renamed.join(QStringLiteral("; ")) + QLatin1Char('.');
  auto& eng = Engine::instance();
  ReadOutcome out;
  out.warning = note;
  if (top || all) {
    out.table = eng.register_frame(con, *frame, table_name);
    if (all) out.total_rows = frame->row_count();
    if (top && *spec.sample_size <= 0)
      out.warning = (note.isEmpty() ? QString() : note + QLatin1Char(' ')) +
                    QStringLiteral("Sample size is 0: no rows were read");
    return out;
  }
  auto full = eng.register_frame(con, *frame);
  out = FileReader::sample_query(con, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(full->quoted_name(), POS_COL),
                                 table_name, spec, true);
  if (!note.isEmpty()) out.warning = out.warning.isEmpty() ? note : note + QLatin1Char(' ') + out.warning;
  return out;
}

}  // namespace tavrixcore::engine
