#pragma once

#include "foundation/tab_opening.h"

class Explore2Result;
class TabKindRegistry;

// Registers the Explore tab as the registry's Explore kind.
void register_exp2_tab_kind(TabKindRegistry& registry);

// The worksheet a pick confirmed in the Explore tab asks for: named after the file, or else the source.
TabOpening explore_result_opening(const Explore2Result& picked);
