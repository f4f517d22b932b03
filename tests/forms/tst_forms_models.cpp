#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "common/form_checks.h"
#include "common/form_props.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"

// The model forms built on bare dialogs: the named tree with each member's class and parent, every layout's
// items in order, margins and constraints, the properties the dialog classes rely on, the texts that pass
// through translation, the button wiring and the focus chains.

using namespace form_checks;

namespace {

Built build(const QString& form) {
  if (form == "build_model") return build_with<Ui_build_model_dialog>();
  return {std::make_unique<QDialog>(), {}};
}

// A property as text; a font lists what the form sets on it.
QString value_of(const QObject* o, const QString& prop) {
  if (prop == "font") {
    const QFont f = qobject_cast<const QWidget*>(o)->font();
    return QString("bold=%1 italic=%2 family=%3").arg(f.bold()).arg(f.italic()).arg(f.family());
  }
  return prop_text(o, qPrintable(prop));
}

const QString H_TARGET = QStringLiteral(
    "Objective (target) is the column that you would like to build the model for.\n\nAfter you build a model based "
    "on past data, you can predict the future with unseen data.");
const QString H_DATE = QStringLiteral(
    "Date column is the key (index) column in your dataset and forecast is going to be made on this time dimension. ");
const QString H_SEGMENTS = QStringLiteral(
    "Number of segments (clusters) to divide the dataset to. \n\nIf you are not sure, you can leave the default value "
    "and select 'explain' in the advanced section.\n\nAfter model building is completed, you can analyze the elbow "
    "plot to find the optimal number of segments.");

// Every named object of each form: "name Class parent" ("@" stands for the dialog).
QStringList build_model_main_members() {
  return {"window_vl QVBoxLayout @",
          "select_modeling_hl QHBoxLayout window_vl",
          "model_option_predict_objective_button QPushButton @",
          "model_option_time_series_button QPushButton @",
          "model_option_anomaly_detection_button QPushButton @",
          "model_option_clustering_button QPushButton @",
          "summary_frame QFrame @",
          "summary_hl QHBoxLayout summary_frame",
          "model_option_description_label QLabel summary_frame",
          "target_and_name_widget QWidget @",
          "target_and_name_hl QHBoxLayout target_and_name_widget",
          "target_container_widget QWidget target_and_name_widget",
          "target_container_vl QVBoxLayout target_container_widget",
          "target_column_widget QWidget target_container_widget",
          "target_column_hl QHBoxLayout target_column_widget",
          "target_label QLabel target_column_widget",
          "target_combo QComboBox target_column_widget",
          "target_help_button QToolButton target_column_widget",
          "date_column_widget QWidget target_container_widget",
          "date_column_hl QHBoxLayout date_column_widget",
          "date_column_label QLabel date_column_widget",
          "date_column_combo QComboBox date_column_widget",
          "date_help_button QToolButton date_column_widget",
          "number_of_clusters_widget QWidget target_container_widget",
          "number_of_clusters_hl QHBoxLayout number_of_clusters_widget",
          "number_of_clusters_label QLabel number_of_clusters_widget",
          "number_of_clusters_spinbox QSpinBox number_of_clusters_widget",
          "num_segments_help_button QToolButton number_of_clusters_widget",
          "model_name_widget QWidget target_and_name_widget",
          "model_name_hl QHBoxLayout model_name_widget",
          "model_name_label QLabel model_name_widget",
          "model_name_edit QLineEdit model_name_widget",
          "description_widget QWidget @",
          "description_vl QVBoxLayout description_widget",
          "model_desc_label QLabel description_widget",
          "model_desc_text_edit QPlainTextEdit description_widget",
          "advanced_button QToolButton @"};
}

}  // namespace

class TestFormsModels : public QObject {
  Q_OBJECT

 private slots:
  // The application library holds the image bundle the forms' pictures come from.
  void initTestCase() { QVERIFY(!icons_glbl().graph_icon().isNull()); }
  void top_widget_data();
  void top_widget();
  void members_data();
  void members();
  void layout_items_data();
  void layout_items();
  void layout_margins_data();
  void layout_margins();
  void properties_data();
  void properties();
};

void TestFormsModels::top_widget_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QSize>("minimum");
  QTest::newRow("build model") << "build_model"
                               << "build_model_dialog"
                               << "Build AI Models to Predict the Unknown using AutoML" << QSize(793, 766)
                               << QSize(0, 0);
}

void TestFormsModels::top_widget() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  QFETCH(QSize, minimum);
  Built b = build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->windowTitle(), title);
  QCOMPARE(b.top->size(), size);
  QCOMPARE(b.top->minimumSize(), minimum);
  QVERIFY(!b.top->isModal());
}

void TestFormsModels::members_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("members");
  QTest::newRow("build model") << "build_model"
                               << build_model_main_members().replaceInStrings("@", "build_model_dialog");
}

