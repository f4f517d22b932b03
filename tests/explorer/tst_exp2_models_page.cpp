// The models page: prefix paths placed into a tree, the tree's bindings and load requests, the details pane's
// version choice and labels (stale answers dropped), and OK / double-click by mode and element, with the
// registry played by a fake lister and the configuration job by a fake job.
#include <QtTest>
#include <QtWidgets>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_model_preview_widget.h"
#include "explorer/exp2_models_conn_mgr.h"
#include "explorer/exp2_models_tree_nav_widget.h"
#include "explorer/models_tree_nav_widget_mgr.h"
#include "forms/explorer_model_preview_form.h"
#include "foundation/explore2_model_result.h"
#include "foundation/msg_box.h"
#include "foundation/thread_coordinator.h"
#include "models/model_location_tree_model.h"
#include "models/tvx_tree_view.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/get_model_config_thread.h"

using namespace tavrixcore;
using Element = ModelLocationTreeElement;

namespace {

// "name[P|F|M|L]{children}" per element, siblings joined by ",".
QString shape(const QList<Element::Ptr>& list) {
  // Walks depth first, recursing into sub_elements, so nesting, order and element kind all end up
  // in one comparable string. A kind other than the three tested first prints as L.
  QStringList out;
  for (const auto& e : list) {
    QString kind = e->element_type == ModelLocationTreeElementType::PREFIX        ? "P"
                   : e->element_type == ModelLocationTreeElementType::PREFIX_PART ? "F"
                   : e->element_type == ModelLocationTreeElementType::MODEL       ? "M"
                                                                                  : "L";
    // A model element is named from model_meta, which must therefore be set; the others use their
    // own name.
    QString s = (e->is_model() ? e->model_meta->name : e->name) + "[" + kind + "]";
    // The key is printed only when a prefix is attached, so an attached prefix with an empty key
    // shows as "<>" while a plain folder shows nothing.
    if (e->model_prefix) s += "<" + e->model_prefix->key + ">";
    if (!e->sub_elements.isEmpty()) s += "{" + shape(e->sub_elements) + "}";
    out << s;
  }
  return out.join(",");
}

// An empty key falls back to the path. Passing a different one, as in prefix("team/x", "tx"),
// keeps path and key apart.
ModelPrefix prefix(const QString& path, const QString& key = {}) { return {path, key.isEmpty() ? path : key, true}; }

// Each pair in versions is (version id, version number). The production version gets the fixed id
// 100, which no test uses for a listed version, so it stays distinct from the list.
ModelMeta model(qint64 id, const QString& name, QList<QPair<qint64, int>> versions = {}, std::optional<int> prod = {}) {
  ModelMeta m;
  m.model_id = id;
  m.name = name;
  for (const auto& [vid, v] : versions) m.model_versions << ModelMetaVersion{vid, v, {}, true};
  if (prod) m.production_version = ModelMetaVersion{100, *prod, {}, true};
  return m;
}

// Answers at once on the calling thread and logs each call in asked before answering, so tests can
// check both which lists were requested and how often. The flags may be flipped between calls to
// switch from failure to success.
class FakeLister : public ModelRegistryLister {
 public:
  std::pair<QList<ModelPrefix>, OPResult> get_model_prefixes(bool only_write) override {
    asked << QString("prefixes:%1").arg(only_write);
    // The stored prefixes are returned even with a failed result, so a caller that looked only at
    // the list would rebuild its tree from a failed request.
    return {prefixes, prefixes_ok ? OPResult::ok() : OPResult::fail("registry down")};
  }
  std::pair<QList<ModelMeta>, OPResult> get_models(const QString& key) override {
    asked << "models:" + key;
    // A key with no entry gives an empty list with an ok result; a failure is signalled through
    // models_ok alone.
    return {models.value(key), models_ok ? OPResult::ok() : OPResult::fail("no models")};
  }
  QList<ModelPrefix> prefixes;
  QMap<QString, QList<ModelMeta>> models;
  bool prefixes_ok = true;
  bool models_ok = true;
  QStringList asked;
};

// FakeConfigJob::_run never reads the region, so no server has to answer at this endpoint for a
// configuration to load.
std::shared_ptr<K8sRegion> a_region() {
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>("http://localhost:1", "ann@example.test", QString("r"), QString("ann")));
}

