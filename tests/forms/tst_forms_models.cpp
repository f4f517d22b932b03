/*
 * Checks six model dialogs against literal tables: names, classes and parents, layout items,
 * margins, properties, translated texts, button results and focus order. Most tests are table
 * driven: a _data slot names a form by key, FORMS builds it, and the test or a shared FormTable
 * check compares it with the row. The member lists serve twice, as the expected tree and as the
 * creation order that the focus test relies on. The remaining tests build a form directly to clamp
 * values, resize windows or press buttons. A change to a form usually touches several tables here.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "common/form_checker.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"

// The model forms built on bare dialogs: the named tree with each member's class and parent, every layout's
// items in order, margins and constraints, the properties the dialog classes rely on, the texts that pass
// through translation, the button wiring and the focus chains.

using namespace form_checks;

namespace {

// The keys are the link between the tables and the forms: the "form" column of the data slots,
// members_of and FORMS.build all use the same strings. A new form needs an entry here before a row
// can name it.
const form_checks::FormTable<> FORMS{
    {"build_model", &build_with<Ui_build_model_dialog>},    {"predict", &build_with<Ui_PredictForm>},
    {"model_status", &build_with<Ui_model_status_dialog>},  {"model_result", &build_with<Ui_model_result_dialog>},
    {"model_search", &build_with<Ui_search_models_dialog>}, {"model_upload", &build_with<Ui_ModelUploadForm>}};

// A property as text; a font lists what the form sets on it.
QString value_of(const QObject* o, const QString& prop) {
  // A font also carries details such as its size that differ between machines, so bold, italic and
  // family are listed and nothing else. An italic label in the default family reads "bold=0
  // italic=1 family=default".
  if (prop == "font") {
    // The cast result is used without a check, so "font" may be asked of widgets only.
    const QFont f = qobject_cast<const QWidget*>(o)->font();
    // The family of the application font depends on the platform, so it is written as "default"; a
    // family that the form sets itself appears by name, as in "family=Courier New".
    const QString family = f.family() == QApplication::font().family() ? QString("default") : f.family();
    return QString("bold=%1 italic=%2 family=%3").arg(f.bold()).arg(f.italic()).arg(family);
  }
  // "tabs" is not a Qt property but a name made up for the tables; it joins the tab labels from
  // left to right, as in "Summary|Details". It may be asked of a QTabWidget only, as the cast is
  // not checked.
  if (prop == "tabs") {
    auto* t = qobject_cast<const QTabWidget*>(o);
    QStringList labels;
    for (int i = 0; i < t->count(); ++i) labels << t->tabText(i);
    return labels.join('|');
  }
  // The remaining names go to the shared prop_text. The buffer behind qPrintable lives until the
  // end of this statement, which is long enough for the call.
  return prop_text(o, qPrintable(prop));
}

// texts() and what it leaves out: text edit placeholders, combo items, tab labels, tree headers and cells.
QMap<QString, QString> all_texts(const QDialog* d) {
  // Starts from the shared map, whose keys for labels and buttons are the object names, and adds
  // entries with a "#" in the key, so that one widget can hold several texts without a clash.
  QMap<QString, QString> out = texts(d);
  for (const QWidget* w : d->findChildren<QWidget*>()) {
    const QString n = w->objectName();
    // Unnamed widgets would give keys without a name in front, and names starting with "qt_"
    // belong to the inner parts of Qt's own widgets, not to the form.
    if (n.isEmpty() || n.startsWith("qt_")) continue;
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) out.insert(n + "#placeholder", e->placeholderText());
    // One entry for each item: modeling_type_combo gives "modeling_type_combo#item0" with
    // "Classification" and "modeling_type_combo#item1" with "Regression".
    if (auto* c = qobject_cast<const QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) out.insert(QString("%1#item%2").arg(n).arg(i), c->itemText(i));
    // The first tab of the status dialog becomes "tab_holder#tab0" with the text "Summary".
    if (auto* t = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) out.insert(QString("%1#tab%2").arg(n).arg(i), t->tabText(i));
    // Header cells are keyed by column and body cells by row, then column: "results_tree#header0"
    // is "Model Name " and "results_tree#0,1" is "3". The walk covers the top level alone, which
    // suffices because model_search_tree_rows checks that the rows have no children.
    if (auto* t = qobject_cast<const QTreeWidget*>(w)) {
      for (int c = 0; c < t->columnCount(); ++c) {
        out.insert(QString("%1#header%2").arg(n).arg(c), t->headerItem()->text(c));
        for (int r = 0; r < t->topLevelItemCount(); ++r)
          out.insert(QString("%1#%2,%3").arg(n).arg(r).arg(c), t->topLevelItem(r)->text(c));
      }
    }
  }
  // QMap keeps its keys sorted, and the retranslation test depends on that: the changed texts it
  // gathers come out in alphabetical order.
  return out;
}

// The writing counterpart of all_texts, and it has to cover the same kinds of text. A kind that is
// read there but not overwritten here would keep its original value, and a form setting that value
// again would show no difference.
void overwrite_all(QDialog* d, const QString& text) {
  overwrite_texts(d, text);
  for (QWidget* w : d->findChildren<QWidget*>()) {
    // The same filter as in all_texts, so that what is overwritten is what gets compared.
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlaceholderText(text);
    // Item texts are replaced in place, so the number of items stays the same and the keys of
    // all_texts match before and after. The combos that start empty are left as they are.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) c->setItemText(i, text);
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) t->setTabText(i, text);
    // Header and cells are both overwritten, again for the top level rows only, in step with what
    // all_texts reads.
    if (auto* t = qobject_cast<QTreeWidget*>(w)) {
      for (int c = 0; c < t->columnCount(); ++c) {
        t->headerItem()->setText(c, text);
        for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setText(c, text);
      }
    }
  }
}

// Of the named widgets that take focus, those outside the chain keep their creation order.
QStringList outside_chain(const QStringList& focusable_in_creation_order, const QStringList& chain) {
  // Keeps the order of the first list. With the created names a, b, c, d and the chain c, a, the
  // result is b, d.
  QStringList out;
  for (const QString& n : focusable_in_creation_order)
    if (!chain.contains(n)) out << n;
  return out;
}

// The three help texts below are expected tool tips in properties_data and are compared in full,
// line breaks included.
const QString H_TARGET = QStringLiteral(
    "Objective (target) is the column that you would like to build the model for.\n\nAfter you build a model based "
    "on past data, you can predict the future with unseen data.");
// The blank after the last full stop is part of the expected text.
const QString H_DATE = QStringLiteral(
    "Date column is the key (index) column in your dataset and forecast is going to be made on this time dimension. ");
// The blanks before the line breaks count as well, so this constant must follow the form character
// by character.
const QString H_SEGMENTS = QStringLiteral(
    "Number of segments (clusters) to divide the dataset to. \n\nIf you are not sure, you can leave the default value "
    "and select 'explain' in the advanced section.\n\nAfter model building is completed, you can analyze the elbow "
    "plot to find the optimal number of segments.");

// Every named object of each form: "name Class parent" ("@" stands for the dialog).
QStringList build_model_main_members() {
  // Parents follow Qt's ownership, not the nesting on screen. A widget belongs to a widget, so the
  // model option buttons have the dialog as parent although they stand in select_modeling_hl. A
  // layout put into another layout has that layout as parent, while a layout set on a widget has
  // the widget, as summary_hl has summary_frame.
  return {"window_vl QVBoxLayout @",
          "select_modeling_hl QHBoxLayout window_vl",
          "model_option_predict_objective_button QPushButton @",
          "model_option_time_series_button QPushButton @",
          "model_option_anomaly_detection_button QPushButton @",
          "model_option_clustering_button QPushButton @",
          "summary_frame QFrame @",
          "summary_hl QHBoxLayout summary_frame",
          "model_option_description_label QLabel summary_frame",
          "target_and_name_widget QWidget @",
          "target_and_name_hl QHBoxLayout target_and_name_widget",
          "target_container_widget QWidget target_and_name_widget",
          "target_container_vl QVBoxLayout target_container_widget",
          "target_column_widget QWidget target_container_widget",
          "target_column_hl QHBoxLayout target_column_widget",
          "target_label QLabel target_column_widget",
          "target_combo QComboBox target_column_widget",
          "target_help_button QToolButton target_column_widget",
          "date_column_widget QWidget target_container_widget",
          "date_column_hl QHBoxLayout date_column_widget",
          "date_column_label QLabel date_column_widget",
          "date_column_combo QComboBox date_column_widget",
          "date_help_button QToolButton date_column_widget",
          "number_of_clusters_widget QWidget target_container_widget",
          "number_of_clusters_hl QHBoxLayout number_of_clusters_widget",
          "number_of_clusters_label QLabel number_of_clusters_widget",
          "number_of_clusters_spinbox QSpinBox number_of_clusters_widget",
          "num_segments_help_button QToolButton number_of_clusters_widget",
          "model_name_widget QWidget target_and_name_widget",
          "model_name_hl QHBoxLayout model_name_widget",
          "model_name_label QLabel model_name_widget",
          "model_name_edit QLineEdit model_name_widget",
          "description_widget QWidget @",
          "description_vl QVBoxLayout description_widget",
          "model_desc_label QLabel description_widget",
          "model_desc_text_edit QPlainTextEdit description_widget",
          "advanced_button QToolButton @"};
}

// Goes on where the main list ends, and members_of joins the two in that order. The position of an
// entry matters because focus_chain takes the list as the order of creation.
QStringList build_model_advanced_members() {
  // Creation order is not screen order: modeling_type_combo comes early, although its cell is in
  // row 4 of the options grid. Moving an entry to match the screen would break the comparison.
  QStringList m{"advanced_frame QFrame @",
                "verticalLayout QVBoxLayout advanced_frame",
                "advanced_options_grid QGridLayout verticalLayout",
                "modeling_type_combo QComboBox advanced_frame",
                "fairness_label QLabel advanced_frame",
                "training_samples_h_layout QHBoxLayout advanced_options_grid",
                "training_samples_edit QLineEdit advanced_frame",
                "training_samples_label2 QLabel advanced_frame",
                "log_exp_name_widget QWidget advanced_frame",
                "exp_name_hl QHBoxLayout log_exp_name_widget",
                "log_exp_name_label QLabel log_exp_name_widget",
                "log_exp_name_edit QLineEdit log_exp_name_widget",
                "training_samples_help_button QToolButton advanced_frame",
                "log_experiment_help_button QToolButton advanced_frame",
                "tune_params_help_button QToolButton advanced_frame",
                "horizontalLayout QHBoxLayout advanced_options_grid",
                "fairness_features_edit QLineEdit advanced_frame",
                "fairness_lookup_button QToolButton advanced_frame",
                "explain_help_button QToolButton advanced_frame",
                "experiment_svc_widget QWidget advanced_frame",
                "horizontalLayout_9 QHBoxLayout experiment_svc_widget",
                "experiment_svc_label QLabel experiment_svc_widget",
                "experiment_svc_combo QComboBox experiment_svc_widget",
                "build_excel_widget QWidget advanced_frame",
                "build_excel_hl QHBoxLayout build_excel_widget",
                "build_excel_check QCheckBox build_excel_widget",
                "excel_rows_edit QLineEdit build_excel_widget",
                "excel_rows_label2 QLabel build_excel_widget",
                "build_excel_help_button QToolButton advanced_frame",
                "experiment_svc_help_button QToolButton advanced_frame",
                "feature_selection_widget QWidget advanced_frame",
                "feature_importance_hl QHBoxLayout feature_selection_widget",
                "feature_selection_check QCheckBox feature_selection_widget",
                "feature_selection_spinbox QSpinBox feature_selection_widget",
                "feature_selection_label QLabel feature_selection_widget",
                "limit_models_help_button QToolButton advanced_frame",
                "setup_params_label QLabel advanced_frame",
                "setup_params_hl QHBoxLayout advanced_options_grid",
                "setup_params_line_edit QLineEdit advanced_frame",
                "setup_params_edit_button QToolButton advanced_frame",
                "limit_models_label QLabel advanced_frame",
                "modeling_type_help_button QToolButton advanced_frame",
                "tune_params_hl QHBoxLayout advanced_options_grid",
                "tune_params_line_edit QLineEdit advanced_frame",
                "tune_params_edit_button QToolButton advanced_frame",
                "feature_selection_help_button QToolButton advanced_frame",
                "explain_check QCheckBox advanced_frame",
                "gpu_help_button QToolButton advanced_frame",
                "fairness_help_button QToolButton advanced_frame",
                "verticalLayout_5 QVBoxLayout advanced_options_grid",
                "limit_models_with_pick_widget QWidget advanced_frame",
                "horizontalLayout_3 QHBoxLayout limit_models_with_pick_widget",
                "limit_models_edit QLineEdit limit_models_with_pick_widget",
                "limit_models_select_button QToolButton limit_models_with_pick_widget",
                "limit_models_with_combo_widget QWidget advanced_frame",
                "horizontalLayout_11 QHBoxLayout limit_models_with_combo_widget",
                "limit_models_combo QComboBox limit_models_with_combo_widget",
                "training_samples_label QLabel advanced_frame",
                "use_gpu_check QCheckBox advanced_frame",
                "tune_params_label QLabel advanced_frame",
                "modeling_type_label QLabel advanced_frame",
                "setup_params_help_button QToolButton advanced_frame",
                "buttonBox QDialogButtonBox @"};
  return m;
}

// The help texts of the advanced options, each exactly, trailing blanks included.
const QList<QPair<const char*, QString>> BUILD_MODEL_TIPS{
    {"training_samples_help_button", "Number of rows to use for model training"},
    {"log_experiment_help_button", "Logs the experiment in an experiment service (Mlflow) using the specified name"},
    {"tune_params_help_button",
     "You can provide additional AutoML tuning configuration using the dictionary format: \n\n{\n   \"n_iter\": 50, "
     "\n   \"custom_grid\": {\n     \"learning_rate\":[0.5, 0.5]\n   },\n  ... \n}\n\nAfter AutoML is completed, you "
     "can continue experimenting inside the Jupyter Notebook to find optimal parameters. \n\nYou can then re-use these "
     "parameters the next time you build a similar model without using Jupyter."},
    {"explain_help_button",
     "Create additional graphics and analysis to better understand *how* the created AI model works. \n\nThese "
     "artifacts can be used to prevent design errors and also to build responsible and ethical AI systems. "},
    {"build_excel_help_button",
     "Build a restricted AI model which can be saved inside an Excel / Google Sheets file and the formula repeats for "
     "the selected rows. Too many rows can make the Excel file slower to open. \n\nThis model type is easier to share "
     "and will only use certain algorithms and sometimes limit the capabilities to be able to fit inside Excel. \n\nIn "
     "some cases Excel models will not predict as precise as the full-featured one. "},
    {"experiment_svc_help_button",
     "An experiment service (MLflow), is used for logging ML experiments.\n\nIf an external service isn't set up by "
     "your administrator, you can use the internal service \nin the Cloud Worker. However, keep in mind that Cloud "
     "Workers are ephemeral and frequently disposed."},
    {"modeling_type_help_button",
     "Classification: Predict a class or type, such as an email being spam or not spam. \n\nRegression: Predict a "
     "number, such as sales revenue."},
    {"feature_selection_help_button",
     "Select top features (columns) by \"estimated\" importance score. \n\nFeature selection is used to get optimal "
     "model accuracy with the minimum number of features.  \n\nIf you are exporting your model as an API to the "
     "outside world, having fewer features can increase adoption. "},
    {"gpu_help_button",
     "Will use GPUs if your Cloud Worker has them.\n\nGPUs and/or more cloud capacity usually builds models faster and "
     "improves final model quality (accuracy). \n\nPlease note that models built with GPUs does not necessarily need "
     "GPUs to predict with them.  "},
    {"fairness_help_button",
     "Fairness in AI refers to correcting algorithmic bias in automated decision processes. \n\nBy selecting sensitive "
     "features you will get an additional fairness analysis.\n\nExample sensitive features:\n(in alphabetic "
     "order)\n\nAge\nDisability\nGender identity\nMilitary status\nNational origin\nParenting status\nPregnancy\nRace\n"
     "Religion\nSex\nSexual orientation"},
    {"setup_params_help_button",
     "You can provide additional AutoML setup parameters using the dictionary format: \n\n{\n   \"fold\": 5, \n   "
     "\"fold_strategy\": \"stratifiedkfold\",\n   ...\n}\n\nAfter AutoML is completed, you can continue experimenting "
     "inside the Jupyter Notebook to find optimal parameters. \n\nYou can then re-use these parameters the next time "
     "you build a similar model without using Jupyter."}};

// The tab order that the form sets explicitly, as one run without gaps. Controls left out, such as
// target_combo, explain_check and use_gpu_check, must keep their creation order around the run;
// focus_chain checks both halves.
const QStringList BUILD_MODEL_CHAIN{"model_option_predict_objective_button",
                                    "model_option_time_series_button",
                                    "model_option_anomaly_detection_button",
                                    "model_option_clustering_button",
                                    "advanced_button",
                                    "log_exp_name_edit",
                                    "log_experiment_help_button",
                                    "feature_selection_check",
                                    "feature_selection_spinbox",
                                    "build_excel_check",
                                    "excel_rows_edit",
                                    "limit_models_edit",
                                    "limit_models_select_button",
                                    "limit_models_combo",
                                    "limit_models_help_button",
                                    "training_samples_edit",
                                    "training_samples_help_button",
                                    "modeling_type_combo",
                                    "modeling_type_help_button",
                                    "fairness_features_edit",
                                    "fairness_lookup_button",
                                    "fairness_help_button",
                                    "setup_params_line_edit",
                                    "setup_params_edit_button",
                                    "tune_params_line_edit",
                                    "tune_params_edit_button"};

// param_scroll_widget_contents has qt_scrollarea_viewport as its parent because QScrollArea moves
// the widget it shows into its viewport. The three temp_ widgets inside belong to that contents
// widget, although params_grid_layout arranges them.
QStringList predict_members() {
  return {"verticalLayout_3 QVBoxLayout @",
          "horizontalLayout_2 QHBoxLayout verticalLayout_3",
          "header_img_label QLabel @",
          "model_loc_grid_layout QGridLayout horizontalLayout_2",
          "model_path_label QLabel @",
          "model_path_horizontal_layout QHBoxLayout model_loc_grid_layout",
          "model_path_line_edit QLineEdit @",
          "pick_model_path_tool_button QToolButton @",
          "load_model_button QPushButton @",
          "model_loc_horizontal_layout QHBoxLayout model_loc_grid_layout",
          "model_location_combo QComboBox @",
          "model_location_label QLabel @",
          "model_details_header_frame QFrame @",
          "model_details_header_frame_vl QVBoxLayout model_details_header_frame",
          "parameters_seperator_line_2 QFrame model_details_header_frame",
          "model_name_label QLabel model_details_header_frame",
          "model_description_label QLabel model_details_header_frame",
          "model_details_ts_frame QFrame @",
          "verticalLayout_4 QVBoxLayout model_details_ts_frame",
          "forecast_horizon_widget QWidget model_details_ts_frame",
          "horizontalLayout_3 QHBoxLayout forecast_horizon_widget",
          "forecast_horizon_label QLabel forecast_horizon_widget",
          "forecast_horizon_spinbox QSpinBox forecast_horizon_widget",
          "frequency_label QLabel forecast_horizon_widget",
          "visualize_now_check QCheckBox model_details_ts_frame",
          "model_details_frame QFrame @",
          "verticalLayout QVBoxLayout model_details_frame",
          "predicted_horizontal_layout QHBoxLayout verticalLayout",
          "predicted_label_name_label QLabel model_details_frame",
          "predicted_label_name_line_edit QLineEdit model_details_frame",
          "model_parameters_label QLabel model_details_frame",
          "params_scroll_area QScrollArea model_details_frame",
          "param_scroll_widget_contents QWidget qt_scrollarea_viewport",
          "verticalLayout_2 QVBoxLayout param_scroll_widget_contents",
          "params_grid_layout QGridLayout verticalLayout_2",
          "temp_param_combo QComboBox param_scroll_widget_contents",
          "temp_field_help QLabel param_scroll_widget_contents",
          "temp_field_name_label QLabel param_scroll_widget_contents",
          "horizontalLayout QHBoxLayout verticalLayout_3",
          "open_model_ws_button QPushButton @",
          "buttonBox QDialogButtonBox @"};
}

// Unlike the member lists, this holds just the direct items of the outer layout, from top to
// bottom. What lies inside them is checked by rows of its own in layout_items_data.
QStringList predict_window_items() {
  return {"horizontalLayout_2", "model_details_header_frame", "model_details_ts_frame", "model_details_frame",
          "horizontalLayout"};
}

// QTabWidget puts its pages into an inner stacked widget named qt_tabwidget_stackedwidget, so the
// two tabs name that as their parent and not tab_holder.
QStringList model_status_members() {
  return {"verticalLayout QVBoxLayout @",
          "tab_holder QTabWidget @",
          "summary_tab QWidget qt_tabwidget_stackedwidget",
          "summary_vertical_layout QVBoxLayout summary_tab",
          "summary_text_edit QPlainTextEdit summary_tab",
          "details_tab QWidget qt_tabwidget_stackedwidget",
          "details_vertical_layout QVBoxLayout details_tab",
          "details_text_edit QPlainTextEdit details_tab",
          "button_box_hl QHBoxLayout verticalLayout",
          "abort_button QPushButton @",
          "save_logs_button QPushButton @",
          "open_log_folder_button QPushButton @",
          "buttonBox QDialogButtonBox @"};
}

// Names such as verticalLayout, forecast_horizon_spinbox and visualize_now_check occur in the
// predict form too. They do not clash, because the rows that use them also carry the form's key
// and a search by name stays within one dialog.
QStringList model_result_members() {
  return {"verticalLayout QVBoxLayout @",
          "top_horizontal_layout QHBoxLayout verticalLayout",
          "head_img_vertica_layout QVBoxLayout top_horizontal_layout",
          "header_img_label QLabel @",
          "summary_vertical_layout QVBoxLayout top_horizontal_layout",
          "header_label QLabel @",
          "model_summary_label QLabel @",
          "model_summary_label_2 QLabel @",
          "actions_group_box QGroupBox @",
          "verticalLayout_2 QVBoxLayout actions_group_box",
          "predict_now_check QCheckBox actions_group_box",
          "forecast_horizon_widget QWidget actions_group_box",
          "horizontalLayout_3 QHBoxLayout forecast_horizon_widget",
          "forecast_horizon_label QLabel forecast_horizon_widget",
          "forecast_horizon_spinbox QSpinBox forecast_horizon_widget",
          "frequency_label QLabel forecast_horizon_widget",
          "visualize_now_check QCheckBox actions_group_box",
          "deploy_model_check QCheckBox actions_group_box",
          "mlflow_check QCheckBox actions_group_box",
          "mlflow_register_model_check QCheckBox actions_group_box",
          "jupyter_check QCheckBox actions_group_box",
          "download_xl_check QCheckBox actions_group_box",
          "xl_path_frame QFrame actions_group_box",
          "xl_path_h_layout QHBoxLayout xl_path_frame",
          "xl_path_label QLabel xl_path_frame",
          "xl_path_edit QLineEdit xl_path_frame",
          "xl_path_button QToolButton xl_path_frame",
          "horizontalLayout QHBoxLayout verticalLayout",
          "help_button QPushButton @",
          "buttonBox QDialogButtonBox @"};
}

// A text key as all_texts gives it. The retranslation test expects this text to come back after an
// overwrite and no other one to move.
QStringList model_result_translated() { return {"visualize_now_check"}; }

// The order from top to bottom within the group box. The rows with details stand right below the
// check box they go with: the horizon under predict_now_check and the Excel path under
// download_xl_check.
QStringList model_result_group_items() {
  return {"predict_now_check", "forecast_horizon_widget",     "visualize_now_check", "deploy_model_check",
          "mlflow_check",      "mlflow_register_model_check", "jupyter_check",       "download_xl_check",
          "xl_path_frame"};
}

// An entry starting with "~" is a spacer: width by height, then the horizontal and the vertical
// policy. "~0x5 Minimum/Fixed" is thus a gap of 5 pixels in height above the group box.
QStringList model_result_window_items() {
  return {"top_horizontal_layout", "model_summary_label_2", "~0x5 Minimum/Fixed", "actions_group_box",
          "horizontalLayout"};
}

// The widgets here are direct children of the dialog and just the layouts nest. The rows of
// results_tree do not appear, since tree items are not QObjects; model_search_tree_rows checks
// them instead.
QStringList model_search_members() {
  return {"verticalLayout QVBoxLayout @",
          "horizontalLayout QHBoxLayout verticalLayout",
          "model_name_label QLabel @",
          "model_name_edit QLineEdit @",
          "search_button QPushButton @",
          "results_tree QTreeWidget @",
          "horizontalLayout_2 QHBoxLayout verticalLayout",
          "open_mlflow_ui_button QPushButton @",
          "mlflow_help_button QToolButton @",
          "v_to_use_label QLabel @",
          "v_to_use_combo QComboBox @",
          "buttonBox QDialogButtonBox @"};
}

// In creation order, which puts the line edits before the labels they belong to. The "upload grid"
// row in layout_items_data tells where each one stands on screen.
QStringList model_upload_members() {
  return {"verticalLayout QVBoxLayout @",
          "horizontalLayout QHBoxLayout verticalLayout",
          "header_img_label QLabel @",
          "header_label QLabel @",
          "gridLayout QGridLayout verticalLayout",
          "model_prefix_line_edit QLineEdit @",
          "model_name_line_edit QLineEdit @",
          "model_name_label QLabel @",
          "model_deployment_combo QComboBox @",
          "model_prefix_label QLabel @",
          "model_prefix_select_tool_button QToolButton @",
          "model_conf_path_select_tool_button QToolButton @",
          "model_deployment_label QLabel @",
          "model_def_help_button QToolButton @",
          "model_prefix_help_button QToolButton @",
          "model_name_help_button QToolButton @",
          "model_deployment_help_button QToolButton @",
          "model_conf_path_label QLabel @",
          "model_conf_path_line_edit QLineEdit @",
          "buttonBox QDialogButtonBox @"};
}

// The chain runs along the inputs from the definition file to the deployment and passes by the
// four help buttons. These stay outside it and must keep their creation order among themselves.
const QStringList MODEL_UPLOAD_CHAIN{"model_conf_path_line_edit", "model_conf_path_select_tool_button",
                                     "model_prefix_line_edit",    "model_prefix_select_tool_button",
                                     "model_name_line_edit",      "model_deployment_combo"};

// Every named object of a form, in creation order: "name Class parent".
QStringList members_of(const QString& form) {
  // "@" becomes the object name of the dialog, so "buttonBox QDialogButtonBox @" turns into
  // "buttonBox QDialogButtonBox build_model_dialog". The main members come first, so that the
  // joined list still follows creation. replaceInStrings changes the temporary list and returns a
  // reference to it, which is copied into the result before the temporary goes away.
  if (form == "build_model")
    return (build_model_main_members() + build_model_advanced_members()).replaceInStrings("@", "build_model_dialog");
  // The object name of this dialog does not follow its key: the key is "predict" and the name is
  // "PredictDialog".
  if (form == "predict") return predict_members().replaceInStrings("@", "PredictDialog");
  if (form == "model_status") return model_status_members().replaceInStrings("@", "model_status_dialog");
  if (form == "model_result") return model_result_members().replaceInStrings("@", "model_result_dialog");
  if (form == "model_search") return model_search_members().replaceInStrings("@", "search_models_dialog");
  if (form == "model_upload") return model_upload_members().replaceInStrings("@", "model_upload_dialog");
  // A new form needs its own line above. With an empty list focus_chain would filter out every
  // name and have nothing left to compare.
  return {};
}

}  // namespace

// A slot with a _data partner runs once for each row of its table, and the others run once. As
// each test builds its own dialog, a changed spin box or an overwritten text does not reach the
// next test.
class TestFormsModels : public QObject {
  Q_OBJECT

 private slots:
  // The application library holds the image bundle the forms' pictures come from.
  void initTestCase() { QVERIFY(!icons_glbl().graph_icon().isNull()); }
  void top_widget_data();
  void top_widget();
  void members_data();
  void members();
  void layout_items_data();
  void layout_items();
  void layout_margins_data();
  void layout_margins();
  void properties_data();
  void properties();
  void retranslate_sets_only_marked_texts_data();
  void retranslate_sets_only_marked_texts();
  void button_box_wiring_data();
  void button_box_wiring();
  void focus_chain_data();
  void focus_chain();
  void build_model_values_hold();
  void predict_values_hold();
  void build_model_retranslate_keeps_wiring();
  void model_status_pages_and_icons();
  void model_result_values_hold();
  void model_search_tree_rows();
  void model_search_enter_searches_and_double_click_accepts_data();
  void model_search_enter_searches_and_double_click_accepts();
  void model_search_retranslate_keeps_sorting();
  void model_search_rows_fill_the_room();
  void model_upload_host_tips();
  void model_upload_accept_reaches_an_override();
};

// Expected state of the bare dialog right after setupUi. The sizes are the ones the form asks for,
// before a layout or the window system has had a say.
void TestFormsModels::top_widget_data() {
  // The column names and types have to match the QFETCH lines in top_widget, and the rows stream
  // their values in the same order.
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QSize>("minimum");
  QTest::newRow("build model") << "build_model"
                               << "build_model_dialog"
                               << "Build AI Models to Predict the Unknown using AutoML" << QSize(793, 766)
                               << QSize(0, 0);
  QTest::newRow("predict") << "predict"
                           << "PredictDialog"
                           << "Predict the unknown using AI/ML models" << QSize(710, 512) << QSize(0, 0);
  QTest::newRow("model status") << "model_status"
                                << "model_status_dialog"
                                << "Building your AI model" << QSize(1200, 600) << QSize(0, 0);
  QTest::newRow("model result") << "model_result"
                                << "model_result_dialog"
                                << "AI/ML Model completed" << QSize(342, 443) << QSize(0, 0);
  // The doubled blanks around "*Registered*" are part of the title.
  QTest::newRow("model search") << "model_search"
                                << "search_models_dialog"
                                << "Search MLflow  *Registered*  Models" << QSize(728, 345) << QSize(0, 0);
  // The upload form is the one that sets a minimum: 500 pixels in width, while 0 leaves the height
  // without a lower limit.
  QTest::newRow("model upload") << "model_upload"
                                << "model_upload_dialog"
                                << "Deploy Model (API)" << QSize(500, 253) << QSize(500, 0);
}

void TestFormsModels::top_widget() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  QFETCH(QSize, minimum);
  // The dialog is measured without being shown, because showing it could change its size.
  Built b = FORMS.build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->windowTitle(), title);
  QCOMPARE(b.top->size(), size);
  QCOMPARE(b.top->minimumSize(), minimum);
  // A QDialog is not modal unless told to be, so this holds as long as the form leaves that
  // setting alone.
  QVERIFY(!b.top->isModal());
}

void TestFormsModels::members_data() {
  // Declares the columns that the shared members() check reads, so the rows below have to stream a
  // form key and then the expected list.
  form_checks::FormTable<>::members_columns();
  // The row name doubles as the form key, and members_of builds the expected list from the same
  // string, so the two cannot drift apart.
  for (const char* form : {"build_model", "predict", "model_status", "model_result"})
    QTest::newRow(form) << form << members_of(form);
}

// The shared check fetches the current row, builds the form it names and compares the tree, so
// this slot has nothing to add.
void TestFormsModels::members() { FORMS.members(); }

// Fills the table of layout contents. A plain name is a widget or nested layout, "@Top" after it
// gives its alignment in the cell, "~20x5 Minimum/Expanding" is a spacer, and in grids "4,3 name"
// puts the row and the column in front. Items are listed in the order in which the form added
// them.
void TestFormsModels::layout_items_data() {
  form_checks::FormTable<>::layout_items_columns();
  const QString bm = "build_model";
  QTest::newRow("build kinds") << bm << "select_modeling_hl"
                               << QStringList{
                                      "model_option_predict_objective_button", "model_option_time_series_button",
                                      "model_option_anomaly_detection_button", "model_option_clustering_button"};
  QTest::newRow("build summary") << bm << "summary_hl" << QStringList{"model_option_description_label"};
  // Both halves are aligned to the top, so the name row stays level with the first target row
  // instead of moving to the middle when the left column is taller.
  QTest::newRow("build target and name") << bm << "target_and_name_hl"
                                         << QStringList{"target_container_widget@Top", "model_name_widget@Top"};
  // The three input rows are stacked in one container, so the space of a hidden row closes up
  // without disturbing the name field beside them.
  QTest::newRow("build target rows") << bm << "target_container_vl"
                                     << QStringList{"target_column_widget", "date_column_widget",
                                                    "number_of_clusters_widget"};
  QTest::newRow("build target row") << bm << "target_column_hl"
                                    << QStringList{"target_label", "target_combo", "target_help_button"};
  QTest::newRow("build date row") << bm << "date_column_hl"
                                  << QStringList{"date_column_label", "date_column_combo", "date_help_button"};
  QTest::newRow("build segments row") << bm << "number_of_clusters_hl"
                                      << QStringList{"number_of_clusters_label", "number_of_clusters_spinbox",
                                                     "num_segments_help_button"};
  QTest::newRow("build name row") << bm << "model_name_hl" << QStringList{"model_name_label", "model_name_edit"};
  QTest::newRow("build description") << bm << "description_vl"
                                     << QStringList{"model_desc_label", "model_desc_text_edit"};
  // The expanding spacer above the button box takes up spare height, which keeps OK and Cancel at
  // the bottom of a tall dialog.
  QTest::newRow("build window") << bm << "window_vl"
                                << QStringList{"select_modeling_hl",      "summary_frame",   "target_and_name_widget",
                                               "description_widget",      "advanced_button", "advanced_frame",
                                               "~20x5 Minimum/Expanding", "buttonBox"};
  // The frame holds nothing but the grid, whose entries in the next row fill six rows of five
  // columns. Columns 0 and 1 carry an option and its help button; columns 2, 3 and 4 carry a
  // label, its input and its help button. An added option has to extend the grid or it will share
  // a cell.
  QTest::newRow("build advanced frame") << bm << "verticalLayout" << QStringList{"advanced_options_grid"};
  // The options grid in creation order, which is not the order on screen.
  QTest::newRow("build options grid") << bm << "advanced_options_grid"
                                      << QStringList{"4,3 modeling_type_combo",
                                                     "5,2 fairness_label",
                                                     "1,3 training_samples_h_layout",
                                                     "0,0 log_exp_name_widget",
                                                     "1,4 training_samples_help_button",
                                                     "0,1 log_experiment_help_button",
                                                     "2,4 tune_params_help_button",
                                                     "5,3 horizontalLayout",
                                                     "2,1 explain_help_button",
                                                     "1,0 experiment_svc_widget",
                                                     "5,0 build_excel_widget",
                                                     "5,1 build_excel_help_button",
                                                     "1,1 experiment_svc_help_button",
                                                     "4,0 feature_selection_widget",
                                                     "0,4 limit_models_help_button",
                                                     "3,2 setup_params_label",
                                                     "3,3 setup_params_hl",
                                                     "0,2 limit_models_label",
                                                     "4,4 modeling_type_help_button",
                                                     "2,3 tune_params_hl",
                                                     "4,1 feature_selection_help_button",
                                                     "2,0 explain_check",
                                                     "3,1 gpu_help_button",
                                                     "5,4 fairness_help_button",
                                                     "0,3 verticalLayout_5",
                                                     "1,2 training_samples_label",
                                                     "3,0 use_gpu_check",
                                                     "2,2 tune_params_label",
                                                     "4,2 modeling_type_label",
                                                     "3,4 setup_params_help_button"};
  // A nested layout fills one grid cell, here 1,3, with an input and the words that follow it.
  QTest::newRow("build training samples")
      << bm << "training_samples_h_layout" << QStringList{"training_samples_edit", "training_samples_label2"};
  QTest::newRow("build log name") << bm << "exp_name_hl" << QStringList{"log_exp_name_label", "log_exp_name_edit"};
  QTest::newRow("build fairness") << bm << "horizontalLayout"
                                  << QStringList{"fairness_features_edit", "fairness_lookup_button"};
  // The label and combo sit in a widget of their own, experiment_svc_widget, so the pair can be
  // shown or hidden as one.
  QTest::newRow("build service") << bm << "horizontalLayout_9"
                                 << QStringList{"experiment_svc_label", "experiment_svc_combo"};
  QTest::newRow("build excel") << bm << "build_excel_hl"
                               << QStringList{"build_excel_check", "excel_rows_edit", "excel_rows_label2"};
  // The three parts read as one sentence on screen: "Select top", the number, "% features by
  // importance". Their order is therefore part of the meaning.
  QTest::newRow("build feature selection")
      << bm << "feature_importance_hl"
      << QStringList{"feature_selection_check", "feature_selection_spinbox", "feature_selection_label"};
  QTest::newRow("build setup") << bm << "setup_params_hl"
                               << QStringList{"setup_params_line_edit", "setup_params_edit_button"};
  QTest::newRow("build tune") << bm << "tune_params_hl"
                              << QStringList{"tune_params_line_edit", "tune_params_edit_button"};
  // Two variants of the same input lie one above the other in the layout that fills cell 0,3 of
  // the options grid. build_model_values_hold checks on screen that the pick variant is the upper
  // one.
  QTest::newRow("build limit variants") << bm << "verticalLayout_5"
                                        << QStringList{"limit_models_with_pick_widget",
                                                       "limit_models_with_combo_widget"};
  QTest::newRow("build limit pick") << bm << "horizontalLayout_3"
                                    << QStringList{"limit_models_edit", "limit_models_select_button"};
  QTest::newRow("build limit combo") << bm << "horizontalLayout_11" << QStringList{"limit_models_combo"};

  const QString pr = "predict";
  QTest::newRow("predict window") << pr << "verticalLayout_3" << predict_window_items();
  // The spacer keeps the picture at least 8 pixels away from the location grid.
  QTest::newRow("predict header") << pr << "horizontalLayout_2"
                                  << QStringList{"header_img_label", "~8x8 Minimum/Minimum", "model_loc_grid_layout"};
  // The location grid is filled bottom row first, right to left on the top row.
  QTest::newRow("predict location grid") << pr << "model_loc_grid_layout"
                                         << QStringList{"1,0 model_path_label", "1,1 model_path_horizontal_layout",
                                                        "0,1 model_loc_horizontal_layout", "0,0 model_location_label"};
  QTest::newRow("predict address row") << pr << "model_path_horizontal_layout"
                                       << QStringList{"model_path_line_edit", "pick_model_path_tool_button",
                                                      "load_model_button"};
  // The combo has a Fixed policy, and the expanding spacer after it takes the rest of the row, so
  // the combo stays at the left in its own width.
  QTest::newRow("predict location row") << pr << "model_loc_horizontal_layout"
                                        << QStringList{"model_location_combo", "~1x20 Expanding/Minimum"};
  QTest::newRow("predict model header") << pr << "model_details_header_frame_vl"
                                        << QStringList{"parameters_seperator_line_2", "model_name_label",
                                                       "model_description_label"};
  QTest::newRow("predict time series") << pr << "verticalLayout_4"
                                       << QStringList{"forecast_horizon_widget", "visualize_now_check"};
  // The label is aligned left and an expanding spacer ends the row, so the three controls stay
  // together at the left however wide the dialog gets.
  QTest::newRow("predict horizon") << pr << "horizontalLayout_3"
                                   << QStringList{"forecast_horizon_label@Left", "forecast_horizon_spinbox",
                                                  "frequency_label", "~40x20 Expanding/Minimum"};
  // The spacer has a Fixed vertical policy, so the gap above the features caption stays 8 pixels
  // high when the dialog grows.
  QTest::newRow("predict details") << pr << "verticalLayout"
                                   << QStringList{"predicted_horizontal_layout", "~8x8 Minimum/Fixed",
                                                  "model_parameters_label", "params_scroll_area"};
  // The alignment lets the line edit keep its own width at the left; without one, an item is
  // stretched over its cell up to its maximum size.
  QTest::newRow("predict column name") << pr << "predicted_horizontal_layout"
                                       << QStringList{"predicted_label_name_label",
                                                      "predicted_label_name_line_edit@Left"};
  QTest::newRow("predict grid host") << pr << "verticalLayout_2"
                                     << QStringList{"params_grid_layout", "~1x1 Minimum/Expanding"};
  // The template row: combo first, then help, then name; only the combo carries an alignment.
  QTest::newRow("predict feature grid") << pr << "params_grid_layout"
                                        << QStringList{"0,1 temp_param_combo@Left|Top", "0,2 temp_field_help",
                                                       "0,0 temp_field_name_label"};
  QTest::newRow("predict buttons") << pr << "horizontalLayout" << QStringList{"open_model_ws_button", "buttonBox"};

  const QString st = "model_status";
  QTest::newRow("status window") << st << "verticalLayout" << QStringList{"tab_holder", "button_box_hl"};
  QTest::newRow("status summary") << st << "summary_vertical_layout" << QStringList{"summary_text_edit"};
  QTest::newRow("status details") << st << "details_vertical_layout" << QStringList{"details_text_edit"};
  // The expanding spacer splits the row: the three log and abort buttons stay at the left and the
  // OK button goes to the right.
  QTest::newRow("status buttons") << st << "button_box_hl"
                                  << QStringList{"abort_button", "save_logs_button", "open_log_folder_button",
                                                 "~40x20 Expanding/Minimum", "buttonBox"};

  const QString rs = "model_result";
  // The expected lists of this form's window and of its group box come from the two functions near
  // the member list, so a new item goes there and not here.
  QTest::newRow("result window") << rs << "verticalLayout" << model_result_window_items();
  QTest::newRow("result header") << rs << "top_horizontal_layout"
                                 << QStringList{"head_img_vertica_layout", "summary_vertical_layout"};
  QTest::newRow("result picture") << rs << "head_img_vertica_layout" << QStringList{"header_img_label"};
  QTest::newRow("result summary") << rs << "summary_vertical_layout"
                                  << QStringList{"header_label", "model_summary_label"};
  QTest::newRow("result next steps") << rs << "verticalLayout_2" << model_result_group_items();
  // Built like the horizon row of the predict form, with the same names and the same spacer;
  // model_result_values_hold measures that the row does stay at the left.
  QTest::newRow("result horizon") << rs << "horizontalLayout_3"
                                  << QStringList{"forecast_horizon_label@Left", "forecast_horizon_spinbox",
                                                 "frequency_label", "~40x20 Expanding/Minimum"};
  QTest::newRow("result excel path") << rs << "xl_path_h_layout"
                                     << QStringList{"xl_path_label", "xl_path_edit", "xl_path_button"};
  // Again a spacer between the left and the right end of the row, which sets the help button apart
  // from OK and Cancel.
  QTest::newRow("result buttons") << rs << "horizontalLayout"
                                  << QStringList{"help_button", "~40x20 Expanding/Minimum", "buttonBox"};

  const QString se = "model_search";
  QTest::newRow("search window") << se << "verticalLayout"
                                 << QStringList{"horizontalLayout", "results_tree", "horizontalLayout_2"};
  QTest::newRow("search row") << se << "horizontalLayout"
                              << QStringList{"model_name_label", "model_name_edit", "search_button"};
  // The expanding spacer divides the row: MLflow button and its help at the left, the version
  // choice and the button box at the right. model_search_rows_fill_the_room measures the result in
  // a wide window.
  QTest::newRow("search bottom row") << se << "horizontalLayout_2"
                                     << QStringList{"open_mlflow_ui_button",  "mlflow_help_button",
                                                    "~1x5 Expanding/Minimum", "v_to_use_label",
                                                    "v_to_use_combo",         "buttonBox"};

  const QString up = "model_upload";
  QTest::newRow("upload window") << up << "verticalLayout"
                                 << QStringList{"horizontalLayout", "gridLayout", "buttonBox"};
  // The gap is Fixed in width, so the title stays 5 pixels plus the layout's spacing away from the
  // picture, whatever the dialog's width.
  QTest::newRow("upload header") << up << "horizontalLayout"
                                 << QStringList{"header_img_label", "~5x5 Fixed/Minimum", "header_label"};
  // The grid in creation order; column 1 stays empty.
  QTest::newRow("upload grid") << up << "gridLayout"
                               << QStringList{"1,2 model_prefix_line_edit",
                                              "2,2 model_name_line_edit",
                                              "2,0 model_name_label",
                                              "3,2 model_deployment_combo",
                                              "1,0 model_prefix_label",
                                              "1,3 model_prefix_select_tool_button",
                                              "0,3 model_conf_path_select_tool_button",
                                              "3,0 model_deployment_label",
                                              "0,4 model_def_help_button",
                                              "1,4 model_prefix_help_button",
                                              "2,4 model_name_help_button",
                                              "3,4 model_deployment_help_button",
                                              "0,0 model_conf_path_label",
                                              "0,2 model_conf_path_line_edit"};
}

// The shared check does the whole comparison. Grid items come back in the order they were added,
// so the expected lists have to keep that order too.
void TestFormsModels::layout_items() { FORMS.layout_items(); }

// Fills the table of margins, spacing and size constraint. Negative numbers stand for the default,
// because the real default depends on the style and so cannot be written down as a number.
void TestFormsModels::layout_margins_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QList<int>>("margins");  // left, top, right, bottom; -1: what an untouched layout gets
  QTest::addColumn<int>("spacing");         // -1: what an untouched layout gets
  QTest::addColumn<int>("constraint");
  // With the default constraint, the layout of a window gives that window its own minimum size as
  // a lower limit. The tests that shrink a dialog below its contents rely on this.
  const int def = QLayout::SetDefaultConstraint;
  const QString bm = "build_model";
  QTest::newRow("build window") << bm << "window_vl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build kinds") << bm << "select_modeling_hl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build summary") << bm << "summary_hl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  // Set explicitly on all sides, so these numbers hold under every style, while the spacing is
  // still left to it.
  QTest::newRow("build target and name") << bm << "target_and_name_hl" << QList<int>{10, 12, 12, 12} << -1 << def;
  // The one margin that is not 0 is on the right, where it sets the target column apart from the
  // name column.
  QTest::newRow("build target column") << bm << "target_container_vl" << QList<int>{0, 0, 10, 0} << -1 << def;
  // The layout's name serves as row name and as the name to look up. These four layouts are set on
  // plain container widgets, and without margins of 0 their default margins would add to those of
  // the layout around them.
  for (const char* l : {"target_column_hl", "date_column_hl", "number_of_clusters_hl", "model_name_hl"})
    QTest::newRow(l) << bm << l << QList<int>{0, 0, 0, 0} << -1 << def;
  QTest::newRow("build description") << bm << "description_vl" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("build advanced frame") << bm << "verticalLayout" << QList<int>{0, 0, 0, 0} << -1 << def;
  // Just the left margin is set; the other three sides are compared with the default one by one.
  QTest::newRow("build options grid") << bm << "advanced_options_grid" << QList<int>{10, -1, -1, -1} << -1 << def;
  // The layouts of the container widgets inside the options grid, again without margins so that
  // the contents line up with the neighbouring cells.
  for (const char* l : {"exp_name_hl", "horizontalLayout_9", "build_excel_hl", "feature_importance_hl",
                        "horizontalLayout_3", "horizontalLayout_11"})
    QTest::newRow(l) << bm << l << QList<int>{0, 0, 0, 0} << -1 << def;
  // These layouts are nested in others instead of being set on a widget. The form leaves them
  // alone, and in Qt an untouched nested layout adds no margin.
  for (const char* l :
       {"training_samples_h_layout", "horizontalLayout", "setup_params_hl", "tune_params_hl", "verticalLayout_5"})
    QTest::newRow(l) << bm << l << QList<int>{-1, -1, -1, -1} << -1 << def;

  const QString pr = "predict";
  for (const char* l :
       {"verticalLayout_3", "horizontalLayout_2", "model_loc_grid_layout", "model_path_horizontal_layout"})
    QTest::newRow(l) << pr << l << QList<int>{-1, -1, -1, -1} << -1 << def;
  // The spacing of 0 is a real value that gets compared as it is; the default is asked for by
  // negative numbers alone.
  QTest::newRow("model_loc_horizontal_layout")
      << pr << "model_loc_horizontal_layout" << QList<int>{-1, -1, -1, -1} << 0 << def;
  QTest::newRow("model_details_header_frame_vl")
      << pr << "model_details_header_frame_vl" << QList<int>{-1, -1, -1, 6} << -1 << def;
  // Mixed row: top 0 and bottom 24 are set by the form, left and right are left to the style.
  QTest::newRow("verticalLayout_4") << pr << "verticalLayout_4" << QList<int>{-1, 0, -1, 24} << -1 << def;
  QTest::newRow("predict horizon") << pr << "horizontalLayout_3" << QList<int>{0, 0, 0, 0} << -1 << def;
  QTest::newRow("predict details") << pr << "verticalLayout" << QList<int>{-1, 0, -1, -1} << -1 << def;
  QTest::newRow("predict column name") << pr << "predicted_horizontal_layout" << QList<int>{-1, -1, -1, -1} << -1
                                       << def;
  // A layout with SetFixedSize keeps its widget at the size hint of the contents. Inside a scroll
  // area this lets the contents widget grow with its rows instead of squeezing them into the
  // visible height.
  const int fixed = QLayout::SetFixedSize;
  QTest::newRow("predict grid host") << pr << "verticalLayout_2" << QList<int>{-1, -1, -1, -1} << -1 << fixed;
  QTest::newRow("predict feature grid") << pr << "params_grid_layout" << QList<int>{-1, -1, -1, -1} << -1 << fixed;
  QTest::newRow("predict buttons") << pr << "horizontalLayout" << QList<int>{-1, -1, -1, -1} << -1 << def;

  const QString st = "model_status";
  QTest::newRow("status window") << st << "verticalLayout" << QList<int>{-1, -1, -1, -1} << -1 << def;
  QTest::newRow("status summary") << st << "summary_vertical_layout" << QList<int>{0, 0, 0, 0} << -1 << def;
  // The spacing is 0 here but the default on the summary page. Both pages hold a single text edit,
  // so the number has nothing to separate yet and matters once a second item is added.
  QTest::newRow("status details") << st << "details_vertical_layout" << QList<int>{0, 0, 0, 0} << 0 << def;
  QTest::newRow("status buttons") << st << "button_box_hl" << QList<int>{-1, -1, -1, -1} << -1 << def;

  const QString rs = "model_result";
  // verticalLayout and horizontalLayout_3 also occur in other forms, so a prefix makes the row
  // names tell which form is meant. newRow copies the name, so the temporary string behind
  // qPrintable may go away afterwards.
  for (const char* l :
       {"verticalLayout", "top_horizontal_layout", "summary_vertical_layout", "verticalLayout_2", "horizontalLayout_3"})
    QTest::newRow(qPrintable(QString("result ") + l)) << rs << l << QList<int>{-1, -1, -1, -1} << -1 << def;
  // The right margin of 5 is the distance between picture and title that model_result_values_hold
  // measures on screen.
  QTest::newRow("result picture") << rs << "head_img_vertica_layout" << QList<int>{-1, -1, 5, 10} << -1 << def;
  QTest::newRow("result excel path") << rs << "xl_path_h_layout" << QList<int>{0, 0, 0, 0} << -1 << def;
  QTest::newRow("result buttons") << rs << "horizontalLayout" << QList<int>{-1, -1, -1, -1} << -1 << def;
  // The prefix again keeps the row names apart, since this form and the next one both have a
  // verticalLayout and a horizontalLayout.
  for (const char* l : {"verticalLayout", "horizontalLayout", "horizontalLayout_2"})
    QTest::newRow(qPrintable(QString("search ") + l)) << "model_search" << l << QList<int>{-1, -1, -1, -1} << -1 << def;
  for (const char* l : {"verticalLayout", "horizontalLayout", "gridLayout"})
    QTest::newRow(qPrintable(QString("upload ") + l)) << "model_upload" << l << QList<int>{-1, -1, -1, -1} << -1 << def;
}

// Compares one layout with its row. Margins go to the shared helper, which also reports the
// default spacing, so that the spacing can be checked against either a number or the default.
void TestFormsModels::layout_margins() {
  QFETCH(QString, form);
  QFETCH(QString, layout);
  QFETCH(QList<int>, margins);
  QFETCH(int, spacing);
  QFETCH(int, constraint);
  Built b = FORMS.build(form);
  // findChild searches the whole tree below the dialog, so it finds nested layouts as well as
  // those set on inner widgets. If two layouts of a form had the same name, it would return just
  // one of them.
  auto* l = b.top->findChild<QLayout*>(layout);
  // Leaves the test when the name is not found, since the lines below use the pointer.
  QVERIFY(l);
  int default_spacing = 0;
  // The helper writes the spacing that an untouched layout gets here into default_spacing, so it
  // has to run before the next comparison.
  check_margins(l, margins, &default_spacing);
  // A row with -1 is compared with the default just reported, and a row with 0 with 0. spacing()
  // returns the value in effect, so an untouched layout gives the style's number and not -1.
  QCOMPARE(l->spacing(), spacing < 0 ? default_spacing : spacing);
  // The table stores the constraint as an int, so the enum value is converted before it is
  // compared.
  QCOMPARE(int(l->sizeConstraint()), constraint);
}

// Builds one long list of "object.property=value" lines for each form. The value is what value_of
// returns as text: sizes as "180x75", enum values by name, "image" for a picture that is set.
// 16777215 is Qt's largest widget size and means that there is no upper limit.
void TestFormsModels::properties_data() {
  form_checks::FormTable<>::properties_columns();  // "object.property=value"
  // The four captions contain a line break, and both their lines start with blanks that count in
  // the comparison. A combo without items has the current index -1, which the target and date
  // combos are expected to show.
  QStringList bm{"model_option_predict_objective_button.text=   Predict\n   Objective",
                 "model_option_time_series_button.text=   Time Series\n   Forecasting",
                 "model_option_anomaly_detection_button.text=   Anomaly\n   Detection",
                 "model_option_clustering_button.text=   Segmentation\n   (Clustering)",
                 "summary_frame.frameShape=NoFrame",
                 "summary_frame.frameShadow=Raised",
                 "model_option_description_label.maximumSize=800x16777215",
                 "model_option_description_label.text=Summary",
                 "model_option_description_label.wordWrap=true",
                 "target_and_name_widget.sizePolicy=Preferred/Preferred",
                 "target_container_widget.sizePolicy=Preferred/Preferred",
                 "target_label.sizePolicy=Fixed/Fixed",
                 "target_label.text=Objective Column:",
                 "target_combo.sizePolicy=Minimum/Fixed",
                 "target_combo.count=0",
                 "target_combo.currentIndex=-1",
                 "target_help_button.text=?",
                 "target_help_button.toolTip=" + H_TARGET,
                 "date_column_label.sizePolicy=Fixed/Fixed",
                 "date_column_label.text=Date Column:",
                 "date_column_combo.sizePolicy=Minimum/Fixed",
                 "date_column_combo.count=0",
                 "date_column_combo.currentIndex=-1",
                 "date_help_button.text=?",
                 "date_help_button.toolTip=" + H_DATE,
                 "number_of_clusters_label.sizePolicy=Fixed/Fixed",
                 "number_of_clusters_label.text=Number of Segments:",
                 "number_of_clusters_spinbox.sizePolicy=Fixed/Fixed",
                 "number_of_clusters_spinbox.minimum=2",
                 "number_of_clusters_spinbox.maximum=99",
                 "number_of_clusters_spinbox.value=4",
                 "num_segments_help_button.text=?",
                 "num_segments_help_button.toolTip=" + H_SEGMENTS,
                 "model_name_widget.sizePolicy=Preferred/Fixed",
                 "model_name_label.sizePolicy=Fixed/Fixed",
                 "model_name_label.text=Model Name:",
                 "model_name_edit.sizePolicy=Expanding/Fixed",
                 "model_name_edit.minimumSize=300x0",
                 "model_name_edit.text=",
                 "model_name_edit.placeholderText=Few words on what the model predicts",
                 "model_desc_label.sizePolicy=Fixed/Fixed",
                 "model_desc_label.text=Description:",
                 "model_desc_text_edit.maximumSize=16777215x50",
                 "model_desc_text_edit.plainText=",
                 "model_desc_text_edit.placeholderText=Short description of the model, contact information for "
                 "others, etc. (optional)",
                 "advanced_button.styleSheet=border: none;",
                 "advanced_button.text=Advanced",
                 "advanced_button.checkable=true",
                 "advanced_button.checked=false",
                 "advanced_button.toolButtonStyle=ToolButtonTextBesideIcon",
                 "advanced_button.arrowType=RightArrow"};
  // QString(w) comes first because two C strings cannot be joined with "+".
  for (const char* w : {"target_column_widget", "date_column_widget", "number_of_clusters_widget"})
    bm << QString(w) + ".sizePolicy=Preferred/Fixed";
  // Minimum and maximum are equal, which pins the four buttons to 180 by 75;
  // build_model_values_hold checks the size on screen for one of them.
  for (const char* b : {"model_option_predict_objective_button", "model_option_time_series_button",
                        "model_option_anomaly_detection_button", "model_option_clustering_button"})
    bm << QString(b) + ".minimumSize=180x75" << QString(b) + ".maximumSize=180x75" << QString(b) + ".icon=image"
       << QString(b) + ".iconSize=50x65";
  // The advanced options with the values they start with. The spin box for the top features starts
  // at 95 within 10 to 99, and the two number fields are pinned to 60 and 50 pixels in width by
  // equal limits. The doubled ampersand in the text of explain_check is how a single one is
  // written in a caption.
  bm << "advanced_frame.frameShape=NoFrame"
     << "advanced_frame.frameShadow=Raised"
     << "modeling_type_combo.sizePolicy=Minimum/Fixed"
     << "modeling_type_combo.count=2"
     << "modeling_type_combo.currentIndex=0"
     << "modeling_type_combo.currentText=Classification"
     << "fairness_label.text=Fairness Check:"
     << "training_samples_edit.sizePolicy=Minimum/Fixed"
     << "training_samples_edit.minimumSize=60x0"
     << "training_samples_edit.maximumSize=60x16777215"
     << "training_samples_edit.inputMethodHints=ImhNone"
     << "training_samples_edit.text=100000"
     << "training_samples_edit.alignment=Right|VCenter"
     << "training_samples_label2.sizePolicy=Minimum/Fixed"
     << "training_samples_label2.text=random rows"
     << "log_exp_name_label.text=Log exp. name:"
     << "log_exp_name_edit.sizePolicy=Expanding/Fixed"
     << "log_exp_name_edit.text="
     << "log_exp_name_edit.placeholderText=MLflow experiment name"
     << "fairness_features_edit.sizePolicy=Preferred/Fixed"
     << "fairness_features_edit.placeholderText=E.g.: age, race .."
     << "fairness_lookup_button.text=..."
     << "experiment_svc_label.sizePolicy=Fixed/Preferred"
     << "experiment_svc_label.text=Log exp. service:"
     << "experiment_svc_combo.sizePolicy=Preferred/Expanding"
     << "experiment_svc_combo.minimumSize=125x0"
     << "experiment_svc_combo.count=0"
     << "experiment_svc_combo.currentText="
     << "experiment_svc_combo.currentIndex=-1"
     << "build_excel_widget.sizePolicy=Preferred/Fixed"
     << "build_excel_check.sizePolicy=Fixed/Fixed"
     << "build_excel_check.text=Build Excel model for"
     << "build_excel_check.checked=false"
     << "excel_rows_edit.sizePolicy=Fixed/Fixed"
     << "excel_rows_edit.minimumSize=50x0"
     << "excel_rows_edit.maximumSize=50x16777215"
     << "excel_rows_edit.text=100"
     << "excel_rows_edit.alignment=Right|VCenter"
     << "excel_rows_label2.sizePolicy=Preferred/Fixed"
     << "excel_rows_label2.text=rows (beta)"
     << "feature_selection_check.sizePolicy=Fixed/Fixed"
     << "feature_selection_check.text=Select top"
     << "feature_selection_check.checked=true"
     << "feature_selection_spinbox.sizePolicy=Fixed/Fixed"
     << "feature_selection_spinbox.minimum=10"
     << "feature_selection_spinbox.maximum=99"
     << "feature_selection_spinbox.value=95"
     << "feature_selection_label.sizePolicy=Preferred/Fixed"
     << "feature_selection_label.text=% features by importance"
     << "limit_models_help_button.toolTip="
     << "setup_params_label.text=Setup Params:"
     << "setup_params_line_edit.placeholderText=E.g.: { \"fold\": 5, .. }"
     << "setup_params_edit_button.text=..."
     << "limit_models_label.sizePolicy=Fixed/Fixed"
     << "limit_models_label.text=Limit Models to: "
     << "tune_params_line_edit.placeholderText=E.g.: { \"n_iter\": 50, .. }"
     << "tune_params_edit_button.text=..."
     << "explain_check.sizePolicy=Preferred/Fixed"
     << "explain_check.text=Explain (+ Responsible && Ethical AI)"
     << "explain_check.checked=false"
     << "limit_models_edit.sizePolicy=Minimum/Fixed"
     << "limit_models_edit.placeholderText=E.g.: dt, lr .."
     << "limit_models_select_button.text=..."
     << "limit_models_combo.count=0"
     << "limit_models_combo.currentIndex=-1"
     << "training_samples_label.sizePolicy=Fixed/Fixed"
     << "training_samples_label.text=Training samples:"
     << "use_gpu_check.sizePolicy=Preferred/Fixed"
     << "use_gpu_check.text=GPU Accelerated (if available)"
     << "use_gpu_check.checked=true"
     << "tune_params_label.text=Tune Params:"
     << "modeling_type_label.sizePolicy=Fixed/Fixed"
     << "modeling_type_label.text=Technique:"
     << "buttonBox.orientation=Horizontal"
     << "buttonBox.standardButtons=Ok|Cancel";
  // Each pair adds two lines, one for the tip and one for the caption. For
  // training_samples_help_button these are ".toolTip=Number of rows to use for model training" and
  // ".text=?", both with the button's name in front.
  for (const auto& [button, tip] : BUILD_MODEL_TIPS)
    bm << QString(button) + ".toolTip=" + tip << QString(button) + ".text=?";
  // This button has an empty tip, stated in the list above, so it is not in BUILD_MODEL_TIPS and
  // its caption has to be added by hand.
  bm << "limit_models_help_button.text=?";
  // The whole form is one row, so a failure report names the form here, not the single property.
  QTest::newRow("build model") << "build_model" << bm;

  // A value may contain "=" itself, as the font lines do, so just the first one separates the
  // property from its value. load_model_button has equal limits of 100 by 42, while the line edit
  // for the predicted column may move between 200 and 300 in width.
  QStringList pr{"header_img_label.sizePolicy=Fixed/Preferred",
                 "header_img_label.maximumSize=50x50",
                 "header_img_label.text=header_img",
                 "header_img_label.alignment=Left|VCenter",
                 "model_path_label.sizePolicy=Minimum/Fixed",
                 "model_path_label.text=Model address:",
                 "model_path_line_edit.minimumSize=350x0",
                 "model_path_line_edit.readOnly=false",
                 "model_path_line_edit.text=",
                 "model_path_line_edit.placeholderText=Please click [...] to search for models",
                 "pick_model_path_tool_button.text=...",
                 "load_model_button.sizePolicy=Fixed/Fixed",
                 "load_model_button.minimumSize=100x42",
                 "load_model_button.maximumSize=100x42",
                 "load_model_button.text=Load  ",
                 "load_model_button.icon=image",
                 "load_model_button.iconSize=22x22",
                 "model_location_combo.sizePolicy=Fixed/Fixed",
                 "model_location_combo.minimumSize=200x0",
                 "model_location_combo.count=0",
                 "model_location_combo.currentIndex=-1",
                 "model_location_label.sizePolicy=Fixed/Fixed",
                 "model_location_label.toolTip=",
                 "model_location_label.text=Model Location:",
                 "model_details_header_frame.sizePolicy=Preferred/Fixed",
                 "model_details_header_frame.frameShape=NoFrame",
                 "model_details_header_frame.frameShadow=Raised",
                 "parameters_seperator_line_2.frameShape=HLine",
                 "parameters_seperator_line_2.frameShadow=Sunken",
                 "model_name_label.sizePolicy=Preferred/Fixed",
                 "model_name_label.font=bold=1 italic=0 family=default",
                 "model_name_label.text=Model Name",
                 "model_name_label.wordWrap=true",
                 "model_description_label.sizePolicy=Minimum/Fixed",
                 "model_description_label.font=bold=0 italic=1 family=default",
                 "model_description_label.text=Model Description",
                 "model_description_label.wordWrap=true",
                 "model_details_ts_frame.sizePolicy=Preferred/Preferred",
                 "model_details_ts_frame.frameShape=NoFrame",
                 "model_details_ts_frame.frameShadow=Raised",
                 "forecast_horizon_widget.sizePolicy=Preferred/Fixed",
                 "forecast_horizon_label.sizePolicy=Fixed/Preferred",
                 "forecast_horizon_label.text=Forecast Horizon:",
                 "forecast_horizon_spinbox.sizePolicy=Fixed/Fixed",
                 "forecast_horizon_spinbox.minimum=1",
                 "forecast_horizon_spinbox.maximum=999",
                 "forecast_horizon_spinbox.value=12",
                 "frequency_label.text=periods",
                 "visualize_now_check.checked=true",
                 "visualize_now_check.text=Visualize after predicting",
                 "model_details_frame.sizePolicy=Preferred/Preferred",
                 "model_details_frame.frameShape=NoFrame",
                 "model_details_frame.frameShadow=Raised",
                 "predicted_label_name_label.sizePolicy=Fixed/Fixed",
                 "predicted_label_name_label.text=Predicted column (label) name :",
                 "predicted_label_name_line_edit.sizePolicy=Preferred/Fixed",
                 "predicted_label_name_line_edit.minimumSize=200x0",
                 "predicted_label_name_line_edit.maximumSize=300x16777215",
                 "predicted_label_name_line_edit.text=",
                 "predicted_label_name_line_edit.placeholderText=",
                 "predicted_label_name_line_edit.readOnly=false",
                 "model_parameters_label.sizePolicy=Minimum/Fixed",
                 "model_parameters_label.font=bold=0 italic=0 family=default",
                 "model_parameters_label.text=Model input parameters (features) :",
                 "params_scroll_area.minimumSize=0x80",
                 "params_scroll_area.maximumSize=16777215x16777215",
                 "params_scroll_area.frameShape=NoFrame",
                 "params_scroll_area.sizeAdjustPolicy=AdjustIgnored",
                 "params_scroll_area.widgetResizable=true",
                 "params_scroll_area.alignment=Left|Top",
                 "temp_param_combo.sizePolicy=Fixed/Fixed",
                 "temp_param_combo.count=0",
                 "temp_param_combo.currentIndex=-1",
                 "temp_field_help.sizePolicy=Expanding/Fixed",
                 "temp_field_help.text=Feature help",
                 "temp_field_help.alignment=Left|Top",
                 "temp_field_help.wordWrap=true",
                 "temp_field_name_label.sizePolicy=Fixed/Fixed",
                 "temp_field_name_label.text=Feature 1 :",
                 "temp_field_name_label.alignment=Left|Top",
                 "open_model_ws_button.toolTip=Open the worksheet which is used to build the model. Will have data "
                 "sources, steps and a small amount of data in it. ",
                 "open_model_ws_button.text=Open Model Worksheet",
                 "open_model_ws_button.icon=image",
                 "buttonBox.orientation=Horizontal",
                 "buttonBox.standardButtons=Ok|Cancel"};
  QTest::newRow("predict") << "predict" << pr;

  // "tabs" is answered by value_of and not by a Qt property. The button box is expected to hold OK
  // alone, which is why button_box_wiring_data has no Cancel row for this form.
  QStringList st{"tab_holder.tabs=Summary|Details",
                 "tab_holder.currentIndex=0",
                 "abort_button.text=Abort",
                 "abort_button.icon=image",
                 "save_logs_button.text=Save log",
                 "save_logs_button.icon=image",
                 "open_log_folder_button.text=Show all logs in notebook",
                 "open_log_folder_button.icon=image",
                 "buttonBox.orientation=Horizontal",
                 "buttonBox.standardButtons=Ok"};
  // QFont::family returns the family that was asked for, not the one the machine found, so the
  // check holds even where Courier New is not installed.
  for (const char* e : {"summary_text_edit", "details_text_edit"})
    st << QString(e) + ".font=bold=0 italic=0 family=Courier New" << QString(e) + ".undoRedoEnabled=false"
       << QString(e) + ".readOnly=true" << QString(e) + ".plainText=";
  // A placeholder shows while the edit is empty, and the loop above expects both edits to start
  // empty, so these are the texts seen first.
  st << "summary_text_edit.placeholderText=Reading summary from Cloud Worker.."
     << "details_text_edit.placeholderText=Reading logs from Cloud Worker..";
  // The form sets no policies, limits or tips of its own.
  for (const char* w : {"tab_holder", "abort_button", "save_logs_button", "open_log_folder_button", "buttonBox"})
    st << QString(w) + ".toolTip=" << QString(w) + ".minimumSize=0x0" << QString(w) + ".maximumSize=16777215x16777215";
  QTest::newRow("model status") << "model_status" << st;

  // Of the check boxes, predict_now_check alone starts checked. visualize_now_check starts
  // unchecked here but checked in the predict form, so the two forms must not share one
  // expectation.
  QStringList rs{"header_img_label.sizePolicy=Fixed/Fixed",
                 "header_img_label.text=",
                 "header_img_label.pixmap=image",
                 "header_label.sizePolicy=Preferred/Fixed",
                 "header_label.text=AI Model is ready",
                 "header_label.wordWrap=false",
                 "model_summary_label.sizePolicy=Preferred/Fixed",
                 "model_summary_label.text=Ice Cream Revenue Prediction model is built in 6 minutes and 23 seconds.",
                 "model_summary_label.wordWrap=true",
                 "model_summary_label_2.sizePolicy=Preferred/Fixed",
                 "model_summary_label_2.text=Some other summary",
                 "model_summary_label_2.wordWrap=true",
                 "actions_group_box.sizePolicy=Preferred/Fixed",
                 "actions_group_box.title=Next Steps:",
                 "predict_now_check.text=Predict on current data",
                 "predict_now_check.checked=true",
                 "forecast_horizon_widget.sizePolicy=Preferred/Preferred",
                 "forecast_horizon_label.sizePolicy=Fixed/Preferred",
                 "forecast_horizon_label.text=Forecast Horizon:",
                 "forecast_horizon_spinbox.sizePolicy=Fixed/Fixed",
                 "forecast_horizon_spinbox.minimum=1",
                 "forecast_horizon_spinbox.maximum=999",
                 "forecast_horizon_spinbox.value=12",
                 "frequency_label.text=periods",
                 "visualize_now_check.checked=false",
                 "visualize_now_check.text=Visualize after predicting",
                 "deploy_model_check.text=Deploy model (API)",
                 "deploy_model_check.checked=false",
                 "mlflow_check.text=View experiment details",
                 "mlflow_check.checked=false",
                 "mlflow_register_model_check.text=Register model in experiment service",
                 "mlflow_register_model_check.checked=false",
                 "jupyter_check.text=Open Jupyter Notebook to experiment further",
                 "jupyter_check.checked=false",
                 "download_xl_check.sizePolicy=Minimum/Fixed",
                 "download_xl_check.text=Download Excel Model",
                 "download_xl_check.checked=false",
                 "xl_path_frame.sizePolicy=Preferred/Fixed",
                 "xl_path_frame.frameShape=NoFrame",
                 "xl_path_frame.frameShadow=Raised",
                 "xl_path_label.sizePolicy=Minimum/Fixed",
                 "xl_path_label.text=Excel Path:",
                 "xl_path_edit.text=",
                 "xl_path_edit.placeholderText=Please select path to save Excel file",
                 "xl_path_button.text=...",
                 "help_button.sizePolicy=Minimum/Fixed",
                 "help_button.text=What is MAE?",
                 "buttonBox.orientation=Horizontal",
                 "buttonBox.standardButtons=Ok|Cancel"};
  QTest::newRow("model result") << "model_result" << rs;

  // The tree comes with two rows and with sorting off; the texts of its cells are checked in
  // model_search_tree_rows. The blanks around the caption of open_mlflow_ui_button are part of it.
  QStringList se{"model_name_label.sizePolicy=Fixed/Fixed",
                 "model_name_label.text=Model Name:",
                 "model_name_edit.text=",
                 "model_name_edit.placeholderText=Please enter model name, a keyword or leave blank to list the "
                 "latest models",
                 "search_button.sizePolicy=Fixed/Fixed",
                 "search_button.text=Search",
                 "results_tree.sizeAdjustPolicy=AdjustToContents",
                 "results_tree.columnCount=4",
                 "results_tree.topLevelItemCount=2",
                 "results_tree.sortingEnabled=false",
                 "open_mlflow_ui_button.sizePolicy=Fixed/Fixed",
                 "open_mlflow_ui_button.text= Search using MLflow UI ",
                 "mlflow_help_button.text=?",
                 "mlflow_help_button.toolTip=",
                 "v_to_use_label.sizePolicy=Fixed/Fixed",
                 "v_to_use_label.text=Version to use:",
                 "v_to_use_combo.sizePolicy=Fixed/Fixed",
                 "v_to_use_combo.count=0",
                 "v_to_use_combo.currentIndex=-1",
                 "buttonBox.sizePolicy=Fixed/Fixed",
                 "buttonBox.orientation=Horizontal",
                 "buttonBox.standardButtons=Ok|Cancel"};
  QTest::newRow("model search") << "model_search" << se;

  // The tips of the prefix and name help buttons are missing from this list because they hold a
  // host placeholder and an example address; model_upload_host_tips checks them by pattern. A
  // minimum size of 0x0 means that the form sets none.
  QStringList up{"header_img_label.sizePolicy=Fixed/Fixed",
                 "header_img_label.text=",
                 "header_img_label.pixmap=image",
                 "header_label.sizePolicy=Preferred/Fixed",
                 "header_label.text=Deploy AI/ML models as API endpoints so others can consume them to make "
                 "predictions.",
                 "header_label.wordWrap=true",
                 "model_prefix_line_edit.text=",
                 "model_prefix_line_edit.placeholderText=",
                 "model_name_line_edit.sizePolicy=Minimum/Fixed",
                 "model_name_line_edit.minimumSize=0x0",
                 "model_name_line_edit.text=",
                 "model_name_line_edit.placeholderText=",
                 "model_name_label.text=Model Name:",
                 "model_deployment_combo.count=0",
                 "model_deployment_combo.currentIndex=-1",
                 "model_prefix_label.text=Model Prefix (Location):",
                 "model_prefix_select_tool_button.text=...",
                 "model_conf_path_select_tool_button.text=...",
                 "model_deployment_label.text=Model Deployment:",
                 "model_conf_path_label.text=Model Definition File:",
                 "model_conf_path_line_edit.minimumSize=0x0",
                 "model_conf_path_line_edit.text=",
                 "model_conf_path_line_edit.placeholderText=",
                 "model_def_help_button.toolTip=A model definition (meta) file explains what the model does, what "
                 "kind of features (columns) it needs etc. \n\nIt is usually named model.json and it is automatically "
                 "generated each time you build models with Tavrix AI.",
                 "model_deployment_help_button.toolTip=Models are physically deployed to Kubernetes deployment(s). "
                 "These have several characteristics including capacity, auto-scaling, additional security etc.\n\nAn "
                 "administrator should provide you one ore more deployment target options based on your organization "
                 "standards. E.g. 'test', 'production' or some other categorization.",
                 "buttonBox.orientation=Horizontal",
                 "buttonBox.standardButtons=Ok|Cancel"};
  for (const char* b :
       {"model_def_help_button", "model_prefix_help_button", "model_name_help_button", "model_deployment_help_button"})
    up << QString(b) + ".text=?";
  QTest::newRow("model upload") << "model_upload" << up;
}

// Hands value_of to the shared check, which would otherwise know neither "tabs" nor the short form
// of "font" used in the tables.
void TestFormsModels::properties() { FORMS.properties(&value_of); }

// Lists for each form the texts that retranslateUi sets again, under the context of the dialog. A
// text that newly goes through translation in a form has to be added to its row.
void TestFormsModels::retranslate_sets_only_marked_texts_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("context");
  QTest::addColumn<QStringList>("changed");  // text keys that pass through translation
  QTest::newRow("build model") << "build_model"
                               << "build_model_dialog" << QStringList{"experiment_svc_label"};
  QTest::newRow("predict") << "predict"
                           << "PredictDialog" << QStringList{"visualize_now_check"};
  // An empty list is a check too: after an overwrite, retranslateUi must leave every text as it
  // found it.
  QTest::newRow("model status") << "model_status"
                                << "model_status_dialog" << QStringList{};
  QTest::newRow("model result") << "model_result"
                                << "model_result_dialog" << model_result_translated();
  QTest::newRow("model search") << "model_search"
                                << "search_models_dialog" << QStringList{};
  // The names stand in alphabetical order, because the test collects the differences from a sorted
  // map and compares the lists as they are.
  QTest::newRow("model upload") << "model_upload"
                                << "model_upload_dialog"
                                << QStringList{"model_conf_path_select_tool_button", "model_deployment_label",
                                               "model_name_label", "model_prefix_label",
                                               "model_prefix_select_tool_button"};
}

// Looks at the marked texts from two sides. First it overwrites everything and calls retranslate,
// so that what comes back is what the form sets again. Then it builds the form anew under a
// translator, which shows which texts were looked up and under which context.
void TestFormsModels::retranslate_sets_only_marked_texts() {
  QFETCH(QString, form);
  QFETCH(QString, context);
  QFETCH(QStringList, changed);
  Built b = FORMS.build(form);
  // Taken before the overwrite, as it is the reference for both halves of the test.
  const auto original = all_texts(b.top.get());
  // Set again after a controller changed every text: the marked ones come back, nothing else moves.
  overwrite_all(b.top.get(), QStringLiteral("set by the controller"));
  // Read back instead of assumed to be the new text, so the comparison also holds for an entry
  // that did not take it.
  const auto before = all_texts(b.top.get());
  b.retranslate();
  const auto after = all_texts(b.top.get());
  QStringList diff;
  // A key missing from the earlier map reads as an empty string, so a text that newly appears
  // counts as a change unless it is empty.
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (before.value(it.key()) != it.value()) diff << it.key();
  // Lists compare in order, so an extra, a missing or a misplaced name fails here.
  QCOMPARE(diff, changed);
  // A changed text could still be the wrong one, so the value has to equal the one from the first
  // build.
  for (const QString& key : changed) QCOMPARE(after.value(key), original.value(key));

  // Built under a translator: exactly the marked texts show it, in the dialog's own context.
  ContextTranslator tr;
  // Installed before the build, so that setupUi itself runs under it, and taken out right after,
  // so that later rows build their forms without translation.
  QVERIFY(QCoreApplication::installTranslator(&tr));
  Built translated = FORMS.build(form);
  QCoreApplication::removeTranslator(&tr);
  const auto t = all_texts(translated.top.get());
  // Equal keys mean that translation neither adds nor drops items, tabs or cells; the loop below
  // can then look up every key in the original.
  QCOMPARE(t.keys(), original.keys());
  for (auto it = t.cbegin(); it != t.cend(); ++it) {
    // For the build form, "experiment_svc_label" is expected as "build_model_dialog:Log exp.
    // service:", while the other keys keep their original text. A lookup under another context
    // would show that context's name in front and fail.
    const QString expected =
        changed.contains(it.key()) ? context + ":" + original.value(it.key()) : original.value(it.key());
    // The key is joined to both sides so that the failure message tells which text is wrong.
    QCOMPARE(QString(it.key() + "=" + it.value()), QString(it.key() + "=" + expected));
  }
}

// Each row names a form, a standard button to press and the result expected from the dialog.
void TestFormsModels::button_box_wiring_data() {
  form_checks::FormTable<>::finish_columns(false);  // result -1: the dialog stays open
  // Kept as int, the type the rows below stream for the button and the result.
  const int ok = QDialogButtonBox::Ok, cancel = QDialogButtonBox::Cancel;
  // QDialog::Accepted is 1 and QDialog::Rejected is 0, so the -1 of the predict rows cannot be
  // mistaken for either.
  QTest::newRow("build ok") << "build_model" << ok << int(QDialog::Accepted);
  QTest::newRow("build cancel") << "build_model" << cancel << int(QDialog::Rejected);
  // The predict dialog wires its own buttons.
  QTest::newRow("predict ok") << "predict" << ok << -1;
  // Both rows expect -1: the form connects neither button, so a press must leave the dialog open
  // until a dialog class adds its own handling.
  QTest::newRow("predict cancel") << "predict" << cancel << -1;
  // The status dialog has no Cancel button, so there is one row for it.
  QTest::newRow("status ok") << "model_status" << ok << int(QDialog::Accepted);
  QTest::newRow("result ok") << "model_result" << ok << int(QDialog::Accepted);
  QTest::newRow("result cancel") << "model_result" << cancel << int(QDialog::Rejected);
  QTest::newRow("search ok") << "model_search" << ok << int(QDialog::Accepted);
  QTest::newRow("search cancel") << "model_search" << cancel << int(QDialog::Rejected);
  QTest::newRow("upload ok") << "model_upload" << ok << int(QDialog::Accepted);
  QTest::newRow("upload cancel") << "model_upload" << cancel << int(QDialog::Rejected);
}

// The argument is the object name of the button box, which is the same in the six forms, so one
// call serves every row.
void TestFormsModels::button_box_wiring() { FORMS.finish("buttonBox"); }

// A chain is the run of controls for which the form sets the tab order itself. An empty list
// states that the form sets none, and the test then expects pure creation order.
void TestFormsModels::focus_chain_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("chain");  // the pairs the form sets, as one run; empty: none
  QTest::newRow("build model") << "build_model" << BUILD_MODEL_CHAIN;
  QTest::newRow("predict") << "predict" << QStringList{};
  QTest::newRow("model status") << "model_status" << QStringList{};
  // The run joins the Excel path row, which lies inside the group box, with the help button
  // outside it.
  QTest::newRow("model result") << "model_result" << QStringList{"xl_path_edit", "xl_path_button", "help_button"};
  QTest::newRow("model search") << "model_search" << QStringList{};
  QTest::newRow("model upload") << "model_upload" << MODEL_UPLOAD_CHAIN;
}

// Checks two things: the chain appears as one unbroken run, and the focusable members outside it
// keep the order in which they were created.
void TestFormsModels::focus_chain() {
  QFETCH(QString, form);
  QFETCH(QStringList, chain);
  Built b = FORMS.build(form);
  // The focusable members in creation order: what Qt's default order follows.
  QStringList names, created;
  // Takes the first word of an entry, so "buttonBox QDialogButtonBox @" gives "buttonBox".
  for (const QString& entry : members_of(form)) names << entry.section(' ', 0, 0);
  QStringList order;
  // Names that are not members of the form, such as those of Qt's inner widgets, are dropped, as
  // the tables say nothing about them.
  for (const QString& n : focus_order(b.top.get()))
    if (names.contains(n)) order << n;
  // The same names as in the focus order, but sorted by creation, because the loop runs over the
  // member list.
  for (const QString& n : names)
    if (order.contains(n)) created << n;
  // The loop above takes each member once, so a name that turned up twice in the focus order would
  // make the two sizes differ.
  QCOMPARE(order.size(), created.size());
  // Without a chain there is just one rule to check, and the code below would have no first
  // element to look for.
  if (chain.isEmpty()) {
    QCOMPARE(order, created);
    return;
  }
  const int start = order.indexOf(chain.first());
  // indexOf gives -1 when the first control of the chain takes no focus, and a run starting there
  // would be meaningless.
  QVERIFY(start >= 0);
  // Taking as many names as the chain has from its start makes a gap or a stranger within the run
  // show up as a difference.
  QCOMPARE(order.mid(start, chain.size()), chain);
  // Removing the chain keeps the order of the others. With the focus order b, c, a, d and the
  // chain c, a, what is left is b, d, and outside_chain gives the same from the creation order a,
  // b, c, d.
  QStringList rest = order;
  for (const QString& n : chain) rest.removeOne(n);
  QCOMPARE(rest, outside_chain(created, chain));
}

// Exercises the limits of the build form after construction: values outside a range, clicks on the
// toggle, and a window that is too small or very large.
void TestFormsModels::build_model_values_hold() {
  Ui_build_model_dialog ui;
  QDialog top;
  ui.setupUi(&top);
  QCOMPARE(ui.modeling_type_combo->itemText(0), QString("Classification"));
  QCOMPARE(ui.modeling_type_combo->itemText(1), QString("Regression"));
  // QSpinBox moves a value outside its range to the nearest bound, so 1 becomes the minimum 2.
  ui.number_of_clusters_spinbox->setValue(1);
  QCOMPARE(ui.number_of_clusters_spinbox->value(), 2);
  // One below the minimum gives 10, and one above the maximum, set next, gives 99.
  ui.feature_selection_spinbox->setValue(9);
  QCOMPARE(ui.feature_selection_spinbox->value(), 10);
  ui.feature_selection_spinbox->setValue(100);
  QCOMPARE(ui.feature_selection_spinbox->value(), 99);
  // The check box shows one ampersand and takes no mnemonic.
  QCOMPARE(ui.explain_check->shortcut(), QKeySequence());
  // Each click switches the Advanced toggle, whose arrow stays as it is.
  ui.advanced_button->click();
  // The toggle starts unchecked, so the first click checks it and the second one brings it back.
  QVERIFY(ui.advanced_button->isChecked());
  ui.advanced_button->click();
  QVERIFY(!ui.advanced_button->isChecked());
  QCOMPARE(ui.advanced_button->arrowType(), Qt::RightArrow);
  // Fixed widths hold on screen whatever the dialog's width; the description never grows past 50.
  for (const QSize size : {QSize(400, 300), QSize(1600, 1200)}) {
    // The first size is smaller than the contents need. The layout then raises the window to its
    // own minimum, and that is why the widths below must hold in the small window too.
    top.resize(size);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // Runs a pending layout pass at once, so the positions read below are final and do not wait
    // for a later event.
    top.layout()->activate();
    // Equal minimum and maximum widths give an exact number here, while the comparisons further
    // down use limits because those widgets may still stretch.
    QCOMPARE(ui.training_samples_edit->width(), 60);
    QCOMPARE(ui.excel_rows_edit->width(), 50);
    QCOMPARE(ui.model_option_time_series_button->size(), QSize(180, 75));
    QVERIFY(ui.model_desc_text_edit->height() <= 50);
    QVERIFY(ui.model_name_edit->width() >= 300);
    QVERIFY(ui.model_option_description_label->width() <= 800);
    // Both limit-models variants share one cell, pick variant above.
    QVERIFY(ui.limit_models_with_pick_widget->y() < ui.limit_models_with_combo_widget->y());
  }
}

// The same kind of checks for the predict form, with a very long model name in place so that
// wrapping is tested together with the sizes.
void TestFormsModels::predict_values_hold() {
  Ui_PredictForm ui;
  QDialog top;
  ui.setupUi(&top);
  // The scroll area must show the contents widget itself; a widget that is merely a child of the
  // area would not scroll.
  QCOMPARE(ui.params_scroll_area->widget(), ui.param_scroll_widget_contents);
  // 0 is raised to 1 and 1000 is lowered to 999, the bounds listed in properties_data.
  ui.forecast_horizon_spinbox->setValue(0);
  QCOMPARE(ui.forecast_horizon_spinbox->value(), 1);
  ui.forecast_horizon_spinbox->setValue(1000);
  QCOMPARE(ui.forecast_horizon_spinbox->value(), 999);
  // Twenty repeats make 460 characters. Without word wrap the label would ask for the width of a
  // single line and force the dialog to grow with it.
  ui.model_name_label->setText(QString("A very long model name ").repeated(20));
  for (const QSize size : {QSize(300, 200), QSize(1600, 1200)}) {
    // 300 pixels are less than the address field's minimum of 350, so the layout has to enlarge
    // the window for the checks below to hold.
    top.resize(size);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    top.layout()->activate();
    // The label has upper limits of 50 in both directions, so a larger window must not stretch it.
    QVERIFY(ui.header_img_label->width() <= 50 && ui.header_img_label->height() <= 50);
    QVERIFY(ui.model_path_line_edit->width() >= 350);
    QCOMPARE(ui.load_model_button->size(), QSize(100, 42));
    // Two bounds instead of one number: the field may take a width from 200 to 300, depending on
    // the room.
    QVERIFY(ui.predicted_label_name_line_edit->width() >= 200);
    QVERIFY(ui.predicted_label_name_line_edit->width() <= 300);
    QVERIFY(ui.params_scroll_area->height() >= 80);
    // The location row stands above the address row; the labels sit left of their rows.
    QVERIFY(ui.model_location_combo->y() < ui.model_path_line_edit->y());
    // Label and combo are both children of the dialog, so their x values count from the same
    // origin and can be compared directly.
    QVERIFY(ui.model_location_label->x() < ui.model_location_combo->x());
    // The label lies inside the header frame, so even the long name must wrap within the frame's
    // width.
    QVERIFY(ui.model_name_label->width() <= ui.model_details_header_frame->width());
  }
}

// Setting the texts again must change nothing but texts: focus order and signal connections have
// to be the same afterwards.
void TestFormsModels::build_model_retranslate_keeps_wiring() {
  Host top;
  Ui_build_model_dialog ui;
  ui.setupUi(&top);
  // Both snapshots are taken before the first repeat, so the comparisons below have an untouched
  // state to refer to.
  const QStringList order = focus_order(&top);
  const auto before = all_texts(&top);
  // Called twice because a connection made in there would add up with each call, and a doubled
  // signal would then show in the button check at the end.
  ui.retranslateUi(&top);
  ui.retranslateUi(&top);
  // No translator is installed, so the texts set again equal the old ones and the whole map must
  // match.
  QCOMPARE(all_texts(&top), before);
  QCOMPARE(ui.experiment_svc_label->text(), QString("Log exp. service:"));
  QCOMPARE(focus_order(&top), order);
  // One connection each, however often the caption is set again.
  check_button_box(top, ui.buttonBox);
}

// Covers the start page, the icons, the log edit's history and the OK button of the status dialog.
void TestFormsModels::model_status_pages_and_icons() {
  Host top;
  Ui_model_status_dialog ui;
  ui.setupUi(&top);
  // The summary is the page in front at the start, and the details page has index 1.
  QCOMPARE(ui.tab_holder->currentWidget(), ui.summary_tab);
  QCOMPARE(ui.tab_holder->widget(1), ui.details_tab);
  // The notebook picture is an SVG: it shows only with Qt's SVG image support.
  for (QPushButton* b : {ui.abort_button, ui.save_logs_button, ui.open_log_folder_button})
    QVERIFY2(!b->icon().pixmap(QSize(16, 16)).isNull(), qPrintable(b->objectName()));
  // Reads the picture straight from the resource. QImageReader returns a null image when the file
  // is missing or no plugin can read SVG, which separates that cause from a wrong icon on the
  // button.
  QVERIFY(!QImageReader(":/rc/img/logos/jupyter_logo.svg").read().isNull());
  // A text put in keeps no undo history.
  ui.details_text_edit->setPlainText("line 1");
  // Appending is tested as well as replacing, since with undo enabled every appended line would
  // also be kept in the undo history of a growing log.
  ui.details_text_edit->appendPlainText("line 2");
  QVERIFY(!ui.details_text_edit->document()->isUndoAvailable());
  // OK is the only standard button; a second setting of the texts changes nothing.
  QCOMPARE(ui.buttonBox->buttons().size(), 1);
  // Taken after the log text was put in, so the comparison also shows that setting the captions
  // again leaves the log alone.
  const auto before = all_texts(&top);
  ui.retranslateUi(&top);
  QCOMPARE(all_texts(&top), before);
  // One press has to count once, even though the texts were set again just before.
  ui.buttonBox->button(QDialogButtonBox::Ok)->click();
  QCOMPARE(top.accepted, 1);
  QCOMPARE(top.rejected, 0);
}

// Clamps the horizon, then measures the shown dialog at its own size and again at 1000 by 600.
void TestFormsModels::model_result_values_hold() {
  Ui_model_result_dialog ui;
  QDialog top;
  ui.setupUi(&top);
  // 0 is raised to 1 and 5000 is lowered to 999.
  ui.forecast_horizon_spinbox->setValue(0);
  QCOMPARE(ui.forecast_horizon_spinbox->value(), 1);
  ui.forecast_horizon_spinbox->setValue(5000);
  QCOMPARE(ui.forecast_horizon_spinbox->value(), 999);
  // Shown before measuring, because the positions below are the work of the layouts.
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  top.layout()->activate();
  // The picture keeps its own size with 5 pixels to its right; the horizon row stays at the left.
  QCOMPARE(ui.header_img_label->size(), ui.header_img_label->pixmap().deviceIndependentSize().toSize());
  // QRect::right() is the last column inside, x + width - 1. A picture 40 wide at x = 9 has its
  // right edge at 48, so the title has to start at 53 or later.
  QVERIFY(ui.header_label->x() >= ui.header_img_label->geometry().right() + 5);
  top.resize(1000, 600);
  // Makes the layouts take up the new size at once, before the next positions are read.
  top.layout()->activate();
  // The position counts from the left edge of forecast_horizon_widget. In a window 1000 wide, a
  // right edge below 400 shows that the spacer took the spare room.
  QVERIFY(ui.frequency_label->geometry().right() < 400);
  // The Excel path row lies inside the group, after the check boxes.
  QVERIFY(ui.xl_path_frame->y() > ui.download_xl_check->y());
  // Gives the button's top edge in the dialog's coordinates, the same ones in which the group
  // box's geometry is given.
  QVERIFY(ui.help_button->mapTo(&top, QPoint()).y() > ui.actions_group_box->geometry().bottom());
}

// Reads the header and both rows as lists, so that a difference shows the whole row at once.
void TestFormsModels::model_search_tree_rows() {
  Ui_search_models_dialog ui;
  QDialog top;
  ui.setupUi(&top);
  QTreeWidget* t = ui.results_tree;
  QStringList header, row0, row1;
  // Rows 0 and 1 are used without a null check; the expected count of two is stated in
  // properties_data.
  for (int c = 0; c < t->columnCount(); ++c) {
    header << t->headerItem()->text(c);
    row0 << t->topLevelItem(0)->text(c);
    row1 << t->topLevelItem(1)->text(c);
  }
  // The header captions end in a blank, which has to stay.
  QCOMPARE(header, (QStringList{"Model Name ", "Latest Version ", "Staging ", "Production "}));
  QCOMPARE(row0, (QStringList{"Model 1", "3", "2", "3"}));
  // The second model has no staging or production version, and these cells are empty instead of
  // holding a zero. The double-click test uses one of them.
  QCOMPARE(row1, (QStringList{"Model 2", "1", "", ""}));
  // The last column is stretched to the right edge, so no empty strip follows it in a wide dialog.
  QVERIFY(t->header()->stretchLastSection());
  // Counts cannot be negative, so a sum of 0 shows that neither row has children.
  QCOMPARE(t->topLevelItem(0)->childCount() + t->topLevelItem(1)->childCount(), 0);
}

// Picks cells from the first, the last and an empty column, since a double click has to count for
// the whole row and not just for its name.
void TestFormsModels::model_search_enter_searches_and_double_click_accepts_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::newRow("first row, name") << 0 << 0;
  QTest::newRow("first row, production") << 0 << 3;
  // Row 1, column 2 is the staging cell of "Model 2", which has no text; a double click there must
  // still reach the row.
  QTest::newRow("second row, empty cell") << 1 << 2;
}

// Follows the path of a user: type a name, press Enter to search, then double-click a result to
// accept the dialog.
void TestFormsModels::model_search_enter_searches_and_double_click_accepts() {
  QFETCH(int, row);
  QFETCH(int, column);
  Host top;
  Ui_search_models_dialog ui;
  ui.setupUi(&top);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  // The spy stands before the typing, so clicks set off by the letters would be counted as well.
  QSignalSpy searched(ui.search_button, &QPushButton::clicked);
  ui.model_name_edit->setFocus();
  QTest::keyClicks(ui.model_name_edit, "churn");
  QTest::keyClick(ui.model_name_edit, Qt::Key_Return);
  // Five letters and one Enter must add up to a single search.
  QCOMPARE(searched.size(), 1);
  // The dialog's default button may take the same Enter: the dialog class decides whether OK shows.
  const int accepted_before = top.accepted;
  QTreeWidgetItem* item = ui.results_tree->topLevelItem(row);
  // visualRect gives the cell in the coordinates of the viewport, so the mouse events below are
  // sent to the viewport and not to the tree itself. The centre keeps clear of the borders.
  const QPoint at = ui.results_tree->visualRect(ui.results_tree->indexFromItem(item, column)).center();
  QSignalSpy double_clicked(ui.results_tree, &QTreeWidget::itemDoubleClicked);
  // The plain click must have no effect of its own: after both events one double-click signal and
  // one more accept are expected.
  QTest::mouseClick(ui.results_tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(ui.results_tree->viewport(), Qt::LeftButton, {}, at);
  QCOMPARE(double_clicked.size(), 1);
  // Compared with the count saved after Enter, so an accept caused by the key press does not
  // disturb the result.
  QCOMPARE(top.accepted, accepted_before + 1);
  QCOMPARE(top.rejected, 0);
}

// Runs retranslateUi with sorting off and then on, and expects both the setting and the order of
// the rows to survive.
void TestFormsModels::model_search_retranslate_keeps_sorting() {
  Ui_search_models_dialog ui;
  QDialog top;
  ui.setupUi(&top);
  QVERIFY(!ui.results_tree->isSortingEnabled());
  ui.retranslateUi(&top);
  QVERIFY(!ui.results_tree->isSortingEnabled());
  ui.results_tree->setSortingEnabled(true);
  // Sorting by name in descending order puts "Model 2" in front of "Model 1", the reverse of the
  // order in which the form brings them. That makes a lost order visible.
  ui.results_tree->sortByColumn(0, Qt::DescendingOrder);
  ui.retranslateUi(&top);
  QVERIFY(ui.results_tree->isSortingEnabled());
  // If retranslateUi wrote the cells again by position or changed the order, "Model 1" could stand
  // first here.
  QCOMPARE(ui.results_tree->topLevelItem(0)->text(0), QString("Model 2"));
}

// Measures in a window far larger than the form's own 728 by 345, where it shows which parts take
// up the spare room.
void TestFormsModels::model_search_rows_fill_the_room() {
  Ui_search_models_dialog ui;
  QDialog top;
  ui.setupUi(&top);
  top.resize(1400, 900);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  top.layout()->activate();
  // The spacer pushes the version choice and the buttons right; the name field and the tree take the room left.
  QVERIFY(ui.v_to_use_label->x() > 700);
  // The left part of the bottom row must stay at the left, so the spare width goes to the spacer
  // and not to the gaps between the buttons.
  QVERIFY(ui.mlflow_help_button->x() < 400);
  // Of 1400 pixels more than 1100 must go to the name field, since the label and the search button
  // beside it have a Fixed policy.
  QVERIFY(ui.model_name_edit->width() > 1100);
  QVERIFY(ui.results_tree->height() > 700);
  // Both are children of the dialog, so equal right edges mean that the button box ends flush with
  // the tree.
  QCOMPARE(ui.buttonBox->geometry().right(), ui.results_tree->geometry().right());
}

// Splits both tips by one pattern and compares the pieces, so the wording is checked exactly while
// the host text has to agree between the tips without being spelled out here.
void TestFormsModels::model_upload_host_tips() {
  Ui_ModelUploadForm ui;
  QDialog top;
  ui.setupUi(&top);
  // Five pieces: the bracketed host placeholder and an example address under example.com, the same in both tips.
  const QRegularExpression re(
      R"(^(.*https:// )(\[[^\]]+\])( / \[some/model/prefix\] / \[model-name\] format. \n\nE\.g\. )"
      R"((https://[a-z0-9.-]*example\.com/models/marketing/churn))( can be a model API address where .*)$)",
      QRegularExpression::DotMatchesEverythingOption);
  // Group 1 is the text before the host, 2 the bracketed placeholder, 3 the path format, 4 the
  // example address and 5 the closing sentence. The option that lets a dot match everything is
  // needed because the tips contain line breaks.
  const auto prefix = re.match(ui.model_prefix_help_button->toolTip());
  const auto name = re.match(ui.model_name_help_button->toolTip());
  // Without a match the groups would be empty and the comparisons below would say little, so the
  // whole tip is printed here instead.
  QVERIFY2(prefix.hasMatch(), qPrintable(ui.model_prefix_help_button->toolTip()));
  QVERIFY2(name.hasMatch(), qPrintable(ui.model_name_help_button->toolTip()));
  QCOMPARE(prefix.captured(1),
           QString("Tavrix AI models are logically grouped with the model prefix concept using the https:// "));
  QCOMPARE(prefix.captured(5), QString(" can be a model API address where 'models/marketing' is the model prefix and "
                                       "'churn' is the model name."));
  // The opening and closing sentences differ between the two tips, so they are compared with texts
  // of their own.
  QCOMPARE(name.captured(1), QString("Tavrix AI model APIs use https:// "));
  QCOMPARE(name.captured(5), QString(" can be a model API address where 'models/marketing' is the prefix and "
                                     "'churn' is the model name."));
  // Compared with each other and not with a literal: the placeholder may change as long as both
  // tips change together.
  QCOMPARE(name.captured(2), prefix.captured(2));
  // The same holds for the example address, whose path the pattern has already checked.
  QCOMPARE(name.captured(4), prefix.captured(4));
  // Every help text has an empty line between its two paragraphs.
  for (QToolButton* b : {ui.model_def_help_button, ui.model_prefix_help_button, ui.model_name_help_button,
                         ui.model_deployment_help_button})
    QCOMPARE(b->toolTip().count("\n\n"), 1);
}

// A dialog class overriding accept gets the OK press through its override.
void TestFormsModels::model_upload_accept_reaches_an_override() {
  Host top;
  Ui_ModelUploadForm ui;
  ui.setupUi(&top);
  // The texts are set once more before the button check, so that check also covers the wiring
  // after a retranslation.
  ui.retranslateUi(&top);
  QCOMPARE(ui.model_prefix_select_tool_button->text(), QString("..."));
  check_button_box(top, ui.buttonBox);
}

// Supplies main() with the application object, without which no widget can be built. The moc
// include below has to stay after the class, because it defines the meta-object that lets Qt Test
// find the slots.
QTEST_MAIN(TestFormsModels)
#include "tst_forms_models.moc"
