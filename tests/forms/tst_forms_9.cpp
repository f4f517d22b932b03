/*
 * Builds three forms on stack hosts and compares object trees, texts, geometry and behaviour with
 * literal tables. Every test starts with its own host and setupUi, then works through the public
 * form members instead of searching by name. named_children flattens a tree into a name-to-class
 * map for the name tests, and grid_cell turns a widget into its grid position. Tests that change
 * texts call retranslateUi afterwards to show that it overwrites nothing. Geometry that depends on
 * stretching is read once the host is shown.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "forms/form_classes.h"

// The welcome page, the file-transfer panel and the about box: what their controllers reach by object name,
// the fixed texts and sizes, and the layout rules the pages depend on.

namespace {

// The object names and classes below a top widget, for comparison against the expected table.
QMap<QString, QString> named_children(const QObject* top) {
  // Keyed by name, so two objects sharing a name leave one entry, and the comparison does not
  // depend on creation order. The top widget itself is not included.
  QMap<QString, QString> out;
  for (const QObject* o : top->findChildren<QObject*>()) {
    // className is the exact class, so a subclass in place of, say, a QLabel would show up as a
    // difference. Unnamed objects and Qt's own helpers, whose names start with "qt_", are skipped.
    if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
      out.insert(o->objectName(), o->metaObject()->className());
  }
  return out;
}

// Row and column of a widget inside a grid layout, or (-1, -1).
QPair<int, int> grid_cell(QGridLayout* grid, QWidget* w) {
  // indexOf looks at the grid's own items, so a widget inside a nested layout counts as absent.
  const int idx = grid->indexOf(w);
  if (idx < 0) return {-1, -1};
  int row = 0, col = 0, rs = 0, cs = 0;
  grid->getItemPosition(idx, &row, &col, &rs, &cs);
  return {row, col};
}

}  // namespace

class TestForms9 : public QObject {
  Q_OBJECT

 private slots:
  void welcome_names_and_kinds();
  void welcome_texts_and_sizes();
  void welcome_content_stays_centred_and_fixed();
  void welcome_start_box_fits_button();
  void transfer_names_texts_and_grid();
  void transfer_layout_rules();
  void about_names_texts_and_sizes();
  void about_links_are_local();
  void about_ok_accepts_and_retranslate_keeps_texts();
};

void TestForms9::welcome_names_and_kinds() {
  // The host owns the widgets and ui merely points to them. Declared after top, ui goes away
  // first, so its pointers never outlive the widgets. The other tests keep this order.
  QWidget top;
  Ui_WelcomeForm ui;
  ui.setupUi(&top);

  // The first column's container is spelled expore_title_widget while its labels begin with
  // explore_. That is why the container is listed here and the loop below for containers has four
  // columns, not five.
  QMap<QString, QString> expected{
      {"center_vl", "QVBoxLayout"},
      {"welcome_layout_widget", "QWidget"},
      {"welcome_layout_widget_vl", "QVBoxLayout"},
      {"welcome_contents_widget", "QWidget"},
      {"welcome_contents_widget_vl", "QVBoxLayout"},
      {"title_widget", "QWidget"},
      {"title_widget_vl", "QVBoxLayout"},
      {"title_label", "QLabel"},
      {"titles_holder_widget", "QWidget"},
      {"titles_holder_widget_hl", "QHBoxLayout"},
      {"expore_title_widget", "QWidget"},
      {"expore_title_widget_vl", "QVBoxLayout"},
      {"start_exploring_placeholder_widget", "QWidget"},
      {"verticalLayout", "QVBoxLayout"},
      {"starting_up_label", "QLabel"},
      {"start_exploring_button", "QPushButton"},
  };
  for (const QString col : {"analyze", "prepare", "model", "deploy"}) {
    expected.insert(col + "_title_widget", "QWidget");
    expected.insert(col + "_title_widget_vl", "QVBoxLayout");
  }
  for (const QString col : {"explore", "analyze", "prepare", "model", "deploy"})
    for (int i = 1; i <= 3; ++i) expected.insert(QString("%1_label_%2").arg(col).arg(i), "QLabel");
  // Guards the expected table itself: 16 fixed entries, 4 x 2 for the containers and 5 x 3 for the
  // labels make 39. A duplicate key would lower the count.
  QCOMPARE(expected.size(), 39);
  QCOMPARE(named_children(&top), expected);

  // Members point at the objects of the same name.
  QCOMPARE(ui.start_exploring_button->objectName(), QString("start_exploring_button"));
  QCOMPARE(ui.expore_title_widget_vl->objectName(), QString("expore_title_widget_vl"));
  QCOMPARE(ui.deploy_label_3->objectName(), QString("deploy_label_3"));

  // Column order in the row, and the order picture, title, description inside each column.
  const QStringList columns{"expore_title_widget", "analyze_title_widget", "prepare_title_widget", "model_title_widget",
                            "deploy_title_widget"};
  for (int i = 0; i < columns.size(); ++i) {
    // The item index doubles as the column number, so a spacer placed between the columns would
    // yield a null widget and fail the next check.
    auto* col = qobject_cast<QWidget*>(ui.titles_holder_widget_hl->itemAt(i)->widget());
    QVERIFY(col);
    QCOMPARE(col->objectName(), columns[i]);
    auto* vl = qobject_cast<QVBoxLayout*>(col->layout());
    QCOMPARE(vl->count(), 3);
    QCOMPARE(vl->contentsMargins(), QMargins(0, 0, 0, 0));
    for (int j = 0; j < 3; ++j)
      QVERIFY(vl->itemAt(j)->widget()->objectName().endsWith(QString("_label_%1").arg(j + 1)));
  }
  // An empty alignment lets the item fill its cell, while HCenter with Top keeps it at its
  // preferred size at the top. The first and last columns have the latter, the second column the
  // former.
  QCOMPARE(ui.titles_holder_widget_hl->itemAt(0)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  QCOMPARE(ui.titles_holder_widget_hl->itemAt(1)->alignment(), Qt::Alignment());
  QCOMPARE(ui.titles_holder_widget_hl->itemAt(4)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  QCOMPARE(ui.deploy_title_widget_vl->itemAt(2)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  QCOMPARE(ui.prepare_title_widget_vl->itemAt(2)->alignment(), Qt::Alignment(Qt::AlignHCenter));
}

void TestForms9::welcome_texts_and_sizes() {
  QWidget top;
  Ui_WelcomeForm ui;
  ui.setupUi(&top);

  QCOMPARE(top.objectName(), QString("welcome_widget"));
  QCOMPARE(top.size(), QSize(1399, 795));
  QCOMPARE(top.windowTitle(), QString("Welcome"));

  const QList<QPair<QLabel*, QString>> titles{{ui.explore_label_2, "Explore"},
                                              {ui.analyze_label_2, "Analyze"},
                                              {ui.prepare_label_2, "Prepare"},
                                              {ui.model_label_2, "Model"},
                                              {ui.deploy_label_2, "Deploy"}};
  for (const auto& [label, text] : titles) {
    QCOMPARE(label->text(), text);
    QCOMPARE(label->maximumHeight(), 40);
    QCOMPARE(label->alignment(), Qt::AlignBottom | Qt::AlignHCenter);
  }
  QCOMPARE(ui.explore_label_3->text(), QString("Data lakes, warehouses, databases and the files on your computer"));
  QCOMPARE(ui.prepare_label_3->text(), QString("Data with clicks, with \nSQL, your own code\nor with GPT"));
  QCOMPARE(ui.deploy_label_3->text(), QString("Models and\ndata pipelines\ninto production"));
  QVERIFY(ui.model_label_3->wordWrap());
  QCOMPARE(ui.explore_label_3->minimumSize(), QSize(190, 55));
  // Minimum and maximum together fix the height at 55 and let the width range from 180 to 190.
  QCOMPARE(ui.model_label_3->minimumSize(), QSize(180, 55));
  QCOMPARE(ui.model_label_3->maximumSize(), QSize(190, 55));
  QCOMPARE(ui.analyze_label_1->size(), QSize(90, 90));
  QCOMPARE(ui.analyze_label_1->text(), QString());
  QCOMPARE(ui.starting_up_label->text(), QString("Loading..."));
  QCOMPARE(ui.start_exploring_button->text(), QString("Start Exploring"));
  QVERIFY(!ui.start_exploring_button->isFlat());
  QVERIFY(ui.start_exploring_button->styleSheet().contains("border-radius: 10px;"));
  QVERIFY(ui.start_exploring_button->styleSheet().contains("QPushButton:hover"));
  // A QWidget selector also applies to the widgets inside, so the background picture would be
  // repeated in them. The sheet on welcome_contents_widget resets border-image to none for its own
  // subtree.
  QCOMPARE(ui.welcome_layout_widget->styleSheet(),
           QString("QWidget { border-image: url(:/rc/img/welcome/bg.png) 0 0 0 0 stretch stretch; }"));
  QCOMPARE(ui.welcome_contents_widget->styleSheet(), QString("QWidget { border-image: none; }\n"));

  // Texts are set once: retranslating after a controller changed them keeps the controller's texts.
  ui.starting_up_label->setText("Almost there");
  ui.retranslateUi(&top);
  QCOMPARE(ui.starting_up_label->text(), QString("Almost there"));
  QCOMPARE(ui.explore_label_2->text(), QString("Explore"));
}

void TestForms9::welcome_content_stays_centred_and_fixed() {
  QWidget top;
  Ui_WelcomeForm ui;
  ui.setupUi(&top);
  // The first size is the one the form is built with; the second shows that the contents do not
  // grow with the page.
  for (const QSize s : {QSize(1399, 795), QSize(1800, 1000)}) {
    top.resize(s);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // The outer layout goes first: it gives welcome_layout_widget its size, and the inner layout
    // can centre the contents only in a widget that already has it.
    top.layout()->activate();
    ui.welcome_layout_widget->layout()->activate();
    QCOMPARE(ui.welcome_layout_widget->size(), s);  // the background widget fills the page
    QCOMPARE(ui.welcome_contents_widget->size(), QSize(1046, 610));
    const QRect inner = ui.welcome_contents_widget->geometry();
    const QPoint centre = ui.welcome_layout_widget->rect().center();
    // One pixel of slack covers odd remainders: 1399 - 1046 = 353 cannot be halved evenly, nor can
    // 795 - 610 = 185. At 1800 x 1000 the remainders 754 and 390 are even.
    QVERIFY2(qAbs(inner.center().x() - centre.x()) <= 1, qPrintable(QString::number(inner.center().x())));
    QVERIFY(qAbs(inner.center().y() - centre.y()) <= 1);
  }
}

void TestForms9::welcome_start_box_fits_button() {
  QWidget top;
  Ui_WelcomeForm ui;
  ui.setupUi(&top);
  // A hidden widget takes no room in a layout, so with the loading label gone the button gets the
  // whole inner area.
  ui.starting_up_label->hide();
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  ui.start_exploring_placeholder_widget->layout()->activate();
  QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(5, 5, 5, 5));
  QCOMPARE(ui.start_exploring_placeholder_widget->size(), QSize(220, 60));
  // The margins of 5 on each side turn the 220 x 60 box into 210 x 50 for the button, starting at
  // (5, 5).
  QCOMPARE(ui.start_exploring_button->geometry(), QRect(5, 5, 210, 50));
}

void TestForms9::transfer_names_texts_and_grid() {
  QWidget top;
  Ui_FileTransferWidgetBase ui;
  ui.setupUi(&top);

  const QMap<QString, QString> expected{
      {"verticalLayout_2", "QVBoxLayout"},      {"verticalLayout", "QVBoxLayout"},
      {"horizontalLayout_1", "QHBoxLayout"},    {"gridLayout", "QGridLayout"},
      {"source_header_label", "QLabel"},        {"source_label", "QLabel"},
      {"target_header_label", "QLabel"},        {"target_label", "QLabel"},
      {"total_files_header_label", "QLabel"},   {"total_files_label", "QLabel"},
      {"total_size_header_label", "QLabel"},    {"total_size_label", "QLabel"},
      {"start_transfer_button", "QPushButton"}, {"horizontalLayout_2", "QHBoxLayout"},
      {"file_transfer_tree_view", "QTreeView"}, {"horizontalLayout_6", "QHBoxLayout"},
  };
  QMap<QString, QString> found = named_children(&top);
  // The tree view's own header and viewport are not form members.
  for (auto it = found.begin(); it != found.end();) it = expected.contains(it.key()) ? std::next(it) : found.erase(it);
  // A missing name or a different class still fails here. Names unknown to the table were dropped
  // by the loop, in contrast to the welcome test, which compares the full set.
  QCOMPARE(found, expected);

  QCOMPARE(top.objectName(), QString("FileTransferWidgetBase"));
  QCOMPARE(top.size(), QSize(800, 595));
  QCOMPARE(top.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(top.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(top.windowTitle(), QString("Form"));

  const QList<std::tuple<QWidget*, int, int, QString>> cells{
      {ui.source_header_label, 1, 0, "Source:"},           {ui.source_label, 1, 1, ""},
      {ui.target_header_label, 6, 0, "Target:"},           {ui.target_label, 6, 1, ""},
      {ui.total_files_header_label, 8, 0, "Total Files:"}, {ui.total_files_label, 8, 1, ""},
      {ui.total_size_header_label, 9, 0, "Total Size:"},   {ui.total_size_label, 9, 1, ""},
      {ui.start_transfer_button, 10, 1, "Start Transfer"},
  };
  for (const auto& [w, row, col, text] : cells) {
    QCOMPARE(grid_cell(ui.gridLayout, w), qMakePair(row, col));
    // Anything that is not a QLabel is read as a QPushButton, so a row for another widget class
    // would need its own way of getting the text.
    const QString shown =
        qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QPushButton*>(w)->text();
    QCOMPARE(shown, text);
  }
  // The button stands under the values, and the cell under the captions stays empty.
  QCOMPARE(ui.gridLayout->itemAtPosition(10, 0), nullptr);

  // Texts the tab writes survive a retranslation.
  ui.source_label->setText("bucket/a.csv");
  ui.start_transfer_button->setText("Done");
  ui.retranslateUi(&top);
  QCOMPARE(ui.source_label->text(), QString("bucket/a.csv"));
  QCOMPARE(ui.start_transfer_button->text(), QString("Done"));
}

void TestForms9::transfer_layout_rules() {
  QWidget top;
  Ui_FileTransferWidgetBase ui;
  ui.setupUi(&top);
  QCOMPARE(ui.gridLayout->horizontalSpacing(), 50);
  QCOMPARE(ui.gridLayout->contentsMargins().right(), 0);
  QCOMPARE(ui.verticalLayout->spacing(), 0);
  QCOMPARE(ui.verticalLayout->contentsMargins().bottom(), 0);
  QCOMPARE(ui.verticalLayout->sizeConstraint(), QLayout::SetMaximumSize);
  QCOMPARE(ui.horizontalLayout_2->contentsMargins().top(), 20);
  QCOMPARE(ui.source_label->minimumWidth(), 300);
  QCOMPARE(ui.verticalLayout->itemAt(0)->layout(), ui.horizontalLayout_1);
  QCOMPARE(ui.verticalLayout->itemAt(1)->layout(), ui.horizontalLayout_2);
  QCOMPARE(ui.verticalLayout->itemAt(2)->layout(), ui.horizontalLayout_6);
  QVERIFY(ui.horizontalLayout_1->itemAt(1)->spacerItem());

  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  // The value column stays at least 300 wide while empty; the button is focused before the tree view.
  QVERIFY(ui.source_label->width() >= 300);
  // The button starts in the value column, so its left edge lies past the caption by at least the
  // horizontal spacing of 50 set on the grid.
  QVERIFY(ui.start_transfer_button->x() >= ui.total_size_header_label->x() + ui.total_size_header_label->width() + 50);
  ui.start_transfer_button->setFocus();
  QWidget* next = ui.start_transfer_button;
  do {
    // The walk steps over whatever lies between and stops at the tree view, at one of its inner
    // widgets, or back at the button. The last condition keeps it from going round the ring
    // forever.
    next = next->nextInFocusChain();
  } while (next != ui.file_transfer_tree_view && next != ui.start_transfer_button &&
           !ui.file_transfer_tree_view->isAncestorOf(next));
  QVERIFY(next == ui.file_transfer_tree_view || ui.file_transfer_tree_view->isAncestorOf(next));
}

void TestForms9::about_names_texts_and_sizes() {
  QDialog dlg;
  Ui_about_dialog ui;
  ui.setupUi(&dlg);

  const QMap<QString, QString> expected{
      {"verticalLayout", "QVBoxLayout"},
      {"top_horizontal_layout", "QHBoxLayout"},
      {"head_img_vertica_layout", "QVBoxLayout"},
      {"header_img_label", "QLabel"},
      {"summary_vertical_layout", "QVBoxLayout"},
      {"header_label", "QLabel"},
      {"summary_label_2", "QLabel"},
      {"buttonBox", "QDialogButtonBox"},
  };
  QMap<QString, QString> found = named_children(&dlg);
  for (auto it = found.begin(); it != found.end();) it = expected.contains(it.key()) ? std::next(it) : found.erase(it);
  QCOMPARE(found, expected);

  QCOMPARE(dlg.objectName(), QString("about_dialog"));
  QCOMPARE(dlg.size(), QSize(454, 264));
  QCOMPARE(dlg.windowTitle(), QString("About Tavrix AI"));
  QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(20, 20, 15, 20));
  QCOMPARE(ui.head_img_vertica_layout->contentsMargins().right(), 5);
  QCOMPARE(ui.head_img_vertica_layout->contentsMargins().bottom(), 10);
  // The form sets a text and no picture. A QLabel shows one or the other, so setting a pixmap
  // later replaces this text.
  QCOMPARE(ui.header_img_label->text(), QString("header_img"));
  QVERIFY(ui.header_img_label->pixmap().isNull());
  QCOMPARE(ui.header_label->text(), QString("About tavrix"));
  QCOMPARE(ui.header_label->font().pointSize(), 14);
  QCOMPARE(ui.header_label->textInteractionFlags(), Qt::TextInteractionFlags(Qt::TextSelectableByMouse));
  QCOMPARE(ui.header_label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.summary_label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  QVERIFY(!ui.summary_label_2->wordWrap());
  // With this on, the label opens a clicked link itself and does not emit linkActivated.
  QVERIFY(ui.summary_label_2->openExternalLinks());
  const int links_idx = ui.verticalLayout->indexOf(ui.summary_label_2);
  QCOMPARE(links_idx, 2);
  QCOMPARE(ui.verticalLayout->itemAt(links_idx)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  QCOMPARE(ui.verticalLayout->itemAt(1)->spacerItem()->sizeHint(), QSize(5, 5));
  QCOMPARE(ui.verticalLayout->itemAt(3)->spacerItem()->sizeHint(), QSize(20, 20));
  QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
}

void TestForms9::about_links_are_local() {
  QDialog dlg;
  Ui_about_dialog ui;
  ui.setupUi(&dlg);
  // Parsing the HTML gives paragraphs as blocks and runs of one format as fragments, so the checks
  // follow the structure and not the exact markup.
  QTextDocument doc;
  doc.setHtml(ui.summary_label_2->text());
  QVERIFY(Qt::mightBeRichText(ui.summary_label_2->text()));

  // Three centred lines of one, five and one links, the middle ones separated by " | ".
  const QList<QStringList> expected{{"Visit tavrix.example"},
                                    {"Report Issue", "Request Feature", "Feedback", "Other Questions", "Support"},
                                    {"View Tavrix AI and other open source licenses"}};
  QCOMPARE(doc.blockCount(), 3);
  for (int b = 0; b < 3; ++b) {
    const QTextBlock block = doc.findBlockByNumber(b);
    // The mask removes vertical bits, which a block alignment may carry as well.
    QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QStringList texts;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // Text outside a link must be the separator; it is checked and then left out of texts, so
      // that list holds link captions alone.
      if (!f.charFormat().isAnchor()) {
        QCOMPARE(f.text(), QString(" | "));
        continue;
      }
      texts << f.text();
      // Every target is a page of the bundled documentation, never a network address.
      const QUrl url(f.charFormat().anchorHref());
      // isRelative means that the address has no scheme. path leaves out a query or a section
      // mark, so "page.html#part" would still pass.
      QVERIFY2(url.isRelative() && url.path().endsWith(".html"), qPrintable(url.toString()));
    }
    QCOMPARE(texts, expected[b]);
  }
  // Searches the raw markup, so it also covers attributes that the fragment loop does not look at.
  QVERIFY(!ui.summary_label_2->text().contains("http", Qt::CaseInsensitive));
}

void TestForms9::about_ok_accepts_and_retranslate_keeps_texts() {
  QDialog dlg;
  Ui_about_dialog ui;
  ui.setupUi(&dlg);
  ui.header_label->setText("Tavrix AI 24.1.0");
  ui.retranslateUi(&dlg);
  QCOMPARE(ui.header_label->text(), QString("Tavrix AI 24.1.0"));
  QCOMPARE(dlg.windowTitle(), QString("About Tavrix AI"));

  // Here OK is wired to accept, which hides the dialog. The result of a new dialog is Rejected, so
  // Accepted has to come from the click.
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(!dlg.isVisible());
}

// Defines a main of its own, so this source makes a separate test program from the other one.
QTEST_MAIN(TestForms9)
#include "tst_forms_9.moc"
