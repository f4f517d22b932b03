// The generated forms of the object storage and relational connection dialogs and of the SQL and object storage
// navigation areas: object names, cells, size policies, texts, echo modes, tab orders and how they lay out.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "forms/form_classes.h"

namespace {

using Policy = std::pair<QSizePolicy::Policy, QSizePolicy::Policy>;

// Horizontal comes first in the pair, then vertical, so Policy(Preferred, Fixed) means a flexible
// width and a fixed height.
Policy policy(const QWidget* w) { return {w->sizePolicy().horizontalPolicy(), w->sizePolicy().verticalPolicy()}; }

// Row, column, row span and column span of a widget in a grid.
QList<int> cell(QGridLayout* grid, QWidget* w) {
  // indexOf gives -1 for a widget that is not a direct item of this grid. The empty list then
  // differs from every four-number cell, whereas the zeros declared below could pass for row 0,
  // column 0.
  const int index = grid->indexOf(w);
  if (index < 0) return {};
  int row = 0, column = 0, row_span = 0, column_span = 0;
  grid->getItemPosition(index, &row, &column, &row_span, &column_span);
  return {row, column, row_span, column_span};
}

// itemAtPosition also finds spacers, nested layouts and items that span into the cell, so none of
// these may be there. A cell outside the grid counts as empty too, which is why rowCount is
// checked separately.
bool empty_cell(QGridLayout* grid, int row, int column) { return !grid->itemAtPosition(row, column); }

// The object name of the form member that holds w (a combo box's own line edit counts as the combo box).
QString owner_name(QWidget* w, QWidget* top) {
  while (w && w != top && w->objectName().isEmpty()) w = w->parentWidget();
  // The loop stops at the first named ancestor, at top, or at null. Null, as when no widget has
  // the focus, gives an empty string, so a lost focus shows up as a mismatch in the visited list.
  return w ? w->objectName() : QString();
}

// The widgets that the Tab key visits from start on, by object name.
QStringList tab_visits(QWidget* top, QWidget* start, int count) {
  // The window must already be active, because setFocus on an inactive window does not change
  // QApplication::focusWidget(). The start widget itself is not recorded; the result holds the
  // count widgets that come after it.
  start->setFocus(Qt::TabFocusReason);
  QStringList visits;
  for (int i = 0; i < count; ++i) {
    // The key goes to whichever widget has the focus now, so each press continues from where the
    // last one landed, and the name is read only after the focus has moved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visits << owner_name(QApplication::focusWidget(), top);
  }
  return visits;
}

// Every label, check box, button and line edit text of a form, and its window title.
QStringList all_texts(QWidget* top) {
  // The title goes in first and without a name prefix; every later entry has the shape name=text.
  QStringList out{top->windowTitle()};
  // findChildren descends through all levels, so the buttons inside a button box are listed too.
  // Its order is stable for an unchanged widget tree, which lets two snapshots be compared entry
  // by entry.
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) out << w->objectName() + "=" + l->text();
    // QAbstractButton is the common base of push buttons and check boxes, so one cast covers both.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << w->objectName() + "=" + b->text();
    // Text and placeholder share one entry, so a change in either is noticed. The empty path field
    // of a connection form gives "conn_tree_path_line_edit=|(Optional) E.g. Finance/Sales/Q4".
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << w->objectName() + "=" + e->text() + "|" + e->placeholderText();
  }
  return out;
}

}  // namespace

// Each slot builds its own top widget and form on the stack, so the tests share no state and can
// run alone or in any order. Most structural checks work on a widget that was never shown; tab
// order and geometry need a shown window, since focus and layout only settle there.
class TestExp2SourceForms : public QObject {
  Q_OBJECT

 private slots:
  void object_store_conn_form();
  void object_store_conn_tab_order_and_masking();
  void sql_source_conn_form();
  void sql_source_conn_layout();
  void sql_source_nav_form();
  void sql_source_nav_layout();
  void object_store_nav_form();
};