void TestFormsModels::members() {
  QFETCH(QString, form);
  QFETCH(QStringList, members);
  Built b = build(form);
  QStringList expected_names;
  for (const QString& entry : members) {
    const QStringList p = entry.split(' ');
    QCOMPARE(p.size(), 3);
    expected_names << p[0];
    const QList<QObject*> found = b.top->findChildren<QObject*>(p[0]);
    QVERIFY2(found.size() == 1, qPrintable(entry));
    QObject* o = found.first();
    QCOMPARE(o->metaObject()->className(), p[1].toLatin1().constData());
    QVERIFY2(o->parent(), qPrintable(entry));
    QCOMPARE(QString(p[0] + " " + o->parent()->objectName()), QString(p[0] + " " + p[2]));
  }
  // Nothing named beyond the members: no stray widget or layout.
  QStringList named;
  for (QObject* o : b.top->findChildren<QObject*>()) {
    if (o->objectName().isEmpty() || o->objectName().startsWith("qt_")) continue;
    if (!(o->isWidgetType() || qobject_cast<QLayout*>(o))) continue;
    named << o->objectName();
  }
  named.sort();
  expected_names.sort();
  QCOMPARE(named, expected_names);
}

void TestFormsModels::layout_items_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QStringList>("items");
  const QString bm = "build_model";
  QTest::newRow("build kinds") << bm << "select_modeling_hl"
                               << QStringList{
                                      "model_option_predict_objective_button", "model_option_time_series_button",
                                      "model_option_anomaly_detection_button", "model_option_clustering_button"};
  QTest::newRow("build summary") << bm << "summary_hl" << QStringList{"model_option_description_label"};
  QTest::newRow("build target and name") << bm << "target_and_name_hl"
                                         << QStringList{"target_container_widget@Top", "model_name_widget@Top"};
  QTest::newRow("build target rows") << bm << "target_container_vl"
                                     << QStringList{"target_column_widget", "date_column_widget",
                                                    "number_of_clusters_widget"};
  QTest::newRow("build target row") << bm << "target_column_hl"
                                    << QStringList{"target_label", "target_combo", "target_help_button"};
  QTest::newRow("build date row") << bm << "date_column_hl"
                                  << QStringList{"date_column_label", "date_column_combo", "date_help_button"};
  QTest::newRow("build segments row") << bm << "number_of_clusters_hl"
                                      << QStringList{"number_of_clusters_label", "number_of_clusters_spinbox",
                                                     "num_segments_help_button"};
  QTest::newRow("build name row") << bm << "model_name_hl" << QStringList{"model_name_label", "model_name_edit"};
  QTest::newRow("build description") << bm << "description_vl"
                                     << QStringList{"model_desc_label", "model_desc_text_edit"};
}

void TestFormsModels::layout_items() {
  QFETCH(QString, form);
  QFETCH(QString, layout);
  QFETCH(QStringList, items);
  Built b = build(form);
  auto* l = b.top->findChild<QLayout*>(layout);
  QVERIFY(l);
  QCOMPARE(items_of(l), items);
}

void TestFormsModels::layout_margins_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QList<int>>("margins");  // left, top, right, bottom; -1: what an untouched layout gets
  QTest::addColumn<int>("spacing");         // -1: what an untouched layout gets
  QTest::addColumn<int>("constraint");
  const int def = QLayout::SetDefaultConstraint;
  const QString bm = "build_model";
  QTest::newRow("build window") << bm << "window_vl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build kinds") << bm << "select_modeling_hl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build summary") << bm << "summary_hl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build target and name") << bm << "target_and_name_hl" << QList<int>{10, 12, 12, 12} << -1 << def;
  QTest::newRow("build target column") << bm << "target_container_vl" << QList<int>{0, 0, 10, 0} << -1 << def;
  for (const char* l : {"target_column_hl", "date_column_hl", "number_of_clusters_hl", "model_name_hl"})
    QTest::newRow(l) << bm << l << QList<int>{0, 0, 0, 0} << -1 << def;
  QTest::newRow("build description") << bm << "description_vl" << QList<int>{-1, -1, -1, -1} << -1 << def;
}

void TestFormsModels::layout_margins() {
  QFETCH(QString, form);
  QFETCH(QString, layout);
  QFETCH(QList<int>, margins);
  QFETCH(int, spacing);
  QFETCH(int, constraint);
  Built b = build(form);
  auto* l = b.top->findChild<QLayout*>(layout);
  QVERIFY(l);
  // An untouched layout in the same place: on a window, on a child widget, or nested in another layout.
  QWidget window;
  auto* child_widget = new QWidget(&window);
  auto* plain_window = new QVBoxLayout(&window);
  auto* plain_child = new QVBoxLayout(child_widget);
  auto* plain_nested = new QVBoxLayout;
  plain_window->addLayout(plain_nested);
  auto* owner = qobject_cast<QWidget*>(l->parent());
  QLayout* plain = !owner ? plain_nested : owner->isWindow() ? plain_window : plain_child;
  const QMargins def = plain->contentsMargins();
  const QMargins m = l->contentsMargins();
  QCOMPARE(m.left(), margins[0] < 0 ? def.left() : margins[0]);
  QCOMPARE(m.top(), margins[1] < 0 ? def.top() : margins[1]);
  QCOMPARE(m.right(), margins[2] < 0 ? def.right() : margins[2]);
  QCOMPARE(m.bottom(), margins[3] < 0 ? def.bottom() : margins[3]);
  QCOMPARE(l->spacing(), spacing < 0 ? plain->spacing() : spacing);
  QCOMPARE(int(l->sizeConstraint()), constraint);
}

