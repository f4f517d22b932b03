// The join dialog over real worksheets: display names, combos and their item data, the right key kept on the
// left key's name, the notes per place of the left worksheet and state of the right one, and the help page.
#include <QDesktopServices>
#include <QtTest>
#include <QtWidgets>

#include "dialogs/join_dialog.h"
#include "foundation/app_conf.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/url_catcher.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// Gathers the visible texts in index order, placeholder included, so one comparison checks
// content, count and order of a combo together.
QStringList texts(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Reads the default user role. An item added without data comes back as an invalid QVariant, which
// is how the expectations below write the "Please Select" entry.
QVariantList data(const QComboBox* c) {
  QVariantList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemData(i);
  return out;
}

// The notes are compared as whole strings, so line breaks and punctuation count. The name
// customers in them is the tab name that worksheets() gives the right worksheet.
const QString LOCAL_NOTE = QStringLiteral(
    "Please note: \ncustomers has changes made.\nIts current data, with these changes, will be used for the "
    "join.\nPlease click the help button to learn more.");
// Expected when the left worksheet is on a worker and the right one has an export step, even if
// the right one has been changed as well.
const QString EXPORT_NOTE = QStringLiteral(
    "The last data export location of customers will be used for the join.\nPlease click the help button to "
    "learn more.");
// Expected when the left worksheet is on a worker and the right one has changes but no export
// step.
const QString UNSAVED_NOTE = QStringLiteral(
    "Please note: \ncustomers has changes made but not saved.\nThe original data will be used for the join.\nIf "
    "you prefer your changes to take effect, please export data for customers before you join.\nPlease click the "
    "help button to learn more.");

}  // namespace

// The test functions share two CSV files, written once, and the message box recorder, which is
// emptied before each run. Dialogs and worksheet managers are built anew in each function, so a
// choice made in one test cannot reach the next.
class TestJoinDialog : public QObject {
  Q_OBJECT

  QString dir, orders_csv, customers_csv;
  // Stands in for the user at message boxes: it records what was shown, and a test that needs a
  // certain reply puts it in answers before the click.
  tavrix_test::BoxRecorder boxes{QMessageBox::No};

  // With a node the manager comes back before any load, so it has a tab name but no data, and csv
  // is ignored. Without one the file is loaded here, and a failure ends the run through qFatal,
  // because the QtTest macros use a plain return and cannot stand in a function that returns a
  // value.
  WorksheetManagerPtr loaded(const QString& tab_name, const QString& csv, std::shared_ptr<CloudNode> node = {}) {
    auto wsm = WorksheetManager::create(node, SamplingSettings());
    wsm->set_tab_name(tab_name);
    if (node) return wsm;  // the notes read only the left worksheet's place
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    if (!r.success) qFatal("load failed: %s", qPrintable(r.details));
    return wsm;
  }