// Works from the outside in: the top widget, the outer grid with its two nested layouts, the field
// grid, the header row, then size policies, start values and texts. A change to the form usually
// has to be matched in more than one of these groups.
void TestExp2SourceForms::object_store_conn_form() {
  QWidget top;
  Ui_ObjectStoreConnForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_object_store_conn_dialog_base"));
  QCOMPARE(top.size(), QSize(492, 403));
  QCOMPARE(top.windowTitle(), QString("S3 Connection"));
  QCOMPARE(top.layout(), ui.gridLayout_2);
  QCOMPARE(ui.gridLayout_2->itemAtPosition(0, 0)->layout(), ui.horizontalLayout);
  QCOMPARE(ui.gridLayout_2->itemAtPosition(1, 0)->layout(), ui.gridLayout);
  // With both positions checked above, a count of 2 proves that the outer grid holds nothing else.
  QCOMPARE(ui.gridLayout_2->count(), 2);
  QCOMPARE(ui.gridLayout_2->objectName(), QString("gridLayout_2"));
  QCOMPARE(ui.gridLayout->objectName(), QString("gridLayout"));
  QCOMPARE(ui.horizontalLayout->objectName(), QString("horizontalLayout"));

  // One expected field of the inner grid. Row and column are its cell; the span is not listed
  // because the loop below expects 1 by 1 for every entry. The position in the list matters as
  // well, since it is matched against the order of top's children.
  struct Field {
    QWidget* widget;
    const char* name;
    const char* class_name;
    int row, column;
  };
  // In creation order.
  const QList<Field> fields{
      {ui.bucket_combo, "bucket_combo", "QComboBox", 9, 1},
      {ui.conn_tree_path_line_edit, "conn_tree_path_line_edit", "QLineEdit", 3, 1},
      {ui.region_label, "region_label", "QLabel", 0, 0},
      {ui.endpoint_url_line_edit, "endpoint_url_line_edit", "QLineEdit", 8, 1},
      {ui.aws_access_key_label, "aws_access_key_label", "QLabel", 4, 0},
      {ui.aws_secret_key_edit, "aws_secret_key_edit", "QLineEdit", 5, 1},
      {ui.aws_access_key_edit, "aws_access_key_edit", "QLineEdit", 4, 1},
      {ui.aws_secret_key_label, "aws_secret_key_label", "QLabel", 5, 0},
      {ui.conn_name_label, "conn_name_label", "QLabel", 1, 0},
      {ui.region_combo, "region_combo", "QComboBox", 0, 1},
      {ui.buket_label, "buket_label", "QLabel", 9, 0},
      {ui.aws_region_label, "aws_region_label", "QLabel", 7, 0},
      {ui.readonly_check, "readonly_check", "QCheckBox", 2, 1},
      {ui.aws_region_combo, "aws_region_combo", "QComboBox", 7, 1},
      {ui.conn_name_line_edit, "conn_name_line_edit", "QLineEdit", 1, 1},
      {ui.button_box, "button_box", "QDialogButtonBox", 11, 1},
      {ui.endpoint_url_label, "endpoint_url_label", "QLabel", 8, 0},
      {ui.conn_tree_path_label, "conn_tree_path_label", "QLabel", 3, 0},
      {ui.default_prefix_line_edit, "default_prefix_line_edit", "QLineEdit", 10, 1},
      {ui.default_prefix_label, "default_prefix_label", "QLabel", 10, 0},
  };
  for (const Field& f : fields) {
    QCOMPARE(f.widget->objectName(), QString(f.name));
    // The class name must match exactly, so replacing a field with a subclass that has its own
    // meta-object fails here even if it behaves the same.
    QCOMPARE(f.widget->metaObject()->className(), f.class_name);
    QCOMPARE(f.widget->parentWidget(), &top);
    // The parentheses keep the commas of the braced list from being taken as separators between
    // macro arguments. For bucket_combo the expected value is {9, 1, 1, 1}.
    QCOMPARE(cell(ui.gridLayout, f.widget), (QList<int>{f.row, f.column, 1, 1}));
  }
  // The table above has 20 entries, so an equal count means the grid has no item that the table
  // leaves out.
  QCOMPARE(ui.gridLayout->count(), 20);
  // The button box in row 11 makes 12 rows, counted from 0. The unused row 6 still counts.
  QCOMPARE(ui.gridLayout->rowCount(), 12);
  QCOMPARE(ui.gridLayout->columnCount(), 2);
  // Row 6 is unused in both columns, while the check box in row 2 and the button box in row 11
  // have no label to their left.
  QVERIFY(empty_cell(ui.gridLayout, 6, 0) && empty_cell(ui.gridLayout, 6, 1));
  QVERIFY(empty_cell(ui.gridLayout, 2, 0) && empty_cell(ui.gridLayout, 11, 0));
  // Creation order is the children's order.
  QList<QWidget*> created;
  // Only direct children are listed, so the inner widgets of combo boxes and of the button box
  // stay out, and the cast drops the layout objects. Calling raise() or lower() on a child would
  // change this order.
  for (QObject* o : top.children())
    if (auto* w = qobject_cast<QWidget*>(o)) created << w;
  // 20 fields plus the two header labels. QCOMPARE leaves the test on failure, so the indexed
  // reads below stay within the list.
  QCOMPARE(created.size(), 22);
  for (int i = 0; i < fields.size(); ++i) QCOMPARE(created[i], fields[i].widget);
  QCOMPARE(created[20], ui.conn_img_label);
  QCOMPARE(created[21], ui.conn_title_label);

  QCOMPARE(ui.horizontalLayout->count(), 3);
  QCOMPARE(ui.horizontalLayout->itemAt(0)->widget(), ui.conn_img_label);
  QCOMPARE(ui.horizontalLayout->itemAt(1)->widget(), ui.conn_title_label);
  QSpacerItem* spacer = ui.horizontalLayout->itemAt(2)->spacerItem();
  // spacerItem() returns null for a widget or a nested layout, so this must hold before the size
  // hint is read.
  QVERIFY(spacer);
  QCOMPARE(spacer->sizeHint(), QSize(40, 20));
  QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  QCOMPARE(policy(ui.buket_label), Policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.aws_region_combo), Policy(QSizePolicy::Expanding, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.conn_img_label), Policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.conn_title_label), Policy(QSizePolicy::Preferred, QSizePolicy::Fixed));

  // The bucket box starts with a single blank entry selected: the count is 1 while the current
  // text is empty. The two region boxes start with no entries at all.
  QVERIFY(ui.bucket_combo->isEditable());
  QCOMPARE(ui.bucket_combo->count(), 1);
  QCOMPARE(ui.bucket_combo->currentIndex(), 0);
  QCOMPARE(ui.bucket_combo->currentText(), QString());
  QVERIFY(!ui.region_combo->isEditable() && ui.region_combo->count() == 0);
  QVERIFY(!ui.aws_region_combo->isEditable() && ui.aws_region_combo->count() == 0);
  QVERIFY(!ui.readonly_check->isChecked());
  // The whole set of flags is compared, so an additional standard button fails just as a missing
  // one does.
  QCOMPARE(ui.button_box->standardButtons(), QDialogButtonBox::Cancel | QDialogButtonBox::Ok);

  // The check box can share this table with the labels because both classes expose a "text"
  // property. The image label's text is simply its own object name.
  const QList<std::pair<QWidget*, QString>> labels{
      {ui.conn_img_label, "conn_img_label"},
      {ui.conn_title_label, "S3 Connection"},
      {ui.region_label, "Cloud Region:"},
      {ui.conn_name_label, "Name:"},
      {ui.readonly_check, "Read-only connection"},
      {ui.conn_tree_path_label, "Navigation path:"},
      {ui.aws_access_key_label, "Access key ID:"},
      {ui.aws_secret_key_label, "Secret access key:"},
      {ui.aws_region_label, "AWS Region:"},
      {ui.endpoint_url_label, "Endpoint Url:"},
      {ui.buket_label, "Bucket:"},
      {ui.default_prefix_label, "S3 prefix:"},
  };
  // Reading through the property system avoids a cast per class. A widget without a "text"
  // property would give an empty string and fail.
  for (const auto& [w, text] : labels) QCOMPARE(w->property("text").toString(), text);
  QCOMPARE(ui.conn_tree_path_line_edit->placeholderText(), QString("(Optional) E.g. Finance/Sales/Q4"));
  QCOMPARE(ui.default_prefix_line_edit->placeholderText(), QString("(Optional) s3 folder path e.g. finance/"));

  // Running the translation step again must change nothing: title, texts and placeholders are
  // captured, retranslateUi runs, and the two lists have to be equal.
  const QStringList before = all_texts(&top);
  ui.retranslateUi(&top);
  QCOMPARE(all_texts(&top), before);
}

