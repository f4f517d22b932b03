/*
 * Carries the explorer's data pick back to the requester as shared pointers, held behind the
 * common result base. Copies of a result share the same underlying objects.
 */
#pragma once

#include <memory>

#include "foundation/explore2_result_base.h"

namespace tavrixcore {
class CloudNode;
class CloudRegion;
class ConnConf;
class EngConf;
class SamplingSettings;
}  // namespace tavrixcore

// A chosen data location: a file, folder, key or table of a connection.
class Explore2Result : public Explore2ResultBase {
 public:
  // Connection settings and region must be passed, though a null pointer is not rejected here. The
  // fields are filled in declaration order, so keep the initialisers in that order too.
  Explore2Result(std::shared_ptr<tavrixcore::ConnConf> conn_conf, std::shared_ptr<tavrixcore::CloudRegion> region,
                 std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                 std::shared_ptr<tavrixcore::EngConf> eng_conf = nullptr,
                 std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings = nullptr)
      : conn_conf(std::move(conn_conf)),
        region(std::move(region)),
        node(std::move(node)),
        eng_conf(std::move(eng_conf)),
        sampling_settings(std::move(sampling_settings)) {}

  std::shared_ptr<tavrixcore::ConnConf> conn_conf;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  // Null when the caller passes no node; the same holds for the two fields below.
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::shared_ptr<tavrixcore::EngConf> eng_conf;
  std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings;
};
