/*
 * Checks a table model that presents a data frame, either bare or through a worksheet: cell text,
 * alignment, type icons, sort arrows, column order, resets, failures and speed. typed_frame
 * supplies one column per data type, and the column numbers in the data tables are positions in
 * that frame. worksheet wraps a frame and adds the view records and steps that drive column order,
 * hiding and arrows. The tests on failures count log entries before and after, because the log
 * file is shared by the whole process.
 */
#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "foundation/number_format_util.h"
#include "models/grid_view.h"
#include "models/tvxtm.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"

using namespace tavrixcore;

namespace {

// Nanoseconds since 1970 in UTC. The product is about 1.7e18 and fits a signed 64-bit integer,
// whose limit is about 9.2e18. The expected cell text is the UTC time, so a conversion to local
// time would break cell_text on machines in other zones.
const qint64 kWhenNs = 1709647629LL * 1000000000LL;  // 2024-03-05 14:07:09

// Columns: name (object), qty (int64), price (float64), ratio (float32), flag (bool), when (datetime),
// u8 (uint8), cat (category), amount (an exact decimal's digits); row labels 10, 20, 30.
DataFramePtr typed_frame() {
  // Missing values sit in row 1 for name, price and when, and in row 2 for qty and flag. The data
  // tables rely on these places, so moving one changes the expected texts.
  Column name("name", DType::OBJECT), qty("qty", DType::INT64), price("price", DType::FLOAT64),
      ratio("ratio", DType::FLOAT32), flag("flag", DType::BOOL), when("when", DType::DATETIME), u8("u8", DType::UINT8),
      cat("cat", DType::CATEGORY), amount("amount", DType::OBJECT), labels("", DType::INT64);
  name.append_text(QStringLiteral("a"));
  name.append_null();
  name.append_text(QStringLiteral("c"));
  qty.append_int(1);
  qty.append_int(-2);
  qty.append_null();
  price.append_double(1234.5);
  price.append_null();
  price.append_double(0.5);
  // These values are exact in 32-bit floats, so the plain text of 1.5 carries no rounding tail.
  for (double d : {0.25, 1.5, -3.0}) ratio.append_double(d);
  flag.append_bool(true);
  flag.append_bool(false);
  flag.append_null();
  when.append_int(kWhenNs);
  when.append_null();
  when.append_int(kWhenNs);
  for (int v : {7, 8, 9}) u8.append_int(v);
  for (const char* t : {"x", "y", "z"}) cat.append_text(QString::fromLatin1(t));
  // The flag is what sets amount apart from name, since both are OBJECT columns: it gets right
  // alignment and the float icon. The first text has 27 digits, more than a double can hold, so a
  // detour through floating point would show up as changed digits.
  amount.set_exact_decimal(true);
  for (const char* t : {"12345678901234567.1234000000", "-0.0000000001", "0.0000000000"})
    amount.append_text(std::string_view(t));
  // Labels that differ from the row numbers let the vertical header tests tell a stored label from
  // a plain position.
  for (int l : {10, 20, 30}) labels.append_int(l);
  return DataFrame::from_columns({name, qty, price, ratio, flag, when, u8, cat, amount}, RowIndex::stored(labels));
}

std::shared_ptr<Worksheet> worksheet(DataFramePtr df) {
  auto ws = std::make_shared<Worksheet>();
  ws->set_df(df);
  QList<ColViewStat> stats;
  // One record per column, each shown at its own frame position and not hidden explicitly. Tests
  // that need another order edit these records afterwards.
  for (int c = 0; c < df->column_count(); ++c) stats << ColViewStat{.col_name = df->column_name(c), .view_index = c};
  ws->col_view_stat_list() = stats;
  return ws;
}

Step sort_step(const QStringList& cols, std::optional<QVariantList> ascending) {
  StepParams p{{StepParam::COLUMN_LIST, cols}};
  // With nullopt the key is left out altogether, which is a different case from a list whose
  // length does not match the columns.
  if (ascending) p.insert(StepParam::ASCENDING_LIST, *ascending);
  return Step(StepType::SORT, p);
}

QString log_text() {
  QFile f(log_manager_glbl().log_path());
  // The whole file is read anew on each call, so the text includes what was logged up to that
  // moment. A file that cannot be opened reads as empty text, which makes every count zero.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// D stands for the ascending arrow and U for the descending one, which is easy to mix up when
// reading the expected headers.
const QString D = TVXTM::ARROW_ASCENDING, U = TVXTM::ARROW_DESCENDING;

}  // namespace

class TestTVXTM : public QObject {
  Q_OBJECT
 private slots:
  // QtTest calls a slot of this name once before the first test, so the icons are set up before
  // any cache key is read.
  void initTestCase() { icons_glbl().reset_icons(); }
  void cell_text_data();
  void cell_text();
  void alignment_data();
  void alignment();
  void type_icons_data();
  void type_icons();
  void header_arrows_data();
  void header_arrows();
  void headers_and_out_of_range();
  void column_view_mapping_and_hidden();
  void frame_without_rows();
  void delete_resets_an_attached_view();
  void failing_cell_shows_empty_and_logs_once();
  void failing_formatter_is_switched_off_once();
  void cost_per_cell_does_not_grow_with_columns_or_steps();
  void line_breaks_show_as_a_mark_data();
  void line_breaks_show_as_a_mark();
  void nan_is_a_value_apart_from_missing();
  void grid_cells_stay_on_one_line();
};

void TestTVXTM::cell_text_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("col");
  QTest::addColumn<QString>("expected");  // "fmt:<number>" = the number formatter's text
  QTest::newRow("text") << 0 << 0 << "a";
  QTest::newRow("missing text") << 1 << 0 << "";
  QTest::newRow("int64 as decimal text") << 1 << 1 << "-2";
  QTest::newRow("missing int") << 2 << 1 << "";
  QTest::newRow("float64 formatted") << 0 << 2 << "fmt:1234.5";
  QTest::newRow("small float64 formatted") << 2 << 2 << "fmt:0.5";
  QTest::newRow("missing float") << 1 << 2 << "";
  QTest::newRow("float32 plain text") << 1 << 3 << "1.5";
  QTest::newRow("bool true") << 0 << 4 << "True";
  QTest::newRow("bool false") << 1 << 4 << "False";
  QTest::newRow("missing bool") << 2 << 4 << "";
  QTest::newRow("datetime") << 0 << 5 << "2024-03-05 14:07:09";
  QTest::newRow("missing datetime") << 1 << 5 << "";
  QTest::newRow("uint8") << 2 << 6 << "9";
  QTest::newRow("category") << 1 << 7 << "y";
  QTest::newRow("exact decimal keeps every digit") << 0 << 8 << "12345678901234567.1234000000";
  QTest::newRow("exact decimal zero with its scale") << 2 << 8 << "0.0000000000";
}