// Only the secret key is masked; Tab walks the fields in the form's order.
void TestExp2SourceForms::object_store_conn_tab_order_and_masking() {
  QWidget top;
  Ui_ObjectStoreConnForm ui;
  ui.setupUi(&top);
  // The loop below checks the other five named line edits for normal echo, so masking one of those
  // fails as well.
  QCOMPARE(ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
  for (QLineEdit* e : {ui.conn_name_line_edit, ui.conn_tree_path_line_edit, ui.aws_access_key_edit,
                       ui.endpoint_url_line_edit, ui.default_prefix_line_edit})
    QCOMPARE(e->echoMode(), QLineEdit::Normal);
  ui.aws_secret_key_edit->setText("s3cr3t");
  // The mask character depends on the style, so the expected text is built from whatever character
  // is displayed first: six characters typed, six copies shown.
  QCOMPARE(ui.aws_secret_key_edit->displayText(), QString(6, ui.aws_secret_key_edit->displayText().at(0)));
  QVERIFY(ui.aws_secret_key_edit->displayText() != "s3cr3t");

  top.show();
  // Without an active window the key presses in tab_visits would have no focused widget to go to.
  QVERIFY(QTest::qWaitForWindowActive(&top));
  // Seven presses from the region box. The order is not simply the row order: bucket_combo in row
  // 9 comes straight after aws_region_combo in row 7, with endpoint_url_line_edit in row 8 not
  // visited between them.
  QCOMPARE(tab_visits(&top, ui.region_combo, 7),
           (QStringList{"conn_name_line_edit", "readonly_check", "conn_tree_path_line_edit", "aws_access_key_edit",
                        "aws_secret_key_edit", "aws_region_combo", "bucket_combo"}));
}

// Follows the same pattern as object_store_conn_form, but the outer layout is a vertical box
// ending in a spacer, and the header labels are created before the fields.
void TestExp2SourceForms::sql_source_conn_form() {
  QWidget top;
  Ui_SqlSourceConnForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_sql_source_conn_dialog_base"));
  QCOMPARE(top.size(), QSize(440, 180));
  QCOMPARE(top.windowTitle(), QString("Relational Database Connection"));
  QCOMPARE(top.layout(), ui.verticalLayout);
  QCOMPARE(ui.verticalLayout->count(), 3);
  QCOMPARE(ui.verticalLayout->itemAt(0)->layout(), ui.horizontalLayout);
  QCOMPARE(ui.verticalLayout->itemAt(1)->layout(), ui.gridLayout);
  QSpacerItem* bottom = ui.verticalLayout->itemAt(2)->spacerItem();
  QVERIFY(bottom);
  QCOMPARE(bottom->sizeHint(), QSize(20, 40));
  // The expanding policy makes this spacer take the spare height; sql_source_conn_layout checks
  // the effect on a real window.
  QCOMPARE(bottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.horizontalLayout->count(), 3);
  QCOMPARE(ui.horizontalLayout->itemAt(0)->widget(), ui.conn_img_label);
  QCOMPARE(ui.horizontalLayout->itemAt(1)->widget(), ui.conn_title_label);
  QCOMPARE(ui.horizontalLayout->itemAt(2)->spacerItem()->sizeHint(), QSize(40, 20));
  // The list type is spelled out because box and grid layout pointers differ in type, and a bare
  // braced list could not be deduced.
  for (QLayout* l : QList<QLayout*>{ui.verticalLayout, ui.horizontalLayout, ui.gridLayout})
    QVERIFY(!l->objectName().isEmpty());
  QCOMPARE(ui.verticalLayout->objectName(), QString("verticalLayout"));
  QCOMPARE(ui.horizontalLayout->objectName(), QString("horizontalLayout"));
  QCOMPARE(ui.gridLayout->objectName(), QString("gridLayout"));

  // One expected field of the grid, listed in creation order; the span is again expected to be 1
  // by 1.
  struct Field {
    QWidget* widget;
    const char* name;
    int row, column;
  };
  const QList<Field> fields{
      {ui.conn_tree_path_label, "conn_tree_path_label", 3, 0},
      {ui.conn_tree_path_line_edit, "conn_tree_path_line_edit", 3, 1},
      {ui.readonly_check, "readonly_check", 2, 1},
      {ui.conn_name_line_edit, "conn_name_line_edit", 1, 1},
      {ui.region_label, "region_label", 0, 0},
      {ui.region_combo, "region_combo", 0, 1},
      {ui.conn_name_label, "conn_name_label", 1, 0},
  };
  QList<QWidget*> created;
  for (QObject* o : top.children())
    if (auto* w = qobject_cast<QWidget*>(o)) created << w;
  // Two header labels plus seven fields.
  QCOMPARE(created.size(), 9);
  QCOMPARE(created[0], ui.conn_img_label);
  QCOMPARE(created[1], ui.conn_title_label);
  for (int i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    // The offset of 2 skips the header labels, so fields[0] is matched with created[2].
    QCOMPARE(created[i + 2], f.widget);
    QCOMPARE(f.widget->objectName(), QString(f.name));
    QCOMPARE(cell(ui.gridLayout, f.widget), (QList<int>{f.row, f.column, 1, 1}));
  }
  // Rows 0 to 3 are taken, which leaves row 4 as the first free one; sql_source_conn_layout adds
  // its password row there.
  QCOMPARE(ui.gridLayout->rowCount(), 4);
  QVERIFY(empty_cell(ui.gridLayout, 2, 0));
  QCOMPARE(policy(ui.conn_img_label), Policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.conn_title_label), Policy(QSizePolicy::Preferred, QSizePolicy::Fixed));

  // Both header labels carry their object names as text here, unlike the object storage form,
  // whose title label reads "S3 Connection".
  QCOMPARE(ui.conn_img_label->text(), QString("conn_img_label"));
  QCOMPARE(ui.conn_title_label->text(), QString("conn_title_label"));
  QCOMPARE(ui.conn_tree_path_label->text(), QString("Navigation path:"));
  QCOMPARE(ui.conn_tree_path_line_edit->placeholderText(), QString("(Optional) E.g. Finance/Sales/Q4"));
  QCOMPARE(ui.readonly_check->text(), QString("Read-only connection"));
  QCOMPARE(ui.region_label->text(), QString("Cloud Region:"));
  QCOMPARE(ui.conn_name_label->text(), QString("Name:"));
  QVERIFY(!ui.region_combo->isEditable() && ui.region_combo->count() == 0);
  QVERIFY(!ui.readonly_check->isChecked());
  QVERIFY(ui.conn_name_line_edit->text().isEmpty() && ui.conn_tree_path_line_edit->text().isEmpty());
  QCOMPARE(ui.conn_name_line_edit->echoMode(), QLineEdit::Normal);
  QCOMPARE(ui.conn_tree_path_line_edit->echoMode(), QLineEdit::Normal);

  const QStringList before = all_texts(&top);
  ui.retranslateUi(&top);
  QCOMPARE(all_texts(&top), before);
}

