// Workbooks that leave out optional parts (shared strings, styles), through both spreadsheet readers: the
// typed sheet reader and the raw cell grid of spreadsheet preparation.
#include <QProcess>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

// The default namespace of the workbook, sheet, shared string and style parts written below.
const QByteArray NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used twice: as the namespace behind the r: prefix in the workbook part, and with "/worksheet"
// added as the type of the relationship that leads to the sheet.
const QByteArray REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The text goes into the XML as it is, without escaping, so a caller may pass only text free of
// markup characters such as & and <.
QByteArray inline_cell(const QByteArray& ref, const QByteArray& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
// The index counts from 0 in the list book_parts writes: 0 is "a", 1 is "b", 2 is "name", 3 is
// "n". A change of that list's order must be followed here by every caller.
QByteArray shared_cell(const QByteArray& ref, int index) {
  return "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
}
// The cell names style 1 even when the book is built without a styles part. That is what the rows
// without styles test: a style index with nothing behind it must still read as a plain number.
QByteArray number_cell(const QByteArray& ref, int n) {
  return "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(n) + "</v></c>";
}

// Sheet "s": header name, n; rows (a, 1), (b, 2). Texts come inline or from the shared strings as `strings`
// says: "inline", "shared", or "both" (header inline, values shared). `styles` adds a styles part whose
// style 1 is a plain number.
QList<QPair<QString, QByteArray>> book_parts(const QString& strings, bool styles) {
  // "both" is neither of the two compared words, so it gives an inline header and shared values.
  // Any other word would do the same.
  const bool header_inline = strings != u"shared", values_inline = strings == u"inline";
  const QByteArray header =
      header_inline ? inline_cell("A1", "name") + inline_cell("B1", "n") : shared_cell("A1", 2) + shared_cell("B1", 3);
  const QByteArray a = values_inline ? inline_cell("A2", "a") : shared_cell("A2", 0);
  const QByteArray b = values_inline ? inline_cell("A3", "b") : shared_cell("A3", 1);
  const QByteArray sheet = "<worksheet xmlns=\"" + NS + "\"><sheetData><row r=\"1\">" + header + "</row><row r=\"2\">" +
                           a + number_cell("B2", 1) + "</row><row r=\"3\">" + b + number_cell("B3", 2) +
                           "</row></sheetData></worksheet>";
  // The sheet is found through two steps: the workbook names it "s" with the id rId1, and the
  // relationships part maps rId1 to worksheets/sheet1.xml, a path relative to xl/. The two ids
  // must stay equal.
  QList<QPair<QString, QByteArray>> parts{
      {"xl/workbook.xml", "<workbook xmlns=\"" + NS + "\" xmlns:r=\"" + REL +
                              "\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" +
           REL + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet}};
  // The part is left out only when neither the header nor the values refer to it, which is the
  // case "inline".
  if (!values_inline || !header_inline)
    parts << QPair<QString, QByteArray>{"xl/sharedStrings.xml", "<sst xmlns=\"" + NS +
                                                                    "\"><si><t>a</t></si><si><t>b</t></si>"
                                                                    "<si><t>name</t></si><si><t>n</t></si></sst>"};
  if (styles)
    parts << QPair<QString, QByteArray>{
        "xl/styles.xml", "<styleSheet xmlns=\"" + NS +
                             "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"1\"/></cellXfs></styleSheet>"};
  return parts;
}

// What the openpyxl of the system writes for the same sheet; empty when it has none.
QString write_with_openpyxl(const QString& path) {
  // The path goes in as an argument of the script, not into its text, so no character in it needs
  // quoting for Python.
  QProcess p;
  p.start("/usr/bin/python3", {"-c",
                               "import sys, openpyxl\n"
                               "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 's'\n"
                               "for r in (['name', 'n'], ['a', 1], ['b', 2]): ws.append(r)\n"
                               "wb.save(sys.argv[1])\n",
                               path});
  // A Python that does not start, a run over 60 seconds and a script that fails, as on a missing
  // module, all end here and give the empty path.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return path;
}

// One string per row with the column names first, so a whole frame compares as one list. A missing
// cell shows as the text value_text gives for it.
QStringList frame_rows(const DataFrame& f) {
  QStringList out{f.columns().join(',')};
  for (qint64 r = 0; r < f.row_count(); ++r) {
    QStringList cells;
    for (int c = 0; c < f.columns().size(); ++c) cells << f.value_text(r, c);
    out << cells.join(',');
  }
  return out;
}

// The grid has no column names apart from its rows: the header is simply its first row. Its
// strings therefore line up with those of frame_rows for the same sheet, and both can be held
// against one expected list.
QStringList grid_rows(const QList<QList<XlsxCell>>& grid) {
  QStringList out;
  for (const auto& row : grid) {
    QStringList cells;
    for (const XlsxCell& c : row) cells << c.value.toString();
    out << cells.join(',');
  }
  return out;
}

// A sheet of header "id", "v" whose row i holds id i and in "v" the cell `cells[i]` gives as "kind:value": "n" a
// number, "d" a number of a date format, "b" true/false, "e" a formula's error, "s" an inline text.
QString kinds_book(const QString& path, const QStringList& cells) {
  QByteArray rows = "<row r=\"1\">" + inline_cell("A1", "id") + inline_cell("B1", "v") + "</row>";
  for (int i = 0; i < cells.size(); ++i) {
    // Row 1 is the header, so cells[0] lands in sheet row 2 and cells[1] in row 3, the number a
    // note about it gives. mid(2) drops the kind letter and the colon: "e:#N/A" leaves "#N/A".
    const QByteArray r = QByteArray::number(i + 2), ref = "B" + r, value = cells[i].mid(2).toUtf8();
    const QChar kind = cells[i][0];
    // A date differs from a number only by its style: "d" names style 1, "n" names none and so
    // gets style 0. A letter not listed is written as a number.
    const QByteArray cell = kind == u's'   ? inline_cell(ref, value)
                            : kind == u'd' ? "<c r=\"" + ref + "\" s=\"1\"><v>" + value + "</v></c>"
                            : kind == u'b' ? "<c r=\"" + ref + "\" t=\"b\"><v>" + value + "</v></c>"
                            : kind == u'e' ? "<c r=\"" + ref + "\" t=\"e\"><f>A1/0</f><v>" + value + "</v></c>"
                                           : "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(i + 1) + "</v></c>" + cell + "</row>";
  }
  // The styles part must be asked for here, since the loop below only replaces parts already in
  // the list and adds none. The workbook and its relationships stay as they are.
  auto parts = book_parts("inline", true);
  for (auto& [name, data] : parts) {
    // The loop binds by reference, so the assignment changes the list itself. Format 14 in the new
    // styles is a built-in date format, which makes style 1 the date style.
    if (name == u"xl/worksheets/sheet1.xml")
      data = "<worksheet xmlns=\"" + NS + "\"><sheetData>" + rows + "</sheetData></worksheet>";
    if (name == u"xl/styles.xml")
      data = "<styleSheet xmlns=\"" + NS +
             "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  }
  tavrix_test::write_zip(path, parts);
  return path;
}

// Every cell of column `col`, a missing one as "<missing>".
QStringList column_cells(const DataFrame& f, int col) {
  // Missing is asked before the text is taken, so an empty text and a missing cell cannot be
  // mistaken for each other.
  QStringList out;
  for (qint64 r = 0; r < f.row_count(); ++r)
    out << (f.is_null(r, col) ? QStringLiteral("<missing>") : f.value_text(r, col));
  return out;
}

}  // namespace

// Each slot with a matching "_data" slot runs once per row of that table. The workbooks are made
// on the spot from XML text, so a part can be left out or cut without a stored sample file.
class TestXlsxParts : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  // Runs once before the other slots, which all write their workbooks into this directory.
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("xlsx_parts")); }

  void both_readers_read_the_sheet_data() {
    QTest::addColumn<QString>("strings");  // "openpyxl": written by the system's openpyxl
    QTest::addColumn<bool>("styles");
    QTest::newRow("inline strings only") << "inline" << true;
    QTest::newRow("shared strings only") << "shared" << true;
    QTest::newRow("both") << "both" << true;
    QTest::newRow("no styles") << "shared" << false;
    QTest::newRow("inline strings, no styles") << "inline" << false;
    // The styles value is not used for this row, because openpyxl decides itself which parts it
    // writes.
    QTest::newRow("openpyxl") << "openpyxl" << true;
  }
  void both_readers_read_the_sheet() {
    QFETCH(QString, strings);
    QFETCH(bool, styles);
    // The row's tag is the file name, so each row has a workbook of its own and tags must be valid
    // in a file name.
    QString path = dir_ + "/" + QTest::currentDataTag() + ".xlsx";
    if (strings == u"openpyxl") {
      path = write_with_openpyxl(path);
      // Only this row is skipped; the hand-made workbooks are tested on every machine.
      if (path.isEmpty()) QSKIP("python3-openpyxl is not installed");
    } else {
      tavrix_test::write_zip(path, book_parts(strings, styles));
    }
    // Every way of storing the texts must give the same three rows. The frame takes the first row
    // as column names, while the grid below returns it as data.
    const auto frame = XlsxReader::read_frame(path);
    QCOMPARE(frame_rows(*frame), (QStringList{"name,n", "a,1", "b,2"}));
    const XlsxCells cells(path);
    QCOMPARE(cells.sheet_names(), QStringList{"s"});
    QCOMPARE(grid_rows(cells.sheet("s")), (QStringList{"name,n", "a,1", "b,2"}));
  }

  // Formulas openpyxl writes without a computed value are empty cells; dates of the 1900 system before its
  // 29 February 1900 are the days they show; a date cell below one day is a time of day.
  void formulas_early_dates_and_times() {
    // B2 and B3 hold a formula with an empty value in its two spellings, an empty element and a
    // self-closed one; B4 has a computed 4. Column C counts days from 1900, column D holds parts
    // of a day.
    const QByteArray rows[] = {"<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "sum") +
                                   inline_cell("C1", "when") + inline_cell("D1", "at") + "</row>",
                               "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><f>A2+1</f><v></v></c>"
                               "<c r=\"C2\" s=\"1\"><v>1.5</v></c><c r=\"D2\" s=\"2\"><v>0.5</v></c></row>",
                               "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><f>A3+1</f><v/></c>"
                               "<c r=\"C3\" s=\"1\"><v>59.25</v></c><c r=\"D3\" s=\"2\"><v>0.7500057870370370</v></c>"
                               "</row>",
                               "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\"><f>A4+1</f><v>4</v></c>"
                               "<c r=\"C4\" s=\"1\"><v>61</v></c><c r=\"D4\" s=\"2\"><v>0</v></c></row>"};
    auto parts = book_parts("inline", true);
    for (auto& [name, data] : parts) {
      if (name == u"xl/worksheets/sheet1.xml")
        data = "<worksheet xmlns=\"" + NS + "\"><sheetData>" + rows[0] + rows[1] + rows[2] + rows[3] +
               "</sheetData></worksheet>";
      // Style 1 is a date with a time, used by column C; style 2 is a time alone, used by column
      // D. Both are built-in formats, so no format text is needed.
      if (name == u"xl/styles.xml")
        data = "<styleSheet xmlns=\"" + NS +
               "\"><cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"21\"/></cellXfs>"
               "</styleSheet>";
    }
    const QString path = dir_ + "/formulas.xlsx";
    tavrix_test::write_zip(path, parts);
    const auto frame = XlsxReader::read_frame(path);
    // The two empty formula cells leave "sum" an integer column with missing values and do not
    // turn it into floats or text. The times of day have no date, so their column is not a
    // datetime one.
    QCOMPARE(frame->dtype_names(), (QStringList{"int64", "int64", "datetime64[ns]", "object"}));
    // Day 61 is 1 March 1900, counted from 30 December 1899. The same count would put day 59 on 27
    // February, so days before the nonexistent 29 February need one more: 59.25 is 28 February,
    // 06:00. In the last column 0.750005787037037 of 86400 seconds is 64800.5, half a second past
    // 18:00.
    QCOMPARE(frame_rows(*frame),
             (QStringList{"a,sum,when,at", "1,,1900-01-01 12:00:00,12:00:00", "2,,1900-02-28 06:00:00,18:00:00.500000",
                          "3,4,1900-03-01 00:00:00,00:00:00"}));
  }

  // A column of dates, true/false or numbers beside cells of another kind is text, and says which cells made it so;
  // a formula's error is missing, named, beside any kind.
  void cells_beside_another_kind_data() {
    // A cell list has the form kinds_book takes, and a note counts rows as the sheet does, with
    // the header as row 1. Day 45292 is 2024-01-01.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("note");  // "" for none
    const QString o = QStringLiteral("object");
    // "Infinity" is a word many number parsers accept; as an inline text it has to stay a word.
    QTest::newRow("a word among dates") << QStringList{"d:45292", "s:Infinity", "d:45294"} << o
                                        << QStringList{"2024-01-01", "Infinity", "2024-01-03"}
                                        << "the column \"v\" holds date values and other text (\"Infinity\") and was "
                                           "kept as text: row 3";
    QTest::newRow("a number among dates") << QStringList{"d:45292", "n:7", "d:45294", "d:45295"} << o
                                          << QStringList{"2024-01-01", "7", "2024-01-03", "2024-01-04"}
                                          << "the column \"v\" holds date values and other text (\"7\") and was kept "
                                             "as text: row 3";
    QTest::newRow("a word among true and false")
        << QStringList{"b:1", "s:yes", "b:0", "b:1"} << o << QStringList{"True", "yes", "False", "True"}
        << "the column \"v\" holds true/false values and other text (\"yes\") and was kept as text: row 3";
    // Here the numbers are more, so the date is the one named as other text, and it is written as
    // the day it shows and not as 45292.
    QTest::newRow("a date among numbers")
        << QStringList{"n:1", "n:2.5", "d:45292"} << o << QStringList{"1", "2.5", "2024-01-01"}
        << "the column \"v\" holds number values and other text (\"2024-01-01\") "
           "and was kept as text: row 4";
    // Days a datetime column cannot hold are kept as the days they are, as text.
    const QString far = QStringLiteral(
        "the column \"v\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and was "
        "kept as text");
    // One day out of range turns the whole column to text, so 2024-01-01 becomes text too, without
    // a time added.
    QTest::newRow("the last day a workbook holds")
        << QStringList{"d:2958465", "d:45292"} << o << QStringList{"9999-12-31", "2024-01-01"} << far;
    QTest::newRow("a date and time past 2262")
        << QStringList{"d:45292", "d:200000.25"} << o << QStringList{"2024-01-01", "2447-07-30 06:00:00"} << far;
    // Both reasons for text apply here, and only the other kind of cell is reported, not the
    // range.
    QTest::newRow("a word among dates, one past 2262")
        << QStringList{"d:2958465", "d:45292", "d:45293", "s:x"} << o
        << QStringList{"9999-12-31", "2024-01-01", "2024-01-02", "x"}
        << "the column \"v\" holds date values and other text (\"x\") and was kept as text: row 5";
    // Dates beside dates and times are dates and times, as in a delimited file, the fewer named.
    const QString ts = QStringLiteral("datetime64[ns]");
    // Midnight is added to the days without a time. The note points at row 3, 45292.5, the only
    // cell with a time of day.
    QTest::newRow("a time of day among dates")
        << QStringList{"d:45292", "d:45292.5", "d:45294"} << ts
        << QStringList{"2024-01-01 00:00:00", "2024-01-01 12:00:00", "2024-01-03 00:00:00"}
        << "the date column \"v\" holds dates with a time of day too and was read as dates and times: row 3";
    // The reverse case: two cells have a time, so the note names the single whole day, 45293 in
    // row 3.
    QTest::newRow("a date among dates and times")
        << QStringList{"d:45292.25", "d:45293", "d:45294.75"} << ts
        << QStringList{"2024-01-01 06:00:00", "2024-01-02 00:00:00", "2024-01-03 18:00:00"}
        << "the date and time column \"v\" holds dates alone too, read as dates and times at midnight: row 3";
    // Errors do not count as another kind, so the column stays float64. The second and fourth
    // cells are sheet rows 3 and 5.
    QTest::newRow("errors among numbers")
        << QStringList{"n:1.5", "e:#N/A", "n:2.5", "e:#DIV/0!"} << "float64"
        << QStringList{"1.5", "<missing>", "2.5", "<missing>"}
        << "the column \"v\" holds formula errors (\"#N/A\", \"#DIV/0!\"), read as missing: rows 3, 5";
    QTest::newRow("an error among words")
        << QStringList{"s:a", "e:#VALUE!", "s:b"} << o << QStringList{"a", "<missing>", "b"}
        << "the column \"v\" holds formula errors (\"#VALUE!\"), read as missing: "
           "row 3";
  }
  void cells_beside_another_kind() {
    QFETCH(QStringList, cells);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(QString, note);
    // Tags hold spaces and commas, so all but letters and digits become underscores for the file
    // name.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_");
    QStringList notes;
    // The last argument collects the notes the reader makes while it decides the column types.
    const auto f =
        XlsxReader::read_frame(kinds_book(dir_ + "/" + tag + ".xlsx", cells), {}, -1, nullptr, nullptr, &notes);
    QCOMPARE(f->columns(), (QStringList{"id", "v"}));
    QCOMPARE(f->dtype_names(), (QStringList{"int64", type}));
    QCOMPARE(column_cells(*f, 1), texts);
    // Joining the whole list also catches a note too many, such as one about the "id" column.
    QCOMPARE(notes.join(QStringLiteral("; ")), note);
  }

  // A part that is there but broken is still refused by both, naming it.
  void a_broken_part_is_refused_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("reader_says");
    QTest::addColumn<QString>("cells_say");  // empty: the cell grid does not read this part
    QTest::newRow("shared strings") << "xl/sharedStrings.xml"
                                    << "malformed sharedStrings.xml"
                                    << "damaged sharedStrings.xml";
    QTest::newRow("styles") << "xl/styles.xml"
                            << "malformed styles.xml"
                            << "";
  }
  void a_broken_part_is_refused() {
    QFETCH(QString, part);
    QFETCH(QString, reader_says);
    QFETCH(QString, cells_say);
    // The book needs both shared strings and styles, or the part to be broken would not be in it.
    auto parts = book_parts("shared", true);
    // The cut goes through the closing tag: "</sst>" ends as "</s". It is made before zipping, so
    // the archive itself is whole and the error has to come from reading the XML.
    for (auto& [name, data] : parts)
      if (name == part) data.chop(3);
    const QString path = dir_ + "/broken.xlsx";
    tavrix_test::write_zip(path, parts);
    try {
      XlsxReader::read_frame(path);
      QFAIL("read");
    } catch (const Error& e) {
      // The message must name the part and also the workbook, so that a user with several files
      // knows which one to look at.
      QVERIFY2(e.message().contains(reader_says) && e.message().contains(path), qPrintable(e.message()));
    }
    if (cells_say.isEmpty()) return;
    try {
      // Opening alone must throw: the shared strings are read by the constructor, before a sheet
      // is asked for.
      XlsxCells cells(path);
      QFAIL("read");
    } catch (const Error& e) {
      QVERIFY2(e.message().contains(cells_say) && e.message().contains(path), qPrintable(e.message()));
    }
  }
};

// Runs without a GUI. The include after it brings in the meta-object code for a Q_OBJECT class
// defined in a source file.
QTEST_GUILESS_MAIN(TestXlsxParts)
#include "tst_xlsx_parts.moc"
