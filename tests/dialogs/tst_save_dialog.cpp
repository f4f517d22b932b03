// The save dialog as the worksheet tab opens it: per operation, local or worker data and row count; the included
// rows; local file names through a save-file double; explorer choices through an explorer double; and OK.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/save_dialog.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

// What no widget reaches by itself: a mode the operation combo does not hold, and the connection picture's rule
// apart from the explorer's answer that sets it.
struct SaveDialogTestAccess {
  // Takes a plain number, so a test can also pass a value outside the enum, as
  // unknown_mode_is_refused does with 7.
  static void update_mode(SaveDialog& d, int value) { d._update_mode(static_cast<SaveMode>(value)); }
  // The rule is static and works on a label the caller owns, so no dialog is needed to test it.
  static void show_picture(const ConnConfPtr& conf, QLabel* label) { SaveDialog::_handle_conn_img_label(conf, label); }
};

namespace {

// Sets only the id, name and region. The expected texts follow from that: id "i-1" gives the name
// "worker-i-1", and the dialog then shows "worker-i-1 (, US East)" with nothing before the comma.
// Changing these values breaks the warning and label texts compared below.
std::shared_ptr<CloudNode> worker(const QString& id, const QString& region = QStringLiteral("us-east-1")) {
  CloudNodeData data;
  data.instance_id = id;
  data.name = QStringLiteral("worker-") + id;
  data.region = std::make_shared<AWSRegion>(region, QStringLiteral("US East"));
  return std::make_shared<CloudNode>(data);
}

// Only the engine type is filled in; it is what the dialog's engine label and engine warning are
// compared on.
std::shared_ptr<EngConf> eng_conf_of(TVXEng eng) {
  auto conf = std::make_shared<EngConf>();
  conf->eng_type = eng;
  return conf;
}

// Asks for the working folder on each call, so the expected path follows whatever folder is in
// force when the test runs.
QString default_path(const QString& file) { return QDir(CoreDef::WORKING_DIR()).filePath(file); }

// Names of the dialog's widgets that the user can see, in a fixed order.
QString shown(const SaveDialog& d) {
  const Ui_SaveForm& ui = d.ui;
  // The order here is the order of the names in the expected "visible" strings, which are compared
  // as one text. Moving or adding an entry means editing those strings too.
  const QList<std::pair<const char*, QWidget*>> widgets{
      {"advanced", ui.advanced_button},
      {"rows", ui.include_data_frame},
      {"out_browse", ui.output_conn_browse_button},
      {"out_edit", ui.output_conn_edit},
      {"out_summary", ui.output_conn_summary_label},
      {"out_img", ui.output_conn_img_label},
      {"in_browse", ui.input_conn_browse_button},
      {"in_label", ui.input_data_label},
      {"in_summary", ui.input_conn_summary_label},
      {"in_img", ui.input_conn_img_label},
      {"node", ui.cloud_node_label},
      {"warning", ui.warning_label},
  };
  QStringList names;
  // Uses isHidden() rather than isVisible(): the children of a dialog that has not been shown are
  // all "not visible", while isHidden() is true only for those that were hidden on their own.
  for (const auto& [name, w] : widgets)
    if (!w->isHidden()) names << QString::fromLatin1(name);
  return names.join(QLatin1Char(' '));
}

// Gives null for a null conf and for a conf of another kind. Callers that dereference the result
// at once count on the destination being a local file.
std::shared_ptr<LocalFileConnConf> local(const ConnConfPtr& conf) {
  return std::dynamic_pointer_cast<LocalFileConnConf>(conf);
}

// Presses the real button, so the handling tied to OK runs as it does for a user, refusals
// included.
void click_ok(SaveDialog& d) { d.ui.buttonBox->button(QDialogButtonBox::Ok)->click(); }

}  // namespace