// Tab order; the dialog's own rows go below the form's; extra height goes to the bottom spacer and extra width
// to the header's spacer.
void TestExp2SourceForms::sql_source_conn_layout() {
  QWidget top;
  Ui_SqlSourceConnForm ui;
  ui.setupUi(&top);
  top.show();
  QVERIFY(QTest::qWaitForWindowActive(&top));
  // Three presses from the region box reach the remaining three fields of the form.
  QCOMPARE(tab_visits(&top, ui.region_combo, 3),
           (QStringList{"conn_name_line_edit", "readonly_check", "conn_tree_path_line_edit"}));

  auto* password = new QLineEdit(&top);
  // Row 4 lies directly below the form's last row, so the added fields line up with the existing
  // label and editor columns.
  ui.gridLayout->addWidget(new QLabel("Password:", &top), 4, 0, Qt::AlignLeft);
  ui.gridLayout->addWidget(password, 4, 1);
  top.resize(900, 600);
  // The new row and the new size are laid out through events, so the check is retried while the
  // event loop runs. The plain comparisons below rely on this wait.
  QTRY_VERIFY(password->y() > ui.conn_tree_path_line_edit->y());
  // At 600 pixels of height the header labels must still be exactly as tall as their size hints,
  // so the header row took none of the extra height.
  QCOMPARE(ui.conn_img_label->height(), ui.conn_img_label->sizeHint().height());
  QCOMPARE(ui.conn_title_label->height(), ui.conn_title_label->sizeHint().height());
  // The title has to end before x = 860, which leaves room on the right for the header's spacer
  // with its 40 pixel hint.
  QVERIFY(ui.conn_title_label->geometry().right() < 900 - 40);
  // Even the added last row ends above y = 300, in the upper half of the window, so the surplus
  // height went below the fields.
  QVERIFY(password->geometry().bottom() < 600 / 2);
}

