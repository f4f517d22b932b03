/*
 * Takes a small table out to a workbook and back as preparation steps: an export with hidden
 * sheets is rewritten the way a user's edits would leave it, then imported as a list of steps. The
 * steps are compared as command lines and also replayed on the original table. An edited workbook
 * needs an earlier export, because its hidden sheets are copied from there. Further tests cover
 * plain exports, refused and damaged workbooks, the shifting of formulas and the text form of
 * steps.
 */
#include <QDir>
#include <QFile>
#include <QtTest>
#include <cmath>

#include "support/test_support.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/xl_prep.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/xl_prep/dp_commands.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/steps/ordered_map.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

// Nanoseconds in a day, the unit in which the datetime column below is filled, counted from 1970.
const qint64 kDay = 86400LL * 1000000000LL;

// id int, name text, price float with a missing value, when datetime (with a null).
DataFramePtr fixture() {
  Column id("id", DType::INT64), name("name", DType::OBJECT), price("price", DType::FLOAT64),
      when("when", DType::DATETIME);
  for (int i = 1; i <= 3; ++i) id.append_int(i);
  // "a" stands in two rows on purpose: an edit of one of them and an edit of both must be told
  // apart.
  for (const char* s : {"a", "b", "a"}) name.append_text(QString(s));
  price.append_double(1.5);
  price.append_double(2.0);
  price.append_null();
  when.append_int(0);
  // 365 and a half days after 1970-01-01 is 1971-01-01 12:00. As spreadsheet days the two dates
  // are 25569 and 25934.5, the numbers the edited sheets below use.
  when.append_int(kDay * 365 + kDay / 2);
  when.append_null();
  std::vector<Column> cols;
  // The order here fixes the column numbers 0 to 3 that the tests use, and with them the sheet
  // columns A to D. Each column holds three values, matching the index.
  cols.push_back(std::move(id));
  cols.push_back(std::move(name));
  cols.push_back(std::move(price));
  cols.push_back(std::move(when));
  return DataFrame::from_columns(std::move(cols), RowIndex::range(3));
}

QStringList column_text(const DataFramePtr& f, int col) {
  QStringList out;
  // A missing value gets a word of its own, so it cannot pass for an empty text.
  for (qint64 r = 0; r < f->row_count(); ++r) out << (f->is_null(r, col) ? QString("null") : f->value_text(r, col));
  return out;
}

// Rewrites the round-trip workbook with an edited data sheet (hidden sheets copied cell by cell).
void write_edited(const QString& exported, const QString& out, const QList<QVariantList>& data,
                  const QMap<QPair<int, int>, QString>& formulas = {}) {
  const XlsxCells book(exported);
  // Takes over values only; a formula in a copied sheet would be lost.
  auto rows_of = [&](const QString& sheet) {
    QList<QVariantList> rows;
    for (const auto& r : book.sheet(sheet)) {
      QVariantList row;
      for (const auto& c : r) row << c.value;
      rows << row;
    }
    return rows;
  };
  // The first flag of a sheet is its hidden state: false for the data, true for the two sheets the
  // import depends on.
  XlsxExport::Sheet d{XlPrep::DATA_SHEET, false, nullptr, false, data};
  // Keys are row and column counted from 0, the header being row 0, so {1, 3} is the cell D2.
  d.formulas = formulas;
  XlsxExport::write_sheets({d, XlsxExport::Sheet{XlPrep::META_SHEET, true, nullptr, false, rows_of(XlPrep::META_SHEET)},
                            XlsxExport::Sheet{XlPrep::ORIG_SHEET, true, nullptr, false, rows_of(XlPrep::ORIG_SHEET)}},
                           out);
}

// As text, a step's type, parameters and their order are all compared at once, and a failure
// prints readable lines.
QStringList dp_lines(const QList<Step>& steps) {
  QStringList out;
  for (const auto& s : steps) out << DpCommands::to_dp_line(s);
  return out;
}

}  // namespace

// The slots build their own workbooks and share no state, so each can be run alone.
class TestXlPrep : public QObject {
  Q_OBJECT
 private slots:
  void export_reads_back();
  void export_failures_leave_no_file();
  void round_trip_edits_become_steps();
  void round_trip_steps_replay();
  void round_trip_warnings_data();
  void round_trip_warnings();
  void import_refuses_other_workbooks();
  void export_to_xl_results();
  void damaged_workbooks_never_crash();
  void shared_formula_shift_data();
  void shared_formula_shift();
  void dp_commands_data();
  void dp_commands();
  void dp_text_round_trip();
};

