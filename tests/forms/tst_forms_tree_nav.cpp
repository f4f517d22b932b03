/*
 * Sets up five navigation forms on bare widgets and checks their names, sizes, margins and
 * spacing, then checks that a widget added to the layout fills the host up to those margins. A
 * form number in each data row goes through build(int), which hands back a Built, so the test
 * bodies never need to know the form class. Form 3 takes its side margins and spacing from the
 * style, so it is compared with a plain layout instead of fixed numbers.
 */
#include <QtTest>
#include <QtWidgets>

#include "forms/form_classes.h"

// The five navigation host forms: each only names and sizes its host and gives it one vertical layout, into
// which the host then puts its navigation widget.

namespace {

// Both layout and the widget pointer held inside retranslate point into top without owning it, so
// they are usable only while top lives.
struct Built {
  std::unique_ptr<QWidget> top;
  QVBoxLayout* layout = nullptr;
  std::function<void()> retranslate;
};

// Each form class gives its layout member another name, so the caller passes a pointer to that
// member. The form object is held by shared_ptr because the retranslate lambda needs it after this
// function returns, and std::function can only hold something copyable.
template <class Ui, class Field>
Built build(Field field) {
  Built b{std::make_unique<QWidget>(), nullptr, {}};
  auto ui = std::make_shared<Ui>();
  // Returning b moves the unique_ptr but not the widget, so this raw pointer stays right inside
  // the lambda.
  QWidget* top = b.top.get();
  ui->setupUi(top);
  b.layout = (*ui).*field;
  b.retranslate = [ui, top] { ui->retranslateUi(top); };
  return b;
}

Built build(int form) {
  switch (form) {
    case 0:
      return build<Ui_TreeViewNavForm>(&Ui_TreeViewNavForm::exp2_tree_view_nav_widget_vl);
    case 1:
      return build<Ui_LocalFileNavForm>(&Ui_LocalFileNavForm::explorer_local_files_nav_vl);
    case 2:
      return build<Ui_ModelNavForm>(&Ui_ModelNavForm::explorer_models_nav_vl);
    case 4:
      return build<Ui_WorkflowNavForm>(&Ui_WorkflowNavForm::explorer_workflows_nav_vl);
    // Every number without its own case ends here, not just 3, so a sixth form needs a case of its
    // own or its rows would test the node file form.
    default:
      return build<Ui_NodeFileNavForm>(&Ui_NodeFileNavForm::exp2_node_file_nav_vl);
  }
}

}  // namespace

class TestFormsTreeNav : public QObject {
  Q_OBJECT

 private slots:
  void hosts_data();
  void hosts();
  void node_file_form_keeps_style_defaults();
  void added_widget_lies_inside_margins_data();
  void added_widget_lies_inside_margins();
};

void TestFormsTreeNav::hosts_data() {
  QTest::addColumn<int>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("layout_name");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("top_margin");
  QTest::addColumn<int>("bottom_margin");
  QTest::newRow("tree view") << 0 << "exp2_tree_view_nav_widget"
                             << "exp2_tree_view_nav_widget_vl" << QSize(400, 300) << 5 << 0;
  QTest::newRow("local files") << 1 << "explorer_local_files_nav_widget"
                               << "explorer_local_files_nav_vl" << QSize(378, 35) << 0 << 0;
  QTest::newRow("models") << 2 << "explorer_models_nav_widget"
                          << "explorer_models_nav_vl" << QSize(378, 35) << 0 << 0;
  QTest::newRow("node files") << 3 << "exp2_node_file_nav_widget"
                              << "exp2_node_file_nav_vl" << QSize(371, 33) << 0 << 0;
  QTest::newRow("workflows") << 4 << "explorer_workflows_nav_widget"
                             << "explorer_workflows_nav_vl" << QSize(378, 35) << 0 << 0;
}

void TestFormsTreeNav::hosts() {
  QFETCH(int, form);
  QFETCH(QString, name);
  QFETCH(QString, layout_name);
  QFETCH(QSize, size);
  QFETCH(int, top_margin);
  QFETCH(int, bottom_margin);
  Built b = build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->size(), size);
  QCOMPARE(b.top->windowTitle(), QString("Form"));
  // Stops the test before the layout is dereferenced below, since a failed QVERIFY returns from
  // the function.
  QVERIFY(b.layout);
  QCOMPARE(b.top->layout(), b.layout);
  QCOMPARE(b.layout->objectName(), layout_name);
  QCOMPARE(b.layout->count(), 0);
  QVERIFY(b.top->findChildren<QWidget*>().isEmpty());
  QCOMPARE(b.layout->contentsMargins().top(), top_margin);
  QCOMPARE(b.layout->contentsMargins().bottom(), bottom_margin);
  // Form 3 leaves spacing to the style, so no fixed number can be expected;
  // node_file_form_keeps_style_defaults() checks it.
  if (form != 3) QCOMPARE(b.layout->spacing(), 0);
  // A title other than "Form" is needed first, otherwise a retranslateUi that set "Form" again
  // would go unnoticed.
  b.top->setWindowTitle("changed");
  b.retranslate();
  QCOMPARE(b.top->windowTitle(), QString("changed"));  // retranslateUi sets nothing
}

// Left, right and spacing are left to the style: the same as a layout on a like host that sets none of them.
void TestFormsTreeNav::node_file_form_keeps_style_defaults() {
  Built b = build(3);
  QWidget like;
  auto* plain = new QVBoxLayout(&like);
  QCOMPARE(b.layout->contentsMargins().left(), plain->contentsMargins().left());
  QCOMPARE(b.layout->contentsMargins().right(), plain->contentsMargins().right());
  QCOMPARE(b.layout->spacing(), plain->spacing());
  // Gives the left comparison its meaning: with a style margin of 0, a form that set its left
  // margin to 0 would pass too.
  QVERIFY(plain->contentsMargins().left() > 0);
}

// The gaps are in QMargins order: left, top, right, bottom. Form 3 has no row because its side
// gaps depend on the style.
void TestFormsTreeNav::added_widget_lies_inside_margins_data() {
  QTest::addColumn<int>("form");
  QTest::addColumn<QMargins>("gaps");
  QTest::newRow("tree view") << 0 << QMargins(0, 5, 0, 0);
  QTest::newRow("local files") << 1 << QMargins(12, 0, 12, 0);
  QTest::newRow("models") << 2 << QMargins(12, 0, 12, 0);
  QTest::newRow("workflows") << 4 << QMargins(12, 0, 12, 0);
}

void TestFormsTreeNav::added_widget_lies_inside_margins() {
  QFETCH(int, form);
  QFETCH(QMargins, gaps);
  Built b = build(form);
  auto* child = new QWidget(b.top.get());
  // Expanding both ways lets the child take all the room the layout offers, so any gap that
  // remains is a margin.
  child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  b.layout->addWidget(child);
  b.top->resize(300, 200);
  b.top->show();
  // Lays out at once, so the geometry can be read without running the event loop.
  b.layout->activate();
  const QRect g = child->geometry();
  QCOMPARE(g.left(), gaps.left());
  QCOMPARE(g.top(), gaps.top());
  // QRect::right() is the last column inside the rectangle, hence the extra 1. With margins of 12
  // in a 300 wide host the child covers columns 12 to 287, and 300 - 1 - 287 gives 12.
  QCOMPARE(300 - 1 - g.right(), gaps.right());
  QCOMPARE(200 - 1 - g.bottom(), gaps.bottom());
}

QTEST_MAIN(TestFormsTreeNav)
#include "tst_forms_tree_nav.moc"