// Checks the four stacked parts of the area from top to bottom: header row, editor, button row and
// bottom widget, then the creation order, size limits and start texts.
void TestExp2SourceForms::sql_source_nav_form() {
  QWidget top;
  Ui_SqlSourceNavForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_sql_source_nav_widget"));
  QCOMPARE(top.size(), QSize(340, 204));
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(top.layout(), ui.verticalLayout);
  QCOMPARE(ui.verticalLayout->count(), 4);
  QCOMPARE(ui.verticalLayout->itemAt(0)->layout(), ui.horizontalLayout_2);
  QCOMPARE(ui.verticalLayout->itemAt(1)->widget(), ui.sql_query_text_edit);
  QCOMPARE(ui.verticalLayout->itemAt(2)->layout(), ui.horizontalLayout);
  QCOMPARE(ui.verticalLayout->itemAt(3)->widget(), ui.bottom_spacer_widget);
  // This spacer sits inside a widget of its own, so it can be shown or hidden like any widget, and
  // it takes no space while hidden.
  QCOMPARE(ui.bottom_spacer_widget->layout(), ui.verticalLayout_2);
  QCOMPARE(ui.verticalLayout_2->count(), 1);
  QCOMPARE(ui.verticalLayout_2->itemAt(0)->spacerItem()->sizeHint(), QSize(20, 40));
  QCOMPARE(ui.verticalLayout_2->itemAt(0)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  // Style defaults everywhere, the bottom widget's layout included.
  QStyle* style = top.style();
  // Margins are compared with the style's own metric rather than a number, since they vary by
  // platform. The widget is passed along because a style may answer differently for a child than
  // for a window.
  QCOMPARE(ui.verticalLayout_2->contentsMargins().left(),
           style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, ui.bottom_spacer_widget));
  QCOMPARE(ui.verticalLayout->contentsMargins().left(), style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &top));
  const QList<std::pair<QLayout*, QString>> layouts{{ui.verticalLayout, "verticalLayout"},
                                                    {ui.horizontalLayout_2, "horizontalLayout_2"},
                                                    {ui.horizontalLayout, "horizontalLayout"},
                                                    {ui.verticalLayout_2, "verticalLayout_2"}};
  for (const auto& [l, name] : layouts) QCOMPARE(l->objectName(), name);

  QCOMPARE(ui.horizontalLayout_2->count(), 3);
  QCOMPARE(ui.horizontalLayout_2->itemAt(0)->widget(), ui.header_label);
  QCOMPARE(ui.horizontalLayout_2->itemAt(1)->widget(), ui.destination_table_edit);
  QCOMPARE(ui.horizontalLayout_2->itemAt(2)->spacerItem()->sizeHint(), QSize(10, 20));
  QCOMPARE(ui.horizontalLayout->count(), 3);
  QCOMPARE(ui.horizontalLayout->itemAt(0)->widget(), ui.run_query_button);
  QCOMPARE(ui.horizontalLayout->itemAt(1)->widget(), ui.search_tables_button);
  QCOMPARE(ui.horizontalLayout->itemAt(2)->spacerItem()->sizeHint(), QSize(40, 20));

  const QList<std::pair<QWidget*, QString>> widgets{{ui.header_label, "header_label"},
                                                    {ui.destination_table_edit, "destination_table_edit"},
                                                    {ui.sql_query_text_edit, "sql_query_text_edit"},
                                                    {ui.run_query_button, "run_query_button"},
                                                    {ui.search_tables_button, "search_tables_button"},
                                                    {ui.bottom_spacer_widget, "bottom_spacer_widget"}};
  QList<QWidget*> created;
  for (QObject* o : top.children())
    if (auto* w = qobject_cast<QWidget*>(o)) created << w;
  // The size is compared before the loop so that both lists can be read with the same index.
  QCOMPARE(created.size(), widgets.size());
  for (int i = 0; i < widgets.size(); ++i) {
    QCOMPARE(created[i], widgets[i].first);
    QCOMPARE(widgets[i].first->objectName(), widgets[i].second);
  }
  QCOMPARE(ui.sql_query_text_edit->metaObject()->className(), "QTextEdit");
  QCOMPARE(policy(ui.header_label), Policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.destination_table_edit), Policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.run_query_button), Policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.search_tables_button), Policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(ui.destination_table_edit->minimumSize(), QSize(250, 0));
  // The width may range from 250 to 350. QWIDGETSIZE_MAX means no explicit height limit; the fixed
  // vertical policy is what holds the height.
  QCOMPARE(ui.destination_table_edit->maximumSize(), QSize(350, QWIDGETSIZE_MAX));

  QCOMPARE(ui.header_label->text(), QString("Header"));
  QCOMPARE(ui.run_query_button->text(), QString("Run Query"));
  QCOMPARE(ui.search_tables_button->text(), QString("Search Tables"));
  // Only the presence of an icon is checked, not its picture.
  QVERIFY(!ui.run_query_button->icon().isNull());
  QVERIFY(!ui.search_tables_button->icon().isNull());
  QVERIFY(ui.destination_table_edit->text().isEmpty());
  QVERIFY(ui.sql_query_text_edit->toPlainText().isEmpty());

  // A header text set at run time has to survive retranslateUi, so the form must not set that
  // label there. The title and button texts are set again to the same values.
  ui.header_label->setText("Tables of sales");
  ui.retranslateUi(&top);
  QCOMPARE(ui.header_label->text(), QString("Tables of sales"));
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(ui.run_query_button->text(), QString("Run Query"));
}

