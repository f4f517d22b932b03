/*
 * Declares the forms behind three dialog interfaces, so worksheet code can ask for a user's choice
 * through a base class without naming a form. The data operation dialogs hand their answer back as
 * a std::optional, which is empty when there is no choice to act on. The step list and the worker
 * configuration work differently: they return nothing and report through an on_ok callback. None
 * of the classes declares a data member, so what a dialog needs has to come in with the call.
 */
#pragma once

#include "worksheet/ws_tab_dialogs.h"

// The dialogs behind the worksheet's interfaces. The snippet dialog lives above this folder: here it says it is
// not available and answers "cancelled"; SnippetDataOpDialogs (snippets) brings the real one.
class WSDataOpDialogForms : public WSDataOpDialogs {
 public:
  std::optional<JoinChoice> join(QWidget* parent, const QString& tab_name,
                                 const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
                                 const std::optional<QString>& selected_col_name) override;
  // The last three parameters are the ones XLPrepDialog's constructor takes; has_webs_client
  // decides there whether an import may go ahead or a move to a Cloud Worker is offered first.
  std::optional<XLPrepChoice> xl_prep(QWidget* parent, const QString& tab_name, qint64 row_count,
                                      bool has_webs_client) override;
  std::optional<SortChoice> sort(QWidget* parent, const QStringList& arr_all_column_names,
                                 const QStringList& arr_selected_col_name) override;
  std::optional<QString> filter(QWidget* parent, const UniqueValueProvider& unique_value_provider,
                                const QString& selected_column, const QVariant& cell_value,
                                const QStringList& column_list, const QStringList& col_type_list) override;
  std::optional<GroupByChoice> group_by(QWidget* parent, const QStringList& arr_all_columns,
                                        const QStringList& arr_numeric_columns) override;
  std::optional<QuickPivotTexts> quick_pivot(QWidget* parent, const QStringList& arr_all_columns,
                                             const QStringList& arr_numeric_columns,
                                             const QStringList& arr_selected_columns) override;
  std::optional<TimeSampleChoice> time_sample(QWidget* parent, const QStringList& date_col_list,
                                              const QStringList& numeric_col_list, const QStringList& selected_col_list,
                                              bool visualize_now_checked) override;
  std::optional<FormulaChoice> formula(QWidget* parent,
                                       const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) override;
  // Unlike filter(), this gets no selected column or cell value, so anything to start from has to
  // come in through retry.
  std::optional<QString> filter_again(QWidget* parent, const UniqueValueProvider& unique_value_provider,
                                      const QStringList& column_list, const QStringList& col_type_list,
                                      const DialogRetry& retry) override;
  std::optional<FormulaChoice> formula_again(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                             const QString& new_column_name, const DialogRetry& retry) override;
  std::optional<SnippetChoice> snippet(QWidget* parent, Tab* parent_datasheet_tab) override;
  std::optional<SaveChoice> save(QWidget* parent, bool is_local_file, const QString& tab_name, SaveMode save_mode,
                                 qint64 row_count, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) override;
};

class WSReviewDialogForms : public WSReviewDialogs {
 public:
  StepsReview steps(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, const QString& tab_name,
                    const QString& dp_content, const QString& dp_error_and_warning) override;
  // on_ok is passed by reference: a form that stays open after this call returns must hold its own
  // copy of it.
  void step_list(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, int tab_id,
                 const StepColumns& columns, const std::function<void(const StepsReview&)>& on_ok) override;
  bool activity_log(QWidget* parent, const QString& activity_text) override;
};

class WSWorkerConfigForm : public WSWorkerConfig {
 public:
  // The shared pointers come by value, so the form can keep them alive for as long as it is open.
  // The settings behind sampling_settings are not const: a change made through that pointer is
  // seen by every other holder. worker_id may be empty.
  void cloud_worker_config(QWidget* parent, int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                           std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings, CloudWorkerConfigTask task,
                           std::shared_ptr<tavrixcore::CloudNode> node, std::optional<int> worker_id,
                           const std::function<void(const CloudWorkerConfigChoice&)>& on_ok) override;
};