  // Left "orders" (on a worker or not) and right "customers", changed and exported as asked.
  JoinDialog::WsmList worksheets(bool left_on_node, bool right_changed, bool right_exported) {
    // An empty node pointer makes loaded() read orders.csv. A node makes it skip the load, so
    // tests that look at the left columns must pass false here.
    auto left = loaded("orders", orders_csv, left_on_node ? std::make_shared<CloudNode>() : nullptr);
    auto right = loaded("customers", customers_csv);
    if (right_changed) {
      // Dropping city leaves id and name, the two columns that the changed rows of
      // notes_and_right_columns_data expect to be offered.
      const Step drop(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, QStringList{"city"}}});
      if (!right->run_step_list({drop}, false).first().success) qFatal("step failed");
    }
    // The exported state is set up by handing over a SAVE step with no parameters, instead of
    // running a real export.
    if (right_exported) right->ws()->set_export_data_step(Step(StepType::SAVE, StepParams{}));
    return {left, right};
  }

 private slots:
  void initTestCase() {
    dir = tavrix_test::temp_dir("join_dialog");
    orders_csv = tavrix_test::write_file(dir, "orders.csv", "order_id,id,amount\n1,10,5.5\n2,11,7\n");
    // Both files have an id column, and order_id exists in orders.csv alone. The tests of the
    // right key need one name that matches and one that does not.
    customers_csv = tavrix_test::write_file(dir, "customers.csv", "id,name,city\n10,ann,Oslo\n11,bob,\n");
  }

  // QtTest calls this before each test function and each data row. Without it, boxes recorded by
  // one row would be counted in the next, and an unused answer would be given to the wrong
  // question.
  void init() {
    boxes.clear();
    boxes.answers.clear();
  }

  // The rows sit on the limit: 19 characters stay whole, while exactly 20 already get the two dots
  // although no character is lost. 28 characters are cut to the first 20, so a through t remain.
  void display_names_data() {
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("19") << "abcdefghijklmnopqrs"
                        << "abcdefghijklmnopqrs";
    QTest::newRow("20") << "abcdefghijklmnopqrst"
                        << "abcdefghijklmnopqrst..";
    QTest::newRow("28") << "abcdefghijklmnopqrstuvwxyz12"
                        << "abcdefghijklmnopqrst..";
  }

  void display_names() {
    QFETCH(QString, tab_name);
    QFETCH(QString, shown);
    auto left = loaded(tab_name, orders_csv);
    auto right = loaded(tab_name + "_right_side", customers_csv);
    JoinDialog d(nullptr, tab_name, {left, right});
    QCOMPARE(d.windowTitle(), "Join " + shown + " with another worksheet");
    QCOMPARE(d.ui.left_ws_label->text(), shown);
    QCOMPARE(d.tab_name_to_display, shown);
    // The right worksheet combo shows names whole.
    QCOMPARE(d.ui.right_ws_combo->itemText(1), tab_name + "_right_side");
  }

  void combos_carry_names_as_data() {
    auto ws = worksheets(false, false, false);
    auto cities = loaded("cities", customers_csv);
    // The left worksheet stands second in the list on purpose: the dialog has to find it by the
    // name orders, not by position. The others keep their given order, customers before cities.
    JoinDialog d(nullptr, "orders", {ws[1], ws[0], cities}, QString("id"));
    QCOMPARE(texts(d.ui.left_col_combo), (QStringList{"Please Select", "order_id", "id", "amount"}));
    QCOMPARE(data(d.ui.left_col_combo), (QVariantList{QVariant(), "order_id", "id", "amount"}));
    QCOMPARE(d.ui.left_col_combo->currentText(), QString("id"));
    QCOMPARE(texts(d.ui.right_ws_combo), (QStringList{"Please Select", "customers", "cities"}));
    QCOMPARE(data(d.ui.right_ws_combo), (QVariantList{QVariant(), "customers", "cities"}));
    QCOMPARE(d.ui.right_ws_combo->currentIndex(), 0);
    // Before a right worksheet is chosen this combo has no entries, not even the placeholder. Once
    // one has been chosen and cleared again it holds the placeholder alone, as
    // right_key_follows_the_left_key checks.
    QCOMPARE(d.ui.right_col_combo->count(), 0);
    QCOMPARE(d.ui.join_technique_combo->currentText(), QString("Left (Default)"));
    // The dialog is not shown in this test, so isVisible() would be false for each widget.
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(d.ui.advanced_options_widget->isHidden() && d.ui.notes_widget->isHidden());
    QCOMPARE(d.ui.notes_label->text(), QString());
    QVERIFY(!d.left_wsm_is_on_node);
    // A name differing in case selects nothing.
    JoinDialog other(nullptr, "orders", ws, QString("ID"));
    QCOMPARE(other.ui.left_col_combo->currentIndex(), 0);
  }

  // OK without a key or the right worksheet says why and keeps the dialog open with what was chosen; a cross join
  // needs no keys.
  void ok_refuses_an_incomplete_choice_data() {
    // An empty left, right_ws or right means that nothing is chosen there.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right_ws");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::newRow("no left key") << "Left (Default)"
                                 << ""
                                 << "customers"
                                 << "name"
                                 << "Please select left worksheet column to join on";
    // For a join with keys, a missing right worksheet is reported as a missing right column. The
    // cross join, which has no keys, asks for the worksheet itself.
    QTest::newRow("no right worksheet") << "Left (Default)"
                                        << "id"
                                        << ""
                                        << ""
                                        << "Please select right worksheet column to join on";
    QTest::newRow("no right key") << "Inner (Intersection)"
                                  << "order_id"
                                  << "customers"
                                  << ""
                                  << "Please select right worksheet column to join on";
    QTest::newRow("cross join without a right worksheet") << "Cross (Cartesian)"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "Please select the right worksheet to join with.";
    QTest::newRow("cross join without keys") << "Cross (Cartesian)"
                                             << ""
                                             << "customers"
                                             << ""
                                             << "";
    QTest::newRow("keys on both sides") << "Left (Default)"
                                        << "id"
                                        << "customers"
                                        << "id"
                                        << "";
  }
  void ok_refuses_an_incomplete_choice() {
    QFETCH(QString, style);
    QFETCH(QString, left);
    QFETCH(QString, right_ws);
    QFETCH(QString, right);
    QFETCH(QString, message);
    auto ws = worksheets(false, false, false);
    JoinDialog d(nullptr, "orders", ws);
    // The dialog must be on screen for the isVisible() check after a refusal to mean anything.
    d.show();
    // A combo that is not editable ignores setCurrentText() with an unknown text, so a misspelt
    // style would quietly test the default join.
    QVERIFY(d.ui.join_technique_combo->findText(style) >= 0);
    d.ui.join_technique_combo->setCurrentText(style);
    if (!left.isEmpty()) d.ui.left_col_combo->setCurrentText(left);
    if (!right_ws.isEmpty()) d.ui.right_ws_combo->setCurrentText(right_ws);
    // Set explicitly because choosing the right worksheet may already have selected a column named
    // like the left key. Index 0 is the placeholder. Without a right worksheet the combo is empty
    // and the call selects nothing.
    d.ui.right_col_combo->setCurrentIndex(right.isEmpty() ? 0 : d.ui.right_col_combo->findText(right));
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    if (message.isEmpty()) {
      QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
      QCOMPARE(d.result(), int(QDialog::Accepted));
      return;
    }
    QCOMPARE(boxes.texts(), QStringList{message});
    QVERIFY(d.isVisible());
    // Rejected is 0, the same value an unfinished dialog has, so the visibility check before it is
    // what tells a refused OK from a closed dialog.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.ui.join_technique_combo->currentText(), style);
    QCOMPARE(d.ui.left_col_combo->currentText(), left.isEmpty() ? QString("Please Select") : left);
    QCOMPARE(d.ui.right_ws_combo->currentText(), right_ws.isEmpty() ? QString("Please Select") : right_ws);
  }

  void right_key_follows_the_left_key() {
    auto ws = worksheets(false, false, false);
    JoinDialog d(nullptr, "orders", ws, QString("id"));
    // The left key id was preset by the constructor, so choosing customers fills the right combo
    // and selects its id column at once.
    d.ui.right_ws_combo->setCurrentText("customers");
    QCOMPARE(texts(d.ui.right_col_combo), (QStringList{"Please Select", "id", "name", "city"}));
    QCOMPARE(data(d.ui.right_col_combo), (QVariantList{QVariant(), "id", "name", "city"}));
    QCOMPARE(d.ui.right_col_combo->currentText(), QString("id"));
    // A right key chosen by hand lasts until the left key changes to a name the right worksheet
    // also has: name survives order_id but gives way to id.
    d.ui.right_col_combo->setCurrentText("name");
    d.ui.left_col_combo->setCurrentText("order_id");  // customers has none: the right key stays
    QCOMPARE(d.ui.right_col_combo->currentText(), QString("name"));
    d.ui.left_col_combo->setCurrentText("id");
    QCOMPARE(d.ui.right_col_combo->currentText(), QString("id"));
    // The placeholder is not treated like a name without a match: it clears the right key, where
    // order_id left it alone.
    d.ui.left_col_combo->setCurrentIndex(0);
    QCOMPARE(d.ui.right_col_combo->currentIndex(), 0);
    d.ui.right_ws_combo->setCurrentIndex(0);
    QCOMPARE(texts(d.ui.right_col_combo), QStringList{"Please Select"});
  }

  void notes_and_right_columns_data() {
    QTest::addColumn<bool>("left_on_node");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("right_columns");
    // The first list has the columns as loaded, the second those left after worksheets() has
    // dropped city.
    const QStringList all{"id", "name", "city"}, current{"id", "name"};
    QTest::newRow("local, unchanged") << false << false << false << "" << all;
    QTest::newRow("local, changed: current data") << false << true << false << LOCAL_NOTE << current;
    QTest::newRow("local, changed and exported") << false << true << true << LOCAL_NOTE << current;
    // Two rows differ in the export step alone and expect different notes, yet the offered columns
    // are the current ones in both.
    QTest::newRow("worker, exported") << true << true << true << EXPORT_NOTE << current;
    QTest::newRow("worker, changed") << true << true << false << UNSAVED_NOTE << current;
    QTest::newRow("worker, unchanged") << true << false << false << "" << all;
  }

  // A right worksheet on this computer joins with its current data, whatever the left one's place.
  void notes_and_right_columns() {
    QFETCH(bool, left_on_node);
    QFETCH(bool, changed);
    QFETCH(bool, exported);
    QFETCH(QString, note);
    QFETCH(QStringList, right_columns);
    JoinDialog d(nullptr, "orders", worksheets(left_on_node, changed, exported));
    // The place of the left worksheet is known from construction, before any right worksheet is
    // chosen.
    QCOMPARE(d.left_wsm_is_on_node, left_on_node);
    d.ui.right_ws_combo->setCurrentText("customers");
    QCOMPARE(d.ui.notes_label->text(), note);
    QCOMPARE(d.ui.notes_widget->isHidden(), note.isEmpty());
    QCOMPARE(texts(d.ui.right_col_combo), QStringList{"Please Select"} + right_columns);
    // Going back to the placeholder must empty the label as well as hide it, so no old note is
    // left to show up later.
    d.ui.right_ws_combo->setCurrentIndex(0);
    QVERIFY(d.ui.notes_widget->isHidden());
    QCOMPARE(d.ui.notes_label->text(), QString());
  }

  void right_worksheet_still_loading_offers_no_columns() {
    auto left = loaded("orders", orders_csv);
    // A manager that has a tab name but was not given a file to load. The preset key id finds
    // nothing to match, so the placeholder stays alone.
    auto loading = WorksheetManager::create({}, SamplingSettings());
    loading->set_tab_name("big file");
    JoinDialog d(nullptr, "orders", {left, loading}, QString("id"));
    d.ui.right_ws_combo->setCurrentText("big file");
    QCOMPARE(texts(d.ui.right_col_combo), QStringList{"Please Select"});
    QVERIFY(d.ui.notes_widget->isHidden());
  }

  void advanced_options_toggle() {
    JoinDialog d(nullptr, "orders", worksheets(false, false, false));
    QVERIFY(!d.advanced_options_on());
    // click() works on a button that is not on screen, as long as it is enabled. The arrow and the
    // panel must change together, while the caption stays the same.
    d.ui.advanced_button->click();
    QVERIFY(d.advanced_options_on());
    QCOMPARE(d.ui.advanced_button->arrowType(), Qt::DownArrow);
    QVERIFY(!d.ui.advanced_options_widget->isHidden());
    d.ui.advanced_button->click();
    QCOMPARE(d.ui.advanced_button->arrowType(), Qt::RightArrow);
    QVERIFY(d.ui.advanced_options_widget->isHidden());
    QCOMPARE(d.ui.advanced_button->text(), QString("Advanced Options"));
  }

  void help_opens_the_local_page_on_yes() {
    tavrix_test::UrlCatcher catcher;
    // QDesktopServices hands URLs of a registered scheme to the named slot. With https caught as
    // well, a page opened from the web instead of the disk would show up in catcher.urls.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    JoinDialog d(nullptr, "orders", worksheets(false, false, false));
    boxes.answers = {QMessageBox::No};
    d.ui.help_button->click();
    QCOMPARE(catcher.urls.size(), 0);
    // titled("|") gives each box as its title and text joined by the separator, so the text after
    // the bar can be compared with the button's tooltip.
    QCOMPARE(boxes.titled("|").size(), 1);
    QVERIFY(boxes.titled("|").first().startsWith("Join Help|" + d.ui.help_button->toolTip()));
    QVERIFY(boxes.titled("|").first().endsWith("\n\nWould you like to view the help page to learn more? "));
    // The page is not there: said so, nothing opened.
    const QString page = QDir(CorePaths::docs_dir()).filePath("join/index.html");
    // A page left by an earlier run would turn this case into a successful opening. The result is
    // ignored, since the file may well not exist.
    QFile::remove(page);
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    d.ui.help_button->click();
    QCOMPARE(catcher.urls.size(), 0);
    // Two boxes are expected, the question and then the notice, so last() is the notice.
    QCOMPARE(boxes.titled("|").size(), 2);
    QVERIFY2(boxes.titled("|").last().endsWith("The help page " + page + " was not found."),
             qPrintable(boxes.titled("|").last()));
    // Shipped with the supporting files: opened.
    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()));
    tavrix_test::write_file(QFileInfo(page).absolutePath(), "index.html", "<html></html>");
    boxes.answers = {QMessageBox::Yes};
    d.ui.help_button->click();
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), page);
    QVERIFY(catcher.urls.first().isLocalFile());
    QVERIFY2(catcher.urls.first().toString().endsWith("/docs/join/index.html"),
             qPrintable(catcher.urls.first().toString()));
    // The handlers must go before the local catcher does. From here the click reaches the
    // platform's own opener, so the last case passes where that opener fails.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    // Nothing can open it (no browser here): said so.
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    d.ui.help_button->click();
    QCOMPARE(boxes.titled("|").size(), 2);
    QVERIFY2(boxes.titled("|").last().endsWith("Could not open the help page " + page +
                                               ": no web browser is set up to open it."),
             qPrintable(boxes.titled("|").last()));
  }

  void docs_page_of_a_site() {
    // The expected address is built from the site setting itself, so the test holds whichever site
    // is set and checks just the part added for a page.
    QCOMPARE(app_prefs_glbl().help__docs_page("join"), app_prefs_glbl().help__docs_site() + "/join/index.html");
  }
};

// Supplies main() with an application object and runs the slots. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestJoinDialog)
#include "tst_join_dialog.moc"