void TestTVXTM::cell_text() {
  QFETCH(int, row);
  QFETCH(int, col);
  QFETCH(QString, expected);
  // The expected text comes from the formatter itself, so a changed number pattern does not break
  // these rows. For "fmt:1234.5", mid(4) leaves "1234.5", which is parsed and formatted.
  if (expected.startsWith("fmt:")) expected = NumberFormatUtil().format_float(expected.mid(4).toDouble());
  TVXTM bare(nullptr, typed_frame());
  // The same expectation is checked on both ways of building the model, with and without a
  // worksheet.
  TVXTM with_ws(worksheet(typed_frame()));
  QCOMPARE(bare.data(bare.index(row, col), Qt::DisplayRole).toString(), expected);
  QCOMPARE(with_ws.data(with_ws.index(row, col), Qt::DisplayRole).toString(), expected);
  QVERIFY(!bare.data(bare.index(row, col), Qt::DecorationRole).isValid());
  QVERIFY(!bare.data(bare.index(row, col), Qt::ToolTipRole).isValid());
}

void TestTVXTM::alignment_data() {
  QTest::addColumn<int>("col");
  QTest::addColumn<bool>("right");
  QTest::newRow("object") << 0 << false;
  QTest::newRow("int64") << 1 << true;
  QTest::newRow("float64") << 2 << true;
  QTest::newRow("float32") << 3 << false;
  QTest::newRow("bool") << 4 << false;
  QTest::newRow("datetime") << 5 << false;
  QTest::newRow("uint8") << 6 << true;
  QTest::newRow("category") << 7 << false;
  QTest::newRow("exact decimal") << 8 << true;
}