void TestXlPrep::export_reads_back() {
  const QString dir = tavrix_test::temp_dir("xl1");
  Column longtext("t", DType::OBJECT);
  // Longer than the 32767 characters a spreadsheet cell can hold, so the export has to cut it and
  // say so.
  longtext.append_text(QString(40000, u'x'));
  longtext.append_text(QString("=HYPERLINK(\"http://evil\")"));
  // The character 1 is not allowed in XML 1.0. It comes back as the visible text _x0001_ instead
  // of making the sheet unreadable.
  longtext.append_text(QString(" spaced \x01 <b>&amp; "));
  std::vector<Column> cols;
  cols.push_back(std::move(longtext));
  const auto texts = DataFrame::from_columns(std::move(cols));
  const QStringList warnings = XlsxExport::write_xlsx(*texts, dir + "/t.xlsx");
  // Exactly one warning: the cut is reported, the other two texts are not.
  QCOMPARE(warnings.size(), 1);
  QVERIFY(warnings[0].contains("cut to 32767"));
  const XlsxCells cells(dir + "/t.xlsx");
  QCOMPARE(cells.sheet_names(), QStringList{"data"});
  // Grid row 0 is the header, so the first value is in row 1.
  QCOMPARE(cells.sheet("data")[1][0].value.toString().size(), 32767);
  // Text that looks like a formula stays text.
  QVERIFY(cells.sheet("data")[2][0].formula.isEmpty());
  QCOMPARE(cells.sheet("data")[2][0].value.toString(), QString("=HYPERLINK(\"http://evil\")"));
  // Blanks kept, markup stays text, a control character does not break the sheet.
  QCOMPARE(cells.sheet("data")[3][0].value.toString(), QString(" spaced _x0001_ <b>&amp; "));

  XlsxExport::write_xlsx(*fixture(), dir + "/f.xlsx");
  const auto back = XlsxReader::read_frame(dir + "/f.xlsx");
  QCOMPARE(back->columns(), QStringList({"id", "name", "price", "when"}));
  // A plain export must bring back the column types too. The missing price and date return as
  // missing values, not as zero or empty text.
  QCOMPARE(back->dtype_names(), QStringList({"int64", "object", "float64", "datetime64[ns]"}));
  QCOMPARE(column_text(back, 0), QStringList({"1", "2", "3"}));
  QCOMPARE(column_text(back, 2), QStringList({"1.5", "2.0", "null"}));
  QCOMPARE(column_text(back, 3), QStringList({"1970-01-01 00:00:00", "1971-01-01 12:00:00", "null"}));
}

void TestXlPrep::export_failures_leave_no_file() {
  const QString dir = tavrix_test::temp_dir("xl2");
  // The directory does not exist, so no file can be created there.
  QVERIFY_THROWS_EXCEPTION(Error, XlsxExport::write_xlsx(*fixture(), dir + "/missing/f.xlsx"));
  Column big("n", DType::INT64);
  big.reserve(CoreDef::MAX_EXCEL_ROWS + 1);
  // The loop includes its upper bound and so fills one row more than a sheet can hold, even before
  // the header is counted.
  for (qint64 i = 0; i <= CoreDef::MAX_EXCEL_ROWS; ++i) big.append_int(i);
  std::vector<Column> cols;
  cols.push_back(std::move(big));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError,
                           XlsxExport::write_xlsx(*DataFrame::from_columns(std::move(cols)), dir + "/big.xlsx"));
  // Too many rows must be refused without leaving a partial workbook behind.
  QVERIFY(!QFile::exists(dir + "/big.xlsx"));
  // An existing file is replaced only by a complete one, and no temporary file stays behind.
  XlsxExport::write_xlsx(*fixture(), dir + "/f.xlsx");
  // One row over a file of three: reading back one row shows that the old file was replaced.
  XlsxExport::write_xlsx(*fixture()->head(1), dir + "/f.xlsx");
  QCOMPARE(XlsxReader::read_frame(dir + "/f.xlsx")->row_count(), 1);
  // Hidden files are listed as well, since a leftover temporary file may have a hidden name.
  QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"f.xlsx"});
}

