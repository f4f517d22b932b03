/*
 * Drives the cloud manager's local and Kubernetes launches against simulated workers and checks
 * the boxes, questions, settings pages and launch records that result. The cases share
 * process-wide state (PATH, the core configuration, files under the simulation root), so init()
 * puts it back to a known start. A case that needs a manager first adds its workers, images or
 * faults and then calls make(), which builds the manager and drops what its start-up showed.
 * Launches run in jobs, so the cases wait on what the Manager subclass records in its finish
 * handlers, and mostly on jobs_ended() too, before comparing. cleanup() destroys the manager
 * before it stops the workers.
 */
#include <QRegularExpression>
#include <QtTest>

#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTcpServer>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_launch_jobs.h"
#include "common/cloud_fixture.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

using namespace tavrixcore;
using RegionPtr = CloudAppManager::RegionPtr;

namespace {

using namespace cloud_fixture;

// The box texts here are compared whole, so a changed word, space or line break in the
// application's message fails the cases that expect it.
const QString ONE_CONTAINER = QStringLiteral(
    "You can only run one local container on your laptop.\n\nTo start a new container, please terminate the running "
    "one first, or use the cloud for unlimited containers.");
const QString NO_IMAGE = QStringLiteral(
    "You need to pull (download) a Cloud Worker container image first.\n\nWould you like to pull a container image?");
// Which of the two notes a box carries follows the engine's "info" answer: NOTE_DOWN is expected
// with exit code 1, which init() sets up, and NOTE_UP with exit code 0.
const QString NOTE_DOWN = QStringLiteral("Workers here are simulated: no container engine is running.");
const QString NOTE_UP = QStringLiteral("Workers here are simulated: this version does not start real containers.");
// Built from NOTE_DOWN, so that constant has to stay above this one: constants in one source file
// are initialised from top to bottom. The rows with a running engine copy this text and swap the
// note in the copy.
const QString STARTING =
    QStringLiteral("Starting your Cloud Worker.\n\nIt should be ready in less than a minute.\n\n") + NOTE_DOWN;
const QString READY = QStringLiteral("Your Cloud Worker is ready.");

// A failed QVERIFY in a helper leaves only the helper: the case is marked as failed, but its
// caller carries on with the next statement.
void write_json(const QString& path, const QJsonObject& o) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(o).toJson());
}

// The simulated image catalogue: pulled versions and the versions this build's workers may run.
void write_catalogue(const QStringList& pulled, bool with_current_version = true) {
  // Called with {"23.9.0"}, the file holds 23.9.0 as pulled and this build's version in the
  // catalogue, and the launch is expected to offer both. Called with ({}, false), both arrays are
  // empty, which is the "no image" case.
  QJsonArray catalogue;
  if (with_current_version)
    catalogue.append(QJsonObject{{"version", CoreDef::APP_VERSION_FOR_WORKERS},
                                 {"min_app_version", CoreDef::APP_VERSION_FOR_WORKERS}});
  write_json(ContainerHelper::catalogue_path(),
             {{"pulled_versions", QJsonArray::fromStringList(pulled)}, {"catalogue", catalogue}});
}

// A stand-in "docker" first on PATH: its daemon answers when info_rc is 0; it lists `images`, or fails to list.
void fake_engine(int info_rc, const QString& images, const QByteArray& path) {
  // The script lives under TAVRIX_HOME and is overwritten on each call, so a case can replace the
  // engine that init() installed.
  const QString dir = QDir(qEnvironmentVariable("TAVRIX_HOME")).filePath(QStringLiteral("fake-engine"));
  QDir().mkpath(dir);
  QFile f(dir + QStringLiteral("/docker"));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // `images` becomes the format string of the shell's printf, so a backslash and t in it come out
  // as a tab. The last script line is reached only after the "images" command, since the other
  // branches exit; with an empty `images` it writes an error and exits 1, which is the engine that
  // runs but cannot list.
  f.write(
      QStringLiteral("#!/bin/sh\ncase \"$1\" in\n  info) exit %1 ;;\n  images) printf '%2' ;;\n  *) exit 1 ;;\nesac\n"
                     "[ -n '%2' ] || { echo 'Cannot read the image store' >&2; exit 1; }\n")
          .arg(info_rc)
          .arg(images)
          .toUtf8());
  // Closed before it is made executable and used: the text must be flushed to disk, and Linux
  // refuses to run a file that is still open for writing.
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Callers pass the PATH saved at the start, not the current one, so repeated calls do not pile
  // up entries. The rest of PATH stays behind the new folder because the script and the workers
  // may need other programs.
  qputenv("PATH", dir.toUtf8() + ':' + path);
}

