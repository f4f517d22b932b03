#pragma once

#include <QString>
#include <memory>

namespace tavrixcore {

// A place where Cloud Workers run and connections are stored. Shared (Ptr) and compared by
// hash_key(): equal text = same region.
class CloudRegion {
 public:
  CloudRegion(QString name, QString long_name, QString cloud);
  virtual ~CloudRegion();

  QString name;
  QString long_name;
  QString uuid;   // stable for the region object's life
  QString cloud;  // "AWS" | "local" (local-container region) | "k8s" | "machine" (local machine)

  virtual QString hash_key() const = 0;
  virtual bool is_k8s() const { return false; }
  virtual bool is_aws() const { return false; }
  virtual bool is_local() const { return false; }
  virtual bool is_local_container() const { return false; }
  QString to_string() const;  // "<kind>:<name>"

  bool operator==(const CloudRegion& o) const { return hash_key() == o.hash_key(); }
  bool operator!=(const CloudRegion& o) const { return !(*this == o); }
};

}  // namespace tavrixcore
