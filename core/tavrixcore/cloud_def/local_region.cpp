/*
 * Gives the base class the fixed texts that describe the local machine.
 */
#include "tavrixcore/cloud_def/local_region.h"

namespace tavrixcore {

LocalRegion::LocalRegion()
    : CloudRegion(QStringLiteral("local"), QStringLiteral("Local Machine"), QStringLiteral("machine")) {}

}  // namespace tavrixcore
