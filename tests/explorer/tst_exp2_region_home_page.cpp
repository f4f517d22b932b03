// The region home page: what each region kind shows for each task, the name and icon it puts in the header,
// and where its three buttons go (New Worker to the Cloud Worker manager, the two others to its events).
#include <QPushButton>
#include <QtTest>

#include "explorer/exp2_region_home_page_widget.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"
#include "settle_jobs.h"
#include "support/fake_feature_services.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using RegionPtr = Exp2RegionHomePageWidget::RegionPtr;

namespace {

// The data rows carry this tag instead of a region object, so each test builds its own region
// through make_region and keeps the pointer it later compares.
enum class Kind { K8S, AWS, LOCAL_CONTAINER };

// Builds a new object on each call, so two calls with the same kind never compare equal by
// pointer. A test that checks identity must hold on to the region it gave the page.
RegionPtr make_region(Kind kind) {
  switch (kind) {
    case Kind::K8S:
      return std::make_shared<K8sRegion>(
          std::make_shared<K8sConfig>(QStringLiteral("https://k8s.sim.local"), QStringLiteral("ann@sim.local")));
    case Kind::AWS:
      return std::make_shared<AWSRegion>(QStringLiteral("eu-west-1"), QStringLiteral("EU (Ireland)"));
    case Kind::LOCAL_CONTAINER:
      return std::make_shared<LocalContainerRegion>();
  }
  // Each enumerator returns inside the switch, so only a value outside Kind gets here. A new
  // enumerator without its own case would hand the page a null region.
  return nullptr;
}

}  // namespace

// The slots share one fake worker source, created in initTestCase, and the list its launcher
// fills. Tests that read the list clear it first, and the test that takes the source away puts it
// back, so no slot depends on the one before it.
class TestExp2RegionHomePage : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase();
  void blocks_per_region_and_task_data();
  void blocks_per_region_and_task();
  void header_name_and_icon_data();
  void header_name_and_icon();
  void new_worker_launches_once();
  void requests_carry_the_region();
  void no_cloud_worker_manager();

 private:
  // Regions passed to the fake launcher, in call order. Declared before the source, so it is
  // destroyed after the object whose launcher writes to it.
  QList<RegionPtr> _launches;
  std::unique_ptr<tavrix_test::FakeWorkerSource> _worker_source;
};

void TestExp2RegionHomePage::initTestCase() {
  icons_glbl().reset_icons();
  // The launcher is nested: the outer function is asked for a launcher and returns the inner one,
  // which is then called with the region. The inner one only records, so no worker is started.
  _worker_source = std::make_unique<tavrix_test::FakeWorkerSource>(tavrix_test::FakeWorkerSource::Answers{
      .worker_launcher = [this] { return [this](const RegionPtr& region) { _launches << region; }; }});
}

void TestExp2RegionHomePage::blocks_per_region_and_task_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<Explore2Mode>("mode");
  const QList<QPair<const char*, Kind>> kinds = {
      {"kubernetes", Kind::K8S}, {"aws", Kind::AWS}, {"local container", Kind::LOCAL_CONTAINER}};
  const QList<QPair<const char*, Explore2Mode>> modes = {
      {"load", Explore2Mode::LOAD}, {"save", Explore2Mode::SAVE}, {"select path", Explore2Mode::SELECT_PATH}};
  // Three kinds by three modes give nine rows, each tagged with both names, such as "aws, save".
  for (const auto& [kind_name, kind] : kinds)
    for (const auto& [mode_name, mode] : modes)
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind_name, mode_name))) << kind << mode;
}

// Only a Kubernetes-service region has the Models block; only loading shows buttons. The two are independent.
void TestExp2RegionHomePage::blocks_per_region_and_task() {
  QFETCH(Kind, kind);
  QFETCH(Explore2Mode, mode);
  const bool k8s = kind == Kind::K8S;
  const bool load = mode == Explore2Mode::LOAD;
  QWidget parent;
  // The parent deletes the page when it leaves scope, which is why the page is created with new
  // and never deleted here.
  auto* page = new Exp2RegionHomePageWidget(&parent, make_region(kind), Explore2Task{.mode = mode});
  QCOMPARE(page->parentWidget(), &parent);
  // isVisible is true only when all ancestors are shown too. Without this step the positive checks
  // would fail and the negative ones would pass for the wrong reason.
  parent.show();
  QVERIFY(QTest::qWaitForWindowExposed(&parent));
  Ui_ExplorerRegionHomeForm& ui = *page->ui;
  QVERIFY(ui.conections_widget->isVisible());
  QVERIFY(ui.cloud_workers_widget->isVisible());
  QCOMPARE(ui.models_widget->isVisible(), k8s);
  QVERIFY(ui.horizontalWidget_3->isVisible());
  QCOMPARE(ui.new_connection_push_button->isVisible(), load);
  QCOMPARE(ui.new_worker_push_button->isVisible(), load);
  QCOMPARE(ui.view_models_push_button->isVisible(), load && k8s);
  // The frames go, not the blocks: the description stays.
  QCOMPARE(!ui.new_connection_push_button_frame->isHidden(), load);
  QCOMPARE(!ui.new_worker_push_button_frame->isHidden(), load);
  // For AWS with LOAD the button is not visible although its frame counts as not hidden: isHidden
  // looks at the widget's own flag alone, isVisible at its ancestors as well.
  QCOMPARE(!ui.view_models_push_button_frame->isHidden(), load);
  QVERIFY(ui.label_5->isVisible() && ui.label_7->isVisible());
  QVERIFY(ui.new_connection_push_button->isEnabled());
  QCOMPARE(page->explore2_task.mode, mode);
}