// Answers with a configuration named after the model and version, or fails.
class FakeConfigJob : public GetModelConfigThread {
 public:
  // The version is copied into its own shared object, so the job keeps no pointer into the
  // request; a request without a version becomes a null pointer.
  FakeConfigJob(QObject* parent, const Exp2ModelPreviewWidgetMgr::Request& r, bool ok)
      : GetModelConfigThread(parent, r.region, r.model_meta,
                             r.version_info ? std::make_shared<ModelVersionInfo>(*r.version_info) : nullptr),
        ok_(ok) {}

 protected:
  void _run() override {
    if (!ok_) {
      // On failure model_conf is not assigned; op_result alone carries the outcome.
      op_result = OPResult::fail("no token");
      return;
    }
    auto conf = std::make_shared<ModelConfig>();
    // The name encodes the request: model "b" with version "v1" gives "b v1", and without a
    // version just "b". Tests read the name label to learn which request the pane is showing.
    conf->model_name = model_meta->name + (version_info ? " " + version_info->version_tag : QString());
    conf->problem_type = "classification";
    conf->score = 0.5;
    conf->input_columns = {"a"};
    model_conf = conf;
  }
  bool ok_;
};

// Looks the index up afresh on each call, because a model index must not be kept across changes to
// the tree. An unknown uuid gives an invalid index.
QModelIndex index_of(Exp2ModelsTreeNavWidget& w, const QString& uuid) {
  return w.model()->find_by_uuid(uuid).value_or(QModelIndex());
}

}  // namespace