// Widths stay capped and the rows keep to the left and the top; with the editor hidden the bottom widget takes
// the free height.
void TestExp2SourceForms::sql_source_nav_layout() {
  QWidget top;
  Ui_SqlSourceNavForm ui;
  ui.setupUi(&top);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  top.resize(1400, 700);
  // Waits until the layout has reacted to the resize; the geometry checks below are read once and
  // depend on it.
  QTRY_VERIFY(ui.bottom_spacer_widget->height() > 100);
  QVERIFY(ui.destination_table_edit->width() >= 250 && ui.destination_table_edit->width() <= 350);
  QCOMPARE(ui.destination_table_edit->height(), ui.destination_table_edit->sizeHint().height());
  // With a fixed policy in both directions the size stays equal to the hint, however large the
  // window is.
  QCOMPARE(ui.header_label->size(), ui.header_label->sizeHint());
  QCOMPARE(ui.run_query_button->size(), ui.run_query_button->sizeHint());
  QCOMPARE(ui.search_tables_button->size(), ui.search_tables_button->sizeHint());
  // The right edge of the last button stays left of x = 700, so the row is packed to the left and
  // its spacer takes the rest.
  QVERIFY(ui.search_tables_button->geometry().right() < 1400 / 2);
  QVERIFY(ui.sql_query_text_edit->height() > 100 && ui.bottom_spacer_widget->height() > 100);

  // A hidden widget leaves the layout, so the editor's share passes to the bottom widget, which
  // must then exceed 500 of the 700 pixels.
  ui.sql_query_text_edit->hide();
  QTRY_VERIFY(ui.bottom_spacer_widget->height() > 500);
  // The button row ends above y = 150 and the table name field starts above y = 50, so the rows
  // moved up and did not spread out.
  QVERIFY(ui.run_query_button->geometry().bottom() < 150);
  QVERIFY(ui.destination_table_edit->y() < 50);

  top.resize(300, 300);
  // The narrow request squeezes the field from its wider size to its minimum of 250 and no
  // further.
  QTRY_COMPARE(ui.destination_table_edit->width(), 250);
}

