#include "tavrixcore/cloud_def/aws_region.h"

namespace tavrixcore {

AWSRegion::AWSRegion(QString name, QString long_name)
    : CloudRegion(std::move(name), std::move(long_name), QStringLiteral("AWS")) {}

}  // namespace tavrixcore