void TestTVXTM::alignment() {
  QFETCH(int, col);
  QFETCH(bool, right);
  TVXTM m(nullptr, typed_frame());
  const int want = Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft);
  // Row 1 is missing in name, price and when, so this also shows that alignment follows the column
  // type and not the value: the empty price cell is still right-aligned.
  QCOMPARE(m.data(m.index(1, col), Qt::TextAlignmentRole).toInt(), want);
  // The header stays left-aligned even above right-aligned numbers.
  QCOMPARE(m.headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).isValid());
}

void TestTVXTM::type_icons_data() {
  QTest::addColumn<int>("col");
  QTest::addColumn<QString>("icon");
  QTest::newRow("object") << 0 << "txt";
  QTest::newRow("int64") << 1 << "int";
  QTest::newRow("float64") << 2 << "float";
  QTest::newRow("float32") << 3 << "float";
  QTest::newRow("bool") << 4 << "bool";
  QTest::newRow("datetime") << 5 << "date";
  QTest::newRow("uint8") << 6 << "int";
  QTest::newRow("category has none") << 7 << "";
  QTest::newRow("exact decimal") << 8 << "float";
}

void TestTVXTM::type_icons() {
  QFETCH(int, col);
  QFETCH(QString, icon);
  auto& icons = icons_glbl();
  // QIcon has no equality operator. Copies of an icon share its cache key, so equal keys show that
  // the header returned the manager's own icon.
  const QHash<QString, qint64> keys{{"txt", icons.txt_icon.cacheKey()},
                                    {"int", icons.int_icon.cacheKey()},
                                    {"float", icons.float_icon.cacheKey()},
                                    {"date", icons.date_icon.cacheKey()},
                                    {"bool", icons.bool_icon.cacheKey()}};
  TVXTM m(nullptr, typed_frame());
  const QVariant v = m.headerData(col, Qt::Horizontal, Qt::DecorationRole);
  // An empty name in the data table means that no icon at all is expected, as for the category
  // column.
  if (icon.isEmpty()) {
    QVERIFY(!v.isValid());
  } else {
    QCOMPARE(v.value<QIcon>().cacheKey(), keys.value(icon));
  }
  // The third argument switches the type icons off for every column.
  TVXTM plain(nullptr, typed_frame(), false);
  QVERIFY(!plain.headerData(col, Qt::Horizontal, Qt::DecorationRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DecorationRole).isValid());
}

// Turns the number in the data table into a list of steps. Case 4 puts an unrelated step between
// two sorts, case 5 sorts by a column the frame does not have, and any number not listed gives no
// steps.
static QList<Step> sort_case(int id) {
  switch (id) {
    case 1:
      return {sort_step({"name", "qty"}, QVariantList{true, false})};
    case 2:
      return {sort_step({"name", "qty"}, std::nullopt)};
    case 3:
      return {sort_step({"name", "qty"}, QVariantList{false})};
    case 4:
      return {sort_step({"name"}, QVariantList{true}), Step(StepType::DELETE_COLUMNS, {}),
              sort_step({"price"}, QVariantList{false})};
    case 5:
      return {sort_step({"gone", "price"}, QVariantList{true, true})};
    default:
      return {};
  }
}

