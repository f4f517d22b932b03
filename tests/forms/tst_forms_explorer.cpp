/*
 * Builds the three explorer panel forms on plain widgets and checks what setupUi leaves on the
 * host, with one table-driven test for names, sizes and titles and separate tests for behaviour.
 * The geometry tests resize the host, show it and wait until the window is exposed before they
 * measure, because layouts place their widgets for a shown window. The signal test attaches its
 * spies before it clicks. No test shares widgets with another, so each can run alone.
 */
#include <QtTest>
#include <QtWidgets>

#include "common/form_checker.h"
#include "forms/form_classes.h"

// The explorer's panel forms: the connection tree frame, the OK/Cancel row and the selected-key line. What
// their hosts reach by name, the fixed sizes and titles, and how they lay out when the host grows.

namespace {

QSizePolicy::Policy hpol(QWidget* w) { return w->sizePolicy().horizontalPolicy(); }
QSizePolicy::Policy vpol(QWidget* w) { return w->sizePolicy().verticalPolicy(); }

// Ties the keys in the "form" column of hosts_data to the functions that build the forms; a key
// used there has to exist here.
const form_checks::FormTable<> FORMS{{"conn_tree", &form_checks::build_with<Ui_ExplorerConnTreeForm>},
                                     {"actions", &form_checks::build_with<Ui_ExplorerActionsForm>},
                                     {"selected_key", &form_checks::build_with<Ui_ExplorerSelectedKeyForm>}};

}  // namespace

class TestFormsExplorer : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with the one of the same name ending in _data: hosts_data fills the
  // table, then hosts runs once for each row.
  void hosts_data();
  void hosts();
  void conn_tree_frame_is_empty_and_fills_host();
  void actions_box_buttons_and_signals();
  void actions_box_keeps_its_size();
  void selected_key_line_takes_width_keeps_height();
};

// One row per form: the host's object name, size and title, also after retranslateUi.
void TestFormsExplorer::hosts_data() {
  // Names and types of the columns have to match the QFETCH lines in hosts(), and the rows stream
  // their values in this order.
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSize>("size");
  QTest::newRow("conn tree") << "conn_tree"
                             << "explorer_conn_tree_widget" << QSize(265, 461);
  QTest::newRow("actions") << "actions"
                           << "exp2_action_buttons_widget" << QSize(176, 44);
  QTest::newRow("selected key") << "selected_key"
                                << "exp2_selected_key_widget" << QSize(345, 45);
}

void TestFormsExplorer::hosts() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QSize, size);
  form_checks::Built b = FORMS.build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->size(), size);
  QCOMPARE(b.top->windowTitle(), QString("Form"));
  // A title that differs from the form's own, so a title written by retranslateUi would show.
  b.top->setWindowTitle("changed");
  b.retranslate();
  QCOMPARE(b.top->windowTitle(), QString("changed"));  // retranslateUi sets nothing
}

void TestFormsExplorer::conn_tree_frame_is_empty_and_fills_host() {
  QWidget top;
  // Starts from policies other than Expanding, so the two checks below prove that setupUi wrote
  // them on the host.
  top.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  Ui_ExplorerConnTreeForm ui;
  ui.setupUi(&top);
  // The form brings a layout and no widgets; the content is left to the host.
  QVERIFY(top.findChildren<QWidget*>().isEmpty());
  QCOMPARE(top.layout(), ui.verticalLayout);
  QCOMPARE(ui.verticalLayout->objectName(), QString("verticalLayout"));
  QCOMPARE(ui.verticalLayout->count(), 0);
  QCOMPARE(hpol(&top), QSizePolicy::Expanding);
  QCOMPARE(vpol(&top), QSizePolicy::Expanding);

  // A widget the host adds touches every edge.
  auto* view = new QTreeView(&top);
  ui.verticalLayout->addWidget(view);
  // The view can match the full 300 by 500 just when the layout's four margins are 0.
  top.resize(300, 500);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  QCOMPARE(view->geometry(), QRect(0, 0, 300, 500));
}