void TestExp2RegionHomePage::header_name_and_icon_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<QString>("name");
  // The expected text is read from a second region built the same way, so this row ties the label
  // to long_name without fixing the wording. The other two rows fix it.
  QTest::newRow("kubernetes") << Kind::K8S << make_region(Kind::K8S)->long_name;
  QTest::newRow("aws") << Kind::AWS << "EU (Ireland)";
  QTest::newRow("local container") << Kind::LOCAL_CONTAINER << "Local Containers";
}

// The region's long name in bold, one point larger than the form's font; the catalogue's large icon for the
// region, taken at 50 x 50.
void TestExp2RegionHomePage::header_name_and_icon() {
  QFETCH(Kind, kind);
  QFETCH(QString, name);
  QWidget plain;
  Ui_ExplorerRegionHomeForm form;
  // A second, untouched copy of the form supplies the font and the placeholder icon as they were
  // before the page changed them.
  form.setupUi(&plain);
  const QFont form_font = form.region_name_label->font();

  const RegionPtr region = make_region(kind);
  Exp2RegionHomePageWidget page(nullptr, region, Explore2Task{.mode = Explore2Mode::LOAD});
  QCOMPARE(page.region.get(), region.get());
  QCOMPARE(page.ui->region_name_label->text(), name);
  const QFont font = page.ui->region_name_label->font();
  QVERIFY(font.bold());
  QCOMPARE(font.pointSize(), form_font.pointSize() + 1);
  QCOMPARE(font.family(), form_font.family());

  const QPixmap pixmap = page.ui->region_icon_label->pixmap();
  QVERIFY(!pixmap.isNull());
  const std::optional<QIcon> icon = icons_glbl().get_icon_by_region(region, true);
  QVERIFY(icon);
  // Compared as images because QPixmap has no equality operator; this checks the pixels
  // themselves.
  QCOMPARE(pixmap.toImage(), icon->pixmap(50, 50).toImage());
  // QIcon may return a pixmap smaller than requested but not a larger one, so 50 is an upper bound
  // in general and an exact size only for the Kubernetes row.
  QVERIFY(pixmap.width() <= 50 && pixmap.height() <= 50);
  if (kind == Kind::K8S) QCOMPARE(pixmap.size(), QSize(50, 50));
  // Not the form's placeholder, except for the service whose large icon it is.
  const QImage placeholder = form.region_icon_label->pixmap().toImage();
  // Checks both directions: equal to the placeholder for K8S, different from it for the other two
  // kinds.
  QCOMPARE(pixmap.toImage() == placeholder, kind == Kind::K8S);
}

void TestExp2RegionHomePage::new_worker_launches_once() {
  _launches.clear();
  const RegionPtr region = make_region(Kind::AWS);
  Exp2RegionHomePageWidget page(nullptr, region, Explore2Task{.mode = Explore2Mode::LOAD});
  // One counter serves both of the other events, so it stays at zero only if the click raised
  // neither.
  int requests = 0;
  page.events->connect_view_models(nullptr, [&](const RegionPtr&) { ++requests; });
  page.events->connect_new_connection_request(nullptr, [&](const RegionPtr&) { ++requests; });
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  QTest::mouseClick(page.ui->new_worker_push_button, Qt::LeftButton);
  QCOMPARE(_launches.size(), 1);
  QCOMPARE(_launches.first().get(), region.get());
  QCOMPARE(requests, 0);
}

void TestExp2RegionHomePage::requests_carry_the_region() {
  _launches.clear();
  const RegionPtr region = make_region(Kind::K8S);
  Exp2RegionHomePageWidget page(nullptr, region, Explore2Task{.mode = Explore2Mode::LOAD});
  // A separate list for each event, so a button wired to the wrong event shows up as an entry in
  // the wrong list.
  QList<RegionPtr> view_models, new_connection;
  page.events->connect_view_models(nullptr, [&](const RegionPtr& r) { view_models << r; });
  page.events->connect_new_connection_request(nullptr, [&](const RegionPtr& r) { new_connection << r; });
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));

  QTest::mouseClick(page.ui->view_models_push_button, Qt::LeftButton);
  QCOMPARE(view_models.size(), 1);
  QCOMPARE(view_models.first().get(), region.get());
  QVERIFY(new_connection.isEmpty());

  QTest::mouseClick(page.ui->new_connection_push_button, Qt::LeftButton);
  QCOMPARE(new_connection.size(), 1);
  QCOMPARE(new_connection.first().get(), region.get());
  QCOMPARE(view_models.size(), 1);
  QVERIFY(_launches.isEmpty());
}

// Without the Cloud Worker manager the page is not built.
void TestExp2RegionHomePage::no_cloud_worker_manager() {
  WorkerSource::install(nullptr);
  // Stays empty if the constructor does not throw, and the comparison at the end then fails.
  QString message;
  try {
    Exp2RegionHomePageWidget page(nullptr, make_region(Kind::AWS), Explore2Task{});
  } catch (const tavrixcore::Error& e) {
    message = QString::fromUtf8(e.what());
  }
  // Put back before the comparison, because a failing QCOMPARE returns from the function at once
  // and would leave the source uninstalled.
  WorkerSource::install(_worker_source.get());
  QCOMPARE(message, QString("Cloud App manager is None"));
}

QTEST_MAIN(TestExp2RegionHomePage)
#include "tst_exp2_region_home_page.moc"
