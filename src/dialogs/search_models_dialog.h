#pragma once

#include <QList>
#include <QVariant>
#include <optional>

#include "foundation/thread_manager.h"
#include "foundation/tvx_thread.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "ui_form_model_search.h"
#include "widgets/tvx_dialog.h"

// Searches the registered models of the worksheet's experiment service, through its Cloud Worker.
class SearchModelsThread : public TVXThread {
  Q_OBJECT

 public:
  SearchModelsThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm,
                     std::optional<QString> filter_string_b64 = {}, int max_results = 100,
                     const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::optional<QString> filter_string_b64;
  int max_results = 100;
  std::optional<tavrixcore::ModelSearchResults> model_search_results;

 protected:
  void _run() override;
};

// Lists registered models with their latest, staging and production versions; the user picks a model and a
// version alias, or asks for the experiment service's own user interface.
class SearchModelsDialog : public TVXDialog {
  Q_OBJECT

 public:
  SearchModelsDialog(QWidget* parent, tavrixcore::WorksheetManagerPtr wsm);
  ~SearchModelsDialog() override;

  // " <version>  (%b %d %Y %H:%M) ": empty without a version; the date only for a moment from 2015 to now.
  static QString _get_version_str(const QVariant& version = {}, const QVariant& version_timestamp = {});
  static QString help_text();

  void _reset_dialog();
  void _on_search();
  void _search_finished(TVXThread* thread);
  void _on_result_tree_changed();
  void _on_open_mlflow_ui_button();
  void _on_open_mlflow_ui_help();

  Ui_search_models_dialog ui;
  tavrixcore::WorksheetManagerPtr wsm;
  ThreadManager thread_manager;
  bool search_models_thread_is_running = false;
  std::optional<QList<tavrixcore::ModelSearchResult>> model_search_result_list;
  std::optional<QString> selected_model;
  bool open_mlflow_ui = false;
};
