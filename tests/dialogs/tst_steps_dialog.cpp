// The steps dialog as the user works it: rows and their icons, removal marks, editing a step in the text
// editor (driven while it is modal), a new data source through an explorer double, detected commands, and
// what OK hands back.
#include <QtTest>
#include <QtWidgets>
#include <functional>

#include "dialogs/filter_dialog.h"
#include "dialogs/flex_edit_dialog.h"
#include "dialogs/steps_dialog.h"
#include "feature_services.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/expression_message_label.h"

using namespace tavrixcore;

// The snippet parameters' text forms over many inputs; the editor's own path through the dialog is driven once
// in snippet_text_refused_is_kept_for_correction.
struct StepsDialogTestAccess {
  static QString snippet_code(const Step& step) { return StepsDialog::_get_snippet_params_as_code(step); }
  // The parameters go in and come back as a QVariant holding an OrderedMap. The text may name just
  // some of them: a parameter it leaves out keeps its value.
  static QVariant updated_params(const QVariant& params, const QString& text) {
    return StepsDialog::_get_updated_snippet_params_dict(params, text);
  }
};

namespace {

// The text goes through UTF-8 first, so characters outside Latin-1 survive. The base64 result is
// plain ASCII, which makes the Latin-1 conversion lossless.
QString b64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }
QString unb64(const QVariant& v) { return QString::fromUtf8(QByteArray::fromBase64(v.toString().toLatin1())); }

// The pointer is stored explicitly as ConnConfPtr because QVariant looks values up by their exact
// type. A variant holding a shared_ptr to LocalFileConnConf would give a null pointer from
// value<ConnConfPtr>().
Step load_step(const QString& path = "/data/people.csv") {
  return Step(StepType::LOAD,
              {{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(path))}});
}
Step sort_step() {
  return Step(StepType::SORT,
              {{StepParam::COLUMN_LIST, QStringList{"age"}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
}
Step filter_step(const QString& expr = "col[age] > 30") {
  return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expr}});
}
// With no list given the UDF key is absent altogether, which is not the same as an empty list.
Step formula_step(const std::optional<QStringList>& udfs = std::nullopt) {
  Step s(StepType::RUN_FORMULA, {{StepParam::FORMULA_EXPRESSION, "col[a] + 1"}, {StepParam::NEW_COLUMN_NAME, "b"}});
  if (udfs) s.step_params.insert(StepParam::UDF_DEF_CODE_LIST, *udfs);
  return s;
}
Step code_step(const QString& code) { return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}}); }
Step sql_step(const QString& query, const QString& table) {
  return Step(StepType::RUN_SQL, {{StepParam::CODE_BLOCK, b64(query)}, {StepParam::TABLE_NAME, table}});
}
// The first docstring line, "Scale column", is the name that turns up in the heading of the
// parameter text. The defaults in the signature are separate from the values a test passes to
// snippet_step().
const QString SNIPPET = "\"\"\"Scale column\n\"\"\"\ndef scale(df, factor=3, label=\"x\", ratio=0.5):\n    return df\n";
Step snippet_step(const OrderedMap& params) {
  return Step(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "/snippets/scale.py"},
                                      {StepParam::CODE_BLOCK, b64(SNIPPET)},
                                      {StepParam::SNIPPET_PARAMS, QVariant::fromValue(params)}});
}
Step missing_step() { return Step(StepType::HANDLE_MISSING, {{StepParam::COLUMN_LIST, QStringList{"age"}}}); }

QStringList row_texts(const StepsDialog& d) {
  QStringList out;
  for (int i = 0; i < d.ui.stepsListWidget->count(); ++i) out << d.ui.stepsListWidget->item(i)->text();
  return out;
}
// An item that was never coloured has a NoBrush foreground whose colour still reads as black.
// Returning a null string for it keeps "no mark" apart from a row really painted black.
QString row_colour(const StepsDialog& d, int row) {
  const QBrush b = d.ui.stepsListWidget->item(row)->foreground();
  return b.style() == Qt::NoBrush ? QString() : b.color().name();
}
// The strike-out is what tells a row marked for removal from a failed one, since both are red.
bool struck(const StepsDialog& d, int row) { return d.ui.stepsListWidget->item(row)->font().strikeOut(); }
// Steps are compared through their dictionary form, so two lists match when their contents match,
// whichever copies they hold.
QList<QJsonObject> dicts(const QList<Step>& steps) {
  QList<QJsonObject> out;
  for (const Step& s : steps) out << s.to_dict();
  return out;
}

// Answers the modal dialogs that open from now on, one action each, in order.
class ModalScript : public QObject {
 public:
  using Action = std::function<void(QWidget*)>;
  // Create the script before the click that opens the dialog: click() returns only once the modal
  // dialog has closed, and meanwhile this timer fires inside the dialog's own event loop. The
  // lambda is bound to the script, so it stops when the script is destroyed.
  explicit ModalScript(QList<Action> actions) : actions_(std::move(actions)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* w = QApplication::activeModalWidget();
      // The timer may fire many times while one dialog is open, so a window that already had its
      // action is skipped. With no action left, a further dialog stays open and the click that
      // opened it does not return.
      if (!w || w->property("scripted").toBool() || actions_.isEmpty()) return;
      // The mark sits on the widget itself, so a reopened editor gets the next action only because
      // it is a new widget. It is set before the action runs, since the action may close the
      // window.
      w->setProperty("scripted", true);
      seen << w->windowTitle();
      // The action leaves the list before it is called, so done() is already true while the last
      // one runs.
      actions_.takeFirst()(w);
    });
    timer_.start(5);
  }
  // True once each expected dialog has opened. The tests also use the opposite: a script that is
  // not done after a click proves that no dialog appeared.
  bool done() const { return actions_.isEmpty(); }
  QStringList seen;  // window titles, in order

 private:
  QList<Action> actions_;
  QTimer timer_;
};

