// The spreadsheet-preparation dialog driven through its widgets, with the message boxes and file dialogs
// replaced: initial sample per row count, typed counts at export, the cap, and import with and without a
// Cloud Worker.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/xl_prep_dialog.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "tavrixcore/core_def/core_def.h"
#include "widgets/tvx_dialog.h"

using tavrixcore::CoreDef;

namespace {

// Row counts around the limit are written relative to this constant, such as CAP - 1 and CAP + 1,
// so the boundary cases move with it.
constexpr qint64 CAP = CoreDef::MAX_EXCEL_ROWS;
const QString CAP_ERR = XLPrepDialog::ERR_EXCEL_MAX_ROWS_ERR;

// The arguments a replaced file dialog was called with, kept so that tests can check what the user
// would have been shown.
struct FileDialogCall {
  QString caption, dir, filter;
};

}  // namespace

class TestXLPrepDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  QList<FileDialogCall> save_calls, open_calls;
  QString file_answer;

  // Changes the combo box itself, so the dialog's own reaction to a new choice runs just as it
  // does for a user.
  static void choose(XLPrepDialog& d, const QString& text) { d.ui.samplingTechniqueComboBox->setCurrentText(text); }

 private slots:
  void initTestCase() {
    // The hooks are static members of the dialog class, so setting them once serves every dialog
    // built later. They capture this, which is valid because the test object lives through the
    // whole run.
    XLPrepDialog::get_save_file_name = [this](QWidget*, const QString& caption, const QString& dir,
                                              const QString& filter) {
      save_calls << FileDialogCall{caption, dir, filter};
      return file_answer;
    };
    XLPrepDialog::get_open_file_name = [this](QWidget*, const QString& caption, const QString& dir,
                                              const QString& filter) {
      open_calls << FileDialogCall{caption, dir, filter};
      return file_answer;
    };
  }
  void init() {
    recorder.clear();
    // An answer queued by one row but not used there must not reach the next one.
    recorder.answers.clear();
    save_calls.clear();
    open_calls.clear();
    file_answer.clear();
    // An import changes this folder, so without the reset the expected paths would depend on the
    // order of the tests.
    TVXDialog::session_state().last_used_folder = QStringLiteral("/data/last");
  }

  void error_text_names_the_cap() {
    QCOMPARE(XLPrepDialog::ERR_EXCEL_MAX_ROWS_ERR,
             QStringLiteral("Excel doesn't support more than %1 rows in a single sheet. \n\nPlease select a sampling "
                            "technique and number of rows to export")
                 .arg(CAP));
    // The text has no comma of its own, so this holds only while the cap is written without
    // thousands separators.
    QVERIFY(!XLPrepDialog::ERR_EXCEL_MAX_ROWS_ERR.contains(','));
  }

  void opens_on_a_sample_that_fits_data() {
    QTest::addColumn<qint64>("row_count");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("rows_enabled");
    // An empty sheet counts as saving all: the field shows 0 and is locked.
    QTest::newRow("empty") << qint64(0) << "Save All"
                           << "ALL"
                           << "0" << false;
    // Up to 1000 rows the dialog opens on the whole sheet. At 1001, the next row, it switches to
    // the top 1000 and unlocks the field.
    QTest::newRow("default sample size") << qint64(1000) << "Save All"
                                         << "ALL"
                                         << "1000" << false;
    QTest::newRow("one above") << qint64(1001) << "Top"
                               << "TOP"
                               << "1000" << true;
    // This row and the two after it expect the same result, so the cap plays no part in the
    // opening choice; it matters only once the user picks or exports.
    QTest::newRow("cap minus 1") << CAP - 1 << "Top"
                                 << "TOP"
                                 << "1000" << true;
    QTest::newRow("cap") << CAP << "Top"
                         << "TOP"
                         << "1000" << true;
    QTest::newRow("cap plus 1") << CAP + 1 << "Top"
                                << "TOP"
                                << "1000" << true;
  }
  void opens_on_a_sample_that_fits() {
    QFETCH(qint64, row_count);
    QFETCH(QString, combo);
    QFETCH(QString, technique);
    QFETCH(QString, rows);
    QFETCH(bool, rows_enabled);
    XLPrepDialog d(nullptr, "sales", row_count, true);
    QCOMPARE(d.ui.samplingTechniqueComboBox->currentText(), combo);
    QCOMPARE(d.sampling_technique, technique);
    QCOMPARE(d.ui.numberofRowsLineEdit->text(), rows);
    QCOMPARE(d.ui.numberofRowsLineEdit->isEnabled(), rows_enabled);
    // An empty operation means that the user has settled on nothing yet; the caller can tell this
    // from "export", "import" and "move_to_cloud".
    QCOMPARE(d.operation, QString());
    QCOMPARE(d.file_name, QString());
    // Even a sheet above the cap must open without a message, since a fitting sample is already
    // chosen.
    QVERIFY(recorder.texts().isEmpty());
    // Room for the row count and two more digits.
    const QFontMetrics fm(d.ui.numberofRowsLineEdit->font());
    // With 1001 rows the measured text is "100100". The width depends on the font, so the metrics
    // come from the field itself and not from a fixed pixel value.
    QCOMPARE(d.ui.numberofRowsLineEdit->maximumWidth(), fm.horizontalAdvance(QString::number(row_count) + "00"));
    QCOMPARE(d.windowTitle(), QString("Prepare data with Excel or Google Sheets"));
    QCOMPARE(d.ui.label_10->font().pointSize(), d.ui.label_11->font().pointSize() + 1);
    QCOMPARE(d.ui.label_10->font().weight(), QFont::Medium);
  }

  void sampling_choice_data() {
    QTest::addColumn<qint64>("row_count");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("rows_enabled");
    QTest::addColumn<int>("cap_errors");
    QTest::newRow("random keeps the typed rows") << qint64(3000) << "Random"
                                                 << "Random"
                                                 << "RANDOM"
                                                 << "42" << true << 0;
    QTest::newRow("bottom keeps the typed rows") << qint64(3000) << "Bottom"
                                                 << "Bottom"
                                                 << "BOTTOM"
                                                 << "42" << true << 0;
    // Saving all replaces the typed 42 with the sheet's 3000 rows and locks the field, since the
    // number is no longer the user's to choose.
    QTest::newRow("save all shows the row count") << qint64(3000) << "Save All"
                                                  << "Save All"
                                                  << "ALL"
                                                  << "3000" << false << 0;
    // Together with the next row this fixes the boundary: a sheet of CAP - 1 rows can be saved
    // whole, one of exactly CAP rows cannot.
    QTest::newRow("save all below the cap") << CAP - 1 << "Save All"
                                            << "Save All"
                                            << "ALL" << QString::number(CAP - 1) << false << 0;
    // The refused choice does not go back to "Top", where the dialog opened. It lands on "Random"
    // with 1000 rows, which also overwrites the typed 42.
    QTest::newRow("save all at the cap") << CAP << "Save All"
                                         << "Random"
                                         << "RANDOM"
                                         << "1000" << true << 1;
  }
  void sampling_choice() {
    QFETCH(qint64, row_count);
    QFETCH(QString, choice);
    QFETCH(QString, combo);
    QFETCH(QString, technique);
    QFETCH(QString, rows);
    QFETCH(bool, rows_enabled);
    QFETCH(int, cap_errors);
    XLPrepDialog d(nullptr, "sales", row_count, true);
    // 42 is neither a default nor a row count used here, so the rows column shows whether the
    // choice kept the typed number or replaced it.
    d.ui.numberofRowsLineEdit->setText("42");
    choose(d, choice);
    QCOMPARE(d.ui.samplingTechniqueComboBox->currentText(), combo);
    QCOMPARE(d.sampling_technique, technique);
    QCOMPARE(d.ui.numberofRowsLineEdit->text(), rows);
    QCOMPARE(d.ui.numberofRowsLineEdit->isEnabled(), rows_enabled);
    // The parentheses pick the constructor taking a size and a value: 0 gives an empty list and 1
    // a list with the message once.
    QCOMPARE(recorder.texts(), QStringList(cap_errors, CAP_ERR));
  }

  void export_with_typed_rows_data() {
    QTest::addColumn<qint64>("row_count");
    QTest::addColumn<QString>("typed");  // with "Top" chosen
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("save_dialog");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QString>("rows");
    const QString number = QStringLiteral("Please enter a number for rows.");
    QTest::newRow("within the rows") << qint64(3000) << "250" << QStringList{} << true << "Top"
                                     << "TOP"
                                     << "250";
    // Blanks are ignored when the number is read, but the field keeps the text as typed.
    QTest::newRow("blanks around") << qint64(3000) << " 250 " << QStringList{} << true << "Top"
                                   << "TOP"
                                   << " 250 ";
    // 5000 is more than the 3000 rows there are, so the export turns into "Save All", the field
    // shows 3000, and no message appears.
    QTest::newRow("more than the rows") << qint64(3000) << "5000" << QStringList{} << true << "Save All"
                                        << "ALL"
                                        << "3000";
    // Text that is not a whole number stops the export before the chooser opens. The dialog stays
    // open with the text untouched, so the user can correct it.
    QTest::newRow("letters") << qint64(3000) << "12a" << QStringList{number} << false << "Top"
                             << "TOP"
                             << "12a";
    QTest::newRow("decimal") << qint64(3000) << "3.5" << QStringList{number} << false << "Top"
                             << "TOP"
                             << "3.5";
    QTest::newRow("empty") << qint64(3000) << "" << QStringList{number} << false << "Top"
                           << "TOP"
                           << "";
    QTest::newRow("zero passes") << qint64(3000) << "0" << QStringList{} << true << "Top"
                                 << "TOP"
                                 << "0";
    QTest::newRow("negative passes") << qint64(3000) << "-3" << QStringList{} << true << "Top"
                                     << "TOP"
                                     << "-3";
    // The switch to "Save All" is still allowed here because the sheet is one row short of the
    // cap.
    QTest::newRow("all of a sheet below the cap") << CAP - 1 << "9999999" << QStringList{} << true << "Save All"
                                                  << "ALL" << QString::number(CAP - 1);
    // A typed count may equal the cap, whereas saving all of a sheet with CAP rows is refused. The
    // two limits differ by one row, so they need separate cases.
    QTest::newRow("the cap itself") << CAP + 1 << QString::number(CAP) << QStringList{} << true << "Top"
                                    << "TOP" << QString::number(CAP);
    // CAP + 1 is less than the sheet's CAP + 5 rows, so there is no switch to "Save All"; the
    // typed count itself is over the cap. The dialog falls back to 1000 random rows and stays
    // open.
    QTest::newRow("above the cap") << CAP + 5 << QString::number(CAP + 1) << QStringList{CAP_ERR} << false << "Random"
                                   << "RANDOM"
                                   << "1000";
    // Saving all of a sheet this large is refused once, and nothing is exported that the user did not ask for.
    QTest::newRow("more than the rows, sheet at the cap")
        << CAP << "9999999" << QStringList{CAP_ERR} << false << "Random"
        << "RANDOM"
        << "1000";
    // Both the typed count and the sheet are over the cap, yet a single message is expected, not
    // one for each.
    QTest::newRow("more than the rows, sheet above the cap")
        << CAP + 1 << "9999999" << QStringList{CAP_ERR} << false << "Random"
        << "RANDOM"
        << "1000";
  }
  void export_with_typed_rows() {
    QFETCH(qint64, row_count);
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(bool, save_dialog);
    QFETCH(QString, combo);
    QFETCH(QString, technique);
    QFETCH(QString, rows);
    // Passing false for the worker shows that an export does not depend on having one.
    XLPrepDialog d(nullptr, "sales", row_count, false);
    // The dialog has to be visible first, or isVisible() below could not show whether the click
    // closed it.
    d.show();
    choose(d, "Top");
    d.ui.numberofRowsLineEdit->clear();
    // Key events pass through any validator on the field, which setText would bypass. The rows
    // expecting "12a" and "3.5" therefore also show that the field takes any text and that the
    // check happens on export.
    QTest::keyClicks(d.ui.numberofRowsLineEdit, typed);
    file_answer = "/out/sales.xlsx";
    d.ui.exportPushButton->click();
    QCOMPARE(recorder.texts(), boxes);
    QCOMPARE(save_calls.size(), save_dialog ? 1 : 0);
    QCOMPARE(d.ui.samplingTechniqueComboBox->currentText(), combo);
    QCOMPARE(d.sampling_technique, technique);
    QCOMPARE(d.ui.numberofRowsLineEdit->text(), rows);
    QCOMPARE(d.isVisible(), !save_dialog);
    // A QDialog that has not been finished also reports Rejected, which is 0, so this is read
    // together with the visibility check above.
    QCOMPARE(d.result(), save_dialog ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(d.operation, save_dialog ? QString("export") : QString());
    QCOMPARE(d.file_name, save_dialog ? file_answer : QString());
    if (!save_dialog) return;
    QCOMPARE(save_calls.first().caption, QString("Excel for Data Prep"));
    // The proposal is the last used folder, the name given to the constructor and ".xlsx".
    QCOMPARE(save_calls.first().dir, QString("/data/last/sales.xlsx"));
    QCOMPARE(save_calls.first().filter, QString("Excel (*.xlsx)"));
    // The chosen file is in /out, yet the remembered folder stays as it was: an export does not
    // move it.
    QCOMPARE(TVXDialog::session_state().last_used_folder, QString("/data/last"));
  }

  void cancelled_save_dialog_keeps_the_dialog_open() {
    XLPrepDialog d(nullptr, "sales", 3000, true);
    d.show();
    file_answer.clear();
    // With 3000 rows the dialog opens on the top 1000, which passes the checks, so the click does
    // reach the chooser and gets the empty answer.
    d.ui.exportPushButton->click();
    QCOMPARE(save_calls.size(), 1);
    QVERIFY(d.isVisible());
    QCOMPARE(d.operation, QString());
    QCOMPARE(d.file_name, QString());
    // Cancel rejects with nothing chosen.
    d.ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.operation, QString());
  }

  void import_data() {
    QTest::addColumn<bool>("has_webs_client");
    QTest::addColumn<int>("answer");  // to the Cloud Worker question
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("folder");  // last used folder afterwards
    // A path is supplied although no chooser should open without a worker; the empty file_name
    // checked later shows that it was not used.
    QTest::newRow("no worker, no") << false << int(QMessageBox::No) << "/in/x.dp"
                                   << ""
                                   << "/data/last";
    // Agreeing to the upload closes the dialog with its own operation. No file is involved, so the
    // remembered folder stays.
    QTest::newRow("no worker, yes") << false << int(QMessageBox::Yes) << "/in/x.dp"
                                    << "move_to_cloud"
                                    << "/data/last";
    QTest::newRow("workbook") << true << 0 << "/in/edited book.xlsx"
                              << "import"
                              << "/in";
    // The folder remembered is the one that directly holds the file: /in/sub for
    // /in/sub/changes.dp.
    QTest::newRow("changes file") << true << 0 << "/in/sub/changes.dp"
                                  << "import"
                                  << "/in/sub";
    // Cancelling the chooser leaves both the operation and the remembered folder alone.
    QTest::newRow("cancelled") << true << 0 << ""
                               << ""
                               << "/data/last";
  }
  void import() {
    QFETCH(bool, has_webs_client);
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    QFETCH(QString, operation);
    QFETCH(QString, folder);
    XLPrepDialog d(nullptr, "sales", 10, has_webs_client);
    d.show();
    // 0 is QMessageBox::NoButton and marks the rows where no question is expected, so nothing is
    // queued for them.
    if (answer) recorder.answers << QMessageBox::StandardButton(answer);
    file_answer = chosen;
    d.ui.importPushButton->click();
    QCOMPARE(d.operation, operation);
    // The dialog closes exactly when an operation was set; a declined question or a cancelled
    // chooser keeps it open.
    QCOMPARE(d.isVisible(), operation.isEmpty());
    QCOMPARE(TVXDialog::session_state().last_used_folder, folder);
    if (!has_webs_client) {
      QCOMPARE(recorder.titles(), QStringList{"Cloud Worker required"});
      QCOMPARE(recorder.texts(),
               QStringList{"This operation requires a Cloud Worker.\n\nWould you like to upload your data to a Cloud "
                           "Worker?"});
      QVERIFY(open_calls.isEmpty());
      QCOMPARE(d.file_name, QString());
      // The checks below are about the file chooser, which is reached only with a worker.
      return;
    }
    QVERIFY(recorder.texts().isEmpty());
    QCOMPARE(open_calls.size(), 1);
    QCOMPARE(open_calls.first().caption, QString("Open Excel or Tavrix AI Data Prep File"));
    QCOMPARE(open_calls.first().dir, QString("/data/last"));
    QCOMPARE(open_calls.first().filter, QString("Excel or Tavrix AI Data Prep files (*.xlsx *.dp)"));
    QCOMPARE(d.file_name, operation.isEmpty() ? QString() : chosen);
  }

  // After an import the next export proposes its workbook in the folder of the imported file.
  void export_follows_the_last_import() {
    {
      // The first dialog is gone at the end of this block, so the folder can reach the second one
      // only through the session state.
      XLPrepDialog d(nullptr, "sales", 10, true);
      file_answer = "/in/sub/changes.dp";
      d.ui.importPushButton->click();
    }
    XLPrepDialog d(nullptr, "sales q1", 10, true);
    file_answer = "/out/x.xlsx";
    // Ten rows open on "Save All", so the export goes to the chooser without a message.
    d.ui.exportPushButton->click();
    QCOMPARE(save_calls.size(), 1);
    // The folder comes from the import, the file name from the second dialog, with the blank in
    // "sales q1" kept.
    QCOMPARE(save_calls.first().dir, QString("/in/sub/sales q1.xlsx"));
  }
};

QTEST_MAIN(TestXLPrepDialog)
#include "tst_xl_prep_dialog.moc"
