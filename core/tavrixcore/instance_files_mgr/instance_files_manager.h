#pragma once

#include <QString>

namespace tavrixcore {

// Files this machine keeps per launched worker below CONFIG_HOME/instances/<uuid>/ (0700 folder, 0600 files).
class InstanceFilesManager {
 public:
  // Writes the server root CA, the application user certificate and a copy of the key pair; throws Error.
  void save_certificates(const QString& uuid, const QString& srv_root_ca_pem, const QString& app_user_pem,
                         const QString& key_pair_full_path);
  // An executable script (0700) that opens a shell in the worker's home on this machine (simulated workers are
  // local). Returns its path; throws Error when the worker is unknown or the file cannot be written.
  QString save_ssh_connection_file(const QString& uuid, const QString& dns, bool is_local_container);

  static QString instance_dir(const QString& uuid);
};

}  // namespace tavrixcore
