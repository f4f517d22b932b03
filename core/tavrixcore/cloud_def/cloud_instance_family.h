#pragma once

#include <QList>
#include <QString>

namespace tavrixcore {

enum class CloudInstanceFamily : int { GENERAL = 0, COMPUTE = 1, MEMORY = 2, GPU = 3 };

// "General Purpose", "Compute Optimized", "Memory Optimized", "GPU".
QString value(CloudInstanceFamily family);
QList<CloudInstanceFamily> CloudInstanceFamily_to_list();

}  // namespace tavrixcore