void TestTVXTM::header_arrows_data() {
  QTest::addColumn<int>("steps");            // see sort_case
  QTest::addColumn<QStringList>("headers");  // name, qty, price
  QTest::newRow("no sort") << 0 << QStringList{"name", "qty", "price"};
  // The number of arrows is the column's place in the sort: name is the first key and gets one,
  // qty is the second and gets two. The direction comes from the flag at the same place.
  QTest::newRow("ascending then descending") << 1 << QStringList{D + "name", U + U + "qty", "price"};
  QTest::newRow("no flags: ascending") << 2 << QStringList{D + "name", D + D + "qty", "price"};
  // One flag for two columns: the false is not applied even to name, so both columns show as
  // ascending.
  QTest::newRow("flags of another length") << 3 << QStringList{D + "name", D + D + "qty", "price"};
  QTest::newRow("the last sort step counts") << 4 << QStringList{"name", "qty", U + "price"};
  // The missing column still takes the first place, so price keeps two arrows as the second key.
  QTest::newRow("unknown sort column") << 5 << QStringList{"name", "qty", D + D + "price"};
}

void TestTVXTM::header_arrows() {
  QFETCH(int, steps);
  QFETCH(QStringList, headers);
  auto ws = worksheet(typed_frame());
  ws->set_step_list(sort_case(steps));
  TVXTM m(ws);
  for (int c = 0; c < 3; ++c) QCOMPARE(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
  TVXTM bare(nullptr, typed_frame());
  QCOMPARE(bare.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("name"));
}

void TestTVXTM::headers_and_out_of_range() {
  TVXTM m(nullptr, typed_frame());
  QCOMPARE(m.rowCount(), 3);
  QCOMPARE(m.columnCount(), 9);
  QCOMPARE(m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("10"));
  QCOMPARE(m.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("30"));
  // One past the last row, and below it one past the last column. toString() gives empty text for
  // an invalid variant too, so these checks accept either result.
  QCOMPARE(m.headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), QString());
  QCOMPARE(m.headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  QVERIFY(!m.data(QModelIndex(), Qt::DisplayRole).isValid());
  QCOMPARE(m.get_column_index("price"), 2);
  QCOMPARE(m.get_column_index("nope"), -1);
  QCOMPARE(m.flags(m.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
  // A model needs a worksheet or a frame; with neither, the constructor throws.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXTM(nullptr, nullptr));
}

void TestTVXTM::column_view_mapping_and_hidden() {
  auto ws = worksheet(typed_frame());
  // This has to be a reference: the later edits must reach the worksheet's own list, which the
  // model reads.
  auto& stats = ws->col_view_stat_list();
  // The three changed positions are still 0, 1 and 2 in another order, and the other six columns
  // keep theirs, so no two columns claim the same place.
  stats[0].view_index = 2;  // name shown third
  stats[1].view_index = 0;  // qty first, hidden
  stats[1].is_hidden = true;
  stats[2].view_index = 1;
  ws->set_step_list({sort_step({"name"}, QVariantList{true})});
  TVXTM m(ws);
  // The tester stays connected to the model and also checks the reset further down, reporting
  // broken model rules as test failures.
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(m.data(m.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("a"));
  QCOMPARE(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), D + "name");
  QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), NumberFormatUtil().format_float(1234.5));
  // A hidden column keeps its place in the model: its text, header and icon are blank, but the
  // alignment still follows the type of qty.
  QCOMPARE(m.data(m.index(0, 0), Qt::DisplayRole).toString(), QString());
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
  QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignVCenter | Qt::AlignRight));

  // The owner changes the records and resets; the model follows without being rebuilt.
  m.beginResetModel();
  // qty becomes visible at position 2 and name moves to 0, while price stays at 1. Cell (1, 2)
  // therefore reads qty's -2, and the sort arrow moves along with name.
  stats[1].is_hidden = false;
  stats[0].view_index = 0;
  stats[1].view_index = 2;
  m.endResetModel();
  QCOMPARE(m.data(m.index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("-2"));
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), D + "name");
}

