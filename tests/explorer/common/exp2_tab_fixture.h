/*
 * Lets a test call the Explore tab's handlers directly and see what they did. Fixture puts a
 * recording status bar into the session state, listens for file-transfer requests and then creates
 * a TestTab, whose overrides answer from plain fields. A test builds a FilesPage or OtherPage with
 * make_page, assigns it to the tab's page field, sets the answers it needs and calls a handler.
 * Results are then read from the counters, captions, menu offsets, status messages and requests.
 */
#pragma once

// A real Explore tab in a host window whose current page, worker records, menu position and choosers the
// test sets, with pages of each kind and a recorder of message boxes and file-transfer requests.
#include <QMap>
#include <QMessageBox>
#include <QPoint>
#include <QStatusBar>
#include <QWidget>
#include <memory>
#include <optional>

#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_object_storage_conn_mgr.h"
#include "explorer/exp2_tab.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/tab_requests.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"

namespace exp2_tab_fixture {

using namespace tavrixcore;

// A file-like page of any kind whose selected key the test sets.
class FilesPage : public Exp2ObjectStorageConnMgr {
 public:
  using Exp2ObjectStorageConnMgr::Exp2ObjectStorageConnMgr;
  void on_display() override {}
  void refresh() override {}
  std::optional<QString> get_selected_key() override { return key; }
  // Falls back to the key, so a test that sets only key gets the same value for both; with key
  // "a/b.csv" and folder "a/" the two differ.
  std::optional<QString> get_selected_folder() override { return folder ? folder : key; }
  // Only counted, as are delete requests, so a test can see that the tab passed the command on
  // without anything being created or removed.
  void on_new_folder() override { ++new_folders; }
  void on_nav_tree_item_delete_request() override { ++deletes; }

  std::optional<QString> key;
  std::optional<QString> folder;  // the selection's folder when it differs from the key
  int new_folders = 0;
  int deletes = 0;

 protected:
  // Builds no widget, so the page works without a view of its own.
  void create_conn_widget() override {}
  void _un_register_events() override {}
};

// A page that is not file-like: a database, models or a service page.
class OtherPage : public Exp2ConnMgr {
 public:
  using Exp2ConnMgr::Exp2ConnMgr;
  void on_display() override {}
  void refresh() override {}
  // Capabilities are plain flags, off by default, so a test switches on just the one whose effect
  // on the tab's actions it checks.
  bool can_install_driver() const override { return driver; }
  void on_install_driver() override { ++driver_installs; }
  bool can_open_in_browser() const override { return browser; }

  bool driver = false;
  bool browser = false;
  int driver_installs = 0;

 protected:
  void create_conn_widget() override {}
  void _un_register_events() override {}
};

inline std::shared_ptr<CloudRegion> aws_region(const QString& name = QStringLiteral("us-east-1")) {
  return std::make_shared<AWSRegion>(name, name);
}

inline std::shared_ptr<DefinedConnection> make_conn(std::shared_ptr<ConnConf> conf, std::shared_ptr<CloudRegion> region,
                                                    const QString& uuid = QStringLiteral("conn-1")) {
  auto c = std::make_shared<DefinedConnection>();
  // The same text serves as uuid and key. make_page passes no uuid, so its connections are all
  // "conn-1"; a test that needs two different ones has to call make_conn itself.
  c->uuid = uuid;
  c->key = uuid;
  c->region = std::move(region);
  c->conn_conf = std::move(conf);
  return c;
}

inline std::shared_ptr<S3ConnConf> s3_conf(const QString& bucket = QStringLiteral("bucket")) {
  // Only the bucket is set; the other Init fields keep their defaults.
  return std::make_shared<S3ConnConf>(S3ConnConf::Init{.s3_bucket = bucket});
}

// The Explore tab with the test's stand-ins for the coordinator's current page, the Cloud Worker manager's
// records, the mouse and the choosers.
class TestTab : public Exp2Tab {
 public:
  TestTab(int tab_id, const QString& tab_name) : Exp2Tab(tab_id, tab_name) {}

  // Returns the test's page instead of asking a coordinator, so switching pages is a plain
  // assignment.
  Exp2ConnMgr* current_conn_mgr() const override { return page; }

