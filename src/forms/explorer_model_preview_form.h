#pragma once

#include "ui_form_explorer_model_preview.h"

// The model preview strip's form. The generated class carries the host's object name, which is also the
// translation context of its two translatable texts.
class Ui_ExplorerModelPreviewForm : public Ui_exp2_model_preview_widget {};