void TestXlPrep::round_trip_edits_become_steps() {
  const QString dir = tavrix_test::temp_dir("xl3");
  const auto df = fixture();
  XlPrep::export_for_xl_prep(*df, dir + "/rt.xlsx", "uuid-1", "Sales");
  const XlsxCells book(dir + "/rt.xlsx");
  QCOMPARE(book.sheet_names(), QStringList({"data", "_tvx_meta", "_tvx_orig"}));
  // The first cell of the meta sheet marks the workbook as an export for preparation. Row 8 holds
  // the type of "when", the fixture's only datetime column.
  QCOMPARE(book.sheet("_tvx_meta")[0][0].value, QVariant("tavrix-xl-prep"));
  QCOMPARE(book.sheet("_tvx_meta")[8][1].value, QVariant("datetime64[ns]"));

  // Unchanged workbook: no steps, no warnings.
  auto [none, none_warn, ok0] = XlPrep::import_steps(dir + "/rt.xlsx");
  QVERIFY2(ok0.success, qPrintable(ok0.msg));
  // Guards against false edits: the dates, the missing values and the 2.0 read from the sheet must
  // count as equal to the stored originals.
  QVERIFY(none.isEmpty());
  QVERIFY(none_warn.isEmpty());

  // Rename id, delete when, "a" -> "A" everywhere, 2.0 -> 3.0, a new formula column.
  write_edited(dir + "/rt.xlsx", dir + "/edited.xlsx",
               {{"ident", "name", "price", "double"},
                {1.0, "A", 1.5, 25569.0},
                {2.0, "b", 3.0, 25569.0},
                {3.0, "A", QVariant(), 25569.0}},
               {{{1, 3}, "C2*2+A2"}, {{2, 3}, "C3*2+A3"}, {{3, 3}, "$C4*2+A$4"}});
  auto [steps, warnings, ok] = XlPrep::import_steps(dir + "/edited.xlsx");
  QVERIFY2(ok.success, qPrintable(ok.msg));
  QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
  // Two headers changed, with different results: "ident" is a rename, while "double", with a
  // formula in every row, is a new column and "when" a deleted one. C and A are translated to
  // price and ident, the new name, so the rename has to run first. The $ signs in the third row do
  // not make it another formula. Both edited "a" cells become one step, as UPDATE_VALUES works by
  // value.
  QCOMPARE(dp_lines(steps),
           QStringList({R"(RENAME_COLUMN {"FROM_COLUMN_NAME":"id","TO_COLUMN_NAME":"ident"})",
                        R"(UPDATE_VALUES {"COLUMN_NAME":"name","NEW_VALUE":"A","OLD_VALUE":"a"})",
                        R"(UPDATE_VALUES {"COLUMN_NAME":"price","NEW_VALUE":{"$f":3},"OLD_VALUE":{"$f":2}})",
                        R"(RUN_FORMULA {"FORMULA_EXPRESSION":"col[price]*2+col[ident]","NEW_COLUMN_NAME":"double"})",
                        R"(DELETE_COLUMNS {"COLUMN_LIST":["when"]})"}));

  auto [text, warn_text, ok2] = XlPrep::import_from_xl(dir + "/edited.xlsx");
  QVERIFY(ok2.success);
  // The text form is the same list of steps, one per line, with a line end after the last one too.
  QCOMPARE(text, dp_lines(steps).join("\n") + "\n");
  QVERIFY(warn_text.isEmpty());
}