// The manager with its container launches recorded as they finish.
class Manager : public CloudAppManager {
 public:
  // A plain copy of what a case checks, so the record stays valid after the job is gone. `version`
  // is empty when the launch had no instance template, and `has_node` tells whether the job ended
  // with a node.
  struct Launched {
    QString region;
    QString version;
    QString name;
    bool success;
    bool has_node;
  };
  QList<Launched> launched;
  // Counts finished look-ups, not requested ones. Cases wait for it to reach 1 to know that the
  // first step of a launch is over, also when nothing is launched afterwards.
  int option_lookups = 0;

  using CloudAppManager::_find_instance_template_by_version;
  using CloudAppManager::_get_versions_from_instance_templates;
  using CloudAppManager::_used_port_services_text;

  // The job's data is copied before the base handler runs, so the record does not depend on what
  // that handler does with the job. The cast is unchecked and relies on this handler being given
  // launch jobs only.
  void _on_launch_tvx_container_thread_finished(TVXThread* thread) override {
    auto* job = static_cast<LaunchTvxContainerThread*>(thread);
    const auto& t = job->instance_config->instance_template;
    launched.append({job->region->to_string(), t ? t->version : QString(), job->instance_config->name, job->success(),
                     bool(job->node)});
    CloudAppManager::_on_launch_tvx_container_thread_finished(thread);
  }
  // Counted before the base handler, so the look-up is on record whatever that handler goes on to
  // ask, show or launch.
  void _on_local_launch_options_finished(TVXThread* thread) override {
    ++option_lookups;
    CloudAppManager::_on_local_launch_options_finished(thread);
  }
};

}  // namespace

