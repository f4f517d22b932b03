#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_mgr_events.h"
#include "foundation/exp2_tree.h"
#include "foundation/explore2_result_base.h"
#include "foundation/explore2_task.h"

class MsgBox;
class Notifier;
class RunScriptThread;
class TVXThread;
class ThreadManager;
namespace tavrixcore {
class APIManager;
class CloudNode;
class CloudRegion;
class ConnConf;
class DefinedConnection;
class Logger;
class WebsClientManager;
}  // namespace tavrixcore

// The contract of every explorer source page: one page per opened defined connection, with its panel in the
// explorer's right pane. The explorer creates a page through create<Page>(...), which builds the page's
// panel (invisible) and then its events; it removes a page with hide() and delete_ui() on the user-interface
// thread, then release_worker_client() in a background job.
// A page wires its own handlers after construction and undoes that in _un_register_events().
class Exp2ConnMgr {
 public:
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;

  virtual ~Exp2ConnMgr();
  Exp2ConnMgr(const Exp2ConnMgr&) = delete;
  Exp2ConnMgr& operator=(const Exp2ConnMgr&) = delete;

  // Constructs a page and finishes its construction: panel first, events last.
  template <class Page, class... Args>
  static std::unique_ptr<Page> create(Args&&... args) {
    std::unique_ptr<Page> page(new Page(std::forward<Args>(args)...));
    static_cast<Exp2ConnMgr*>(page.get())->_finish_construction();
    return page;
  }

  // Called each time the page becomes the visible page.
  virtual void on_display() = 0;
  // Makes the panel invisible; never throws.
  void hide();
  virtual void refresh() = 0;
  // The page's Qt teardown, on the user-interface thread: disconnects the page's handlers.
  void delete_ui();
  // Ends the page's worker connection, waiting for it; touches no widget (the deletion job's part).
  void release_worker_client();
  // delete_ui() then release_worker_client(), both on the calling thread.
  void delete_();
  // The same, ending the worker connection in the background.
  void delete_async();

  bool is_editable() const;
  virtual bool can_install_driver() const { return false; }
  virtual void on_install_driver() {}
  virtual bool can_open_in_browser() const { return false; }

  Exp2Tree exp2_tree_type = Exp2Tree::UNKNOWN;
  tavrixcore::Logger* logger = nullptr;
  DefinedConnectionPtr conn;
  QString uuid;
  std::shared_ptr<tavrixcore::ConnConf> conn_conf;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  tavrixcore::APIManager* api_manager = nullptr;
  Notifier* notifier = nullptr;
  std::unique_ptr<ThreadManager> thread_manager;
  QPointer<QWidget> conn_holder_widget;
  std::unique_ptr<MsgBox> alert_box;
  Explore2Task explore2_task;
  std::shared_ptr<Explore2ResultBase> explore2_result;
  NodePtr node;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  QPointer<Exp2ConnBaseWidget> conn_widget;
  std::unique_ptr<Exp2ConnMgrEvents> events;

 protected:
  Exp2ConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
              NodePtr node = nullptr);

  virtual void create_widgets();
  // Creates the page's panel with conn_holder_widget as Qt parent and stores it in conn_widget.
  virtual void create_conn_widget() = 0;
  virtual void _un_register_events() = 0;

  // Binds the page to new_node when it is another worker: unbind drops the page's handlers, then the old
  // worker's client is released and one made for new_node. False, with nothing done, otherwise.
  bool _bind_worker(NodePtr new_node, const std::function<void()>& unbind);

  // Runs a script file of the page's worker and shows what it wrote.
  void _start_run_script_thread(const QString& file_path, bool run_as_sudo);
  void _run_script_finished(TVXThread* thread);

 private:
  void _finish_construction();
  bool _conn_widget_created = false;
};