void TestXlPrep::round_trip_steps_replay() {
  // The steps read back replay on the original data and give what the spreadsheet showed.
  const QString dir = tavrix_test::temp_dir("xl6");
  const auto df = fixture();
  XlPrep::export_for_xl_prep(*df, dir + "/rt.xlsx", "uuid-1", "Sales");
  // The formula cells carry 0.0 as their stored value, so the right numbers at the end can come
  // only from running the formula step.
  write_edited(
      dir + "/rt.xlsx", dir + "/edited.xlsx",
      {{"ident", "name", "price", "double"}, {1.0, "A", 1.5, 0.0}, {2.0, "b", 3.0, 0.0}, {3.0, "A", QVariant(), 0.0}},
      {{{1, 3}, "C2*2+A2"}, {{2, 3}, "C3*2+A3"}, {{3, 3}, "$C4*2+A$4"}});
  auto [steps, warnings, ok] = XlPrep::import_steps(dir + "/edited.xlsx");
  QVERIFY(ok.success);
  DataPrepC dp;
  DataFramePtr cur = df;
  // Each step runs on the result of the one before. Later steps use names and values the earlier
  // ones made, so the order of the list must be kept.
  for (const Step& s : steps) {
    try {
      cur = dp.run_step(cur, s).df;
    } catch (const Error& e) {
      // A failing step is reported by its name; otherwise it would be hard to tell which of the
      // list it was.
      QFAIL(qPrintable(s.get_friendly_name() + ": " + e.message()));
    }
  }
  QCOMPARE(cur->columns(), QStringList({"ident", "name", "price", "double"}));
  QCOMPARE(column_text(cur, 1), QStringList({"A", "b", "A"}));
  QCOMPARE(column_text(cur, 2), QStringList({"1.5", "3.0", "null"}));
  // 1.5*2+1 is 4 and 3*2+2 is 8: the edited price and the renamed id are both used. The third row
  // has no price, so its result is missing as well.
  QCOMPARE(column_text(cur, 3), QStringList({"4.0", "8.0", "null"}));

  // Filling the cell of a missing (NaN) value: the step replaces the missing value.
  write_edited(dir + "/rt.xlsx", dir + "/filled.xlsx",
               {{"id", "name", "price", "when"},
                {1.0, "a", 1.5, 25569.0},
                {2.0, "b", 2.0, 25934.5},
                {3.0, "a", 7.0, QVariant()}});
  auto [fill, fill_warn, fill_ok] = XlPrep::import_steps(dir + "/filled.xlsx");
  QVERIFY(fill_ok.success && fill_warn.isEmpty());
  // One cell was filled, so one step is expected; the unchanged cells around it give none.
  QCOMPARE(fill.size(), 1);
  // Runs on the original table, not on the replayed one above. Only the missing price becomes 7.0.
  QCOMPARE(column_text(dp.run_step(df, fill[0]).df, 2), QStringList({"1.5", "2.0", "7.0"}));
}

void TestXlPrep::round_trip_warnings_data() {
  QTest::addColumn<QList<QVariantList>>("data");
  QTest::addColumn<QString>("formula");  // written in row 1, column 4 when not empty
  QTest::addColumn<QString>("warning");
  QTest::addColumn<int>("steps");
  const QVariantList header{"id", "name", "price", "when"};
  // The other "a", in row 2, was left alone. A step that replaces by value would change it too, so
  // the edit cannot be expressed and is dropped. The warning counts data rows from 0.
  QTest::newRow("one of two equal cells edited") << QList<QVariantList>{header,
                                                                        {1.0, "A", 1.5, 25569.0},
                                                                        {2.0, "b", 2.0, 25934.5},
                                                                        {3.0, "a", QVariant(), QVariant()}}
                                                 << ""
                                                 << "Row 0, column 'name': the edit is ignored" << 0;
  // With a row gone, cells can no longer be matched to their originals, so the edit to "Z" gives
  // no step either.
  QTest::newRow("row removed") << QList<QVariantList>{header, {1.0, "Z", 1.5, 25569.0}, {2.0, "b", 2.0, 25934.5}} << ""
                               << "Rows were added, removed or reordered; cell edits are ignored" << 0;
  // The first two rows are swapped and nothing else differs. Compared by position this would look
  // like many edits, so the order itself must be checked.
  QTest::newRow("rows reordered") << QList<QVariantList>{header,
                                                         {2.0, "b", 2.0, 25934.5},
                                                         {1.0, "a", 1.5, 25569.0},
                                                         {3.0, "a", QVariant(), QVariant()}}
                                  << ""
                                  << "Rows were added, removed or reordered" << 0;
  // The "note" cells are typed in and not computed, and no step is made from them.
  QTest::newRow("new column of plain values") << QList<QVariantList>{{"id", "name", "price", "when", "note"},
                                                                     {1.0, "a", 1.5, 25569.0, "x"},
                                                                     {2.0, "b", 2.0, 25934.5, "y"},
                                                                     {3.0, "a", QVariant(), QVariant(), "z"}}
                                              << ""
                                              << "New column 'note' is not a formula in every row; it is ignored" << 0;
  // The formula stands in the first data row only, yet the warning is about the function and not
  // about the rows without a formula.
  QTest::newRow("formula with a function") << QList<QVariantList>{{"id", "name", "price", "when", "f"},
                                                                  {1.0, "a", 1.5, 25569.0, 0.0},
                                                                  {2.0, "b", 2.0, 25934.5, QVariant()},
                                                                  {3.0, "a", QVariant(), QVariant(), QVariant()}}
                                           << "SUM(A2:A4)"
                                           << "New column 'f' uses more than + - * /" << 0;
  // The last row is wholly empty and must not count as an added row. The edit from 2.0 to 9.0 is
  // therefore kept as one step, without a warning.
  QTest::newRow("value edit kept beside a warning")
      << QList<QVariantList>{header,
                             {1.0, "a", 1.5, 25569.0},
                             {2.0, "b", 9.0, 25934.5},
                             {3.0, "a", QVariant(), QVariant()},
                             {QVariant(), QVariant(), QVariant(), QVariant()}}
      << ""
      << "" << 1;
}

