#pragma once

// What the Cloud Worker manager's tests share: a status bar that records its messages, a simulated AWS account
// and a check that a process has ended.

#include <QFile>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "foundation/status_display.h"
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

}  // namespace cloud_fixture