void TestExp2SourceForms::object_store_nav_form() {
  QWidget top;
  Ui_ObjectStoreNavForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_object_store_nav_widget"));
  QCOMPARE(top.size(), QSize(482, 108));
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(top.layout(), ui.explorer_object_store_nav_vl);
  QCOMPARE(ui.explorer_object_store_nav_vl->objectName(), QString("explorer_object_store_nav_vl"));
  QCOMPARE(ui.explorer_object_store_nav_vl->count(), 1);
  QCOMPARE(ui.explorer_object_store_nav_vl->itemAt(0)->widget(), ui.loading_label);
  QCOMPARE(ui.loading_label->objectName(), QString("loading_label"));
  QCOMPARE(ui.loading_label->parentWidget(), &top);
  QCOMPARE(ui.loading_label->text(), QString("Loading..."));
  QCOMPARE(ui.loading_label->alignment(), Qt::AlignCenter);
  QCOMPARE(policy(ui.loading_label), Policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
  // The left and right margins come from the style while the top and bottom ones are 0, so the
  // content uses the full height.
  const int side = top.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &top);
  QCOMPARE(ui.explorer_object_store_nav_vl->contentsMargins(),
           QMargins(side, 0, top.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &top), 0));

  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  top.resize(800, 400);
  // The expected width subtracts the left margin twice, which relies on the style having equal
  // left and right margins. The height is the full 400.
  QTRY_COMPARE(ui.loading_label->geometry(), QRect(side, 0, 800 - 2 * side, 400));

  auto* tree = new QLabel("tree", &top);
  // A widget added later has to land below the loading label, as the vertical layout appends at
  // the end.
  ui.explorer_object_store_nav_vl->addWidget(tree);
  QTRY_VERIFY(tree->y() > ui.loading_label->y());

  ui.retranslateUi(&top);
  QCOMPARE(ui.loading_label->text(), QString("Loading..."));
  QCOMPARE(top.windowTitle(), QString("Form"));
}

QTEST_MAIN(TestExp2SourceForms)
#include "tst_exp2_source_forms.moc"
