#pragma once

#include "ui_form_model_upload.h"
#include "ui_form_predict.h"

// The predict and model upload forms. The generated classes carry the dialogs' object names, which are also the
// translation contexts of their texts.
class Ui_PredictForm : public Ui_PredictDialog {};
class Ui_ModelUploadForm : public Ui_model_upload_dialog {};
