/*
 * Tests the statistics, pivot and spreadsheet jobs on worksheets loaded in this process from small
 * CSV files, with no worker involved. Set-up writes the shared input files once, and a test then
 * loads a manager of its own, so steps run in one test do not reach another. A job gets the
 * manager, runs on its own thread and leaves its result in public fields, which are read after the
 * wait. Two tests let a job overlap with a sort or with closing the worksheet, and the spreadsheet
 * tests feed the exported workbook back into the import.
 */
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "common/ws_fixture.h"
#include "common/xl_edit.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/dataprep/xl_prep.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/col_stats_thread.h"
#include "worksheet/quick_pivot_thread.h"
#include "worksheet/quick_stat_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet/xl_export_thread.h"
#include "worksheet/xl_import_thread.h"

using namespace tavrixcore;

namespace {

// A timeout returns from this helper alone, so callers check the job's result themselves.
template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

// A failed load aborts the whole program through qFatal, so a test never gets a manager without
// data. A bad input file is a mistake in the test, not a result to check.
WorksheetManagerPtr load_csv(const QString& path) {
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

// A null cell becomes the text "null", which keeps it apart from a cell holding empty text.
QStringList texts(const std::shared_ptr<const DataFrame>& f, int col) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << (f->is_null(r, col) ? QString("null") : f->value_text(r, col));
  return out;
}

// Null cells become NaN, so the list keeps one entry per row and the positions still match the row
// labels.
QList<double> numbers(const std::shared_ptr<const DataFrame>& f, int col) {
  QList<double> out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << (f->is_null(r, col) ? std::nan("") : f->iat(r, col).toDouble());
  return out;
}

// NaN does not equal itself, so two missing values are matched by position here instead of by
// comparison. Other values may differ by up to 1e-9, which leaves room for rounding in results
// such as the square root of 2.
bool same_numbers(const QList<double>& a, const QList<double>& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) != std::isnan(b[i])) return false;
    if (!std::isnan(a[i]) && std::abs(a[i] - b[i]) > 1e-9) return false;
  }
  return true;
}

}  // namespace

class TestWorksheetDataJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  QString dir_;
  QString people_csv_;
  QString numbers_csv_;
  QString sales_csv_;
  QString text_csv_;

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("data_jobs");
    people_csv_ = ws_fixture::write_people_csv(dir_);
    // The half column runs from 0 to 19999 / 2 = 9999.5. The large row count gives the tests with
    // overlapping jobs time to overlap.
    QByteArray numbers = "n,half\n";
    for (int i = 0; i < 20000; ++i) numbers += QByteArray::number(i) + "," + QByteArray::number(i / 2.0) + "\n";
    numbers_csv_ = tavrix_test::write_file(dir_, "numbers.csv", numbers);
    // The expected pivot values come from these groups: East has sales 10, 20 and 30, West has 5
    // and 7, and North has a single 4.
    sales_csv_ = tavrix_test::write_file(dir_, "sales.csv",
                                         "Region,Year,Sales,When\n"
                                         "East,2020,10,2020-01-01 08:00:00\n"
                                         "West,2020,5,2020-02-01 08:00:00\n"
                                         "East,2021,20,2021-01-01 08:00:00\n"
                                         "North,2021,4,2021-03-01 08:00:00\n"
                                         "West,2020,7,2020-04-01 08:00:00\n"
                                         "East,2020,30,2020-05-01 08:00:00\n");
    text_csv_ = tavrix_test::write_file(dir_, "text.csv", "a,b\nx,p\ny,p\nx,q\n");
  }

  void col_stats_of_a_numeric_column() {
    auto wsm = load_csv(people_csv_);
    ColStatsThread job(&owner_, wsm, "age");
    QVERIFY(!job.col_stats);
    run_job(job);
    QVERIFY(job.success());
    QVERIFY(job.col_stats);
    QCOMPARE(job.col_stats->col_name, QString("age"));
    QCOMPARE(job.col_stats->stats.value("count"), 3.0);
    QCOMPARE(job.col_stats->stats.value("max"), 40.0);
    // A histogram with n bars has n + 1 edges.
    QCOMPARE(job.col_stats->bin_edges.size(), job.col_stats->hist_values.size() + 1);
  }

  void col_stats_failures_end_quietly_data() {
    QTest::addColumn<QString>("col_name");
    QTest::addColumn<bool>("closed");
    QTest::newRow("missing column") << "nope" << false;
    QTest::newRow("text column") << "name" << false;
    QTest::newRow("closed worksheet") << "age" << true;
  }

  // A column that is missing, has no numbers or belongs to a closed worksheet is not an error for
  // this job: it ends with the success message and leaves col_stats empty. Callers therefore have
  // to look at col_stats and not just at success().
  void col_stats_failures_end_quietly() {
    QFETCH(QString, col_name);
    QFETCH(bool, closed);
    auto wsm = load_csv(people_csv_);
    // Closed before the job starts, so the job meets a worksheet that is already gone.
    if (closed) wsm->delete_();
    ColStatsThread job(&owner_, wsm, col_name, "Stats done", "Stats failed");
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(job.op_result.msg, QString("Stats done"));
    QVERIFY(!job.col_stats);
  }

  // The two jobs run at the same time without waiting for each other. The sort replaces the frame
  // while the statistics may still be reading it.
  void col_stats_while_a_step_replaces_the_rows() {
    auto wsm = load_csv(numbers_csv_);
    for (int round = 0; round < 6; ++round) {
      ColStatsThread stats(&owner_, wsm, "half");
      // The sort flag changes from round to round, so the rows really move each time instead of
      // being sorted into the order they already have.
      StepThread step(&owner_, wsm, {ws_fixture::sort_step("n", round % 2 == 1)});
      stats.start();
      step.start();
      QVERIFY(stats.wait(30000));
      QVERIFY(step.wait(30000));
      QVERIFY(stats.success());
      QVERIFY(step.op_result_list && step.op_result_list->first().success);
      QVERIFY(stats.col_stats);
      // Either version of the data: the same rows, never a mix or a partial read.
      QCOMPARE(stats.col_stats->stats.value("count"), 20000.0);
      // Count and maximum do not depend on row order, so they are the same before and after the
      // sort. A partial read would lower the count.
      QCOMPARE(stats.col_stats->stats.value("max"), 9999.5);
    }
  }

  void col_stats_while_the_worksheet_closes() {
    auto wsm = load_csv(numbers_csv_);
    ColStatsThread stats(&owner_, wsm, "n");
    stats.start();
    // Closes the worksheet while the job may be anywhere in its run. Having no statistics is
    // allowed, but if there are some they must cover all 20000 rows.
    wsm->delete_();
    QVERIFY(stats.wait(30000));
    QVERIFY(stats.success());
    if (stats.col_stats) QCOMPARE(stats.col_stats->stats.value("count"), 20000.0);
  }
  void quick_stat_describes_numeric_and_date_time_columns() {
    auto wsm = load_csv(sales_csv_);
    QuickStatThread job(&owner_, wsm, "Quick stat generated", "Could not generate quick stat");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.details));
    QCOMPARE(job.op_result.msg, QString("Quick stat generated"));
    QVERIFY(job.quick_stat_df);
    // Region holds text and is left out, so in the result Sales is column 1 and When is column 2.
    QCOMPARE(job.quick_stat_df->columns(), (QStringList{"Year", "Sales", "When"}));
    QStringList labels;
    for (qint64 r = 0; r < job.quick_stat_df->row_count(); ++r) labels << job.quick_stat_df->row_label(r).toString();
    QCOMPARE(labels, (QStringList{"count", "mean", "std", "min", "25%", "50%", "75%", "max"}));
    const QList<double> sales = numbers(job.quick_stat_df, 1);
    // The indexes follow the labels above: row 0 is the count, row 3 the minimum and row 7 the
    // maximum. For Sales these are 6, 4 and 30.
    QCOMPARE(sales[0], 6.0);
    QCOMPARE(sales[3], 4.0);
    QCOMPARE(sales[7], 30.0);
    // The date column is checked as text, since its minimum is a point in time: the first sale, on
    // 2020-01-01.
    QVERIFY(texts(job.quick_stat_df, 2)[3].startsWith("2020-01-01"));
  }

  // An exact decimal column is described as a number; a float holding infinities gets the figures of its finite
  // values, and the note says which columns left infinities out.
  void quick_stat_of_decimals_and_infinities() {
    const QString csv =
        tavrix_test::write_file(dir_, "inf.csv", "f,d\n1,123456789012345678.25\ninf,-0.50\n3,\n-inf,2.25\n");
    auto wsm = load_csv(csv);
    // Checked first, because the rest of the test depends on the loader keeping the column as
    // decimals. The large value has more digits than a double can hold.
    QCOMPARE(wsm->ws()->df()->value_type_name(1), QString("decimal"));
    QuickStatThread job(&owner_, wsm);
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.details));
    QCOMPARE(job.quick_stat_df->columns(), (QStringList{"f", "d"}));
    const QList<double> f = numbers(job.quick_stat_df, 0), d = numbers(job.quick_stat_df, 1);
    QCOMPARE(f[0], 2.0);  // count, mean, min and max of 1 and 3
    QCOMPARE(f[1], 2.0);
    QCOMPARE(f[3], 1.0);
    QCOMPARE(f[7], 3.0);
    // The third row of d is empty, which leaves three values. Their minimum is -0.50.
    QCOMPARE(d[0], 3.0);
    QCOMPARE(d[3], -0.5);
    // Compared with == because QCOMPARE on doubles allows a small relative difference, which for a
    // number of this size would hide an error of many thousands.
    QVERIFY(d[7] == 123456789012345678.25);
    // The count of 2 covers both signs, one inf and one -inf.
    QCOMPARE(job.note, QString("Figures of the finite values; 2 infinite left out of 'f'"));
  }

  // The note says which columns' figures left infinities out and how many, in the words the status bar and the
  // Profile use; none when no column holds one.
  void quick_stat_notes_infinities_data() {
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("note");
    QTest::newRow("one float") << "f,t\n1,a\ninf,b\n3,c\n"
                               << "Figures of the finite values; 1 infinite left out of 'f'";
    // Column f holds inf and -inf and column g holds -inf twice, so both report 2, in column
    // order.
    QTest::newRow("two floats")
        << "f,g\n1,-inf\ninf,2.5\n-inf,-inf\n"
        << "Figures of the finite values; 2 infinite left out of 'f', 2 infinite left out of 'g'";
    QTest::newRow("no infinity") << "f,g\n1,2.5\n2,\n"
                                 << "";
  }
  void quick_stat_notes_infinities() {
    QFETCH(QString, csv);
    QFETCH(QString, note);
    // The counter survives between data rows, so each row writes and loads its own file:
    // infs1.csv, then infs2.csv and infs3.csv.
    static int n = 0;
    auto wsm = load_csv(tavrix_test::write_file(dir_, QStringLiteral("infs%1.csv").arg(++n), csv.toUtf8()));
    QuickStatThread job(&owner_, wsm);
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.details));
    QCOMPARE(job.note, note);
  }

  void quick_stat_of_text_columns_counts_values() {
    auto wsm = load_csv(text_csv_);
    QuickStatThread job(&owner_, wsm);
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(job.quick_stat_df->columns(), (QStringList{"a", "b"}));
    QStringList labels;
    for (qint64 r = 0; r < job.quick_stat_df->row_count(); ++r) labels << job.quick_stat_df->row_label(r).toString();
    QCOMPARE(labels, (QStringList{"count", "unique", "top", "freq"}));
    // Column b holds p, p and q: 3 values, 2 different ones, with p on top appearing twice.
    QCOMPARE(texts(job.quick_stat_df, 1), (QStringList{"3", "2", "p", "2"}));
  }

  void quick_stat_without_data_fails_with_its_message() {
    // Created but not loaded, so there is no data to describe. Unlike the column statistics, this
    // job reports that as a failure.
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QuickStatThread job(&owner_, wsm, "Quick stat generated", "Could not generate quick stat");
    run_job(job);
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, QString("Could not generate quick stat"));
    QVERIFY(!job.quick_stat_df);
  }

  // A row checks the first column's texts and the last column's numbers. NaN stands for a missing
  // value.
  void quick_pivot_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("index");
    QTest::addColumn<QString>("column_name");  // empty: no column labels
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("keys");      // first column's texts
    QTest::addColumn<QList<double>>("values");  // the last column
    const double nan = std::nan("");
    const QStringList region{"Region"};
    const QStringList keys{"East", "North", "West"};
    // East is (10 + 20 + 30) / 3 = 20, North 4 and West (5 + 7) / 2 = 6. The groups come out in
    // sorted order, not in the order of the file.
    QTest::newRow("Average") << "Average" << region << "" << QStringList{"Region", "Average of Sales"} << keys
                             << QList<double>{20, 4, 6};
    QTest::newRow("Sum") << "Sum" << region << "" << QStringList{"Region", "Sum of Sales"} << keys
                         << QList<double>{60, 4, 12};
    QTest::newRow("Median") << "Median" << region << "" << QStringList{"Region", "Median of Sales"} << keys
                            << QList<double>{20, 4, 6};
    QTest::newRow("Min") << "Min" << region << "" << QStringList{"Region", "Min of Sales"} << keys
                         << QList<double>{10, 4, 5};
    QTest::newRow("Max") << "Max" << region << "" << QStringList{"Region", "Max of Sales"} << keys
                         << QList<double>{30, 4, 7};
    // Sample deviation, divided by n - 1. East gives the root of (100 + 0 + 100) / 2, which is 10,
    // and West the root of (1 + 1) / 1. North has one value, so n - 1 is 0 and the result is
    // missing.
    QTest::newRow("Std. Dev.") << "Std. Dev." << region << "" << QStringList{"Region", "Std. Dev. of Sales"} << keys
                               << QList<double>{10, nan, std::sqrt(2.0)};
    QTest::newRow("Variance") << "Variance" << region << "" << QStringList{"Region", "Variance of Sales"} << keys
                              << QList<double>{100, nan, 2};
    // East is 10 * 20 * 30 = 6000 and West 5 * 7 = 35.
    QTest::newRow("Product") << "Product" << region << "" << QStringList{"Region", "Product of Sales"} << keys
                             << QList<double>{6000, 4, 35};
    // The values are those of the last column, 2021: East sold 20 and North 4, while West has no
    // row for that year and stays empty.
    QTest::newRow("integer column labels become texts, missing stays empty")
        << "Sum" << region << "Year" << QStringList{"Region", "2020", "2021"} << keys << QList<double>{20, 4, nan};
    // East appears twice because the keys come from the first column alone. The groups are East
    // 2020 with max(10, 30) = 30, East 2021 with 20, North 2021 with 4 and West 2020 with 7.
    QTest::newRow("two group-by columns")
        << "Max" << QStringList{"Region", "Year"} << "" << QStringList{"Region", "Year", "Max of Sales"}
        << QStringList{"East", "East", "North", "West"} << QList<double>{30, 20, 4, 7};
  }

  void quick_pivot() {
    QFETCH(QString, method);
    QFETCH(QStringList, index);
    QFETCH(QString, column_name);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, values);
    auto wsm = load_csv(sales_csv_);
    // The test table cannot hold a missing value in a QString column, so an empty name is turned
    // into no column here.
    const std::optional<QString> col = column_name.isEmpty() ? std::nullopt : std::optional<QString>(column_name);
    QuickPivotThread job(&owner_, wsm, "Sales", index, col, method, "Quick pivot generated",
                         "Could not generate quick pivot");
    QVERIFY(!job.quick_pivot_df && !job.quick_pivot_summary);
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.details));
    QCOMPARE(job.quick_pivot_df->columns(), columns);
    QCOMPARE(texts(job.quick_pivot_df, 0), keys);
    const QList<double> got = numbers(job.quick_pivot_df, job.quick_pivot_df->column_count() - 1);
    QVERIFY2(same_numbers(got, values),
             qPrintable(texts(job.quick_pivot_df, job.quick_pivot_df->column_count() - 1).join(",")));
    // The group keys are ordinary columns of the result, and its row labels count from 0.
    QCOMPARE(job.quick_pivot_df->row_label(0).toLongLong(), 0);
    QVERIFY(job.quick_pivot_summary);
    // Checks the beginning alone, which differs by the column choice. The next test compares a
    // complete summary.
    QVERIFY(job.quick_pivot_summary->startsWith("Quick pivot summary: \nColumn: " + (col ? *col : "None") + " \n"));
  }

  void quick_pivot_summary_text() {
    auto wsm = load_csv(sales_csv_);
    QuickPivotThread job(&owner_, wsm, "Sales", {"Region", "Year"}, std::nullopt, "Average");
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(*job.quick_pivot_summary,
             QString("Quick pivot summary: \nColumn: None \nCells: Average of Sales \nGroup by: ['Region', 'Year'] "));
    // The list is written the way Python prints one: text with an apostrophe gets double quotes,
    // and a backslash is doubled inside the quotes.
    QCOMPARE(QuickPivotThread::list_text({"it's", "a\\b"}), QString("[\"it's\", 'a\\\\b']"));
  }

  void quick_pivot_refuses_unknown_methods_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("MEAN") << "MEAN";
    QTest::newRow("Count") << "Count";
  }

  // The method names are those in the pivot table above, matched exactly, so "MEAN" is refused
  // although "Average" works. The caller's text is the message and the cause goes into the
  // details.
  void quick_pivot_refuses_unknown_methods() {
    QFETCH(QString, method);
    auto wsm = load_csv(sales_csv_);
    QuickPivotThread job(&owner_, wsm, "Sales", {"Region"}, std::nullopt, method, "Quick pivot generated",
                         "Could not generate quick pivot");
    run_job(job);
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, QString("Could not generate quick pivot"));
    QVERIFY2(job.op_result.details.contains("Unknown Aggregation function for quick pivot: " + method),
             qPrintable(job.op_result.details));
    QVERIFY(!job.quick_pivot_summary);
  }

  void xl_round_trip_unchanged_yields_no_commands() {
    auto wsm = load_csv(sales_csv_);
    const QString book = dir_ + "/unchanged.xlsx";
    XLExportThread out(&owner_, wsm, book, "ALL", 50000, "Excel export completed", "Could not export to Excel");
    // These two temporary jobs are not started. They show the defaults used when no sampling is
    // given.
    QCOMPARE(XLExportThread(&owner_, wsm, book).sampling_technique, QString("all"));
    QCOMPARE(XLExportThread(&owner_, wsm, book).sample_size, qint64(50000));
    run_job(out);
    QVERIFY2(out.success(), qPrintable(out.op_result.msgs_text()));
    QVERIFY(QFile::exists(book));
    XLImportThread in(&owner_, wsm, book, "Excel Prep completed", "Could not import from Excel");
    QVERIFY(!in.dp_content && !in.dp_err_warning);
    run_job(in);
    QVERIFY2(in.success(), qPrintable(in.op_result.msgs_text()));
    // Empty text and no text mean different things: the field is filled after a successful import,
    // and blank content says that no change was found.
    QVERIFY(in.dp_content && in.dp_content->trimmed().isEmpty());
    QVERIFY(in.dp_err_warning && in.dp_err_warning->trimmed().isEmpty());
  }

  void xl_round_trip_edits_become_commands() {
    auto wsm = load_csv(sales_csv_);
    const QString book = dir_ + "/exported.xlsx";
    XLExportThread out(&owner_, wsm, book);
    run_job(out);
    QVERIFY(out.success());
    const QString edited = dir_ + "/edited.xlsx";
    // Row 0 holds the headers, so this renames Sales to Revenue. The second edit changes the three
    // East rows in the same way.
    ws_fixture::write_edited(book, edited, [](QList<QVariantList>& rows) {
      rows[0][2] = "Revenue";
      for (QVariantList& row : rows)
        if (row.value(0).toString() == "East") row[0] = "Eastern";
    });
    XLImportThread in(&owner_, wsm, edited);
    run_job(in);
    QVERIFY2(in.success(), qPrintable(in.op_result.msgs_text()));
    const QStringList lines = in.dp_content->split('\n', Qt::SkipEmptyParts);
    // The three changed cells share the same old and new value, so they become one UPDATE_VALUES
    // command, and the rename is the other line.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(
        lines[0].startsWith("RENAME_COLUMN ") && lines[0].contains("\"Sales\"") && lines[0].contains("\"Revenue\""),
        qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("UPDATE_VALUES ") && lines[1].contains("\"East\"") && lines[1].contains("\"Eastern\""),
             qPrintable(lines[1]));
    QVERIFY(in.dp_err_warning->trimmed().isEmpty());
  }

  void xl_export_of_no_rows_fails_with_the_core_message() {
    auto wsm = load_csv(sales_csv_);
    const QString book = dir_ + "/none.xlsx";
    XLExportThread out(&owner_, wsm, book, "TOP", 0, "Excel export completed", "Could not export to Excel");
    run_job(out);
    QVERIFY(!out.success());
    // The message comes from the core library's check of the sample size and replaces the caller's
    // failure text. The check comes before the file is written, so no workbook is left behind.
    QCOMPARE(out.op_result.msg, QString("Sample size must be at least 1"));
    QVERIFY(!QFile::exists(book));
  }

  void xl_import_of_a_missing_workbook_fails() {
    auto wsm = load_csv(sales_csv_);
    XLImportThread in(&owner_, wsm, dir_ + "/missing.xlsx", "Excel Prep completed", "Could not import from Excel");
    run_job(in);
    QVERIFY(!in.success());
    // The message has to name the workbook, so that the user can tell which file was not found.
    QVERIFY2(in.op_result.msgs_text().contains("missing.xlsx"), qPrintable(in.op_result.msgs_text()));
  }
};

QTEST_MAIN(TestWorksheetDataJobs)
#include "tst_worksheet_data_jobs.moc"
