#include "tavrixcore/engine/xl_prep/xlsx_export.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 in the 1900 date system
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kMaxExactInteger = qint64(1) << 53;  // beyond this a spreadsheet number is not exact
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
enum Style { PLAIN = 0, BOLD = 1, DATE = 2, DAY = 3 };

// Characters XML 1.0 cannot carry, written in the spreadsheet's own escape form.
QString xml_safe(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    const ushort u = c.unicode();
    if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
      out += QStringLiteral("_x%1_").arg(u, 4, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("_X"), "_x");
    else
      out += c;
  }
  return out;
}

class SheetWriter {
 public:
  SheetWriter(QIODevice* dev, QStringList& warnings) : x_(dev), warnings_(warnings) {
    x_.writeStartDocument(QStringLiteral("1.0"), true);
    x_.writeStartElement(QStringLiteral("worksheet"));
    x_.writeDefaultNamespace(kMain);
    x_.writeStartElement(QStringLiteral("sheetData"));
  }
  void finish() {
    if (row_open_) x_.writeEndElement();
    x_.writeEndElement();
    x_.writeEndElement();
    x_.writeEndDocument();
  }

  void start_row(qint64 r) {
    if (row_open_) x_.writeEndElement();
    x_.writeStartElement(QStringLiteral("row"));
    x_.writeAttribute(QStringLiteral("r"), QString::number(r + 1));
    row_open_ = true;
    row_ = r;
  }

  void text(int c, QString s, Style style, const QString& where) {
    if (s.size() > XlsxExport::MAX_CELL_CHARS) {
      qsizetype cut = XlsxExport::MAX_CELL_CHARS;
      if (s[cut - 1].isHighSurrogate()) --cut;
      s.truncate(cut);
      warnings_ << QStringLiteral("A text in %1 was cut to %2 characters").arg(where).arg(XlsxExport::MAX_CELL_CHARS);
    }
    start_cell(c, style, QStringLiteral("inlineStr"));
    x_.writeStartElement(QStringLiteral("is"));
    x_.writeStartElement(QStringLiteral("t"));
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
      x_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    x_.writeCharacters(xml_safe(s));
    x_.writeEndElement();
    x_.writeEndElement();
    x_.writeEndElement();
  }

  void number(int c, double d, Style style = PLAIN) {
    start_cell(c, style, QString());
    x_.writeTextElement(QStringLiteral("v"), float_text(d));
    x_.writeEndElement();
  }

  // A formula cell, with its computed value cached when one is given (a number, a text or a boolean).
  void formula(int c, const QString& f, const QVariant& cached = {}) {
    const bool has = cached.isValid() && !cached.isNull();
    const bool is_bool = has && cached.typeId() == QMetaType::Bool;
    const bool is_text = has && cached.typeId() == QMetaType::QString;
    start_cell(c, PLAIN, is_bool ? QStringLiteral("b") : is_text ? QStringLiteral("str") : QString());
    x_.writeTextElement(QStringLiteral("f"), xml_safe(f));
    if (is_bool)
      x_.writeTextElement(QStringLiteral("v"), cached.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    else if (is_text)
      x_.writeTextElement(QStringLiteral("v"), xml_safe(cached.toString()));
    else if (has)
      x_.writeTextElement(QStringLiteral("v"), float_text(cached.toDouble()));
    x_.writeEndElement();
  }

  void cell(int c, const QVariant& v, const QString& where) {
    if (!v.isValid() || v.isNull()) return;
    switch (v.typeId()) {
      case QMetaType::Bool:
        start_cell(c, PLAIN, QStringLiteral("b"));
        x_.writeTextElement(QStringLiteral("v"), v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        x_.writeEndElement();
        return;
      case QMetaType::LongLong:
      case QMetaType::ULongLong: {
        // Spreadsheet numbers are doubles: a larger integer is written as text so that it stays exact.
        const bool exact = v.typeId() == QMetaType::LongLong
                               ? v.toLongLong() >= -kMaxExactInteger && v.toLongLong() <= kMaxExactInteger
                               : v.toULongLong() <= static_cast<quint64>(kMaxExactInteger);
        if (exact) {
          number(c, v.toDouble());
        } else {
          warn(QStringLiteral("Integers in %1 beyond 2^53 were written as text to keep them exact").arg(where));
          text(c, v.toString(), PLAIN, where);
        }
        return;
      }
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Double:
      case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d)) {
          number(c, d);
        } else if (!std::isnan(d)) {
          warn(QStringLiteral("Infinite values in %1 were written as text").arg(where));
          text(c, d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"), PLAIN, where);
        }
        return;
      }
      case QMetaType::QString:
        text(c, v.toString(), PLAIN, where);
        return;
      default:
        break;
    }
    if (v.typeId() == qMetaTypeId<Timestamp>()) {
      const Timestamp t = v.value<Timestamp>();
      // A spreadsheet date holds milliseconds at best; finer times are written as text.
      if (t.ns_since_epoch % kNsPerMs != 0) {
        warn(QStringLiteral("Times in %1 finer than a millisecond were written as text to keep them exact").arg(where));
        text(c, value_text(v), PLAIN, where);
        return;
      }
      if (!t.tz.isEmpty() && t.tz != QLatin1String("UTC"))
        warn(QStringLiteral("Times in %1 (zone %2) were written as UTC times").arg(where, t.tz));
      const qint64 ms = t.ns_since_epoch / kNsPerMs;
      number(c, static_cast<double>(ms) / 86400000.0 + kUnixEpochSerial, t.date_only ? DAY : DATE);
      return;
    }
    text(c, value_text(v), PLAIN, where);
  }

