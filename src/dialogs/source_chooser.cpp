/*
 * Default implementation that answers none, just like a cancelled choice.
 */
#include "dialogs/source_chooser.h"

std::optional<Explore2Result> SourceChooser::choose_data_source(QWidget*, const Explore2Task&) { return std::nullopt; }
