#include "tavrixcore/cloud_def/cloud_auth.h"

namespace tavrixcore {

CloudAuth::~CloudAuth() = default;

}  // namespace tavrixcore
