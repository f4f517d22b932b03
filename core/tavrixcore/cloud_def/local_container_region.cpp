/*
 * Gives the base class the fixed texts that describe the local containers region.
 */
#include "tavrixcore/cloud_def/local_container_region.h"

namespace tavrixcore {

LocalContainerRegion::LocalContainerRegion()
    : CloudRegion(QStringLiteral("local-container"), QStringLiteral("Local Containers"), QStringLiteral("local")) {}

}  // namespace tavrixcore
