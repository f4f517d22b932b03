#pragma once

// What the Cloud Worker manager's tests share: a status bar that records its messages, a simulated AWS account,
// a check that a process has ended and waits for the manager's work to end.

#include <QFile>
#include <QSet>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <functional>

#include "cloud/cloud_app_manager.h"
#include "foundation/status_display.h"
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"

namespace cloud_fixture {

// Keys of the simulated AWS account (the simulation accepts any AKIA key with a 40-character secret).
inline const QString KEY = QStringLiteral("AKIAABCDEFGHIJKLMNOP");
inline const QString SECRET = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");

class RecordingBar : public QStatusBar, public StatusDisplay {
 public:
  QStringList messages;
  void show_status_message(const QString& m, int) override { messages << m; }
  void show_status_message2(const QString& m, int) override { messages << m; }
};

// Gone, or a zombie waiting for its parent.
inline bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

inline QVariantMap aws_conf(const QString& region_name, const QString& user = QStringLiteral("ann")) {
  return tavrixcore::CloudConf({.cloud = QStringLiteral("AWS"),
                                .cloud_region_name = region_name,
                                .account_id = QStringLiteral("123456789012"),
                                .user_name = user,
                                .access_key = KEY,
                                .secret_key = SECRET})
      .to_conf_dict();
}

// Every job started so far has ended and been handed back (with whatever its hand-back started, in turn).
inline bool jobs_ended(int timeout_ms = 30000) {
  return tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, timeout_ms);
}

// The manager's start-up has ended: the sign-in refresh handed back, each region's first worker list in (its
// first list always announces a change) and every job ended. Call it right after making the manager, before
// events run. A manager whose worker-list refreshes are only recorded passes `refreshes_started` instead.
inline bool start_up_ended(CloudAppManager& m, const std::function<int()>& refreshes_started = {},
                           int timeout_ms = 30000) {
  QSet<QString> listed;
  const QMetaObject::Connection c = QObject::connect(&m.events, &CloudAppManagerEvents::_on_cloud_nodes_changed, &m,
                                                     [&listed](const CloudAppManagerEvents::RegionPtr& r) {
                                                       if (r) listed.insert(r->hash_key());
                                                     });
  const bool ended = tavrix_test::wait_until(
      [&] {
        if (thread_coordinator_glbl().active_job_count() != 0) return false;
        const QList<CloudAppManager::RegionPtr> regions = m.get_region_list(false);
        if (refreshes_started) return refreshes_started() >= regions.size();
        return std::all_of(regions.begin(), regions.end(),
                           [&listed](const CloudAppManager::RegionPtr& r) { return listed.contains(r->hash_key()); });
      },
      timeout_ms);
  QObject::disconnect(c);
  return ended;
}

}  // namespace cloud_fixture