  using Exp2Tab::_change_actions_visibility;
  using Exp2Tab::_get_right_clicked_node;
  using Exp2Tab::_on_conn_tree_item_right_clicked;
  using Exp2Tab::_on_copy;
  using Exp2Tab::_on_delete_connection;
  using Exp2Tab::_on_deploy_flow;
  using Exp2Tab::_on_deploy_model;
  using Exp2Tab::_on_deploy_toolbar_click;
  using Exp2Tab::_on_download;
  using Exp2Tab::_on_edit_connection;
  using Exp2Tab::_on_install_driver;
  using Exp2Tab::_on_mlflow;
  using Exp2Tab::_on_new_connection_toolbar_click;
  using Exp2Tab::_on_node_log;
  using Exp2Tab::_on_notebook;
  using Exp2Tab::_on_open_current_connection_in_browser;
  using Exp2Tab::_on_open_current_connection_in_new_tab;
  using Exp2Tab::_on_open_right_clicked_conn_mgr_in_browser;
  using Exp2Tab::_on_open_right_clicked_conn_mgr_in_new_tab;
  using Exp2Tab::_on_paste;
  using Exp2Tab::_on_reboot;
  using Exp2Tab::_on_reset;
  using Exp2Tab::_on_run_script;
  using Exp2Tab::_on_ssh;
  using Exp2Tab::_on_start;
  using Exp2Tab::_on_stop;
  using Exp2Tab::_on_terminate;
  using Exp2Tab::_on_upload;
  using Exp2Tab::_set_copy_source_with_selection;

  // Not owned: the test holds the page and must keep it alive while the tab may use it. Null plays
  // a tab with no current page.
  Exp2ConnMgr* page = nullptr;
  QMap<QString, NodePtr> nodes;  // instance id to worker
  QList<QPoint> menu_offsets;
  QString directory_answer;
  QStringList files_answer;
  QStringList captions;
  bool chooser_fails = false;

 protected:
  QPoint _menu_position(const QPoint& offset) const override {
    // The overridden method is const but the call has to be recorded. The cast is valid because
    // the tab object itself is not const.
    const_cast<TestTab*>(this)->menu_offsets << offset;
    // A fixed origin replaces the mouse position, so results are predictable: an offset of (5, 20)
    // gives (105, 120).
    return QPoint(100, 100) + offset;
  }
  NodePtr _find_node_by_instance_id(const QString& instance_id, const RegionPtr&) const override {
    // An id that is not in the map yields a default NodePtr, which plays a worker that is not
    // known. The region is ignored.
    return nodes.value(instance_id);
  }
  QString _choose_directory(const QString& caption) override {
    // Recorded before the possible throw, so a test can still see that the chooser was asked when
    // it fails.
    captions << caption;
    if (chooser_fails) throw InvalidInputError(QStringLiteral("no such folder"));
    return directory_answer;
  }
  QStringList _choose_files(const QString& caption) override {
    captions << caption;
    // Throws the library's own error type, so a test can follow how a handler deals with a failing
    // chooser.
    if (chooser_fails) throw InvalidInputError(QStringLiteral("no such folder"));
    return files_answer;
  }
};

// The status bar, as the notifier writes to it.
class RecordingBar : public QStatusBar, public StatusDisplay {
 public:
  QStringList messages;
  // Both ways of showing a message end up in one list in order of arrival, without the integer
  // argument, so tests compare texts only.
  void show_status_message(const QString& m, int) override { messages << m; }
  void show_status_message2(const QString& m, int) override { messages << m; }
};

// Host window, tab, and what the tab showed or sent.
struct Fixture {
  Fixture() {
    // The bar and the listener are in place before the tab is created, so whatever it shows or
    // sends while being built is recorded too.
    session_state_glbl().statusbar = &bar;
    requests_connection = connect_to_on_file_transfer_request(
        *session_state_glbl().signal_hub, [this](const SignalRegistry::FileTransferDefPtr& def) { requests << def; });
    tab = Exp2Tab::create_tab<TestTab>(0, QStringLiteral("Explore"));
  }
  ~Fixture() {
    // delete_() runs while the object is still whole, before reset() destroys it. The null check
    // allows a test to have released the tab itself.
    if (tab) tab->delete_();
    tab.reset();
    // The listener captures this and writes to requests, so it has to be cut off before the
    // members go. It comes after the tab's teardown, so requests sent during that are still
    // recorded.
    QObject::disconnect(requests_connection);
  }

  template <class Page>
  std::unique_ptr<Page> make_page(std::shared_ptr<ConnConf> conf, std::shared_ptr<CloudRegion> region,
                                  std::shared_ptr<CloudNode> node = nullptr) {
    // The page is given the address of holder, a member of this fixture, so the returned page must
    // not outlive the fixture.
    return Exp2ConnMgr::create<Page>(make_conn(std::move(conf), std::move(region)), Explore2Task{}, &holder,
                                     std::move(node));
  }

  // Declared first, so the window exists before the constructor creates the tab and is destroyed
  // after every other member.
  tavrix_test::TabHostWindow win;
  RecordingBar bar;
  QWidget holder;
  std::unique_ptr<TestTab> tab;
  tavrix_test::BoxRecorder recorder;
  QList<SignalRegistry::FileTransferDefPtr> requests;
  QMetaObject::Connection requests_connection;
};

}  // namespace exp2_tab_fixture