// An editor action: checks what is shown, types the new text and presses OK (or Cancel).
ModalScript::Action edit(const QString& new_text, QString* shown = nullptr, bool ok = true) {
  // Everything is captured by value because the action runs long after edit() has returned. The
  // string behind the shown pointer belongs to the caller and must live until the click is over.
  return [=](QWidget* w) {
    auto* editor = qobject_cast<FlexEditDialog*>(w);
    // On failure this returns from the lambda alone; the test function itself carries on.
    QVERIFY(editor);
    // Read before the new text overwrites it, so the caller sees what the dialog offered.
    if (shown) *shown = editor->ui.mainPlainTextEdit->toPlainText();
    editor->ui.mainPlainTextEdit->setPlainText(new_text);
    ok ? editor->accept() : editor->reject();
  };
}

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The chooser and the recorded boxes are shared by the tests and reset in init().
// The dialogs are mostly not shown: the tests click their buttons directly and a ModalScript
// answers whatever opens on top.
class TestStepsDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<tavrix_test::FakeSourceChooser> chooser;

  tavrix_test::BoxRecorder boxes;

  // Puts both the current row and the selection on one row, as a click would. The Select flag only
  // adds to the selection, so the old one is cleared first.
  void select_row(StepsDialog& d, int row) {
    d.ui.stepsListWidget->clearSelection();
    d.ui.stepsListWidget->setCurrentRow(row, QItemSelectionModel::Select);
  }

 private slots:
  void initTestCase() { tavrix_test::temp_dir(QStringLiteral("steps_dialog")); }
  // Runs before each test function and before each data row. Without the clear, a message recorded
  // for one row would be counted in the next.
  void init() {
    boxes.clear();
    chooser.reset();
    // Done last, so every test starts with no chooser at all, even after the test that installs
    // the real services. load_step_without_the_explorer_says_so depends on this.
    SourceChooser::install(nullptr);
  }

  // ---- construction, rows and selection

  void opens_on_the_last_row_with_the_edit_button_set_for_it_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("edit_enabled");
    // A filter and a load step can be opened for editing, while sort and missing-value steps have
    // no editor, so the button follows the last row here.
    QTest::newRow("filter last") << QList<Step>{load_step(), sort_step(), filter_step()} << true;
    QTest::newRow("missing last") << QList<Step>{load_step(), missing_step()} << false;
    QTest::newRow("sort last") << QList<Step>{load_step(), sort_step()} << false;
    QTest::newRow("load only") << QList<Step>{load_step()} << true;
  }
  void opens_on_the_last_row_with_the_edit_button_set_for_it() {
    QFETCH(QList<Step>, steps);
    QFETCH(bool, edit_enabled);
    StepsDialog d(nullptr, steps);
    QCOMPARE(d.windowTitle(), QString("Steps"));
    QCOMPARE(d.ui.stepsListWidget->count(), steps.size());
    for (int i = 0; i < steps.size(); ++i)
      QCOMPARE(d.ui.stepsListWidget->item(i)->text(), QString("%1) %2").arg(i + 1).arg(steps[i].get_friendly_name()));
    // The id is the zero-based row while the label counts from one: with three steps the dialog
    // opens on id 2, shown as "3) ...".
    QCOMPARE(d.selected_step_id, steps.size() - 1);
    QCOMPARE(d.ui.stepsListWidget->currentRow(), steps.size() - 1);
    QVERIFY(d.ui.stepsListWidget->item(steps.size() - 1)->isSelected());
    QCOMPARE(d.ui.viewEditStepPushButton->isEnabled(), edit_enabled);
    // Opening the dialog on a plain list of steps is not a change in itself.
    QVERIFY(!d.change_made);
    // The dialog is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the button would appear if the dialog did.
    QVERIFY(!d.ui.editDPPushButton->isVisibleTo(&d));
    QVERIFY(!d.ui.showDPErrorsPushButton->isVisibleTo(&d));
    QVERIFY(d.ui.removeAllSteps->isVisibleTo(&d));
  }

  void current_row_sets_the_step_and_the_edit_button() {
    // A ")" inside a friendly name does not change the number read back.
    StepsDialog d(nullptr, {load_step(), filter_step("(col[a] > 1) or (col[b] < 2)"), sort_step(), missing_step(),
                            code_step("df = df"), sql_step("select * from t", "t")});
    // Load, filter, code and SQL rows enable the button; sort and missing do not. The walk goes
    // both ways, so the button has to switch off at row 2 and on again at row 4.
    const QList<bool> enabled{true, true, false, false, true, true};
    for (int row = 0; row < enabled.size(); ++row) {
      select_row(d, row);
      QCOMPARE(d.selected_step_id, row);
      QCOMPARE(d.ui.viewEditStepPushButton->isEnabled(), enabled[row]);
    }
  }

  void icon_follows_step_type_and_file_suffix_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("icon");  // a catalogue icon, "conn" for the connection kind's image
    QTest::newRow(".csv") << load_step("/d/a.csv") << "table";
    QTest::newRow(".parquet") << load_step("/d/a.parquet") << "table";
    QTest::newRow(".part") << load_step("/d/a.part") << "table";
    QTest::newRow(".xlsx") << load_step("/d/a.xlsx") << "excel";
    // The suffix comparison is case-sensitive: "A.CSV" gets the image of its connection kind, not
    // the table icon.
    QTest::newRow(".CSV is not .csv") << load_step("/d/A.CSV") << "conn";
    QTest::newRow(".json") << load_step("/d/a.json") << "conn";
    QTest::newRow("in-memory source") << Step(StepType::LOAD,
                                              {{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(
                                                                          std::make_shared<InMemoryConnConf>())}})
                                      << "conn";
    // A load step without any connection falls back to the general steps icon.
    QTest::newRow("missing connection") << Step(StepType::LOAD) << "steps";
    QTest::newRow("sort") << sort_step() << "sort";
    QTest::newRow("filter") << filter_step() << "filter";
    QTest::newRow("rename column") << Step(StepType::RENAME_COLUMN) << "rename";
    QTest::newRow("rename columns") << Step(StepType::RENAME_COLUMNS) << "rename";
    QTest::newRow("predict api") << Step(StepType::PREDICT_API) << "predict";
    QTest::newRow("node predict") << Step(StepType::NODE_PREDICT) << "predict";
    QTest::newRow("missing") << missing_step() << "missing";
    QTest::newRow("node missing") << Step(StepType::NODE_HANDLE_MISSING_INFER) << "missing";
    QTest::newRow("save") << Step(StepType::SAVE) << "save";
    QTest::newRow("sql") << sql_step("select 1", "t") << "sql";
    // The cast gives a value outside the named step types, to show that such a step still gets a
    // row and the fallback icon.
    QTest::newRow("unknown type") << Step(StepType(99)) << "steps";
  }
  void icon_follows_step_type_and_file_suffix() {
    QFETCH(Step, step);
    QFETCH(QString, icon);
    IconManager& ic = icons_glbl();
    // The step under test is row 1. The load step before it is only there to make the list an
    // ordinary one.
    StepsDialog d(nullptr, {load_step(), step});
    QCOMPARE(d.ui.stepsListWidget->count(), 2);
    const QIcon got = d.ui.stepsListWidget->item(1)->icon();
    // Copies of one QIcon share a cache key, so a matching key shows that the row uses the
    // catalogue's own icon and not just a similar picture.
    const QMap<QString, QIcon> catalogue{
        {"table", ic.table_mini_icon()}, {"excel", ic.xl_mini_icon()},        {"steps", ic.steps_icon()},
        {"sort", ic.sort_column_icon()}, {"filter", ic.filter_column_icon()}, {"rename", ic.rename_columns_icon()},
        {"predict", ic.predict_icon()},  {"missing", ic.missing_icon()},      {"save", ic.save_icon},
        {"sql", ic.sql_icon()}};
    if (icon == "conn") {
      // The connection image is built from a file, so there is no catalogue key to match. The test
      // first rules out every catalogue icon, then compares pixels.
      for (const QIcon& other : catalogue) QVERIFY(got.cacheKey() != other.cacheKey());
      const ConnConfPtr cc = step.step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
      const QImage expected = QPixmap(TVXConnIcons::get_icon_path(cc->conn_type)).toImage();
      // Guards the comparison below: if the image file did not load, two null images would compare
      // equal and the row would pass for nothing.
      QVERIFY(!expected.isNull());
      // Drawing through a pixmap can change the pixel format, so the picture is converted back
      // before the comparison.
      QCOMPARE(got.pixmap(expected.size()).toImage().convertToFormat(expected.format()), expected);
    } else {
      QCOMPARE(got.cacheKey(), catalogue.value(icon).cacheKey());
    }
  }

  // ---- removing

  void removal_marks_and_hand_back_data() {
    QTest::addColumn<QList<int>>("clicks");  // rows made current before each Remove Step; -1 for Remove all
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("kept");  // positions handed back
    QTest::addColumn<QStringList>("messages");
    // Rows 4 and 2 are marked in that order, yet the list of marks comes out sorted as 2, 4, which
    // leaves positions 0, 1 and 3.
    QTest::newRow("two out of order") << QList<int>{4, 2} << QList<int>{2, 4} << QList<int>{0, 1, 3} << QStringList{};
    // A second removal of a marked row neither adds it twice nor takes the mark off.
    QTest::newRow("same row twice") << QList<int>{3, 3} << QList<int>{3} << QList<int>{0, 1, 2, 4} << QStringList{};
    // The refusal leaves no mark, so nothing counts as changed and OK hands back all five steps.
    QTest::newRow("loading row refused") << QList<int>{0} << QList<int>{} << QList<int>{0, 1, 2, 3, 4}
                                         << QStringList{"Cannot remove data loading step."};
    // Row 2 is marked before Remove all, and must appear once in 1, 2, 3, 4. Row 0, the loading
    // step, stays without a message.
    QTest::newRow("remove all keeps the loading step")
        << QList<int>{2, -1} << QList<int>{1, 2, 3, 4} << QList<int>{0} << QStringList{};
  }
  void removal_marks_and_hand_back() {
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, kept);
    QFETCH(QStringList, messages);
    const QList<Step> steps{load_step(), sort_step(), filter_step(), missing_step(), filter_step("col[x] == 1")};
    // Taken before the dialog exists, and used twice: to build the expected result and to prove at
    // the end that the caller's list was not altered.
    const QList<QJsonObject> before = dicts(steps);
    int calls = 0;
    QList<Step> handed_back;
    // The callback receives the dialog itself and reads the result from it, so the list is copied
    // here, at the moment of the hand-back.
    StepsDialog d(nullptr, steps, [&](StepsDialog& dlg) {
      ++calls;
      handed_back = dlg.updated_step_list;
    });
    for (int row : clicks) {
      if (row < 0) {
        d.ui.removeAllSteps->click();
        continue;
      }
      select_row(d, row);
      d.ui.removeStep->click();
    }
    QCOMPARE(boxes.texts(), messages);
    QCOMPARE(d.removed_step_id_list, removed);
    // A refused removal must not set the flag, hence the test on the marks and not on the clicks.
    QCOMPARE(d.change_made, !removed.isEmpty());
    for (int row = 0; row < steps.size(); ++row) {
      QCOMPARE(struck(d, row), removed.contains(row));
      QCOMPARE(row_colour(d, row), removed.contains(row) ? QColor("red").name() : QString());
    }
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(calls, 1);
    QList<QJsonObject> expected;
    for (int k : kept) expected << before[k];
    // Dropping several rows shifts positions: once old row 2 is gone, old row 4 sits at 3.
    // Comparing contents in order shows whether the right steps went.
    QCOMPARE(dicts(handed_back), expected);
    QCOMPARE(dicts(steps), before);
  }

  void remove_step_moves_on_and_refuses_without_a_selection() {
    StepsDialog d(nullptr, {load_step(), sort_step(), filter_step()});
    select_row(d, 1);
    d.ui.removeStep->click();
    QCOMPARE(d.ui.stepsListWidget->currentRow(), 2);  // the next row becomes current
    QCOMPARE(d.selected_step_id, 2);
    d.ui.removeStep->click();  // the last row: afterwards nothing is current or selected
    QCOMPARE(d.removed_step_id_list, (QList<int>{1, 2}));
    QVERIFY(d.ui.stepsListWidget->selectedItems().isEmpty());
    // With nothing selected the button gives a message, and the two marks already made stay as
    // they are.
    d.ui.removeStep->click();
    QCOMPARE(boxes.texts(), QStringList{"Please select a step to remove."});
    QCOMPARE(d.removed_step_id_list, (QList<int>{1, 2}));
    // Edit Step with no current row does nothing.
    ModalScript guard({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
    // The guard would reject a dialog if one opened, so a failure here shows up as a failed check
    // and not as a test that hangs.
    d.ui.viewEditStepPushButton->click();
    QVERIFY(!guard.done());
  }

  void cancel_hands_nothing_back() {
    const QList<Step> steps{load_step(), filter_step()};
    bool called = false;
    StepsDialog d(nullptr, steps, [&](StepsDialog&) { called = true; });
    // No row is chosen first: the dialog opens on the last one, so this marks the filter step.
    d.ui.removeStep->click();
    d.ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!called);
    QCOMPARE(d.updated_step_list.size(), 2);  // marks stay unapplied
  }

  // ---- viewing and editing

  void edited_text_is_stored_in_the_copy_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changed");
    QTest::newRow("filter") << filter_step("col[age] > 30") << "Edit Filter Step"
                            << "col[age] > 30"
                            << "col[age] > 40" << true;
    // Pressing OK on the same text is not a change, so the row gets no colour and the flag stays
    // off.
    QTest::newRow("filter unchanged") << filter_step("col[age] > 30") << "Edit Filter Step"
                                      << "col[age] > 30"
                                      << "col[age] > 30" << false;
    QTest::newRow("formula") << formula_step() << "Edit Formula Step"
                             << "col[a] + 1"
                             << "col[a] * 2" << true;
    // The new text includes an emoji, which takes two UTF-16 units in a QString and four bytes in
    // UTF-8, so the whole encoding path is exercised.
    QTest::newRow("non-ASCII code") << code_step(QString::fromUtf8("df['größe'] = '日本'\n")) << "Edit Code Step"
                                    << QString::fromUtf8("df['größe'] = '日本'\n")
                                    << QString::fromUtf8("df['Größe'] = 'é€😀'\n") << true;
    // The check only looks for the name somewhere in the text, so a mention in an SQL comment is
    // enough.
    QTest::newRow("sql keeps the name in a comment") << sql_step("select * from sales", "sales") << "Edit SQL Step"
                                                     << "select * from sales"
                                                     << "select 1 -- sales" << true;
    // There is no word boundary in the check either: "presales" contains "sales" and passes.
    QTest::newRow("sql keeps the name inside a longer word")
        << sql_step("select * from sales", "sales") << "Edit SQL Step"
        << "select * from sales"
        << "select * from presales" << true;
  }
  void edited_text_is_stored_in_the_copy() {
    QFETCH(Step, step);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    const QList<Step> steps{load_step(), step};
    // The step is recorded before the edit, for the comparison with the caller's list at the end.
    const QJsonObject before = step.to_dict();
    StepsDialog d(nullptr, steps);
    QString seen;
    ModalScript script({edit(typed, &seen)});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen, QStringList{title});
    QCOMPARE(seen, shown);
    QCOMPARE(d.change_made, changed);
    QCOMPARE(row_colour(d, 1), changed ? QColor("green").name() : QString());
    // An edited row loses its selection but stays current; an unchanged one keeps both. The load
    // step differs: it stays selected even after a change.
    QCOMPARE(d.ui.stepsListWidget->item(1)->isSelected(), !changed);
    QCOMPARE(d.ui.stepsListWidget->currentRow(), 1);
    const Step& after = d.updated_step_list[1];
    // The row text is rebuilt from the step after the edit, so it has to match the new friendly
    // name with the same number in front.
    QCOMPARE(d.ui.stepsListWidget->item(1)->text(), "2) " + after.get_friendly_name());
    switch (after.step_type) {
      case StepType::RUN_FILTER:
        QCOMPARE(after.step_params.value(StepParam::FILTER_EXPRESSION).toString(), changed ? typed : shown);
        break;
      case StepType::RUN_FORMULA:
        QCOMPARE(after.step_params.value(StepParam::FORMULA_EXPRESSION).toString(), typed);
        break;
      case StepType::RUN_CODE:
        // Both directions are checked: the stored form is exactly the base64 of the UTF-8 text,
        // and decoding gives back what was typed.
        QCOMPARE(after.step_params.value(StepParam::CODE_BLOCK).toString(), b64(typed));
        QCOMPARE(unb64(after.step_params.value(StepParam::CODE_BLOCK)), typed);
        break;
      case StepType::RUN_SQL:
        QCOMPARE(unb64(after.step_params.value(StepParam::CODE_BLOCK)), typed);
        // The edit changes the query alone. The table name it is checked against remains the one
        // the step was created with.
        QCOMPARE(after.step_params.value(StepParam::TABLE_NAME).toString(), QString("sales"));
        break;
      default:
        // A new kind of step in the data table needs its own case above, otherwise it fails here
        // instead of passing unchecked.
        QFAIL("unexpected step");
    }
    QCOMPARE(steps[1].to_dict(), before);  // the caller's step is untouched
  }

  // One table of bad filters, through the Filter dialog and through Edit Step over the same columns: both refuse
  // with the same words, the editor opens again on the user's text and the step keeps its filter.
  void bad_filter_refused_by_both_editors_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("says");  // the first line of the reason
    // Positions count from zero, so the end of a text is its length: "col[qty] >" has 10
    // characters and the missing operand is reported at 10.
    QTest::newRow("comparison without a right side") << "col[qty] >"
                                                     << "Unexpected end of expression at position 10";
    QTest::newRow("unknown column") << "col[nope] > 1"
                                    << "Unknown column 'nope'";
    // The text is 13 characters long, so the parenthesis is expected at 13, right after the "1".
    QTest::newRow("unclosed parenthesis") << "(col[qty] > 1"
                                          << "Expected ')' at position 13";
    QTest::newRow("text against a number") << "col[qty] > col[name]"
                                           << "Cannot compare Integer column 'qty' with Text column 'name'";
    QTest::newRow("no condition") << "col[qty] +"
                                  << "Unexpected end of expression at position 10";
    // The first ">" is at 9 and is accepted; the second, at 11, is the one reported.
    QTest::newRow("stray operator") << "col[qty] > > 1"
                                    << "Unexpected '>' at position 11";
  }
  void bad_filter_refused_by_both_editors() {
    QFETCH(QString, typed);
    QFETCH(QString, says);
    const QStringList columns{"qty", "name"}, types{"int64", "object"};
    FilterDialog filter(nullptr, {}, {}, {}, columns, types);
    filter.ui.filterTextEdit->setPlainText(typed);
    filter.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(filter.result(), int(QDialog::Rejected));  // still open, not accepted
    const QString filter_says = filter.message_label->message();
    // This makes sure the reason is the intended one before it serves as the yardstick for the
    // other editor.
    QVERIFY2(filter_says.contains(says), qPrintable(filter_says));

    StepsDialog d(nullptr, {load_step(), filter_step("col[qty] > 100")});
    // The columns are set after construction, which is early enough because they are used when an
    // edit is checked.
    d.column_names = columns;
    d.dtype_names = types;
    QString reopened_with;
    // The first answer presses OK on the bad text, which brings the editor back. The second
    // records what it reopened with and cancels, since otherwise the refusal would go round again.
    ModalScript script({edit(typed), edit(QString(), &reopened_with, false)});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    QCOMPARE(boxes.texts().size(), 1);  // the box sets the caret line in a fixed font
    // Compares the part before the preformatted block with the first line of the Filter dialog's
    // message. The box shows HTML, so the plain text is escaped first: '>' becomes '&gt;'.
    QCOMPARE(boxes.texts().first().section(QStringLiteral("<pre>"), 0, 0),
             filter_says.section('\n', 0, 0).toHtmlEscaped());
    QCOMPARE(reopened_with, typed);
    QCOMPARE(d.updated_step_list[1].step_params.value(StepParam::FILTER_EXPRESSION).toString(),
             QString("col[qty] > 100"));
    QVERIFY(!d.change_made);
  }

  // A column the worksheet no longer has (renamed or deleted by a later step) is left to the run: only the
  // syntax is checked then. A formula goes through the formula check.
  void edit_step_checks_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("good filter") << filter_step("col[qty] > 100") << "col[qty] > 10" << true;
    // Nothing is appended after the filter for this row, so the worksheet's columns still apply
    // and the unknown name is refused.
    QTest::newRow("unknown column, only row steps after it")
        << filter_step("col[qty] > 100") << "col[old] > 10" << false;
    QTest::newRow("a column a later step removed")
        << filter_step("col[qty] > 100") << "col[old] > 10" << true;  // the missing step comes after
    // Even when column names are not checked, an expression that breaks off is still refused.
    QTest::newRow("a column a later step removed, bad syntax")
        << filter_step("col[qty] > 100") << "col[old] >" << false;
    // A filter of blanks only counts as empty and is refused like a syntax error.
    QTest::newRow("empty filter") << filter_step("col[qty] > 100") << "  " << false;
    QTest::newRow("good formula") << formula_step() << "col[qty] * 2" << true;
    QTest::newRow("bad formula") << formula_step() << "col[qty] *" << false;
    // A well-formed call is not enough for a formula: the function name must be known too.
    QTest::newRow("unknown function") << formula_step() << "NOPE(col[qty])" << false;
  }
  void edit_step_checks() {
    QFETCH(Step, step);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QList<Step> steps{load_step(), step};
    // The data tag decides whether a missing-value step follows the filter. Rewording a tag that
    // contains "later step removed" therefore changes what the row tests.
    if (QString(QTest::currentDataTag()).contains("later step removed")) steps << missing_step();
    StepsDialog d(nullptr, steps);
    // Needed for the three-step rows, where the dialog would open on the missing-value step, which
    // cannot be edited.
    select_row(d, 1);
    d.column_names = {"qty", "name"};
    d.dtype_names = {"int64", "object"};
    QList<ModalScript::Action> actions{edit(typed)};
    // A refused text reopens the editor, so that case needs a second answer to close it. For an
    // accepted text a second answer would stay unused and done() would be false.
    if (!kept) actions << edit(QString(), nullptr, false);
    ModalScript script(actions);
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    // One refusal gives exactly one message; an accepted text gives none.
    QCOMPARE(boxes.texts().size(), kept ? 0 : 1);
    QCOMPARE(d.change_made, kept);
  }

  // A step whose last run failed is marked in the list, its reason in the tooltip; an edit clears the mark (the
  // next run tells).
  void a_failed_step_is_marked_data() {
    QTest::addColumn<Step>("failed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("edited");
    QTest::newRow("filter") << filter_step("col[qty] >") << "SyntaxError: Filter ends after '>'"
                            << "col[qty] > 1";
    QTest::newRow("Python code") << code_step("def f(df):\n    return df[\n") << "SyntaxError: '[' was never closed"
                                 << "def f(df):\n    return df\n";
    QTest::newRow("SQL query") << sql_step("select nope from sales", "sales")
                               << "Binder Error: Referenced column \"nope\" not found"
                               << "select * from sales";
  }
  void a_failed_step_is_marked() {
    QFETCH(Step, failed);
    QFETCH(QString, reason);
    QFETCH(QString, edited);
    // The failure is carried by the step itself, so the dialog needs no other input to mark the
    // row.
    failed.failure = reason;
    StepsDialog d(nullptr, {load_step(), failed, sort_step()});
    // The filter row's correction, "col[qty] > 1", is checked against these columns and would be
    // refused if qty were missing.
    d.column_names = {"qty"};
    d.dtype_names = {"int64"};
    // The mark stands between the number and the friendly name, so the number can still be read
    // from the start of the text.
    QVERIFY2(row_texts(d).at(1).startsWith("2) " + StepsDialog::FAILED_MARK), qPrintable(row_texts(d).at(1)));
    QCOMPARE(row_colour(d, 1), QColor("red").name());
    QVERIFY(d.ui.stepsListWidget->item(1)->toolTip().contains(failed.failure));
    // The step after the failed one carries no mark and no colour of its own.
    QCOMPARE(row_colour(d, 2), QString());
    QVERIFY(!row_texts(d).at(2).contains(StepsDialog::FAILED_MARK));
    // The dialog opened on the sort row at the end, which has no editor.
    select_row(d, 1);
    ModalScript script({edit(edited)});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    // The edit clears the failure in the dialog's copy, and with it go the mark in the text, the
    // red and the tooltip. Green takes over as the sign of an edited row.
    QVERIFY(!d.updated_step_list[1].failed());
    QCOMPARE(row_texts(d).at(1), "2) " + d.updated_step_list[1].get_friendly_name());
    QCOMPARE(row_colour(d, 1), QColor("green").name());
    QVERIFY(d.ui.stepsListWidget->item(1)->toolTip().isEmpty());
  }

  void sql_edit_that_loses_the_table_name_is_refused_and_reopened_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("renamed") << "select * from orders";
    // The search for the name is case-sensitive, so "SALES" does not count as "sales".
    QTest::newRow("case changed") << "select * from SALES";
  }
  void sql_edit_that_loses_the_table_name_is_refused_and_reopened() {
    QFETCH(QString, typed);
    StepsDialog d(nullptr, {load_step(), sql_step("select * from sales", "sales")});
    QString reopened_with;
    ModalScript script({edit(typed), edit(QString(), &reopened_with, false)});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(boxes.texts().first(),
             QString("Could not find table name\nsales\nin the updated SQL statement.\n\nPlease continue "
                     "using the table name when you first authored the SQL statement"));
    QCOMPARE(reopened_with, typed);  // the user's text comes back for correction
    // The refused query never reaches the step: after Cancel it still holds the original one.
    QCOMPARE(unb64(d.updated_step_list[1].step_params.value(StepParam::CODE_BLOCK)), QString("select * from sales"));
    QVERIFY(!d.change_made);
    QCOMPARE(row_colour(d, 1), QString());
  }

  void formula_with_udfs_offers_their_code() {
    StepsDialog d(nullptr, {load_step(),
                            formula_step(QStringList{"def UDF_a(x):\n    return x", "def UDF_b(x):\n    return 2"})});
    QString udf_text;
    bool read_only = false;
    // The second action needs this editor again to close it. A QPointer turns null if the editor
    // is deleted, where a plain pointer would dangle.
    QPointer<FlexEditDialog> formula_editor;
    ModalScript script({[&](QWidget* w) {
                          formula_editor = qobject_cast<FlexEditDialog*>(w);
                          QVERIFY(formula_editor->ui.firstPushButton->isVisibleTo(formula_editor));
                          QCOMPARE(formula_editor->ui.firstPushButton->text(), QString("View UDF code"));
                          QVERIFY(!formula_editor->ui.secondPushButton->isVisibleTo(formula_editor));
                          // The click opens a second modal dialog and blocks until that closes.
                          // Deferring it lets this action return first, which frees the script's
                          // timer to answer the new dialog.
                          QTimer::singleShot(0, formula_editor->ui.firstPushButton, &QPushButton::click);
                        },
                        [&](QWidget* w) {
                          auto* viewer = qobject_cast<FlexEditDialog*>(w);
                          udf_text = viewer->ui.mainPlainTextEdit->toPlainText();
                          read_only = viewer->ui.mainPlainTextEdit->isReadOnly();
                          // The code view offers Close alone, as there is nothing in it to accept.
                          QCOMPARE(viewer->ui.buttonBox->standardButtons(), QDialogButtonBox::Close);
                          viewer->ui.buttonBox->button(QDialogButtonBox::Close)->click();
                          // Back in the formula editor, which stays open under the code view.
                          QTimer::singleShot(0, formula_editor, &QDialog::reject);
                        }});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen, (QStringList{"Edit Formula Step", "User Defined Function (UDF) code"}));
    // Each function is followed by a blank line, the last one included, so the text ends in two
    // line breaks.
    QCOMPARE(udf_text, QString("def UDF_a(x):\n    return x\n\ndef UDF_b(x):\n    return 2\n\n"));
    QVERIFY(read_only);
    QVERIFY(!d.change_made);
    QCOMPARE(d.udf_codes, udf_text);
  }

  void load_step_takes_a_new_source_from_the_explorer_data() {
    QTest::addColumn<QString>("chosen");  // "" for cancelled
    QTest::addColumn<bool>("changed");
    QTest::newRow("another file") << "/data/other.xlsx" << true;
    // Choosing the file already in use is not a change, even though the explorer also returned a
    // node and sampling settings. Those are dropped as well.
    QTest::newRow("the same file") << "/data/people.csv" << false;
    QTest::newRow("cancelled") << "" << false;
  }
  void load_step_takes_a_new_source_from_the_explorer() {
    QFETCH(QString, chosen);
    QFETCH(bool, changed);
    auto node = std::make_shared<CloudNode>();
    auto settings = std::make_shared<SamplingSettings>();
    settings->sampling_technique = "TOP";
    Explore2Task seen_task;
    // The fake answers in place of the explorer and keeps the task it was asked to do. The lambda
    // refers to this test's local variables; init() destroys the fake before the next test runs.
    chooser = std::make_unique<tavrix_test::FakeSourceChooser>(
        [&](QWidget*, const Explore2Task& task) -> std::optional<Explore2Result> {
          seen_task = task;
          if (chosen.isEmpty()) return std::nullopt;
          return Explore2Result(std::make_shared<LocalFileConnConf>(chosen), nullptr, node, nullptr, settings);
        });
    StepsDialog d(nullptr, {load_step(), filter_step()});
    // The dialog opens on the filter step, so the load step has to be chosen first.
    select_row(d, 0);
    QVERIFY(d.ui.viewEditStepPushButton->isEnabled());
    d.ui.viewEditStepPushButton->click();
    QCOMPARE(seen_task.mode, Explore2Mode::SELECT_PATH);
    QCOMPARE(seen_task.ok_button_text, QString("Select"));
    QCOMPARE(d.load_step_changed, changed);
    // A new source is reported through load_step_changed and not through change_made, so a caller
    // has to look at both.
    QVERIFY(!d.change_made);
    // Compares pointers, not contents: the dialog must hold the very node the explorer returned,
    // or null when nothing changed.
    QVERIFY(d.load_step_new_node == (changed ? node : nullptr));
    QVERIFY(d.sampling_settings == (changed ? settings : nullptr));
    const auto cc = d.updated_step_list[0].step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    QCOMPARE(std::dynamic_pointer_cast<LocalFileConnConf>(cc)->file_path,
             changed ? chosen : QString("/data/people.csv"));
    QCOMPARE(row_colour(d, 0), changed ? QColor("green").name() : QString());
    // The icon is chosen again from the new path: going from people.csv to other.xlsx turns the
    // table icon into the Excel one.
    QCOMPARE(d.ui.stepsListWidget->item(0)->icon().cacheKey(),
             (changed ? icons_glbl().xl_mini_icon() : icons_glbl().table_mini_icon()).cacheKey());
    QVERIFY(d.ui.stepsListWidget->item(0)->isSelected());
  }

  void load_step_without_the_explorer_says_so() {
    StepsDialog d(nullptr, {load_step()});
    // The only row is already current, so no selection is needed. init() has removed the chooser,
    // which is what brings up the message.
    d.ui.viewEditStepPushButton->click();
    QCOMPARE(boxes.texts(), QStringList{"internal error: no data source chooser was installed"});
    QVERIFY(!d.load_step_changed);
  }

  // The installed explorer opens modally as "Data Input Connection"; Escape leaves the load step as it was.
  void load_step_with_the_installed_explorer_opens_the_explorer_dialog() {
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    // Confirms that the real chooser is in place. Without it the click would give the message box
    // of the previous test and no explorer.
    QVERIFY(SourceChooser::installed());
    StepsDialog d(nullptr, {load_step(), filter_step()});
    select_row(d, 0);
    QString title;
    // Queued before the click and run by the explorer's own modal event loop, as the click does
    // not return until the explorer has closed.
    QTimer::singleShot(0, this, [&] {
      QWidget* explorer = QApplication::activeModalWidget();
      // If no explorer opened, the title stays empty and the comparison below reports it.
      if (!explorer || explorer == &d) return;
      title = explorer->windowTitle();
      QTest::keyClick(explorer, Qt::Key_Escape);
    });
    d.ui.viewEditStepPushButton->click();
    QCOMPARE(title, QString("Data Input Connection"));
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(!d.load_step_changed);
    QCOMPARE(row_colour(d, 0), QString());
  }

  void marked_step_can_be_edited_and_is_still_dropped() {
    StepsDialog d(nullptr, {load_step(), filter_step("col[a] > 1"), sort_step()});
    select_row(d, 1);
    d.ui.removeStep->click();
    // Removing a step makes the next row current, so row 1 must be chosen again before it can be
    // edited.
    select_row(d, 1);
    ModalScript script({edit("col[a] > 2")});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    // The two signs are independent: the edit turns the red text green but leaves the strike-out,
    // and the strike-out decides what OK drops.
    QVERIFY(struck(d, 1));
    QCOMPARE(row_colour(d, 1), QColor("green").name());
    QCOMPARE(d.updated_step_list[1].step_params.value(StepParam::FILTER_EXPRESSION).toString(), QString("col[a] > 2"));
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    // OK takes the marked filter out of the list, so index 1, the edited filter just above, is now
    // the sort step.
    QCOMPARE(d.updated_step_list.size(), 2);
    QCOMPARE(d.updated_step_list[1].step_type, StepType::SORT);
  }

  // ---- snippet parameters as code

  void snippet_parameters_written_out() {
    // ratio is in the snippet's signature but not among these values, so it does not appear in the
    // text. The label holds a double quote and is written in single quotes, which needs no escape.
    const Step step = snippet_step({{"factor", 3}, {"label", "a\"b"}});
    QCOMPARE(StepsDialogTestAccess::snippet_code(step),
             QString("# Update snippet parameters for Scale column\n\nfactor = 3\nlabel = 'a\"b'"));
  }

  void snippet_parameters_read_back_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("expected");  // factor, label, ratio after reading
    const QVariantList same{3, "x", 0.5};
    QTest::newRow("integer") << "factor = 7" << QVariantList{7, "x", 0.5};
    QTest::newRow("float") << "ratio = 2.25" << QVariantList{3, "x", 2.25};
    QTest::newRow("quoted text with escapes")
        << "label = 'tab\\there \\'q\\' \\u00e9'" << QVariantList{3, QString::fromUtf8("tab\there 'q' é"), 0.5};
    // A value is not tied to the type it had before: a text may become a number and the other way
    // round.
    QTest::newRow("text becomes a number") << "label = 5" << QVariantList{3, 5, 0.5};
    QTest::newRow("number becomes a text") << "factor = '7'" << QVariantList{"7", "x", 0.5};
    QTest::newRow("True") << "factor = True" << QVariantList{true, "x", 0.5};
    // None is skipped and not stored, so a parameter cannot be emptied this way.
    QTest::newRow("None leaves it") << "factor = None" << same;
    // Python parses -2 as a minus applied to the constant 2, not as a constant, so the line is
    // passed over and factor stays 3.
    QTest::newRow("negative number leaves it") << "factor = -2" << same;
    QTest::newRow("list leaves it") << "factor = [1, 2]" << same;
    // Nothing is evaluated: a name or a sum is no constant, even though 1 + 2 has an obvious
    // result.
    QTest::newRow("name or sum leaves it") << "factor = ratio\nratio = 1 + 2" << same;
    // The unknown name is not added to the parameters, and it does not stop the known one after it
    // from being read.
    QTest::newRow("unknown name ignored") << "scale = 9\nfactor = 4" << QVariantList{4, "x", 0.5};
    QTest::newRow("last of two wins") << "factor = 1\nfactor = 2" << QVariantList{2, "x", 0.5};
    // Only assignments at the top level count; one indented under an if is left alone, whatever
    // its condition.
    QTest::newRow("inside a block ignored") << "if True:\n    factor = 8\n" << same;
    QTest::newRow("comments only") << "# factor = 8\n" << same;
    QTest::newRow("empty") << "" << same;
  }
  void snippet_parameters_read_back() {
    QFETCH(QString, text);
    QFETCH(QVariantList, expected);
    const OrderedMap params{{"factor", 3}, {"label", "x"}, {"ratio", 0.5}};
    const QVariant got = StepsDialogTestAccess::updated_params(QVariant::fromValue(params), text);
    const OrderedMap out = got.value<OrderedMap>();
    // The result has the same names in the same order whatever the text contained.
    QCOMPARE(out.keys(), (QStringList{"factor", "label", "ratio"}));
    for (int i = 0; i < 3; ++i) {
      const QVariant v = out.values()[i];
      QVERIFY2(v == expected[i] && v.typeId() != QMetaType::UnknownType,
               qPrintable(QString("%1: %2").arg(out.keys()[i], v.toString())));
      // The number 7 and the text "7" must not be mistaken for each other, so being a text is
      // checked on top of equality.
      const bool want_text = expected[i].typeId() == QMetaType::QString;
      QCOMPARE(v.typeId() == QMetaType::QString, want_text);
    }
  }

  void snippet_text_refused_is_kept_for_correction_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // start of the message
    // Only the start is fixed here, because the rest of the line is the parser's own wording.
    QTest::newRow("unclosed quote") << "factor = 'abc"
                                    << "SyntaxError: ";
    // Unlike a list or None, which are passed over in silence, these constants are refused with a
    // message naming the parameter and the Python type.
    QTest::newRow("bytes") << "label = b'x'"
                           << "Parameter 'label' cannot take a bytes value";
    QTest::newRow("imaginary") << "factor = 2j"
                               << "Parameter 'factor' cannot take a complex value";
    QTest::newRow("ellipsis") << "factor = ..."
                              << "Parameter 'factor' cannot take a ellipsis value";
  }
  void snippet_text_refused_is_kept_for_correction() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const OrderedMap params{{"factor", 3}, {"label", "x"}};
    StepsDialog d(nullptr, {load_step(), snippet_step(params)});
    QString first_shown, reopened_with;
    // The second answer types a valid text and presses OK, so the test covers the whole way from
    // refusal to correction.
    ModalScript script({edit(typed, &first_shown), edit("factor = 5", &reopened_with)});
    d.ui.viewEditStepPushButton->click();
    QVERIFY(script.done());
    QVERIFY(first_shown.startsWith("# Update snippet parameters for Scale column\n\n"));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(message), qPrintable(boxes.texts().first()));
    QCOMPARE(reopened_with, typed);
    // The corrected text is taken.
    const OrderedMap out = d.updated_step_list[1].step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>();
    // factor goes from 3 to 5; label was not in the corrected text and keeps its value.
    QCOMPARE(out.value("factor"), QVariant(5));
    QCOMPARE(out.value("label"), QVariant("x"));
    QVERIFY(d.change_made);
  }

  // ---- detected data-preparation commands

  void detected_commands_are_reviewed() {
    // Like the stored steps, the command carries its code in base64, so the line break in the code
    // cannot split the command line.
    const QString code_line = "RUN_CODE {\"CODE_BLOCK\": \"" + b64("df = df\n") + "\"}";
    // Three kinds of line: a valid command, an unknown one and one that runs code. The messages
    // number them from one.
    const QString dp =
        "RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"a\", \"TO_COLUMN_NAME\": \"b\"}\n"
        "NO_SUCH_STEP {}\n" +
        code_line + "\n";
    StepsDialog d(nullptr, {load_step()}, {}, "Sheet 1", std::nullopt, dp);
    QCOMPARE(d.windowTitle(), QString("Detected Data Prep steps for Sheet 1"));
    // Detected steps count as a change from the start, since they have not been applied yet.
    QVERIFY(d.change_made);
    QCOMPARE(d.updated_step_list.size(), 2);
    QCOMPARE(d.updated_step_list[1].step_type, StepType::RUN_CODE);
    // Code that arrives as command text has its trusted flag off, and the errors text asks for a
    // review of it.
    QVERIFY(!d.updated_step_list[1].trusted);
    QVERIFY(d.dp_errors.contains("Line 3: runs code; review it before applying"));
    QVERIFY(d.dp_errors.contains("Line 2"));
    QVERIFY(d.ui.showDPErrorsPushButton->isVisibleTo(&d));
    QVERIFY(d.ui.editDPPushButton->isVisibleTo(&d));
    QVERIFY(!d.ui.removeAllSteps->isVisibleTo(&d));
    QCOMPARE(d.selected_step_id, 1);

    // The errors box shows the text; its Cancel has no caption.
    QString shown_errors, cancel_text;
    ModalScript errors_box({[&](QWidget* w) {
      auto* input = qobject_cast<QInputDialog*>(w);
      shown_errors = input->textValue();
      cancel_text = input->cancelButtonText();
      input->reject();
    }});
    d.ui.showDPErrorsPushButton->click();
    QVERIFY(errors_box.done());
    QCOMPARE(shown_errors, d.dp_errors);
    QCOMPARE(cancel_text, QString());

    // Row 0 is not a loading step here: it can be marked. A manual edit rebuilds without the marks.
    select_row(d, 0);
    d.ui.removeStep->click();
    // In the ordinary mode this click would be refused with a message about the loading step.
    QCOMPARE(d.removed_step_id_list, QList<int>{0});
    ModalScript edit_box({[&](QWidget* w) {
      auto* input = qobject_cast<QInputDialog*>(w);
      QCOMPARE(input->windowTitle(), QString("Excel Data Prep"));
      // The new text has no faulty line, but it still contains the code command, so a warning
      // remains to be shown.
      input->setTextValue("RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"b\", \"TO_COLUMN_NAME\": \"c\"}\n" + code_line);
      input->accept();
    }});
    d.ui.editDPPushButton->click();
    QVERIFY(edit_box.done());
    // The marks are row numbers of the old list and would point at the wrong steps in the rebuilt
    // one.
    QVERIFY(d.removed_step_id_list.isEmpty());
    QCOMPARE(d.selected_step_id, -1);
    QCOMPARE(row_texts(d).size(), 2);
    QVERIFY(!struck(d, 0));
    QVERIFY(d.ui.showDPErrorsPushButton->isVisibleTo(&d));  // the code warning stays
    ModalScript guard({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
    d.ui.viewEditStepPushButton->click();  // no current row after the rebuild: nothing opens
    QVERIFY(!guard.done());
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    // The mark made on row 0 before the manual edit is gone, so both steps come back.
    QCOMPARE(d.updated_step_list.size(), 2);  // OK drops nothing the user did not mark
    QCOMPARE(d.updated_step_list[0].step_params.value(StepParam::TO_COLUMN_NAME).toString(), QString("c"));
  }

  void detected_commands_without_errors_hide_the_errors_button() {
    StepsDialog d(nullptr, {}, {}, {}, std::nullopt,
                  "RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"a\", \"TO_COLUMN_NAME\": \"b\"}\n", "stale warning");
    // The errors passed in do not survive: the commands are parsed again and the text is replaced
    // by the result, which is empty here.
    QVERIFY(d.dp_errors.isEmpty());
    QVERIFY(!d.ui.showDPErrorsPushButton->isVisibleTo(&d));
  }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file, so its moc output has to be included below.
QTEST_MAIN(TestStepsDialog)
#include "tst_steps_dialog.moc"