 private:
  void warn(const QString& w) {
    if (!warnings_.contains(w)) warnings_ << w;
  }
  void start_cell(int c, Style style, const QString& type) {
    x_.writeStartElement(QStringLiteral("c"));
    x_.writeAttribute(QStringLiteral("r"), XlsxCells::column_letters(c) + QString::number(row_ + 1));
    if (style != PLAIN) x_.writeAttribute(QStringLiteral("s"), QString::number(style));
    if (!type.isEmpty()) x_.writeAttribute(QStringLiteral("t"), type);
  }

  QXmlStreamWriter x_;
  QStringList& warnings_;
  bool row_open_ = false;
  qint64 row_ = 0;
};

void write_part(QuaZip& zip, const QString& name, const std::function<void(QIODevice*)>& fill) {
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) throw Error(QStringLiteral("Cannot write part %1").arg(name));
  fill(&f);
  f.close();
  if (f.getZipError() != 0) throw Error(QStringLiteral("Cannot write part %1").arg(name));
}

void write_text_part(QuaZip& zip, const QString& name, const QString& text) {
  write_part(zip, name, [&](QIODevice* d) { d->write(text.toUtf8()); });
}

void write_frame(SheetWriter& w, const DataFrame& f, bool with_labels) {
  const int off = with_labels ? 1 : 0;
  w.start_row(0);
  if (with_labels) w.text(0, QStringLiteral("__tvx_label"), BOLD, QString());
  for (int c = 0; c < f.column_count(); ++c) w.text(c + off, f.column_name(c), BOLD, QString());
  for (qint64 r = 0; r < f.row_count(); ++r) {
    w.start_row(r + 1);
    if (with_labels) w.cell(0, f.row_label(r), QStringLiteral("the row labels"));
    for (int c = 0; c < f.column_count(); ++c)
      w.cell(c + off, f.iat(r, c), QStringLiteral("column '%1'").arg(f.column_name(c)));
  }
}

const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm:ss"/>)"
    R"(<numFmt numFmtId="165" formatCode="yyyy-mm-dd"/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

}  // namespace

QStringList XlsxExport::write_xlsx(const DataFrame& frame, const QString& path) {
  return write_sheets({Sheet{QStringLiteral("data"), false, &frame, false, {}, {}}}, path);
}

