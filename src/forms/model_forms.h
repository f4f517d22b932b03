#pragma once

#include "ui_form_predict.h"

// The predict form. The generated class carries the dialog's object name, which is also the translation context
// of its text.
class Ui_PredictForm : public Ui_PredictDialog {};
