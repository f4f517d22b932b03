#pragma once

#include <QString>

#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"

// The RUN_SNIPPET step: exactly SNIPPET_PATH, CODE_BLOCK (the code's UTF-8 bytes in standard Base64, one line)
// and SNIPPET_PARAMS (parameter name to value, in the snippet's order), in this order.
tavrixcore::Step snippet_step(const QString& snippet_path, const QString& code,
                              const tavrixcore::OrderedMap& snippet_params);