class TestExp2ModelsPage : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase() { tavrix_test::temp_dir(QStringLiteral("models_page")); }
  // Qt Test runs this before every test function and every data row, so a box recorded by one row
  // cannot satisfy the wait, or break the emptiness check, of the next.
  void init() { boxes.clear(); }

  // ---- prefix conversion

  void prefix_conversion_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("tree");
    QTest::newRow("empty list") << QStringList{} << "";
    // Every prefix without children carries one placeholder child, "Loading..", which makes it
    // expandable before its models are known.
    QTest::newRow("service prefixes") << QStringList{"shared", "ann"}
                                      << "shared[P]<shared>{Loading..[L]},ann[P]<ann>{Loading..[L]}";
    // "a/b" creates folder a with prefix b below it, "a/c" finds that folder and adds c, and "d"
    // has no separator, so it becomes a root.
    QTest::newRow("worked example") << QStringList{"a/b", "a/c", "d"}
                                    << "a[F]{b[P]<a/b>{Loading..[L]},c[P]<a/c>{Loading..[L]}},d[P]<d>{Loading..[L]}";
    // Folder a exists already when the path "a" arrives: the same element becomes a prefix and
    // keeps child b. Having a child, it gets no placeholder.
    QTest::newRow("folder turned prefix") << QStringList{"a/b", "a"} << "a[P]<a>{b[P]<a/b>{Loading..[L]}}";
    // The reverse order must end in the same tree, so the placeholder that a received first has to
    // go once b is placed under it.
    QTest::newRow("prefix then child") << QStringList{"a", "a/b"} << "a[P]<a>{b[P]<a/b>{Loading..[L]}}";
    QTest::newRow("middle turned prefix")
        << QStringList{"x/y/z", "x/y"} << "x[F]{y[P]<x/y>{z[P]<x/y/z>{Loading..[L]}}}";
    QTest::newRow("child under prefix") << QStringList{"x/y", "x/y/z"} << "x[F]{y[P]<x/y>{z[P]<x/y/z>{Loading..[L]}}}";
    QTest::newRow("same path twice keeps the later") << QStringList{"a", "a"} << "a[P]<a>{Loading..[L]}";
    // Empty parts count as elements: "a//b" splits into "a", "" and "b", giving a nameless folder
    // in the middle. The key keeps the path as given.
    QTest::newRow("double separator") << QStringList{"a//b"} << "a[F]{[F]{b[P]<a//b>{Loading..[L]}}}";
    QTest::newRow("trailing separator") << QStringList{"shared/"} << "shared[F]{[P]<shared/>{Loading..[L]}}";
    QTest::newRow("leading separator") << QStringList{"/a"} << "[F]{a[P]</a>{Loading..[L]}}";
    QTest::newRow("empty path") << QStringList{""} << "[P]<>{Loading..[L]}";
    // "b/c" comes last but joins the b already placed, so b stays ahead of a; roots are not sorted
    // by name.
    QTest::newRow("first occurrence orders")
        << QStringList{"b", "a", "b/c"} << "b[P]<b>{c[P]<b/c>{Loading..[L]}},a[P]<a>{Loading..[L]}";
    QTest::newRow("case matters") << QStringList{"A", "a"} << "A[P]<A>{Loading..[L]},a[P]<a>{Loading..[L]}";
  }
  void prefix_conversion() {
    QFETCH(QStringList, paths);
    QList<ModelPrefix> list;
    for (const QString& p : paths) list << prefix(p);
    ModelPrefixTreeElementConverter c;
    QTEST(shape(c.convert(list)), "tree");
  }

  void converting_twice_leaves_the_first_list() {
    ModelPrefixTreeElementConverter c;
    const auto first = c.convert({prefix("a/b")});
    const QString before = shape(first);
    // The second list shares the root "a" on purpose. Reusing the earlier element would turn the
    // first result's folder into a prefix and add c to it.
    c.convert({prefix("a/c"), prefix("a")});
    QCOMPARE(shape(first), before);
    // The converter's root_elements now holds the second result, whose root has its own uuid even
    // though both are named "a".
    QVERIFY(first.first()->uuid != c.root_elements.first()->uuid);
  }

  void models_keep_their_order() {
    // Both ids and names are out of order here, so sorting by either would change the result.
    const auto list = ModelMetaTreeElementConverter().convert({model(2, "z"), model(1, "a")});
    QCOMPARE(shape(list), QString("z[M],a[M]"));
  }

  // ---- tree binding and load requests

  void tree_binding_and_loads() {
    QWidget host;
    Exp2ModelsTreeNavWidget w(&host);
    QVERIFY(!w.get_selected_element());
    auto lister = std::make_shared<FakeLister>();
    lister->prefixes = {prefix("shared"), prefix("ann"), prefix("team/x", "tx")};
    lister->models["ann"] = {model(1, "churn"), model(2, "sales")};
    lister->models_ok = false;
    ModelsTreeNavWidgetMgr mgr(&w, nullptr, Explore2Task{.only_with_model_write_access = true}, lister);
    mgr.initialize();
    QCOMPARE(lister->asked, QStringList{"prefixes:1"});
    QCOMPARE(w.model()->rowCount(), 3);
    // The copied list shares its elements with the converter, so models loaded later show up
    // through ann and roots without fetching them again.
    const auto roots = mgr.model_prefix_converter.root_elements;
    const auto ann = roots[1];

    // A failed model list keeps the placeholder, and the next expand asks again.
    w.navigate_tree_view->expand(index_of(w, ann->uuid));
    QCOMPARE(lister->asked.last(), QString("models:ann"));
    QVERIFY(ann->has_load_element());
    // QTreeView emits nothing when an expanded row is expanded again, so the row must be collapsed
    // first for the next expand to send a request.
    w.navigate_tree_view->collapse(index_of(w, ann->uuid));
    lister->models_ok = true;
    w.navigate_tree_view->expand(index_of(w, ann->uuid));
    QCOMPARE(lister->asked.count("models:ann"), 2);
    QCOMPARE(shape(ann->sub_elements), QString("churn[M],sales[M]"));
    QCOMPARE(w.model()->rowCount(index_of(w, ann->uuid)), 2);
    // Once it holds models, expanding asks no more; a prefix part never asks.
    w.navigate_tree_view->collapse(index_of(w, ann->uuid));
    w.navigate_tree_view->expand(index_of(w, ann->uuid));
    // roots[2] is the folder "team", created only as the parent of "team/x"; it has no key of its
    // own to ask with.
    w.navigate_tree_view->expand(index_of(w, roots[2]->uuid));
    QCOMPARE(lister->asked.count("models:ann"), 2);
    QVERIFY(!lister->asked.contains("models:team"));

    // Keyboard moves report the current item; the placeholder is never reported.
    QList<Element::Ptr> selected;
    w.events->connect_nav_element_selected([&](const Element::Ptr& e) { selected << e; });
    w.navigate_tree_view->setCurrentIndex(index_of(w, roots[0]->uuid));
    w.navigate_tree_view->setFocus();
    // "shared" was never expanded, so its placeholder row is not on screen and Down goes straight
    // to "ann". The two reports are setCurrentIndex and this key press.
    QTest::keyClick(w.navigate_tree_view, Qt::Key_Down);
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.last(), ann);
    QCOMPARE(w.get_selected_element(), ann);

    // An unknown uuid is refused and nothing changes; an empty uuid is a new tree.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, w.bind_models_tree({}, QString("no-such-uuid")));
    QCOMPARE(w.model()->rowCount(), 3);
    // The empty uuid replaces all three roots with this one, and the selected "ann" goes with
    // them, so no selection may survive.
    w.bind_models_tree({std::make_shared<Element>(QString("only"))}, QString());
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY(!w.get_selected_element());

    // A failed refresh leaves the tree and says why.
    lister->prefixes_ok = false;
    // The lister still returns its three prefixes along with the failure, so a row count of 1
    // shows that the result was checked before rebinding.
    mgr.refresh();
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }));
    QVERIFY(boxes.texts().first().contains("registry down"));
  }

  void models_follow_nested_prefixes() {
    QWidget host;
    Exp2ModelsTreeNavWidget w(&host);
    auto lister = std::make_shared<FakeLister>();
    lister->prefixes = {prefix("a"), prefix("a/b")};
    lister->models["a"] = {model(1, "m")};
    ModelsTreeNavWidgetMgr mgr(&w, nullptr, Explore2Task{}, lister);
    mgr.initialize();
    const auto a = mgr.model_prefix_converter.root_elements.first();
    // Prefix a holds the nested prefix b and therefore no placeholder, yet its first expand must
    // still ask for models. They are added after b, leaving b and its placeholder in place.
    w.navigate_tree_view->expand(index_of(w, a->uuid));
    QCOMPARE(shape({a}), QString("a[P]<a>{b[P]<a/b>{Loading..[L]},m[M]}"));
  }

  // ---- details pane

  void version_choice_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("current");
    // An empty string in this column stands for no version at all; version_choice() turns it into
    // std::nullopt.
    QTest::newRow("default") << ""
                             << "Default";
    QTest::newRow("latest again") << "@latest"
                                  << "Latest (v7)";
    QTest::newRow("production") << "@production"
                                << "Production (v2)";
    QTest::newRow("own tag") << "v5"
                             << "v5";
    // The model has no version 9, so the choice falls back to "Default" rather than adding an
    // entry.
    QTest::newRow("unknown tag") << "v9"
                                 << "Default";
  }
  void version_choice() {
    QFETCH(QString, selected);
    QWidget host;
    Exp2ModelPreviewWidget pane(&host);
    QList<std::optional<ModelVersionInfo>> emitted;
    pane.events->connect_model_version_changed([&](auto v) { emitted << v; });
    ModelConfig conf;
    conf.problem_type = "regression";
    // Versions are given as 3, 7, 5 so the descending order in the combo must come from sorting,
    // and "Latest" must pick 7. Production 2 is not among them and appears only as the "Production
    // (v2)" entry.
    const ModelMeta m = model(1, "churn", {{3, 3}, {7, 7}, {5, 5}}, 2);
    pane.display(m, conf,
                 selected.isEmpty() ? std::nullopt : std::optional<ModelVersionInfo>(ModelVersionInfo{selected}));
    QStringList items;
    for (int i = 0; i < pane.ui->model_version_combo->count(); ++i) items << pane.ui->model_version_combo->itemText(i);
    QCOMPARE(items, (QStringList{"Default", "Latest (v7)", "Production (v2)", "v7", "v5", "v3"}));
    QTEST(pane.ui->model_version_combo->currentText(), "current");
    // Filling the combo and selecting an entry in display() must stay silent: on the page a
    // version change starts a new load, whose answer calls display() again.
    QVERIFY(emitted.isEmpty());
    // Index 5 is the last entry, "v3". A change made from outside display() must be reported
    // exactly once.
    pane.ui->model_version_combo->setCurrentIndex(5);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first()->version_tag, QString("v3"));
  }

  void pane_labels_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QVariant>("score");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("score_text");
    QTest::addColumn<QString>("inputs_text");
    const QString fifty = QString(50, 'x');
    QTest::newRow("classification 0.5") << "classification" << QVariant(0.5) << QStringList{"a", "b", "c"} << "50.00%"
                                        << "3 columns (a, b, c)";
    // The upper-case problem type also checks the technique label, which must read
    // "Classification". An invalid QVariant means the configuration has no score.
    QTest::newRow("classification none") << "CLASSIFICATION" << QVariant() << QStringList{"x"} << ""
                                         << "1 column (x)";
    QTest::newRow("regression none") << "regression" << QVariant() << QStringList{} << ""
                                     << "None";
    QTest::newRow("50 characters") << "classification" << QVariant(1.0) << QStringList{fifty} << "100.00%"
                                   << "1 column (" + fifty + ")";
    // The column text is cut after 50 characters: 51 characters show the first 50 followed by "
    // ...", while exactly 50 stay whole.
    QTest::newRow("51 characters") << "classification" << QVariant(1.0) << QStringList{fifty + "y"} << "100.00%"
                                   << "1 column (" + fifty + " ...)";
  }
  void pane_labels() {
    QFETCH(QString, problem);
    QFETCH(QVariant, score);
    QFETCH(QStringList, inputs);
    QWidget host;
    Exp2ModelPreviewWidget pane(&host);
    // The first model fills the build date and algorithm, which the second display has to clear.
    // Without it those labels could be empty merely because they were never set.
    ModelConfig first;
    first.problem_type = "classification";
    first.version_name = "2024_03_15_10_00";
    first.final_model = "lgbm";
    first.model_name = "old";
    pane.display(model(1, "old"), first);
    // Only the first three parts of version_name are shown: "2024_03_15_10_00" becomes
    // "2024-03-15".
    QCOMPARE(pane.ui->build_date_value_label->text(), QString("2024-03-15"));
    ModelConfig conf;
    conf.problem_type = problem;
    if (score.isValid()) conf.score = score.toDouble();
    conf.input_columns = inputs;
    // A name the pane does not know leaves the algorithm label empty; the raw name is not shown.
    conf.final_model = "no-such-algorithm";
    conf.target = "y";
    conf.model_name = "new";
    pane.display(model(2, "new"), conf);
    QTEST(pane.ui->score_value_label->text(), "score_text");
    QTEST(pane.ui->inputs_value_label->text(), "inputs_text");
    QCOMPARE(pane.ui->model_name_value_label->text(), QString("new"));
    QCOMPARE(pane.ui->target_value_label->text(), QString("y"));
    QCOMPARE(pane.ui->technique_value_label->text(), problem.left(1).toUpper() + problem.mid(1).toLower());
    // Values the new model lacks empty their labels instead of keeping the old model's.
    QCOMPARE(pane.ui->build_date_value_label->text(), QString());
    QCOMPARE(pane.ui->algoritm_value_label->text(), QString());
  }

  void stale_answers_are_dropped() {
    QWidget host;
    Exp2ModelPreviewWidget pane(&host);
    // One answer per job, taken in the order the jobs are created: two successes, then a failure.
    // The list must hold as many entries as jobs are started, since takeFirst() needs a non-empty
    // list.
    QList<bool> answers{true, true, false};
    Exp2ModelPreviewWidgetMgr mgr(&pane, true, [&](QObject* parent, const Exp2ModelPreviewWidgetMgr::Request& r) {
      return new FakeConfigJob(parent, r, answers.takeFirst());
    });
    QVERIFY(pane.isHidden());
    auto a = std::make_shared<ModelMeta>(model(1, "a"));
    auto b = std::make_shared<ModelMeta>(model(2, "b", {{1, 1}}));
    mgr.start_preview(a_region(), a);
    // Started before control returns to the event loop, so the request for a is already superseded
    // when its answer can be delivered, whichever job finishes first.
    mgr.start_preview(a_region(), b, ModelVersionInfo{"v1"});
    // The host is never shown, so isVisible() would stay false; isHidden() tells whether the pane
    // itself was shown.
    QVERIFY(tavrix_test::wait_until([&] { return !pane.isHidden(); }));
    QTRY_COMPARE_WITH_TIMEOUT(pane.ui->model_name_value_label->text(), QString("b v1"), 10000);
    QCOMPARE(pane.ui->model_version_combo->currentText(), QString("v1"));
    QCOMPARE(mgr.current_model_meta, b);
    // A failed load leaves the pane as it was and shows no box.
    mgr.disable();
    mgr.start_preview(a_region(), a);
    // Nothing signals that an answer was ignored, so the test gives the failed job a fixed time
    // before checking that the pane is unchanged. The pane also stays disabled, as disable() left
    // it.
    QTest::qWait(300);
    QCOMPARE(pane.ui->model_name_value_label->text(), QString("b v1"));
    QVERIFY(!pane.isEnabled());
    QVERIFY(boxes.texts().isEmpty());
  }

  void versions_not_allowed_stay_disabled() {
    QWidget host;
    Exp2ModelPreviewWidget pane(&host);
    Exp2ModelPreviewWidgetMgr mgr(&pane, false,
                                  [](QObject* p, const auto& r) { return new FakeConfigJob(p, r, true); });
    ModelConfig conf;
    conf.problem_type = "regression";
    // Displaying a model must not enable the combo when the manager was created with versions
    // disallowed.
    pane.display(model(1, "a"), conf);
    QVERIFY(!pane.ui->model_version_combo->isEnabled());
  }

  // ---- the page: OK and double-click by mode and element

  void ok_and_double_click_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("double_click");
    QTest::addColumn<QString>("outcome");
    // Modes travel through the data table as int and are cast back in the test.
    const int load = int(Explore2Mode::LOAD), model_mode = int(Explore2Mode::SELECT_MODEL),
              path = int(Explore2Mode::SELECT_MODEL_PATH);
    for (bool dbl : {false, true}) {
      const QString how = dbl ? " double-click" : " OK";
      // The outcome column is a small code: "nothing", "box " plus the start of the message, or
      // the exact text the OK handler records, such as "model churn v1" or "prefix ann".
      QTest::newRow(qPrintable("load model" + how)) << load << "model" << dbl << "nothing";
      QTest::newRow(qPrintable("load prefix" + how)) << load << "prefix" << dbl << "nothing";
      QTest::newRow(qPrintable("select model, model" + how)) << model_mode << "model" << dbl << "model churn v1";
      QTest::newRow(qPrintable("select model, prefix" + how))
          << model_mode << "prefix" << dbl << "box " + Exp2ModelsConnMgr::SELECT_MODEL_MSG;
      QTest::newRow(qPrintable("select path, prefix" + how)) << path << "prefix" << dbl << "prefix ann";
      QTest::newRow(qPrintable("select path, folder" + how))
          << path << "folder" << dbl << "box " + Exp2ModelsConnMgr::SELECT_MODEL_OR_PREFIX_MSG;
    }
  }
  void ok_and_double_click() {
    QFETCH(int, mode);
    QFETCH(QString, element);
    QFETCH(bool, double_click);
    QWidget holder;
    auto lister = std::make_shared<FakeLister>();
    lister->prefixes = {prefix("ann"), prefix("team/x")};
    // Both models have a version 1, so a "v1" chosen for "sales" would also be valid for "churn"
    // and a choice carried over by mistake would go unnoticed in the combo.
    lister->models["ann"] = {model(1, "churn", {{1, 1}, {2, 2}}), model(2, "sales", {{4, 1}})};
    auto conn = std::make_shared<ModelsConnection>();
    conn->name = "Models";
    conn->region = a_region();
    const Explore2Task task{.mode = Explore2Mode(mode), .select_model_versions_allowed = true};
    auto page = Exp2ConnMgr::create<Exp2ModelsConnMgr>(conn, task, &holder, lister);
    // Swapped in before anything is selected, so the configurations shown in this test come from
    // the fake job.
    page->preview_widget_mgr = std::make_unique<Exp2ModelPreviewWidgetMgr>(
        page->models_widget()->model_preview_widget, true,
        [](QObject* p, const auto& r) { return new FakeConfigJob(p, r, true); });
    QStringList got;
    // The handler reads the result from the manager it receives. A result with a model is recorded
    // as a model; otherwise model_prefix must be set.
    page->events->connect_connection_ok(nullptr, [&](Exp2ConnMgr* m) {
      auto r = std::dynamic_pointer_cast<Explore2ModelResult>(m->explore2_result);
      if (r->model_meta)
        got << "model " + r->model_meta->name + (r->version_info ? " " + r->version_info->version_tag : "");
      else
        got << "prefix " + r->model_prefix->key;
    });
    Exp2ModelsTreeNavWidget* tree = page->models_widget()->models_nav_widget()->tree_nav_widget;
    const auto roots = page->tree_nav_widget_mgr->model_prefix_converter.root_elements;
    // The lister answers synchronously, so the models of "ann" are in sub_elements as soon as this
    // returns; the model case indexes them right away.
    tree->navigate_tree_view->expand(index_of(*tree, roots[0]->uuid));
    Exp2ModelPreviewWidget* pane = page->models_widget()->model_preview_widget;
    Element::Ptr target;
    if (element == "model") {
      // "sales" first with its version chosen, then "churn" by keyboard with v1: OK takes churn's own choice.
      tree->navigate_tree_view->setCurrentIndex(index_of(*tree, roots[0]->sub_elements[1]->uuid));
      // The combo is filled when the configuration is displayed, so the version can be picked only
      // after this answer has arrived.
      QVERIFY(tavrix_test::wait_until([&] { return pane->ui->model_name_value_label->text() == "sales"; }));
      pane->ui->model_version_combo->setCurrentIndex(pane->ui->model_version_combo->findText("v1"));
      QVERIFY(tavrix_test::wait_until([&] { return pane->ui->model_name_value_label->text() == "sales v1"; }));
      tree->navigate_tree_view->setFocus();
      QTest::keyClick(tree->navigate_tree_view, Qt::Key_Up);
      target = roots[0]->sub_elements[0];
      QCOMPARE(tree->get_selected_element(), target);
      // The bare name "churn" proves the request had no version: had the choice for "sales" been
      // kept, the fake job would have answered "churn v1".
      QVERIFY(tavrix_test::wait_until([&] { return pane->ui->model_name_value_label->text() == "churn"; }));
      pane->ui->model_version_combo->setCurrentIndex(pane->ui->model_version_combo->findText("v1"));
      QVERIFY(tavrix_test::wait_until([&] { return pane->ui->model_name_value_label->text() == "churn v1"; }));
    } else {
      // roots[0] is the prefix "ann"; roots[1] is the folder "team", which cannot be chosen in
      // path mode.
      target = element == "prefix" ? roots[0] : roots[1];
      tree->navigate_tree_view->setCurrentIndex(index_of(*tree, target->uuid));
    }
    if (double_click)
      emit tree->events->_on_nav_element_double_clicked(target);
    else
      page->models_widget()->action_buttons_widget->events->on_ok();
    QFETCH(QString, outcome);
    if (outcome == "nothing") {
      QCOMPARE(got, QStringList{});
      QCOMPARE(boxes.texts(), QStringList{});
    } else if (outcome.startsWith("box ")) {
      QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }));
      // mid(4) drops the leading "box ". Only the start is compared, so the box may add text after
      // the message.
      QVERIFY2(boxes.texts().first().startsWith(outcome.mid(4)), qPrintable(boxes.texts().first()));
      QCOMPARE(got, QStringList{});
    } else {
      QCOMPARE(got, QStringList{outcome});
    }
    page->delete_();
  }
};

// The test class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after
// it.
QTEST_MAIN(TestExp2ModelsPage)
#include "tst_exp2_models_page.moc"
