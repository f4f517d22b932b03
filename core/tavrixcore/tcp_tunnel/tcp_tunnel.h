#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tavrixcore {

class CloudNode;

// One local port that reaches a page service of a Cloud Worker.
class TCPTunnel {
 public:
  QString svc_name;
  QString instance_id;
  int local_port = 0;
  std::optional<QVariantMap> options;  // {"token": ...} for token-protected services

  // URL template: "http://127.0.0.1:{port}/" + url_suffix, plus "token={token}" after "?" or "&" in the query
  // when token_auth_required, before any "#" fragment of the suffix. The caller puts the port and token in
  // place of the marks.
  static QString generate_ext_svc_url(const QString& svc_name, std::shared_ptr<CloudNode> node,
                                      const QString& url_suffix, bool token_auth_required);
};

}  // namespace tavrixcore