void TestFormsExplorer::actions_box_buttons_and_signals() {
  QWidget top;
  Ui_ExplorerActionsForm ui;
  ui.setupUi(&top);
  form_checks::check_fields(&top, {FIELD(horizontalLayout), FIELD(button_box)}, {"QHBoxLayout", "QDialogButtonBox"});
  QCOMPARE(ui.horizontalLayout->count(), 1);
  QCOMPARE(ui.horizontalLayout->itemAt(0)->widget(), ui.button_box);
  QCOMPARE(ui.button_box->parentWidget(), &top);
  QCOMPARE(ui.button_box->buttons().size(), 2);
  QCOMPARE(ui.button_box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* ok = ui.button_box->button(QDialogButtonBox::Ok);
  QPushButton* cancel = ui.button_box->button(QDialogButtonBox::Cancel);
  QCOMPARE(ui.button_box->buttonRole(ok), QDialogButtonBox::AcceptRole);
  QCOMPARE(ui.button_box->buttonRole(cancel), QDialogButtonBox::RejectRole);
  QVERIFY(ok->isEnabled() && cancel->isEnabled());

  // A spy counts the signals sent while it exists, so both are created before the first click.
  QSignalSpy accepted(ui.button_box, &QDialogButtonBox::accepted);
  QSignalSpy rejected(ui.button_box, &QDialogButtonBox::rejected);
  ok->click();
  QCOMPARE(accepted.size(), 1);
  QCOMPARE(rejected.size(), 0);
  cancel->click();
  // Still 1: Cancel must add to the rejected count alone.
  QCOMPARE(accepted.size(), 1);
  QCOMPARE(rejected.size(), 1);

  // The captions come from Qt or the platform, so the test compares them with themselves before
  // and after instead of with set words.
  const QString ok_text = ok->text(), cancel_text = cancel->text();
  ui.retranslateUi(&top);
  QCOMPARE(ok->text(), ok_text);
  QCOMPARE(cancel->text(), cancel_text);
}

void TestFormsExplorer::actions_box_keeps_its_size() {
  QWidget top;
  Ui_ExplorerActionsForm ui;
  ui.setupUi(&top);
  QCOMPARE(hpol(ui.button_box), QSizePolicy::Fixed);
  QCOMPARE(vpol(ui.button_box), QSizePolicy::Fixed);
  // Far larger than the box needs; with a Fixed policy in both directions the box must stay at its
  // size hint.
  top.resize(700, 300);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  QCOMPARE(ui.button_box->size(), ui.button_box->sizeHint());
}

void TestFormsExplorer::selected_key_line_takes_width_keeps_height() {
  QWidget top;
  Ui_ExplorerSelectedKeyForm ui;
  ui.setupUi(&top);
  form_checks::check_fields(&top, {FIELD(horizontalLayout), FIELD(selected_key_line_edit)},
                            {"QHBoxLayout", "QLineEdit"});
  QLineEdit* line = ui.selected_key_line_edit;
  QCOMPARE(ui.horizontalLayout->count(), 1);
  QVERIFY(line->text().isEmpty());
  QVERIFY(line->placeholderText().isEmpty());
  QVERIFY(!line->isReadOnly());
  QVERIFY(!line->validator());
  // 32767 is the default limit of QLineEdit, so the form is expected to set none of its own.
  QCOMPARE(line->maxLength(), 32767);
  QCOMPARE(hpol(line), QSizePolicy::Expanding);
  QCOMPARE(vpol(line), QSizePolicy::Fixed);

  top.resize(800, 200);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  // The margins depend on the style, so the expected width is worked out: with margins of 9 on
  // both sides it would be 800 - 9 - 9 = 782.
  const QMargins m = ui.horizontalLayout->contentsMargins();
  QCOMPARE(line->width(), 800 - m.left() - m.right());
  QCOMPARE(line->height(), line->sizeHint().height());

  // The slash and the blank must arrive unchanged, as no validator filters the typing.
  QTest::keyClicks(line, "data/a b.csv");
  QCOMPARE(line->text(), QString("data/a b.csv"));
}

QTEST_MAIN(TestFormsExplorer)
#include "tst_forms_explorer.moc"