void TestXlPrep::round_trip_warnings() {
  QFETCH(QList<QVariantList>, data);
  QFETCH(QString, formula);
  QFETCH(QString, warning);
  QFETCH(int, steps);
  // The tag is part of the directory name, so no row finds the workbooks of another.
  const QString dir = tavrix_test::temp_dir(QString("xl4_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
  XlPrep::export_for_xl_prep(*fixture(), dir + "/rt.xlsx", "u", "t");
  QMap<QPair<int, int>, QString> formulas;
  // Row 1, column 4 is E2, the first data cell of the added fifth column.
  if (!formula.isEmpty()) formulas.insert({1, 4}, formula);
  write_edited(dir + "/rt.xlsx", dir + "/e.xlsx", data, formulas);
  auto [got, warnings, ok] = XlPrep::import_steps(dir + "/e.xlsx");
  QVERIFY2(ok.success, qPrintable(ok.msg));
  QCOMPARE(got.size(), steps);
  // An empty expectation means that no warning at all may appear; otherwise the text needs only to
  // be contained in the warnings.
  if (warning.isEmpty())
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
  else
    QVERIFY2(warnings.join("\n").contains(warning), qPrintable(warnings.join("\n")));
}

void TestXlPrep::import_refuses_other_workbooks() {
  const QString dir = tavrix_test::temp_dir("xl5");
  // A readable workbook, but a plain export without the hidden sheets.
  XlsxExport::write_xlsx(*fixture(), dir + "/plain.xlsx");
  QFile junk(dir + "/junk.xlsx");
  QVERIFY(junk.open(QIODevice::WriteOnly));
  // The first four bytes are those of a real zip entry, so a check of the file's beginning alone
  // would accept it. The refusal has to come from reading further.
  junk.write("PK\x03\x04 this is not really a zip archive");
  junk.close();
  const QList<QPair<QString, QString>> cases{
      {dir + "/plain.xlsx", "This workbook was not exported for data preparation"},
      {dir + "/junk.xlsx", "junk.xlsx"},
      {dir + "/missing.xlsx", "missing.xlsx"}};
  // All three failures must arrive as a result and not as an exception, with a message a user can
  // act on and no text that could be applied by mistake.
  for (const auto& [path, msg] : cases) {
    auto [text, warn, result] = XlPrep::import_from_xl(path);
    QVERIFY(!result.success);
    QVERIFY2(result.msg.contains(msg), qPrintable(result.msg));
    QVERIFY(text.isEmpty());
  }
}

void TestXlPrep::export_to_xl_results() {
  const QString dir = tavrix_test::temp_dir("xl7");
  // A limit of 2 on a table of three rows, so the count read back shows that the limit was used.
  const OPResult top = XlPrep::export_to_xl(fixture(), dir + "/top.xlsx", "top", 2, false);
  QVERIFY2(top.success, qPrintable(top.msg));
  QCOMPARE(XlsxReader::read_frame(dir + "/top.xlsx")->row_count(), 2);
  // The limit is far above the row count, which must do no harm. The flag asks for the round-trip
  // form, shown by the hidden sheet with the original values.
  const OPResult rt = XlPrep::export_to_xl(fixture(), dir + "/rt.xlsx", "ALL", 50000, true, "u1", "Tab");
  QVERIFY(rt.success);
  QVERIFY(XlsxCells(dir + "/rt.xlsx").has_sheet("_tvx_orig"));
  // A random sample of no rows is refused as invalid input.
  const OPResult bad_size = XlPrep::export_to_xl(fixture(), dir + "/x.xlsx", "RANDOM", 0, false);
  QVERIFY(!bad_size.success);
  QCOMPARE(bad_size.error_code, OPResultErrorCode::INVALID_INPUT);
  // The same kind of failure write_xlsx throws for is returned as a result here, and the message
  // names the file.
  const OPResult bad_path = XlPrep::export_to_xl(fixture(), dir + "/no/such/x.xlsx", "ALL", 1, false);
  QVERIFY(!bad_path.success);
  QVERIFY(bad_path.msg.contains("x.xlsx"));
}

void TestXlPrep::damaged_workbooks_never_crash() {
  const QString dir = tavrix_test::temp_dir("xl8");
  XlPrep::export_for_xl_prep(*fixture(), dir + "/rt.xlsx", "u", "t");
  QFile f(dir + "/rt.xlsx");
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray good = f.readAll();
  f.close();
  quint32 seed = 12345;
  // A simple generator with a fixed seed, so each run makes the same damage and a failure can be
  // repeated. The 32-bit unsigned product wraps around, which is defined and intended.
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    QByteArray bad = good;
    // Every third file is cut to a random length, possibly 0 and always shorter than the original.
    // The others get 1 to 8 random bytes at random places.
    if (i % 3 == 0) {
      bad.truncate(static_cast<qsizetype>(next() % static_cast<quint32>(good.size())));
    } else {
      for (int k = 0; k < 1 + i % 8; ++k)
        bad[static_cast<qsizetype>(next() % static_cast<quint32>(bad.size()))] = static_cast<char>(next() & 0xff);
    }
    QFile out(dir + "/bad.xlsx");
    // The same file is used for all 300 rounds. Without truncation a short one would keep the tail
    // of the file before it.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bad);
    out.close();
    auto [text, warn, result] = XlPrep::import_from_xl(dir + "/bad.xlsx");
    // Success is allowed, since a changed byte may lie where the import does not look or may get
    // its old value again. What counts is that the call returns, and that a failure has a message.
    if (!result.success) {
      ++failed;
      QVERIFY(!result.msg.isEmpty());
    }
  }
  // If nothing had failed, the damage would not have reached the parts that are read and the loop
  // would prove little.
  QVERIFY(failed > 0);
}

// A formula shared by several cells is written out for one of them; for another its references
// move by the distance in rows and columns.
void TestXlPrep::shared_formula_shift_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("cols");
  QTest::addColumn<QString>("expected");
  QTest::newRow("relative") << "C2*2+A2" << 2 << 0 << "C4*2+A4";
  // A $ holds the part right after it. Three rows down and one column right, $C2 keeps its column
  // and becomes $C5, while A$2 keeps its row and becomes B$2.
  QTest::newRow("fixed parts stay") << "$C2*2+A$2" << 3 << 1 << "$C5*2+B$2";
  // LOG10 has the shape of a cell reference, letters and then digits, and "B2" is one inside
  // quotes. Neither may move; only the two A2 do.
  QTest::newRow("text and functions untouched") << "IF(A2>1,\"B2\",LOG10(A2))" << 1 << 0 << "IF(A3>1,\"B2\",LOG10(A3))";
  // Column letters carry like digits: Z is followed by AA, and AA by AB.
  QTest::newRow("column past Z") << "Z1+AA1" << 0 << 1 << "AA1+AB1";
}