void TestTVXTM::frame_without_rows() {
  TVXTM m(nullptr, typed_frame()->head(0));
  QCOMPARE(m.rowCount(), 0);
  QCOMPARE(m.columnCount(), 9);
  // A filter that keeps no row leaves the column names and type icons in place.
  TVXTM with_ws(worksheet(typed_frame()->head(0)));
  // Both ways of building the model must behave alike without rows.
  for (TVXTM* model : {&m, &with_ws}) {
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("name"));
    QCOMPARE(model->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("cat"));
    QVERIFY(!model->headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());
  }
  // The columns keep their names without rows (an empty result reads as its header row).
  QStringList headers;
  for (int c = 0; c < m.columnCount(); ++c) headers << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  QCOMPARE(headers, typed_frame()->columns());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString().size());
  QCOMPARE(m.get_column_index("qty"), 1);  // the column exists even without rows
  QCOMPARE(m.get_column_index("nope"), -1);
}

void TestTVXTM::delete_resets_an_attached_view() {
  QTableView view;
  TVXTM m(worksheet(typed_frame()));
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(&m);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QSignalSpy about(&m, &QAbstractItemModel::modelAboutToBeReset);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  // The model object survives this call and the view stays attached, so exactly one pair of reset
  // signals must tell the view to forget the old rows and columns.
  m.delete_();
  QCOMPARE(about.count(), 1);
  QCOMPARE(reset.count(), 1);
  QCOMPARE(m.rowCount(), 0);
  QCOMPARE(m.columnCount(), 0);
  QCOMPARE(view.model()->rowCount(), 0);
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
  // index(0, 0) on an empty table is itself an invalid index, so this also covers a view asking
  // for a cell that is gone.
  QVERIFY(!m.data(m.index(0, 0), Qt::DisplayRole).isValid());
  QCOMPARE(m.get_column_index("name"), -1);
  // Paints at once, while the view is still attached to the emptied model.
  view.repaint();
}

void TestTVXTM::failing_cell_shows_empty_and_logs_once() {
  // An engine-backed frame whose table disappears under it: every block fetch fails.
  auto& eng = engine::Engine::instance();
  // The handle has to be kept: it supplies the table name for the DROP below.
  auto handle = eng.register_frame(eng.thread_connection(), *typed_frame());
  auto df = DataFrame::from_table(handle);
  TVXTM m(nullptr, df);
  eng.thread_connection().execute(QStringLiteral("DROP TABLE ") + handle->quoted_name());
  // The log may already hold such entries, so only the difference counts.
  const qsizetype before = log_text().count(QStringLiteral("Could not read the cell"));
  // Comparing with QVariant(QString()) demands a valid variant holding empty text; an invalid
  // QVariant would not be equal.
  QCOMPARE(m.data(m.index(0, 0), Qt::DisplayRole), QVariant(QString()));
  QCOMPARE(m.data(m.index(2, 2), Qt::DisplayRole), QVariant(QString()));
  QCOMPARE(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString());
  // Column names remain available although the table is gone.
  QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("qty"));
  // Two cells and one row label were requested, yet just one entry was added.
  QCOMPARE(log_text().count(QStringLiteral("Could not read the cell")), before + 1);
}

