/*
 * Tells a list request which kind of connection to return.
 */
#pragma once

namespace tavrixcore {

enum class DefinedConnectionType : int { DATA_CONNECTION = 0, WN_FILE = 1, MODEL = 2, WORKFLOW = 3, EXPERIMENT = 4 };

}  // namespace tavrixcore