class TestCloudLocalLaunch : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  // Created once in initTestCase(), shared through the session state and deleted in
  // cleanupTestCase(), so it outlives the managers, which cleanup() destroys after each case. Only
  // its messages are cleared between cases.
  RecordingBar* bar = nullptr;
  std::unique_ptr<Manager> mgr;
  QStringList settings_pages;
  // PATH as it was before the first fake engine. fake_engine() builds on it and cleanup() restores
  // it.
  QByteArray saved_path;

  // Call this after the case's workers, catalogue and faults are in place, so the manager starts
  // up with them. Some cases queue their box answers before this call and so rely on
  // recorder.clear() keeping `answers`; init() empties that list separately.
  Manager& make() {
    mgr = std::make_unique<Manager>();
    // QVERIFY returns without a value on failure, which would not compile in a function returning
    // a reference, so it sits in a void lambda called on the spot. After a failure the case is
    // marked as failed and the manager is still returned.
    [&] { QVERIFY(start_up_ended(*mgr)); }();
    recorder.clear();
    bar->messages.clear();
    return *mgr;
  }
  RegionPtr local_container() { return CloudRegions::get_local_container_region(); }

  // Goes to the API manager without CloudAppManager, so no box or question appears and nothing is
  // added to `launched`. Only the node of the returned pair is kept; cases that need a worker
  // check it, while the "no capacity worker" setup ignores it because that launch is meant to be
  // refused.
  std::shared_ptr<CloudNode> launch_local_directly() {
    LaunchNodeArgs a;
    a.region = local_container();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    return api_manager_glbl().launch_node(a).first;
  }

  // Answers the next version question: picks `choice`, or cancels when it is empty.
  QPointer<QTimer> answer_version_question(const QString& choice, QStringList* offered) {
    // The question is modal and would hold up the case's own code, so a timer polls for it every
    // 20 ms from inside the event loop. The timer deletes itself once it has answered, hence the
    // QPointer; when no question comes, the caller's scope guard deletes it, as it writes through
    // a pointer to the caller's local list.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [timer, choice, offered] {
      // The cast gives null both when no modal widget is open and when the open one is something
      // else, such as a message box, and the timer then tries again on its next tick.
      auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      timer->stop();
      timer->deleteLater();
      *offered = d->comboBoxItems();
      // Read before setTextValue() below changes it, so textValue() is still the preselected
      // version. The list ends up as one "title / label / preselection" entry followed by the
      // items, for example "... / 23.9.0", "23.9.0" and this build's version.
      offered->prepend(d->windowTitle() + " / " + d->labelText() + " / " + d->textValue());
      if (choice.isEmpty()) {
        d->reject();
      } else {
        d->setTextValue(choice);
        d->accept();
      }
    });
    timer->start();
    return timer;
  }

 private slots:
  // PATH has to be saved here, before the first init() puts the fake engine in front of it.
  void initTestCase() {
    tavrix_test::fast_simulation();
    saved_path = qgetenv("PATH");
    bar = new RecordingBar;
    session_state_glbl().statusbar = bar;
    session_state_glbl().signal_hub->connect_to_on_settings(
        [this](const QString&, const QString& page) { settings_pages << page; });
  }
  void init() {
    // The default engine answers "info" with exit code 1. Being first on PATH it also hides a real
    // docker on the machine, so the expected note does not depend on where the tests run.
    fake_engine(1, {}, saved_path);
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudRegions::reset_region_list();
    // With no catalogue file one version is still available: the "one version" row sets nothing up
    // and expects this build's version to launch without a question.
    QFile::remove(ContainerHelper::catalogue_path());
    // launch_job() leaves its capacity fault in place, and so does a case that stops early;
    // without this removal the next local launch would be refused.
    QFile::remove(SimEnv::root() + QStringLiteral("/faults.json"));
    recorder.clear();
    recorder.answers.clear();
    settings_pages.clear();
    bar->messages.clear();
  }
  void cleanup() {
    // The manager goes first, so it is no longer there to react while the workers it knew are
    // stopped.
    mgr.reset();
    qputenv("PATH", saved_path);
    // The process ids are taken before the stop call, so that the loop below can wait for those
    // processes to be gone. One still alive after 5 seconds ends cleanup() at the QVERIFY, and the
    // folder removal is then skipped.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
    // Stopped workers still hold the local container: each case starts without one.
    QDir(SimEnv::root() + QStringLiteral("/local_container/nodes")).removeRecursively();
  }
  void cleanupTestCase() { delete bar; }

  void local_launch_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("version_choice");    // answer to the version question; "" = cancel
    QTest::addColumn<QStringList>("offered");       // the question's title, label, preselection and items
    QTest::addColumn<QStringList>("boxes");         // messages shown, in order
    QTest::addColumn<QString>("launched_version");  // "" = nothing launched
    const QString v = CoreDef::APP_VERSION_FOR_WORKERS;
    // The common part of the first `offered` entry. It ends in " / " so that a row can add the
    // expected preselection, as in question + "23.9.0".
    const QString question = QStringLiteral("Start new Cloud Worker / ") + NOTE_DOWN +
                             QStringLiteral("\n\nContainer image version to use: / ");
    QTest::newRow("a worker listed") << "worker"
                                     << "" << QStringList() << QStringList{ONE_CONTAINER} << "";
    // A stopped worker blocks a new launch just as a listed one does, but with its own message;
    // only the terminated worker in the next row makes room.
    QTest::newRow("stopped worker: start or terminate it")
        << "stopped worker"
        << "" << QStringList() << QStringList{CloudAppManager::STOPPED_LOCAL_CONTAINER_MSG} << "";
    QTest::newRow("terminated worker does not count") << "terminated worker"
                                                      << "" << QStringList() << QStringList{STARTING, READY} << v;
    QTest::newRow("launch that never ran does not count") << "no capacity worker"
                                                          << "" << QStringList() << QStringList{STARTING, READY} << v;
    QTest::newRow("no image, pull") << "no image"
                                    << "" << QStringList() << QStringList{NO_IMAGE} << "";
    // Launches start simulated workers only: the engine's images are not offered, and the box says so.
    QTest::newRow("running engine with worker images")
        << "engine images"
        << "" << QStringList() << QStringList{QString(STARTING).replace(NOTE_DOWN, NOTE_UP), READY} << v;
    QTest::newRow("running engine that cannot list")
        << "engine fails"
        << "" << QStringList() << QStringList{QString(STARTING).replace(NOTE_DOWN, NOTE_UP), READY} << v;
    QTest::newRow("one version: no question") << "one version"
                                              << "" << QStringList() << QStringList{STARTING, READY} << v;
    QTest::newRow("two versions: the chosen one")
        << "two versions"
        << "23.9.0" << QStringList{question + "23.9.0", "23.9.0", v} << QStringList{STARTING, READY} << "23.9.0";
    // No boxes are expected at all: the starting box comes after the question, so cancelling
    // leaves nothing to show.
    QTest::newRow("two versions: cancelled")
        << "two versions"
        << "" << QStringList{question + "23.9.0", "23.9.0", v} << QStringList() << "";
  }
  // The local launch looks its worker and images up in a job, then asks, launches and announces the ready
  // worker; a worker already there, a missing image, a failed listing or a cancelled question launch nothing.
  void local_launch() {
    QFETCH(QString, setup);
    QFETCH(QString, version_choice);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, boxes);
    QFETCH(QString, launched_version);
    // The note about a busy port depends on the machine, so the case is skipped if a service port
    // is taken at the start. The pattern further down handles a port that is taken only later.
    if (!TCPTunnelManager::get_used_port_service_names().isEmpty())
      QSKIP("a worker service port is in use on this machine");
    if (setup == "worker" || setup == "terminated worker" || setup == "stopped worker") {
      auto node = launch_local_directly();
      QVERIFY(node);
      if (setup == "terminated worker")
        QVERIFY(api_manager_glbl().terminate_node(local_container(), {}, node->instance_id(), "done").success);
      if (setup == "stopped worker") api_manager_glbl().stop_node(local_container(), {}, node->instance_id());
    } else if (setup == "no capacity worker") {
      // The fault exists only during the direct launch. It is removed again so that the launch
      // through the manager, which this row expects to succeed, is not refused as well.
      write_json(SimEnv::root() + "/faults.json", {{"capacity_not_available", QJsonArray{"local.container"}}});
      launch_local_directly();
      QFile::remove(SimEnv::root() + "/faults.json");
    } else if (setup == "no image") {
      write_catalogue({}, false);
      recorder.answers << QMessageBox::Yes;
    } else if (setup == "engine images") {
      // The engine lists two images, 24.0.1 and 24.0.2, yet the row expects no question and this
      // build's version to launch, which shows that the listing does not become a choice.
      fake_engine(0, "tavrix/tavrix\\t24.0.1\\ntavrix/tavrix\\t24.0.2\\n", saved_path);
    } else if (setup == "engine fails") {
      fake_engine(0, {}, saved_path);
    } else if (setup == "two versions") {
      write_catalogue({"23.9.0"});
    }
    Manager& m = make();
    QStringList asked;
    // An unexpected question is answered too, so that it shows in `asked`.
    const QPointer<QTimer> answerer = answer_version_question(version_choice, &asked);
    const auto stop_answering = qScopeGuard([&] {
      if (answerer) answerer->deleteLater();
    });
    // Read after the setup and make(), just before the launch, so that numbers used by a directly
    // launched worker do not count as a change.
    const int counter = core_conf_glbl().cloud__latest_node_number.get();
    m.launch_local_container(local_container());
    QVERIFY(QTest::qWaitFor([&] { return m.option_lookups == 1; }, 20000));
    if (!launched_version.isEmpty()) QVERIFY(QTest::qWaitFor([&] { return !m.launched.isEmpty(); }, 20000));
    // Waits for at least the expected number of boxes, which for an empty list is true at once. A
    // surplus box is caught later: jobs_ended() lets the remaining work finish, and the QCOMPARE
    // of the whole list then fails.
    QVERIFY(QTest::qWaitFor([&] { return recorder.texts().size() >= boxes.size(); }, 20000));
    QVERIFY(jobs_ended());
    // A port taken by another program meanwhile (a parallel test's worker) adds its note to the starting box.
    static const QRegularExpression port_note(
        QStringLiteral("Note: another program on this computer uses the port of the [^;]+; the Cloud Worker's service "
                       "takes another free port\\.\n\n"));
    QStringList shown;
    for (const QString& t : recorder.texts()) shown << QString(t).remove(port_note);
    QCOMPARE(shown, boxes);
    QCOMPARE(asked, offered);
    if (launched_version.isEmpty()) {
      QVERIFY(m.launched.isEmpty());
    } else {
      QCOMPARE(m.launched.size(), 1);
      QCOMPARE(m.launched.first().version, launched_version);
      QCOMPARE(m.launched.first().region, local_container()->to_string());
      QVERIFY(m.launched.first().success && m.launched.first().has_node);
      QVERIFY(m.launched.first().name.isEmpty());  // the core names local workers
      QCOMPARE(recorder.titles().first(), QStringLiteral("Starting Cloud Worker"));
    }
    if (setup == "no image") QCOMPARE(settings_pages, QStringList{"container_tab"});
    // A launch turned away because of an existing worker must not use up a worker number.
    if (setup == "worker" || setup == "stopped worker")
      QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), counter);
  }

  void continuation_gets_the_ready_worker_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("handed_over");
    QTest::newRow("launched and ready") << "" << true;
    QTest::newRow("a worker already there") << "worker" << false;
    QTest::newRow("version question cancelled") << "two versions" << false;
  }
  // What waits for a launch gets the new worker once it is ready, after the "ready" box, and only then; a launch
  // that does not start hands nothing, and the next launch does not inherit it.
  void continuation_gets_the_ready_worker() {
    QFETCH(QString, setup);
    QFETCH(bool, handed_over);
    if (!TCPTunnelManager::get_used_port_service_names().isEmpty())
      QSKIP("a worker service port is in use on this machine");
    if (setup == "worker") QVERIFY(launch_local_directly());
    if (setup == "two versions") write_catalogue({"23.9.0"});
    Manager& m = make();
    QStringList asked;
    // An empty choice cancels the question, which only the "two versions" row brings up. In the
    // other rows the timer finds nothing and the scope guard removes it.
    const QPointer<QTimer> answerer = answer_version_question({}, &asked);
    const auto stop_answering = qScopeGuard([&] {
      if (answerer) answerer->deleteLater();
    });
    QList<std::shared_ptr<CloudNode>> handed;
    QStringList shown_before;
    // The box texts are copied at the moment of the call. Comparing the last of them with READY
    // proves that the box came before the hand-over; reading the recorder at the end could not
    // tell the order.
    m.launch_with_dialog_then(local_container(), [&](const std::shared_ptr<CloudNode>& n) {
      handed << n;
      shown_before = recorder.texts();
    });
    QVERIFY(QTest::qWaitFor([&] { return m.option_lookups == 1; }, 20000));
    if (handed_over) QVERIFY(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 30000));
    // Also waited for when nothing should be handed over, so that a late call would still be
    // counted before the size is compared with 0.
    QVERIFY(jobs_ended());
    QCOMPARE(handed.size(), handed_over ? 1 : 0);
    if (!handed_over) return;
    QVERIFY(handed.first() && handed.first()->ready());
    QCOMPARE(handed.first()->instance_id(), m.get_node_list(local_container()).value(0)->instance_id());
    QCOMPARE(shown_before.last(), READY);
  }

  // Without the pull answer nothing opens.
  void no_image_declined() {
    write_catalogue({}, false);
    recorder.answers << QMessageBox::No;
    Manager& m = make();
    m.launch_local_container(local_container());
    QVERIFY(QTest::qWaitFor([&] { return m.option_lookups == 1; }, 20000));
    QVERIFY(jobs_ended());
    // The whole list is compared, so declining must not bring up a further box either.
    QCOMPARE(recorder.texts(), QStringList{NO_IMAGE});
    QCOMPARE(recorder.titles(), QStringList{"No Tavrix AI container image"});
    QVERIFY(settings_pages.isEmpty());
  }

  // A second request while the look-ups run starts no second look-up.
  void second_request_while_looking_up() {
    Manager& m = make();
    m.launch_local_container(local_container());
    // Follows the first request with no wait in between, while its look-up is still under way.
    // Waiting for the launch and then for jobs_ended() gives a second look-up time to finish and
    // be counted, so a count of 1 means there was none.
    m.launch_local_container(local_container());
    QVERIFY(QTest::qWaitFor([&] { return m.launched.size() == 1; }, 20000));
    QVERIFY(jobs_ended());
    QCOMPARE(m.option_lookups, 1);
  }

  void taken_ports_data() {
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QString>("services");
    QTest::newRow("jupyter") << QList<int>{8888} << "jupyter_lab service";
    QTest::newRow("mlflow") << QList<int>{5000} << "mlflow service";
    // Two ports turn "service" into "services" and are named in one note, jupyter_lab first.
    QTest::newRow("both") << QList<int>{8888, 5000} << "jupyter_lab, mlflow services";
  }
  // Ports another program holds are named in a warning, and the launch goes on.
  void taken_ports() {
    QFETCH(QList<int>, ports);
    QFETCH(QString, services);
    if (!TCPTunnelManager::get_used_port_service_names().isEmpty())
      QSKIP("a worker service port is in use on this machine");
    // The servers must live until the end of the case, since destroying one frees its port. They
    // are held by pointer because a QTcpServer can be neither copied nor moved into the vector.
    std::vector<std::unique_ptr<QTcpServer>> holders;
    for (int port : ports) {
      holders.push_back(std::make_unique<QTcpServer>());
      if (!holders.back()->listen(QHostAddress::LocalHost, quint16(port))) QSKIP("the port is in use on this machine");
    }
    Manager& m = make();
    m.launch_local_container(local_container());
    QVERIFY(QTest::qWaitFor([&] { return !m.launched.isEmpty(); }, 20000));
    QVERIFY(!recorder.texts().isEmpty());
    // Compared without removing the port note, unlike in local_launch(), because the note is what
    // is tested here. It stands between the starting text and the simulation note.
    QCOMPARE(recorder.texts().first(),
             "Starting your Cloud Worker.\n\nIt should be ready in less than a minute.\n\nNote: another "
             "program on this computer uses the port of the " +
                 services + "; the Cloud Worker's service takes another free port.\n\n" + NOTE_DOWN);
    QCOMPARE(recorder.titles().first(), QStringLiteral("Starting Cloud Worker"));
    // An announcement, not a warning: the worker starts.
    QCOMPARE(recorder.boxes.first().icon, QMessageBox::NoIcon);
    QVERIFY(m.launched.first().success);
  }

  void version_helpers() {
    auto t = [](const QString& id, const QString& version) {
      InstanceTemplate it;
      it.instance_template_id = id;
      it.version = version;
      return it;
    };
    // "a" and "c" share version 24.1.0 on purpose: the version list keeps the duplicate and the
    // order, and the look-up returns the first match, "a". A partial version such as "24.1"
    // matches nothing, and neither does an empty list; both give null.
    const QList<InstanceTemplate> list{t("a", "24.1.0"), t("b", "23.9.0"), t("c", "24.1.0")};
    QCOMPARE(Manager::_get_versions_from_instance_templates(list), (QStringList{"24.1.0", "23.9.0", "24.1.0"}));
    QCOMPARE(Manager::_find_instance_template_by_version(list, "24.1.0")->instance_template_id, QStringLiteral("a"));
    QVERIFY(!Manager::_find_instance_template_by_version(list, "24.1"));
    QVERIFY(!Manager::_find_instance_template_by_version({}, "24.1.0"));
  }

  void k8s_launch_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("raised");
    // Only a name that begins with "Worker-" in this exact case counts as automatic, so "Worker-7"
    // raises the counter by 1 while "worker-7" and "My-Worker-7" leave it alone.
    QTest::newRow("automatic name") << "Worker-7" << 1;
    QTest::newRow("own name") << "analysis-box" << 0;
    QTest::newRow("prefix in lower case") << "worker-7" << 0;
    QTest::newRow("prefix inside the name") << "My-Worker-7" << 0;
  }
  // A Kubernetes launch tells the user, raises the name counter for automatic names only, and reports the
  // launch the service refuses; no readiness wait follows a failed launch.
  void k8s_launch() {
    QFETCH(QString, name);
    QFETCH(int, raised);
    Manager& m = make();
    auto region = std::make_shared<K8sRegion>(
        std::make_shared<K8sConfig>(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann@example.com")));
    InstanceTemplate tmpl;
    tmpl.instance_template_id = QStringLiteral("registry.example.com:5000/team-a/tavrix-gpu:24.1.0");
    tmpl.version = QStringLiteral("24.1.0");
    const int before = core_conf_glbl().cloud__latest_node_number.get();
    recorder.answers << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::Ok;
    m.launch_k8s(region, tmpl, CloudInstances::find("AWS", "m5.large"), name, QStringLiteral("echo ready"));
    // Checked straight after the call with no wait, so the counter has to be raised inside
    // launch_k8s() itself and not when the job finishes. The same holds for the first box below.
    QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), before + raised);
    QVERIFY(!recorder.texts().isEmpty());
    QCOMPARE(recorder.texts().first(), "Launching Cloud " + name + ". It should be ready in a moment.");
    QCOMPARE(recorder.titles().first(), QStringLiteral("Cloud Worker"));
    QVERIFY(QTest::qWaitFor([&] { return !m.launched.isEmpty(); }, 20000));
    // The failure box may appear after the launch has been recorded, because the Manager override
    // records before it calls the base handler.
    QVERIFY(QTest::qWaitFor([&] { return recorder.texts().size() >= 2; }, 5000));
    QVERIFY(jobs_ended());
    QCOMPARE(m.launched.first().name, name);
    QCOMPARE(m.launched.first().version, QStringLiteral("24.1.0"));
    QVERIFY(!m.launched.first().success);
    QVERIFY(recorder.texts().join("|").contains("Could not launch Cloud Worker"));
    // chopped(1) drops the full stop, so a ready message that continues differently after "ready"
    // would be found too.
    QVERIFY(!recorder.texts().join("|").contains(READY.chopped(1)));
  }

  void launch_job_data() {
    QTest::addColumn<QString>("region_kind");
    QTest::addColumn<QString>("script");  // "-" = none
    QTest::addColumn<bool>("capacity_fault");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg");  // the core's message begins so
    QTest::newRow("local, no script") << "local"
                                      << "-" << false << true << "Launched Worker-";
    // An empty script and no script are separate inputs, std::optional with "" against
    // std::nullopt, but both must leave an empty startup script in the job's parameters.
    QTest::newRow("local, empty script") << "local"
                                         << "" << false << true << "Launched Worker-";
    QTest::newRow("local, script") << "local"
                                   << "echo hi > started.txt" << false << true << "Launched Worker-";
    QTest::newRow("refused: no capacity")
        << "local"
        << "-" << true << false << "No capacity is available for instance type local.container";
    // The empty `msg` matches the start of any text, so for this row the message only has to be
    // non-empty.
    QTest::newRow("refused: service region") << "k8s"
                                             << "echo hi" << false << false << "";
  }
  // The job passes the script with the launch settings and keeps the core's answer: a refusal stays the
  // outcome, with the core's message.
  void launch_job() {
    QFETCH(QString, region_kind);
    QFETCH(QString, script);
    QFETCH(bool, capacity_fault);
    QFETCH(bool, success);
    QFETCH(QString, msg);
    if (capacity_fault)
      write_json(SimEnv::root() + "/faults.json", {{"capacity_not_available", QJsonArray{"local.container"}}});
    RegionPtr region = local_container();
    if (region_kind == "k8s")
      region = std::make_shared<K8sRegion>(
          std::make_shared<K8sConfig>(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann@example.com")));
    auto tmpl = std::make_shared<InstanceTemplate>();
    tmpl->version = CoreDef::APP_VERSION_FOR_WORKERS;
    auto config = std::make_shared<CloudInstanceConfig>(CloudInstanceConfig::Init{.instance_template = tmpl});
    // Declared before the job, so the job is destroyed first. Were the owner its parent and
    // destroyed earlier, it would delete an object that lives on the stack.
    QObject owner;
    LaunchTvxContainerThread job(
        &owner, region, config, CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container")),
        script == "-" ? std::nullopt : std::optional<QString>(script), "Starting", "Could not launch Cloud Worker");
    QVERIFY(!job.node);
    job.start();
    // The job fills its node and result while it runs, so they are read only after wait() has
    // reported the end.
    QVERIFY(job.wait(30000));
    QCOMPARE(job.success(), success);
    QVERIFY2(job.op_result.msg.startsWith(msg), qPrintable(job.op_result.msg));
    QVERIFY(!job.op_result.msg.isEmpty());
    if (success) QVERIFY(job.node);
    // A missing key also reads as an empty string. The script is checked for the refused
    // Kubernetes launch too: it has to be passed on before the service answers.
    const QString sent = job.additional_params.value(QStringLiteral("startup_script")).toString();
    QCOMPARE(sent, script == "-" ? QString() : script);
    if (success && !script.isEmpty() && script != "-") {
      // The worker runs the script in its home.
      const QString home = api_manager_glbl().cloud_manager().node_dir(job.node) + QStringLiteral("/home/started.txt");
      QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region, {}, job.node->instance_id(), {}, {}, false));
      // The script runs inside the worker and may finish after the worker reports ready, so the
      // file it creates is polled for instead of checked once.
      QVERIFY(QTest::qWaitFor([&] { return QFile::exists(home); }, 10000));
    }
  }
};

// Supplies the main function and, with Qt Widgets in use, the QApplication that the dialogs need.
// The include after it is required because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestCloudLocalLaunch)
#include "tst_cloud_local_launch.moc"
