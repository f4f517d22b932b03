#pragma once

// The generated form classes, in one place for code outside the application library (tests) that
// cannot run the user-interface compiler on the forms itself.
#include "forms/deploy_forms.h"
#include "ui_form_about.h"
#include "ui_form_advanced_sampling.h"
#include "ui_form_collab.h"
#include "ui_form_collab_activity.h"
#include "ui_form_collab_inbound.h"
#include "ui_form_collab_outbound.h"
#include "ui_form_filter.h"
#include "ui_form_formula.h"
#include "ui_form_graph.h"
#include "ui_form_group_by.h"
#include "ui_form_join.h"
#include "ui_form_pick_values.h"
#include "ui_form_quick_pivot.h"
#include "ui_form_sampling.h"
#include "ui_form_sampling_panel.h"
#include "ui_form_sort.h"
#include "ui_form_time_sample.h"
#include "ui_form_transfer.h"
#include "ui_form_welcome.h"