void TestXlPrep::shared_formula_shift() {
  QFETCH(QString, formula);
  QFETCH(int, rows);
  QFETCH(int, cols);
  QFETCH(QString, expected);
  QCOMPARE(XlsxCells::shift_formula(formula, rows, cols), expected);
}

void TestXlPrep::dp_commands_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("lines");  // the steps parsed, as .dp lines
  QTest::addColumn<QString>("messages");
  QTest::addColumn<QList<bool>>("trusted");
  // The parameters are written in reverse and come out in the step's own order. The comment and
  // the empty line give neither a step nor a message, and a CR before the line end is accepted.
  QTest::newRow("order restored, comments skipped")
      << "# a comment\n\nRENAME_COLUMN {\"TO_COLUMN_NAME\": \"b\", \"FROM_COLUMN_NAME\": \"a\"}\r\n"
         "SORT {\"COLUMN_LIST\": [\"b\"]}\n"
      << QStringList{R"(RENAME_COLUMN {"FROM_COLUMN_NAME":"a","TO_COLUMN_NAME":"b"})", R"(SORT {"COLUMN_LIST":["b"]})"}
      << "" << QList<bool>{true, true};
  // Five of the six lines are bad, each in another way, and the last still becomes a step: a bad
  // line does not stop the parsing. Expected messages ending in a colon and a blank are followed
  // by further wording that is not compared.
  QTest::newRow("errors name the line")
      << "DROP_TABLE {}\nRUN_FILTER {\"FILTER_EXPRESSION\": \nRENAME_COLUMN {\"FROM_COLUMN_NAME\": \"a\"}\n"
         "SORT [1]\nSORT {\"NOT_A_PARAM\": 1}\nDELETE_COLUMNS {\"COLUMN_LIST\": [\"x\"]}"
      << QStringList{R"(DELETE_COLUMNS {"COLUMN_LIST":["x"]})"}
      << "Line 1: unknown step type DROP_TABLE\nLine 2: invalid JSON: \nLine 3: RENAME_COLUMN needs TO_COLUMN_NAME\n"
         "Line 4: invalid JSON: the parameters must be one JSON object\nLine 5: SORT NOT_A_PARAM: "
      << QList<bool>{true};
  // A step that runs code is parsed like any other, but its flag is off and a message asks for a
  // review. The formula on the next line keeps its flag on.
  QTest::newRow("code steps come back untrusted")
      << "RUN_SQL {\"CODE_BLOCK\": \"U0VMRUNUIDE=\", \"TABLE_NAME\": \"t\"}\n"
         "RUN_FORMULA {\"NEW_COLUMN_NAME\": \"n\", \"FORMULA_EXPRESSION\": \"1\"}\n"
      << QStringList{R"(RUN_SQL {"CODE_BLOCK":"U0VMRUNUIDE=","TABLE_NAME":"t"})",
                     R"(RUN_FORMULA {"FORMULA_EXPRESSION":"1","NEW_COLUMN_NAME":"n"})"}
      << "Line 1: runs code; review it before applying" << QList<bool>{false, true};
}