QStringList XlsxExport::write_sheets(const QList<Sheet>& sheets, const QString& path) {
  if (sheets.isEmpty()) throw InvalidInputError(QStringLiteral("A workbook needs at least one sheet"));
  for (const Sheet& s : sheets) {
    const qint64 rows = s.frame ? s.frame->row_count() : s.rows.size();
    if (rows > CoreDef::MAX_EXCEL_ROWS)
      throw InvalidInputError(QStringLiteral("%1 rows do not fit in a spreadsheet (at most %2); choose a sample")
                                  .arg(rows)
                                  .arg(CoreDef::MAX_EXCEL_ROWS));
    if (s.name.isEmpty() || s.name.size() > 31 ||
        s.name.contains(QRegularExpression(QStringLiteral(R"([\[\]:*?/\\])"))))
      throw InvalidInputError(QStringLiteral("'%1' is not a valid sheet name").arg(s.name));
  }
  SafeWrite::check_destination(path);
  const QString tmp = SafeWrite::temp_path(path);
  QStringList warnings;
  try {
    QuaZip zip(tmp);
    if (!zip.open(QuaZip::mdCreate))
      throw Error(SafeWrite::failure(path, QStringLiteral("the file could not be created")));
    QString types = QStringLiteral(
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/xl/sharedStrings.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)");
    QString book = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") +
                   QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2"><sheets>)").arg(kMain, kRel);
    QString rels =
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
      const Sheet& s = sheets[i];
      const QString n = QString::number(i + 1);
      types +=
          QStringLiteral(R"(<Override PartName="/xl/worksheets/sheet%1.xml" )"
                         R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)")
              .arg(n);
      QString name = s.name.toHtmlEscaped();
      book += QStringLiteral(R"(<sheet name="%1" sheetId="%2"%3 r:id="rId%2"/>)")
                  .arg(name, n, s.hidden ? QStringLiteral(R"( state="hidden")") : QString());
      rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="%2/worksheet" Target="worksheets/sheet%1.xml"/>)")
                  .arg(n, kRel);
      write_part(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), [&](QIODevice* d) {
        SheetWriter w(d, warnings);
        if (s.frame) {
          write_frame(w, *s.frame, s.with_labels);
        } else {
          for (qsizetype r = 0; r < s.rows.size(); ++r) {
            w.start_row(r);
            for (qsizetype c = 0; c < s.rows[r].size(); ++c) {
              const auto key = qMakePair(static_cast<int>(r), static_cast<int>(c));
              if (s.formulas.contains(key))
                w.formula(static_cast<int>(c), s.formulas.value(key), s.rows[r][c]);
              else
                w.cell(static_cast<int>(c), s.rows[r][c], QString());
            }
          }
        }
        w.finish();
      });
    }
    types += QStringLiteral("</Types>");
    book += QStringLiteral("</sheets></workbook>");
    rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="%2/styles" Target="styles.xml"/>)"
                           R"(<Relationship Id="rId%3" Type="%2/sharedStrings" Target="sharedStrings.xml"/>)"
                           R"(</Relationships>)")
                .arg(QString::number(sheets.size() + 1), kRel, QString::number(sheets.size() + 2));
    write_text_part(zip, QStringLiteral("[Content_Types].xml"), types);
    write_text_part(
        zip, QStringLiteral("_rels/.rels"),
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                       R"(<Relationship Id="rId1" Type="%1/officeDocument" Target="xl/workbook.xml"/>)"
                       R"(</Relationships>)")
            .arg(kRel));
    write_text_part(zip, QStringLiteral("xl/workbook.xml"), book);
    write_text_part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    write_text_part(zip, QStringLiteral("xl/styles.xml"), QString::fromLatin1(kStyles));
    // Texts are written inline; an empty string table keeps readers that expect one content.
    write_text_part(zip, QStringLiteral("xl/sharedStrings.xml"),
                    QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                   R"(<sst xmlns="%1" count="0" uniqueCount="0"/>)")
                        .arg(kMain));
    zip.close();
    if (zip.getZipError() != 0) throw Error(SafeWrite::failure(path, QStringLiteral("the file could not be written")));
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
  SafeWrite::commit(tmp, path);
  return warnings;
}

}  // namespace tavrixcore::engine