// Each test opens its own SaveDialog on the stack and drives its widgets. The doubles work as
// queues: a test puts the answers in before the click that needs them, then reads back what the
// dialog asked. A slot named with "_data" supplies the rows for the slot of the same name without
// it.
class TestSaveDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<tavrix_test::FakeSourceChooser> chooser;

  // Stands in for the user at message boxes: it records the boxes shown and hands out the answers
  // a test has queued.
  tavrix_test::BoxRecorder boxes;
  // Has no worker, and is shared by all tests, so no test may delete it. Some tests pair it with
  // is_local false: the dialog takes the local or worker choice from its own argument, so a
  // worker's layout can be tested without a worker's manager.
  std::shared_ptr<WorksheetManager> local_wsm;
  QList<Explore2Task> tasks;               // what the explorer double was asked
  QList<Explore2Result> explorer_answers;  // what it answers, in order; none left: cancelled
  QList<QString> file_answers;             // what the save-file double answers, in order
  QStringList file_dialog_calls;           // "caption|start|filter" per call

 private slots:
  void initTestCase() {
    tavrix_test::temp_dir(QStringLiteral("save_dialog"));
    local_wsm = WorksheetManager::create();
  }
  // Qt Test runs this before every test and every data row, so no row sees the calls or leftover
  // answers of the one before.
  void init() {
    boxes.clear();
    tasks.clear();
    explorer_answers.clear();
    file_answers.clear();
    file_dialog_calls.clear();
    // Made anew each time because a test may take the double away, as
    // cancelled_or_missing_explorer_changes_nothing does. The new double is built before the
    // assignment destroys the old one.
    chooser = std::make_unique<tavrix_test::FakeSourceChooser>(
        [this](QWidget*, const Explore2Task& task) -> std::optional<Explore2Result> {
          // Logged before the answer is looked up, so a cancelled request counts in tasks as well.
          tasks << task;
          if (explorer_answers.isEmpty()) return std::nullopt;
          return explorer_answers.takeFirst();
        });
    // The hook is a static member, so it holds for every dialog the tests open. The lambda
    // captures this test object and must not be called after it is gone.
    SaveDialog::get_save_file_name = [this](QWidget*, const QString& caption, const QString& dir, const QString& filter,
                                            QString* selected) {
      // The entry ends with a fourth field, the filter that is preselected; it stays empty when
      // the dialog passes no pointer for it.
      file_dialog_calls << caption + QLatin1Char('|') + dir + QLatin1Char('|') + filter + QLatin1Char('|') +
                               (selected ? *selected : QString());
      // An empty name means cancelled, as with Qt's own save-file dialog. A queued empty string
      // therefore does the same as an empty queue.
      return file_answers.isEmpty() ? QString() : file_answers.takeFirst();
    };
  }

  // ---- construction per operation

  void opens_per_operation_data() {
    // The raw SaveMode value, cast back in the test. It equals the position in the operation
    // combo: 0 save, 1 save as, 2 export, 3 apply steps.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("is_local");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("index");      // operation combo after opening
    QTest::addColumn<QString>("flags");  // save / export / apply
    // Compared as one string with what shown() returns, so the names must stand in that function's
    // order.
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("out_path");  // "" for none
    QTest::addColumn<QString>("method");
    // Like "method", read only when out_path is not empty; rows without a destination carry
    // fillers here.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("shown_boxes");
    const QString path = default_path(QStringLiteral("sales.tvxw"));
    // Exactly 50000 rows is still within the limit: all rows are included, the advanced options
    // stay closed and the rows frame is hidden.
    QTest::newRow("save, local, 50000") << 0 << true << qint64(50000) << "Save Worksheet" << 0 << "save"
                                        << "advanced out_browse out_edit" << path << "ALL" << qint64(50000)
                                        << QStringList{};
    // One row over the limit is enough to change the defaults: the choice becomes the top 50000
    // and the rows frame opens. The data is on a worker, yet the default destination is still a
    // local file.
    QTest::newRow("save as, worker, 50001")
        << 1 << false << qint64(50001) << "Save Worksheet" << 1 << "save"
        << "advanced rows out_browse out_edit" << path << "TOP" << qint64(50000) << QStringList{};
    // Local data follows the same limit: of 120000 rows the top 50000 are offered.
    QTest::newRow("save as, local, 120000")
        << 1 << true << qint64(120000) << "Save Worksheet" << 1 << "save"
        << "advanced rows out_browse out_edit" << path << "TOP" << qint64(50000) << QStringList{};
    // A local export starts in the default folder, shown in the path box (no file yet).
    QTest::newRow("export, local") << 2 << true << qint64(3000) << "Export Data" << 2 << "export"
                                   << "out_browse out_edit" << QDir(CoreDef::WORKING_DIR()).absolutePath() << "ALL"
                                   << qint64(3000) << QStringList{};
    // An export of worker data has no default destination, so the summary label takes the place of
    // the path box. The 50001 rows turn the advanced options on internally, but an export shows
    // neither their button nor the rows frame.
    QTest::newRow("export, worker") << 2 << false << qint64(50001) << "Export Data" << 2 << "export"
                                    << "out_browse out_summary"
                                    << ""
                                    << "" << qint64(0) << QStringList{};
    // The only operation here that shows the input widgets and the worker label, since it needs a
    // source as well as a destination.
    QTest::newRow("apply steps, worker") << 3 << false << qint64(10) << "Apply Steps" << 3 << "apply"
                                         << "out_browse out_summary in_browse in_label in_summary node"
                                         << ""
                                         << "" << qint64(0) << QStringList{};
    // Refused while being built: it ends on Save with the defaults of the operation it was opened for (none).
    QTest::newRow("apply steps, local") << 3 << true << qint64(10) << "Save Worksheet" << 0 << "save"
                                        << "advanced out_browse out_edit"
                                        << ""
                                        << "" << qint64(0) << QStringList{"Info: " + SaveDialog::LOCAL_APPLY_STEPS_MSG};
  }
  // The dialog is never shown and nothing is clicked, so everything checked here is the work of
  // the constructor.
  void opens_per_operation() {
    QFETCH(int, mode);
    QFETCH(bool, is_local);
    QFETCH(qint64, rows);
    SaveDialog d(nullptr, is_local, QStringLiteral("sales"), static_cast<SaveMode>(mode), rows, local_wsm);
    QFETCH(QString, title);
    QFETCH(int, index);
    QFETCH(QString, flags);
    QFETCH(QString, visible);
    QFETCH(QString, out_path);
    QFETCH(QString, method);
    QFETCH(qint64, size);
    QFETCH(QStringList, shown_boxes);
    QCOMPARE(d.windowTitle(), title);
    QCOMPARE(d.ui.operation_combo->currentIndex(), index);
    // Exactly one of the three flags may be true. Save and Save As share save_mode and are told
    // apart only by the combo index.
    QCOMPARE(d.save_mode, flags == "save");
    QCOMPARE(d.export_data_mode, flags == "export");
    QCOMPARE(d.apply_steps_mode, flags == "apply");
    QCOMPARE(shown(d), visible);
    // Depends on the row count alone, not on the operation: it is also true for the 50001-row
    // export, where the options cannot be seen.
    QCOMPARE(d.advanced_options_on(), rows > 50000);
    QCOMPARE(d.ui.include_data_sampling_combo->currentText(),
             rows > 50000 ? QString("Include Top") : QString("Include All"));
    // The box is filled for every operation, with the row count cut at 50000: 3000 stays "3000",
    // 120000 becomes "50000".
    QCOMPARE(d.ui.include_data_rows_edit->text(), QString::number(std::min<qint64>(rows, 50000)));
    QVERIFY(d.include_data);
    QVERIFY(!d.input_conn_conf());
    QCOMPARE(boxes.titled(": "), shown_boxes);
    const auto out = local(d.output_conn_conf());
    // Without a default destination the conf is null, not an empty object, and the path box is
    // blank. The remaining columns do not apply.
    if (out_path.isEmpty()) {
      QVERIFY(!d.output_conn_conf());
      QCOMPARE(d.ui.output_conn_edit->text(), QString());
      return;
    }
    // Stops the row here if the destination is not a local file, before the pointer is used.
    QVERIFY(out);
    QCOMPARE(out->file_path, out_path);
    QCOMPARE(out->sampling_method, std::optional<QString>(method));
    QCOMPARE(out->sample_size, std::optional<qint64>(size));
    // The folder of the offered path must exist once the dialog is open.
    QVERIFY(QFileInfo(CoreDef::WORKING_DIR()).isDir());
  }

  // Each item's data must equal its index. The other tests rely on this when they pick an
  // operation by number, such as index 2 for an export.
  void operation_combo_holds_the_four_operations() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::EXPORT_DATA, 1, local_wsm);
    QStringList texts;
    for (int i = 0; i < d.ui.operation_combo->count(); ++i) {
      texts << d.ui.operation_combo->itemText(i);
      QCOMPARE(d.ui.operation_combo->itemData(i).toInt(), i);
    }
    QCOMPARE(texts,
             (QStringList{"Save Worksheet", "Save Worksheet As", "Export Data", "Apply Steps to another Data Source"}));
  }

  void default_file_name_data() {
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("plain") << "sales"
                           << "sales.tvxw";
    QTest::newRow("with the extension") << "sales.tvxw"
                                        << "sales.tvxw";
    // The check for an existing extension minds the case: "sales.TVXW" does not count as having
    // one and gets ".tvxw" added. A name picked in the save-file dialog is treated differently,
    // see local_file_name_data.
    QTest::newRow("extension in other case") << "sales.TVXW"
                                             << "sales.TVXW.tvxw";
  }
  void default_file_name() {
    QFETCH(QString, tab_name);
    QFETCH(QString, file_name);
    SaveDialog d(nullptr, true, tab_name, SaveMode::SAVE, 3, local_wsm);
    QCOMPARE(d.ui.output_conn_edit->text(), default_path(file_name));
  }

  void unknown_mode_is_refused() {
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 3, local_wsm);
    try {
      // The combo offers only 0 to 3, so 7 has to come in from outside. It must raise an Error
      // that names the number instead of leaving the dialog in some mode.
      SaveDialogTestAccess::update_mode(d, 7);
      QFAIL("no error");
    } catch (const Error& e) {
      QCOMPARE(e.message(), QString("Unknown mode 7"));
    }
  }

  // ---- switching, advanced options, included rows

  void switching_operation_clears_the_texts_and_keeps_the_choices() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::APPLY_STEPS, 3, local_wsm);
    auto in_node = worker("i-1");
    // Queued before the click, because the double takes its answer while the click is being
    // handled.
    explorer_answers << Explore2Result(std::make_shared<NodeFileConnConf>("/home/ubuntu/in.csv"), in_node->region(),
                                       in_node, eng_conf_of(TVXEng::PANDAS));
    d.ui.input_conn_browse_button->click();
    // Makes sure there is a text to lose; otherwise the empty label after the switch would prove
    // nothing.
    QVERIFY(!d.ui.cloud_node_label->text().isEmpty());
    const ConnConfPtr input = d.input_conn_conf();
    d.ui.operation_combo->setCurrentIndex(0);
    QCOMPARE(d.ui.cloud_node_label->text(), QString());
    QCOMPARE(d.ui.output_conn_edit->text(), QString());
    // Compares pointers: the very object the explorer returned is kept, not a copy or a fresh one.
    QCOMPARE(d.input_conn_conf(), input);
    QCOMPARE(d.input_node, in_node);
    // Save's default was applied once, at opening for Apply Steps: none now.
    QVERIFY(!d.output_conn_conf());
  }

  // The arrow acts on the press alone. With 3 rows the options start closed; the first press opens
  // them and the second closes them. If the release between the two also toggled, the second press
  // would open them again and the last checks would fail.
  void advanced_button_toggles_by_its_arrow() {
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 3, local_wsm);
    QVERIFY(!d.advanced_options_on());
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(d.advanced_options_on());
    QVERIFY(!d.ui.include_data_frame->isHidden());
    QTest::mouseRelease(d.ui.advanced_button, Qt::LeftButton);
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(!d.advanced_options_on());
    QVERIFY(d.ui.include_data_frame->isHidden());
  }

  void include_data_choice_data() {
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("rows_text");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("included");
    // One count above the limit, one exactly on it and one below, so that the cut to 50000 is seen
    // both working and leaving the number alone.
    for (qint64 rows : {qint64(120000), qint64(50000), qint64(3000)}) {
      const QString capped = QString::number(std::min<qint64>(rows, 50000));
      const QByteArray n = QByteArray::number(rows);
      // "Include All" is not cut: with 120000 rows the box shows 120000, although the dialog opens
      // with 50000 for "Include Top".
      QTest::newRow(n + " all") << rows << "Include All" << QString::number(rows) << "ALL" << true;
      QTest::newRow(n + " top") << rows << "Include Top" << capped << "TOP" << true;
      QTest::newRow(n + " bottom") << rows << "Include Bottom" << capped << "BOTTOM" << true;
      // Leaving the data out is stored as method "ALL" with a size of 0, so the method alone does
      // not tell it from including everything. include_data does.
      QTest::newRow(n + " none") << rows << "Do not include data"
                                 << "0"
                                 << "ALL" << false;
    }
  }
  void include_data_choice() {
    QFETCH(qint64, rows);
    QFETCH(QString, choice);
    QFETCH(QString, rows_text);
    QFETCH(QString, method);
    QFETCH(bool, included);
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, rows, local_wsm);
    // From another choice, so that the change always runs.
    d.ui.include_data_sampling_combo->setCurrentText(choice == "Include Bottom" ? "Include Top" : "Include Bottom");
    // With 3000 rows the dialog already opens on "Include All"; choosing it directly would emit no
    // change, and the checks would only see the opening state.
    d.ui.include_data_sampling_combo->setCurrentText(choice);
    QCOMPARE(d.ui.include_data_rows_edit->text(), rows_text);
    QCOMPARE(d.include_data, included);
    QCOMPARE(d.ui.include_data_rows_edit->isHidden(), !included);
    QCOMPARE(d.ui.include_data_rows_label->isHidden(), !included);
    QCOMPARE(d.ui.warning_label->isHidden(), included);
    if (!included) QCOMPARE(d.ui.warning_label->text(), SaveDialog::NO_DATA_WARNING);
    const auto out = local(d.output_conn_conf());
    QCOMPARE(out->sampling_method, std::optional<QString>(method));
    // The size in the destination must match the number shown in the box, so the two cannot drift
    // apart when the choice changes.
    QCOMPARE(out->sample_size, std::optional<qint64>(rows_text.toLongLong()));
  }

  void no_data_warning_goes_with_a_change_of_operation_or_options() {
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 3, local_wsm);
    d.ui.include_data_sampling_combo->setCurrentText("Do not include data");
    QVERIFY(!d.ui.warning_label->isHidden());
    // Only the warning goes away; the choice itself stands, so include_data stays false.
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(d.ui.warning_label->isHidden());
    QVERIFY(!d.include_data);
    // Goes to another choice and back, because the warning is raised by a change of the combo and
    // not by the state it is in.
    d.ui.include_data_sampling_combo->setCurrentText("Include All");
    d.ui.include_data_sampling_combo->setCurrentText("Do not include data");
    d.ui.operation_combo->setCurrentIndex(1);
    QVERIFY(d.ui.warning_label->isHidden());
    QVERIFY(!d.include_data);
    // Choosing rows again turns the data back on and fills the box anew: the smaller of 3 and
    // 50000 gives "3".
    d.ui.include_data_sampling_combo->setCurrentText("Include Top");
    QCOMPARE(d.ui.include_data_rows_edit->text(), QString("3"));
    QVERIFY(d.include_data);
  }

  // ---- the destination as the tab reads it

  void output_path_box_rules() {
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 3, local_wsm);
    d.ui.output_conn_edit->setText("/data/typed.tvxw");
    // Each read of a typed path builds a new conf. The two are equal in value but are different
    // objects, so a caller must not compare typed destinations by pointer or expect changes to one
    // to show in the next.
    const ConnConfPtr a = d.output_conn_conf();
    const ConnConfPtr b = d.output_conn_conf();
    QVERIFY(a != b);
    QCOMPARE(local(a)->file_path, QString("/data/typed.tvxw"));
    QVERIFY(*a == *b);
    // Blanks are no path: the stored default, without a row choice.
    d.ui.output_conn_edit->setText("   ");
    QCOMPARE(local(d.output_conn_conf())->file_path, default_path("t.tvxw"));
    QVERIFY(!local(d.output_conn_conf())->sampling_method);
    // A typed path of an export of local data is the destination.
    d.ui.operation_combo->setCurrentIndex(2);
    // The blanks around the path are there on purpose: they must be gone from the destination.
    d.ui.output_conn_edit->setText(" /data/out.xlsx ");
    QCOMPARE(local(d.output_conn_conf())->file_path, QString("/data/out.xlsx"));
  }

  // ---- OK

  void ok_checks_the_rows_to_include_data() {
    // The choice decides whether 0 is allowed. "Include All" and leaving the data out accept it,
    // while "Include Top" and "Include Bottom" need at least 1 row.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("rows_text");
    QTest::addColumn<QString>("refusal");  // "" when accepted
    QTest::newRow("top 10") << "Include Top"
                            << "10"
                            << "";
    QTest::newRow("bottom 1") << "Include Bottom"
                              << "1"
                              << "";
    QTest::newRow("all 0") << "Include All"
                           << "0"
                           << "";
    // An empty rows_text does not blank the box; it leaves the number the choice itself has put
    // there.
    QTest::newRow("no data") << "Do not include data"
                             << ""
                             << "";
    QTest::newRow("letters") << "Include Top"
                             << "12a"
                             << "Rows to include: The rows to include must be a whole number; '12a' is not.";
    QTest::newRow("decimal") << "Include All"
                             << "2.5"
                             << "Rows to include: The rows to include must be a whole number; '2.5' is not.";
    // A negative number gets the whole-number message, not the one about at least 1 row.
    QTest::newRow("negative") << "Include Bottom"
                              << "-3"
                              << "Rows to include: The rows to include must be a whole number; '-3' is not.";
    QTest::newRow("top 0") << "Include Top"
                           << "0"
                           << "Rows to include: Please include at least 1 row with \"Include Top\".";
    QTest::newRow("bottom 0") << "Include Bottom"
                              << "0"
                              << "Rows to include: Please include at least 1 row with \"Include Bottom\".";
  }
  void ok_checks_the_rows_to_include() {
    QFETCH(QString, choice);
    QFETCH(QString, rows_text);
    QFETCH(QString, refusal);
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 120000, local_wsm);
    d.ui.include_data_sampling_combo->setCurrentText(choice);
    // Must come after the choice, because changing the choice rewrites the rows box and would wipe
    // the typed text.
    if (!rows_text.isEmpty()) d.ui.include_data_rows_edit->setText(rows_text);
    // Shown so that isVisible() can tell a dialog that OK has closed from one that stayed open.
    d.show();
    click_ok(d);
    QCOMPARE(boxes.titled(": "), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    // Rejected is also the result of a dialog nobody has answered yet, so the visibility check
    // that follows is needed to show that a refusal keeps it open.
    QCOMPARE(d.result(), refusal.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(d.isVisible(), !refusal.isEmpty());
    if (refusal.isEmpty() && choice == "Include Top")
      QCOMPARE(local(d.output_conn_conf())->sample_size, std::optional<qint64>(10));
  }

  // OK does not insist on a destination for an export of worker data. The dialog is accepted with
  // a null output conf, so a caller must check for null even after Accepted.
  void ok_without_a_destination_closes() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::EXPORT_DATA, 3, local_wsm);
    d.show();
    click_ok(d);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.output_conn_conf());
  }

  void typed_data_file_on_save_switches_to_export_first_data() {
    QTest::addColumn<bool>("is_local");
    QTest::newRow("local data") << true;
    QTest::newRow("worker data") << false;
  }
  // Saving to a name that is not a worksheet takes two clicks. The first turns the operation into
  // an export and leaves the dialog open, so the user sees what will happen; the second accepts.
  // Unlike a switch made in the combo, this one keeps the typed path.
  void typed_data_file_on_save_switches_to_export_first() {
    QFETCH(bool, is_local);
    SaveDialog d(nullptr, is_local, QStringLiteral("t"), SaveMode::SAVE_AS, 3, local_wsm);
    d.show();
    d.ui.output_conn_edit->setText("/data/out.csv");
    click_ok(d);
    QVERIFY(d.isVisible());
    QCOMPARE(d.windowTitle(), QString("Export Data"));
    QCOMPARE(d.ui.output_conn_edit->text(), QString("/data/out.csv"));
    QCOMPARE(d.ui.output_conn_summary_label->text(), QString("/data/out.csv"));
    // The path is put in both the box and the summary label; which of them shows depends on where
    // the data is.
    QCOMPARE(d.ui.output_conn_edit->isHidden(), !is_local);
    click_ok(d);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.save_mode);
    // For worker data the path box is hidden by now, yet the typed local path is still the
    // destination.
    QCOMPARE(local(d.output_conn_conf())->file_path, QString("/data/out.csv"));
  }

  // A file typed in the Export Data box that exists is replaced only when the user says so: Cancel keeps the
  // dialog open with the file as it was, Replace goes on. A name the save-file dialog chose (which asked) and a new
  // name ask nothing.
  void typed_existing_file_asks_before_it_is_replaced_data() {
    // "typed" names the existing file in the box, "chosen" gets it from the save-file double, and
    // "new" types a name that does not exist.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("boxes_shown");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("typed, cancel") << "typed" << int(QMessageBox::Cancel) << 1 << false;
    // Closing the box without a button counts as Cancel: only an explicit Yes may replace the
    // file.
    QTest::newRow("typed, closed unanswered") << "typed" << int(QMessageBox::NoButton) << 1 << false;
    QTest::newRow("typed, replace") << "typed" << int(QMessageBox::Yes) << 1 << true;
    // Cancel is queued although no box is expected: if one did appear, its answer would keep the
    // dialog open and the row would fail.
    QTest::newRow("chosen in the save-file dialog") << "chosen" << int(QMessageBox::Cancel) << 0 << true;
    QTest::newRow("new file") << "new" << int(QMessageBox::Cancel) << 0 << true;
  }
  void typed_existing_file_asks_before_it_is_replaced() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(int, boxes_shown);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("precious.csv");
    {
      // The inner block closes the file, so its content is on disk before the dialog looks at it.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep me\n");
    }
    // "chosen" starts on Save, where the browse button leads to the save-file double for local
    // data. Picking a .csv there switches to Export Data at once, so a single OK is enough.
    SaveDialog d(nullptr, true, QStringLiteral("t"), how == "chosen" ? SaveMode::SAVE : SaveMode::EXPORT_DATA, 3,
                 local_wsm);
    d.show();
    const QString target = how == "new" ? dir.filePath("new.csv") : path;
    if (how == "chosen") {
      file_answers << target;
      d.ui.output_conn_browse_button->click();
    } else {
      d.ui.output_conn_edit->setText(target);
    }
    boxes.answers << QMessageBox::StandardButton(answer);
    click_ok(d);
    QCOMPARE(boxes.boxes.size(), boxes_shown);
    if (boxes_shown) {
      QCOMPARE(boxes.boxes.first().titled(": "),
               "Export Data: " + QDir::toNativeSeparators(path) + " already exists.\nDo you want to replace it?");
      QCOMPARE(boxes.boxes.first().buttons, QMessageBox::Yes | QMessageBox::Cancel);
      // Cancel is the default button, so pressing Enter without reading keeps the file.
      QCOMPARE(boxes.boxes.first().default_button, QMessageBox::Cancel);
    }
    QCOMPARE(d.result() == QDialog::Accepted, accepted);
    QCOMPARE(d.isVisible(), !accepted);
    if (accepted) QCOMPARE(local(d.output_conn_conf())->file_path, target);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Holds even after Replace: the dialog only settles the destination and does not touch the
    // file itself.
    QCOMPARE(f.readAll(), QByteArray("keep me\n"));
    // Rows that ask nothing leave their queued answer unused; it must not answer a box in a later
    // row or test.
    boxes.answers.clear();
  }

  // ---- local names through the save-file dialog

  void local_file_name_data() {
    QTest::addColumn<QString>("chosen");  // "" for cancelled
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path_box");
    QTest::addColumn<QStringList>("shown_boxes");
    const QString d = "/data/";
    QTest::newRow("worksheet") << d + "book.tvxw"
                               << "Save Worksheet" << d + "book.tvxw" << QStringList{};
    // Here the extension is matched whatever its case, and the name is kept as the user picked it,
    // with nothing added.
    QTest::newRow("worksheet, other case") << d + "BOOK.TVXW"
                                           << "Save Worksheet" << d + "BOOK.TVXW" << QStringList{};
    // Choosing a file that is not a worksheet switches the operation at once, as the new title
    // shows.
    QTest::newRow("csv") << d + "out.csv"
                         << "Export Data" << d + "out.csv" << QStringList{};
    const QStringList parquet{SaveDialog::PARQUET_TITLE + ": " + SaveDialog::PARQUET_MSG};
    // Refused: the box keeps the export's default folder.
    QTest::newRow("parquet") << d + "out.parquet"
                             << "Export Data"
                             << "<folder>" << parquet;
    QTest::newRow("parquet, other case") << d + "OUT.PARQUET"
                                         << "Export Data"
                                         << "<folder>" << parquet;
    // Cancelling leaves the operation and the path box as they were.
    QTest::newRow("cancelled") << ""
                               << "Save Worksheet" << default_path("t.tvxw") << QStringList{};
  }
  void local_file_name() {
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, path_box);
    QFETCH(QStringList, shown_boxes);
    // Set to a folder no row uses, so that a change, or the lack of one, can be seen afterwards.
    session_state_glbl().last_used_folder = "/before";
    SaveDialog d(nullptr, true, QStringLiteral("t"), SaveMode::SAVE, 3, local_wsm);
    file_answers << chosen;
    d.ui.output_conn_browse_button->click();
    // The dialog starts at the path in the box, not in the last used folder, and preselects the
    // worksheet filter, which is the last field of the entry.
    QCOMPARE(file_dialog_calls,
             QStringList{"Save File|" + default_path("t.tvxw") +
                         "|Tavrix AI Worksheet (*.tvxw);; Comma Separated (*.csv);; Excel (*.xlsx);; Parquet "
                         "(*.parquet);; Csv Part (*.part);; JavaScript Object Notation (*.json);;|Tavrix AI Worksheet "
                         "(*.tvxw)"});
    // Saving local data goes to the save-file dialog alone; the explorer is not asked.
    QVERIFY(tasks.isEmpty());
    QCOMPARE(d.windowTitle(), title);
    const bool refused = path_box == "<folder>";
    // "<folder>" stands for a path known only at run time. The box shows it with a separator at
    // the end, which tells the user that a file name is still to come.
    if (refused) path_box = QDir::toNativeSeparators(QDir(CoreDef::WORKING_DIR()).absolutePath() + "/");
    QCOMPARE(d.ui.output_conn_edit->text(), path_box);
    QCOMPARE(boxes.titled(": "), shown_boxes);
    // The folder is remembered even when the file is refused: the parquet rows also end with
    // "/data". Only a cancelled dialog leaves it alone.
    QCOMPARE(session_state_glbl().last_used_folder, chosen.isEmpty() ? QString("/before") : QString("/data"));
    if (!refused && !chosen.isEmpty()) {
      QCOMPARE(d.ui.output_conn_summary_label->text(), chosen);
      QCOMPARE(local(d.output_conn_conf())->file_path, chosen);
    }
  }

  // ---- explorer choices

  void explorer_is_asked_within_the_worksheet_bounds_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("on_worker");
    QTest::addColumn<QStringList>("regions");  // hash keys
    QTest::addColumn<QString>("conn_types");   // "" for every kind
    QTest::addColumn<QString>("node_ids");     // "" for every worker
    QTest::addColumn<QString>("file_name");
    // A worksheet on a worker may be saved on the local machine or in the worker's region, but
    // only as a file. No single worker is demanded, and a file name is suggested.
    QTest::newRow("save on a worker") << 0 << true << QStringList{"local", "AWS:us-east-1"} << "LOCAL_FILE NODE_FILE"
                                      << ""
                                      << "t.tvxw";
    // An export must stay with the worker that holds the data, so region and worker are both
    // fixed, while every kind of connection is allowed.
    QTest::newRow("export on a worker") << 2 << true << QStringList{"AWS:us-east-1"} << ""
                                        << "i-9"
                                        << "";
    // Exporting local data browses through the explorer, unlike saving it, which uses the
    // save-file dialog.
    QTest::newRow("export, local data") << 2 << false << QStringList{"local"} << ""
                                        << ""
                                        << "";
  }
  void explorer_is_asked_within_the_worksheet_bounds() {
    QFETCH(int, mode);
    QFETCH(bool, on_worker);
    QFETCH(QStringList, regions);
    QFETCH(QString, conn_types);
    QFETCH(QString, node_ids);
    QFETCH(QString, file_name);
    auto wsm = on_worker ? WorksheetManager::create(worker("i-9")) : local_wsm;
    SaveDialog d(nullptr, !on_worker, QStringLiteral("t"), static_cast<SaveMode>(mode), 3, wsm);
    d.ui.output_conn_browse_button->click();
    QCOMPARE(tasks.size(), 1);
    const Explore2Task& task = tasks.first();
    QCOMPARE(task.mode, Explore2Mode::SAVE);
    QCOMPARE(task.ok_button_text, QString("Select output"));
    QStringList keys;
    for (const auto& r : task.regions.value()) keys << r->hash_key();
    QCOMPARE(keys, regions);
    QStringList kinds;
    // A list that is not set means no limit on the kind; it joins to the "" the rows expect.
    if (task.allowed_conn_types)
      for (TVXConn k : *task.allowed_conn_types) kinds << to_string(k);
    QCOMPARE(kinds.join(' '), conn_types);
    QCOMPARE(task.allowed_node_instance_ids.value_or(QStringList{}).join(' '), node_ids);
    QCOMPARE(task.default_file_name.value_or(QString()), file_name);
    // Only the manager made for this row is deleted; local_wsm is still needed by later tests.
    if (on_worker) wsm->delete_();
  }

  void apply_steps_needs_an_input_first() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::APPLY_STEPS, 3, local_wsm);
    // Without an input there is no worker to limit the output to, so the dialog explains this in a
    // box and does not open the explorer.
    d.ui.output_conn_browse_button->click();
    QCOMPARE(boxes.titled(": "), QStringList{"Info: " + SaveDialog::SELECT_INPUT_FIRST_MSG});
    QVERIFY(tasks.isEmpty());
    auto in_node = worker("i-1");
    explorer_answers << Explore2Result(std::make_shared<NodeFileConnConf>("/home/ubuntu/in.csv"), in_node->region(),
                                       in_node, eng_conf_of(TVXEng::PANDAS));
    d.ui.input_conn_browse_button->click();
    QCOMPARE(tasks.last().mode, Explore2Mode::SELECT_PATH);
    QCOMPARE(tasks.last().ok_button_text, QString("Select input"));
    d.ui.output_conn_browse_button->click();
    // A worker file as input keeps the output on that worker.
    QCOMPARE(tasks.last().allowed_node_instance_ids, std::optional<QStringList>(QStringList{"i-1"}));
    QCOMPARE(tasks.last().regions.value().first(), in_node->region());
  }

  void explorer_choices_warn_data() {
    QTest::addColumn<QString>("out_worker");
    QTest::addColumn<int>("out_engine");
    QTest::addColumn<QString>("warning");  // "" for none
    const QString workers =
        "Warning: Data source and destination Cloud Workers are different. \nSource: worker-i-1 "
        "(, US East) (will be used)\nDestination: worker-i-2 (, US East) (will be ignored)";
    const QString engines =
        "Warning: Data processing engines are different. \nSource: PANDAS (will be "
        "used)\nDestination: SPARK (will be ignored)";
    QTest::newRow("same worker and engine") << "i-1" << int(TVXEng::PANDAS) << "";
    QTest::newRow("other worker") << "i-2" << int(TVXEng::PANDAS) << workers;
    QTest::newRow("other engine") << "i-1" << int(TVXEng::SPARK) << engines;
    // There is room for one warning only. When worker and engine both differ, the engine text is
    // shown and the worker is not mentioned.
    QTest::newRow("both: the engine wins") << "i-2" << int(TVXEng::SPARK) << engines;
  }
  void explorer_choices_warn() {
    QFETCH(QString, out_worker);
    QFETCH(int, out_engine);
    QFETCH(QString, warning);
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::APPLY_STEPS, 3, local_wsm);
    auto in_node = worker("i-1");
    auto out_node = worker(out_worker);
    auto out_conf = std::make_shared<NodeFileConnConf>("/home/ubuntu/out.csv");
    // The answers are taken in this order, so the first belongs to the input click and the second
    // to the output click below.
    explorer_answers << Explore2Result(std::make_shared<NodeFileConnConf>("/home/ubuntu/in.csv"), in_node->region(),
                                       in_node, eng_conf_of(TVXEng::PANDAS))
                     << Explore2Result(out_conf, out_node->region(), out_node, eng_conf_of(TVXEng(out_engine)));
    d.ui.input_conn_browse_button->click();
    d.ui.output_conn_browse_button->click();
    // The steps run where the input is: the label names the input's worker and engine in every
    // row, also when the output has others.
    QCOMPARE(d.ui.cloud_node_label->text(),
             QString("worker-i-1 (, US East) Cloud Worker and PANDAS data processing engine will be used to apply "
                     "steps."));
    QCOMPARE(d.ui.warning_label->isHidden(), warning.isEmpty());
    if (!warning.isEmpty()) QCOMPARE(d.ui.warning_label->text(), warning);
    // A destination chosen in the explorer is handed back as the same object, unlike a typed path,
    // which gives a new conf on each read.
    QCOMPARE(d.output_conn_conf(), ConnConfPtr(out_conf));
    QCOMPARE(d.ui.output_conn_summary_label->text(), out_conf->friendly_long_desc());
    QVERIFY(d.ui.output_conn_edit->isHidden());
    // A later choice on the input's worker and engine takes the warning away.
    explorer_answers << Explore2Result(out_conf, in_node->region(), in_node, eng_conf_of(TVXEng::PANDAS));
    d.ui.output_conn_browse_button->click();
    QVERIFY(d.ui.warning_label->isHidden());
  }

  void explorer_local_file_keeps_its_path_and_takes_the_rows() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::SAVE, 120000, WorksheetManager::create(worker("i-9")));
    // The answer names no worker and no engine, as suits a local file. It also carries no row
    // choice, which the dialog has to add.
    explorer_answers << Explore2Result(std::make_shared<LocalFileConnConf>("/data/picked.tvxw"),
                                       std::make_shared<AWSRegion>("us-east-1", "US East"));
    d.ui.output_conn_browse_button->click();
    const auto out = local(d.output_conn_conf());
    QCOMPARE(out->file_path, QString("/data/picked.tvxw"));
    // 120000 rows are over the limit, so the dialog opened on the top 50000 and writes that into
    // the conf the explorer returned.
    QCOMPARE(out->sampling_method, std::optional<QString>("TOP"));
    QCOMPARE(out->sample_size, std::optional<qint64>(50000));
    // The manager was created inside the constructor call, so the dialog's own pointer is the way
    // to reach it for deletion.
    d.wsm->delete_();
  }

  void cancelled_or_missing_explorer_changes_nothing() {
    SaveDialog d(nullptr, false, QStringLiteral("t"), SaveMode::EXPORT_DATA, 3, local_wsm);
    // No answer is queued, so the double reports a cancelled explorer. The size of tasks proves
    // that it was asked at all.
    d.ui.output_conn_browse_button->click();
    QCOMPARE(tasks.size(), 1);
    QVERIFY(!d.output_conn_conf());
    chooser.reset();
    // Runs after the double is destroyed, so the next click finds no chooser. The failure must
    // appear as an error box and leave the destination unset; init() makes a new double for the
    // next test.
    SourceChooser::install(nullptr);
    d.ui.output_conn_browse_button->click();
    QCOMPARE(boxes.titled(": "), QStringList{"Error: internal error: no data source chooser was installed"});
    QVERIFY(!d.output_conn_conf());
  }

  void connection_picture() {
    // A label without a parent counts as hidden until it is shown, so the first check proves that
    // the rule shows it. The text is there so that its removal can be checked at the end.
    QLabel label(QStringLiteral("conn_img"));
    SaveDialogTestAccess::show_picture(std::make_shared<LocalFileConnConf>("/a.csv"), &label);
    QVERIFY(!label.isHidden());
    QVERIFY(!label.pixmap().isNull());
    // The picture must fit in a 32 by 32 square whatever size its source has.
    QVERIFY(label.pixmap().width() <= 32 && label.pixmap().height() <= 32);
    // A null conf must undo everything: the label is hidden, and neither the old picture nor a
    // text may be left in it.
    SaveDialogTestAccess::show_picture(nullptr, &label);
    QVERIFY(label.isHidden());
    QVERIFY(label.pixmap().isNull());
    QCOMPARE(label.text(), QString());
  }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestSaveDialog)
#include "tst_save_dialog.moc"