void TestXlPrep::dp_commands() {
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  QFETCH(QString, messages);
  QFETCH(QList<bool>, trusted);
  auto [steps, msgs] = DpCommands::process_dp_commands(text);
  QCOMPARE(dp_lines(steps), lines);
  // Messages compared line by line up to the parser's own wording.
  const QStringList want = messages.split('\n', Qt::SkipEmptyParts);
  const QStringList got = msgs.split('\n', Qt::SkipEmptyParts);
  QCOMPARE(got.size(), want.size());
  // Only the beginning is compared, because the rest of a JSON message is the parser's and may
  // change with it.
  for (int i = 0; i < want.size(); ++i) QVERIFY2(got[i].startsWith(want[i]), qPrintable(got[i]));
  // Indexing is in range, since the number of steps was already compared with the expected lines.
  for (int i = 0; i < trusted.size(); ++i) QCOMPARE(steps[i].trusted, trusted[i]);
  // The key list must match the number of entries, so no parameter is listed twice or lost when
  // the order is restored.
  if (!steps.isEmpty()) QCOMPARE(steps[0].step_params.keys().size(), steps[0].step_params.size());
}

void TestXlPrep::dp_text_round_trip() {
  // The values are ones a text form easily loses: a nested map whose order matters, a missing old
  // value, a double without a fraction that could return as an integer, and a filter holding both
  // quotes, a semicolon and a line end.
  QList<Step> steps{
      Step(StepType::GROUP_BY,
           {{StepParam::COLUMN_LIST, QStringList{"a"}},
            {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(OrderedMap{{"b", QStringList{"sum", "mean"}}})}}),
      Step(StepType::UPDATE_VALUES,
           {{StepParam::COLUMN_NAME, "c"}, {StepParam::OLD_VALUE, QVariant()}, {StepParam::NEW_VALUE, 2.0}}),
      Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, "col[a] == 'x\"; y'\n"}})};
  // A step takes one line, so the line end inside the filter must be escaped or the step would
  // break in two.
  auto [back, msgs] = DpCommands::process_dp_commands(DpCommands::to_dp_text(steps));
  QVERIFY2(msgs.isEmpty(), qPrintable(msgs));
  QCOMPARE(back.size(), steps.size());
  // Compared as dictionaries, so parameters are checked by value and not by their text.
  for (int i = 0; i < steps.size(); ++i) QCOMPARE(back[i].to_dict(), steps[i].to_dict());
}

QTEST_GUILESS_MAIN(TestXlPrep)
#include "tst_xl_prep.moc"
