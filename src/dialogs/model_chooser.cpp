/*
 * The base chooser shows nothing and returns null, the cancelled result.
 */
#include "dialogs/model_chooser.h"

std::shared_ptr<Explore2ModelResult> ModelChooser::choose_model(QWidget*, const Explore2Task&) { return nullptr; }