void TestFormsModels::properties_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("props");  // "object.property=value"
  QStringList bm{"model_option_predict_objective_button.text=   Predict\n   Objective",
                 "model_option_time_series_button.text=   Time Series\n   Forecasting",
                 "model_option_anomaly_detection_button.text=   Anomaly\n   Detection",
                 "model_option_clustering_button.text=   Segmentation\n   (Clustering)",
                 "summary_frame.frameShape=NoFrame",
                 "summary_frame.frameShadow=Raised",
                 "model_option_description_label.maximumSize=800x16777215",
                 "model_option_description_label.text=Summary",
                 "model_option_description_label.wordWrap=true",
                 "target_and_name_widget.sizePolicy=Preferred/Preferred",
                 "target_container_widget.sizePolicy=Preferred/Preferred",
                 "target_label.sizePolicy=Fixed/Fixed",
                 "target_label.text=Objective Column:",
                 "target_combo.sizePolicy=Minimum/Fixed",
                 "target_combo.count=0",
                 "target_combo.currentIndex=-1",
                 "target_help_button.text=?",
                 "target_help_button.toolTip=" + H_TARGET,
                 "date_column_label.sizePolicy=Fixed/Fixed",
                 "date_column_label.text=Date Column:",
                 "date_column_combo.sizePolicy=Minimum/Fixed",
                 "date_column_combo.count=0",
                 "date_column_combo.currentIndex=-1",
                 "date_help_button.text=?",
                 "date_help_button.toolTip=" + H_DATE,
                 "number_of_clusters_label.sizePolicy=Fixed/Fixed",
                 "number_of_clusters_label.text=Number of Segments:",
                 "number_of_clusters_spinbox.sizePolicy=Fixed/Fixed",
                 "number_of_clusters_spinbox.minimum=2",
                 "number_of_clusters_spinbox.maximum=99",
                 "number_of_clusters_spinbox.value=4",
                 "num_segments_help_button.text=?",
                 "num_segments_help_button.toolTip=" + H_SEGMENTS,
                 "model_name_widget.sizePolicy=Preferred/Fixed",
                 "model_name_label.sizePolicy=Fixed/Fixed",
                 "model_name_label.text=Model Name:",
                 "model_name_edit.sizePolicy=Expanding/Fixed",
                 "model_name_edit.minimumSize=300x0",
                 "model_name_edit.text=",
                 "model_name_edit.placeholderText=Few words on what the model predicts",
                 "model_desc_label.sizePolicy=Fixed/Fixed",
                 "model_desc_label.text=Description:",
                 "model_desc_text_edit.maximumSize=16777215x50",
                 "model_desc_text_edit.plainText=",
                 "model_desc_text_edit.placeholderText=Short description of the model, contact information for "
                 "others, etc. (optional)",
                 "advanced_button.styleSheet=border: none;",
                 "advanced_button.text=Advanced",
                 "advanced_button.checkable=true",
                 "advanced_button.checked=false",
                 "advanced_button.toolButtonStyle=ToolButtonTextBesideIcon",
                 "advanced_button.arrowType=RightArrow"};
  for (const char* w : {"target_column_widget", "date_column_widget", "number_of_clusters_widget"})
    bm << QString(w) + ".sizePolicy=Preferred/Fixed";
  for (const char* b : {"model_option_predict_objective_button", "model_option_time_series_button",
                        "model_option_anomaly_detection_button", "model_option_clustering_button"})
    bm << QString(b) + ".minimumSize=180x75" << QString(b) + ".maximumSize=180x75" << QString(b) + ".icon=image"
       << QString(b) + ".iconSize=50x65";
  QTest::newRow("build model") << "build_model" << bm;
}

void TestFormsModels::properties() {
  QFETCH(QString, form);
  QFETCH(QStringList, props);
  Built b = build(form);
  for (const QString& p : props) {
    const QString target = p.section('=', 0, 0);
    const QString expected = p.section('=', 1);
    const QString name = target.section('.', 0, 0);
    auto* o = b.top->findChild<QObject*>(name);
    QVERIFY2(o, qPrintable(name));
    QCOMPARE(QString(target + "=" + value_of(o, target.section('.', 1))), QString(target + "=" + expected));
  }
  // The form hides and disables nothing.
  for (const QWidget* w : b.top->findChildren<QWidget*>()) {
    QVERIFY2(!w->isHidden() || w->objectName().startsWith("qt_"), qPrintable(w->objectName()));
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
  }
}

QTEST_MAIN(TestFormsModels)
#include "tst_forms_models.moc"