void TestTVXTM::failing_formatter_is_switched_off_once() {
  Column v("v", DType::FLOAT64);
  // The first and third values lie above ten million and the second far below, so only two of them
  // reach the formatter that is broken next.
  for (double d : {1e8, 0.123456789, 3e8}) v.append_double(d);
  TVXTM m(nullptr, DataFrame::from_columns({v}));
  QCOMPARE(m.data(m.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("0.1235"));
  // A pattern too wide to render makes the formatter fail for values above ten million.
  m.tvx_number_format_util.float_formatter_above_10m.decimals = 1000;
  const qsizetype before = log_text().count(QStringLiteral("Could not format number"));
  // The first failure falls back to the plain text of the number and clears format_numbers for the
  // whole model.
  QCOMPARE(m.data(m.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("100000000.0"));
  QVERIFY(!m.format_numbers);
  // This cell showed 0.1235 before. Its own formatter still works, but formatting is now off for
  // all numbers, so every digit appears.
  QCOMPARE(m.data(m.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("0.123456789"));
  QCOMPARE(m.data(m.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("300000000.0"));
  const QString log = log_text();
  QCOMPARE(log.count(QStringLiteral("Could not format number")), before + 1);
  QVERIFY(log.contains(QStringLiteral("Could not format number 100000000.0  Will skip formatting all numbers")));
  // The switch belongs to a single model, so a new one over the same data starts with formatting
  // on.
  TVXTM fresh(nullptr, DataFrame::from_columns({v}));
  QVERIFY(fresh.format_numbers);
}

void TestTVXTM::cost_per_cell_does_not_grow_with_columns_or_steps() {
  // 20000 columns and as many recorded steps: a scan of either per cell would cost about 10^8 steps per pass.
  const int n = 20000;
  std::vector<Column> cols;
  for (int c = 0; c < n; ++c) {
    Column col(QStringLiteral("c%1").arg(c), DType::FLOAT64);
    col.append_double(c + 0.5);
    cols.push_back(std::move(col));
  }
  auto ws = worksheet(DataFrame::from_columns(std::move(cols)));
  QList<Step> steps;
  for (int i = 0; i < n; ++i) steps << Step(StepType::DELETE_COLUMNS, {});
  // The sort comes after all the other steps and names the last column, so a search from the front
  // would have the longest way to go.
  steps << sort_step({QStringLiteral("c%1").arg(n - 1)}, QVariantList{false});
  ws->set_step_list(steps);
  TVXTM m(ws);
  QElapsedTimer t;
  t.start();
  for (int pass = 0; pass < 3; ++pass) {
    for (int c = 0; c < n; ++c) {
      QVERIFY(!m.data(m.index(0, c), Qt::DisplayRole).toString().isEmpty());
      m.data(m.index(0, c), Qt::TextAlignmentRole);
      m.headerData(c, Qt::Horizontal, Qt::DisplayRole);
      m.headerData(c, Qt::Horizontal, Qt::DecorationRole);
    }
  }
  // Three passes over 20000 columns with four calls each make 240000 calls, which leaves 12.5
  // microseconds per call on average. On failure the message gives the elapsed milliseconds.
  QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
  QCOMPARE(m.headerData(n - 1, Qt::Horizontal, Qt::DisplayRole).toString(), U + QStringLiteral("c%1").arg(n - 1));

  // Ten million rows: the row count comes from the frame, and the last row reads like the first.
  Column big("v", DType::INT64);
  big.reserve(10'000'000);
  for (qint64 i = 0; i < 10'000'000; ++i) big.append_int(i);
  TVXTM tall(nullptr, DataFrame::from_columns({std::move(big)}));
  QCOMPARE(tall.rowCount(), 10'000'000);
  QCOMPARE(tall.data(tall.index(9'999'999, 0), Qt::DisplayRole).toString(), QStringLiteral("9999999"));
  // No labels were given to this frame, so the row label is the row number, counted from 0.
  QCOMPARE(tall.headerData(9'999'999, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("9999999"));
}

void TestTVXTM::line_breaks_show_as_a_mark_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  const QString m = TVXTM::LINE_BREAK_MARK;
  QTest::newRow("plain") << "one line"
                         << "one line";
  QTest::newRow("LF") << "a\nb"
                      << "a" + m + "b";
  // CR and LF together must give one mark; replacing each character on its own would give two.
  QTest::newRow("CRLF counts once") << "a\r\nb"
                                    << "a" + m + "b";
  // A lone CR counts as a break, and the break at the end of the text gets a mark as well.
  QTest::newRow("CR") << "a\rb\n"
                      << "a" + m + "b" + m;
  QTest::newRow("tab kept") << "a\tb"
                            << "a\tb";
}

void TestTVXTM::line_breaks_show_as_a_mark() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  Column col("note", DType::OBJECT);
  col.append_text(text);
  TVXTM m(nullptr, DataFrame::from_columns({col}));
  QCOMPARE(m.data(m.index(0, 0)).toString(), shown);
}

// A date-time or a long text in a column of default width stays on one elided line, and rows keep one height.
void TestTVXTM::grid_cells_stay_on_one_line() {
  Column when("when", DType::DATETIME), note("note", DType::OBJECT), n("n", DType::INT64);
  // 637372800 seconds are exactly 7377 days, so the time is midnight, and the text must still
  // include 00:00:00.
  when.append_int(637372800LL * 1000000000LL);  // 1990-03-14 00:00:00
  when.append_null();
  when.append_int(637372800LL * 1000000000LL);
  when.append_null();
  note.append_text(QStringLiteral("short"));
  note.append_text(QStringLiteral("a rather long sentence that cannot fit a column of default width at all"));
  note.append_text(QStringLiteral("first line\nsecond line"));
  note.append_text(QStringLiteral("x"));  // the last row is one line whatever the settings
  for (int i : {1, 2, 3, 4}) n.append_int(i);
  TVXTM m(nullptr, DataFrame::from_columns({when, note, n}));
  QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("1990-03-14 00:00:00"));
  QTableView view;
  // The settings are made before a model is attached and must still hold afterwards. The resize
  // mode of row 0 can be read only once the model has supplied rows.
  set_up_grid_view(&view);
  view.setModel(&m);
  view.resize(600, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(!view.wordWrap());
  QCOMPARE(view.textElideMode(), Qt::ElideRight);
  QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  // The date-time does not fit the default width: wrapped, it would need two lines.
  QVERIFY(view.fontMetrics().horizontalAdvance(m.data(m.index(0, 0)).toString()) > view.columnWidth(0) - 8);
  // Even a resize to the contents cannot make one row taller than the one-line row.
  view.resizeRowsToContents();
  // Row 1 holds the long sentence and row 2 a line break, so either would become taller than the
  // last row if text could wrap.
  for (int row = 0; row < 3; ++row) QCOMPARE(view.rowHeight(row), view.rowHeight(3));
}

// A float's NaN and infinities show as values; only a missing value is an empty cell.
void TestTVXTM::nan_is_a_value_apart_from_missing() {
  Column x("x", DType::FLOAT64);
  x.append_double(std::nan(""));
  x.append_null();
  x.append_double(-std::numeric_limits<double>::infinity());
  x.append_double(2.5);
  TVXTM m(nullptr, DataFrame::from_columns({x}));
  QStringList shown;
  for (int r = 0; r < 4; ++r) shown << m.data(m.index(r, 0), Qt::DisplayRole).toString();
  const NumberFormatUtil f;
  // The inner parentheses keep the commas of the braced list from being taken as separate macro
  // arguments.
  QCOMPARE(shown, (QStringList{f.format_float(std::nan("")), "",
                               f.format_float(-std::numeric_limits<double>::infinity()), f.format_float(2.5)}));
  // The comparison above takes its expectation from the formatter and would also pass if NaN were
  // formatted as empty text. This literal rules that out.
  QCOMPARE(shown.value(0), QStringLiteral("nan"));
}

// QTEST_MAIN creates the application object that widgets and icons need. The class is declared in
// a .cpp file with Q_OBJECT, so its generated moc code is included right after.
QTEST_MAIN(TestTVXTM)
#include "tst_tvxtm.moc"
