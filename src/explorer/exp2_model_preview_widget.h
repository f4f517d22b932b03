#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/number_format_util.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_k8s/model_version_info.h"

class Ui_ExplorerModelPreviewForm;
class TVXThread;
namespace tavrixcore {
class K8sRegion;
class Logger;
class ModelConfig;
struct ModelMeta;
}  // namespace tavrixcore

class Exp2ModelPreviewWidgetEvents : public QObject {
  Q_OBJECT

 public:
  QMetaObject::Connection connect_model_version_changed(
      const std::function<void(std::optional<tavrixcore::ModelVersionInfo>)>& handler);
  void on_model_version_changed(const std::optional<tavrixcore::ModelVersionInfo>& version_info) {
    emit _on_model_version_changed(version_info);
  }

 signals:
  void _on_model_version_changed(std::optional<tavrixcore::ModelVersionInfo> version_info);
};

// The details of one model version below the model tree: name, version choice, date, technique, score,
// algorithm, objective and inputs. It fetches nothing itself.
class Exp2ModelPreviewWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2ModelPreviewWidget(QWidget* parent);
  ~Exp2ModelPreviewWidget() override;

  void display(const tavrixcore::ModelMeta& model_meta, const tavrixcore::ModelConfig& model_conf,
               const std::optional<tavrixcore::ModelVersionInfo>& version_info = std::nullopt);
  // The version choice's current entry: none for "Default".
  std::optional<tavrixcore::ModelVersionInfo> chosen_version_info() const;

  static QString inputs_text(const QStringList& input_columns);
  static QString score_text(const tavrixcore::ModelConfig& model_conf, const NumberFormatUtil& format);

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerModelPreviewForm> ui;
  std::unique_ptr<Exp2ModelPreviewWidgetEvents> events;
  NumberFormatUtil tvx_number_format_util{true};

 private:
  void _on_model_version_combo_changed();
  void _populate_model_version_combo(const tavrixcore::ModelMeta& model_meta,
                                     const std::optional<tavrixcore::ModelVersionInfo>& selected_version_info);
};

// Loads the configuration of the chosen model version in a background job and shows it in the pane. Only the
// latest request's answer is shown; an older one arriving late is dropped.
class Exp2ModelPreviewWidgetMgr {
 public:
  struct Request {
    std::shared_ptr<tavrixcore::K8sRegion> region;
    std::shared_ptr<tavrixcore::ModelMeta> model_meta;
    std::optional<tavrixcore::ModelVersionInfo> version_info;
  };
  // Starts the job of one request (tests replace it); the job hands back a GetModelConfigThread.
  using JobFactory = std::function<TVXThread*(QObject* parent, const Request& request)>;

  Exp2ModelPreviewWidgetMgr(Exp2ModelPreviewWidget* preview_widget, bool select_model_versions_allowed,
                            JobFactory job_factory = {});
  ~Exp2ModelPreviewWidgetMgr();
  Exp2ModelPreviewWidgetMgr(const Exp2ModelPreviewWidgetMgr&) = delete;
  Exp2ModelPreviewWidgetMgr& operator=(const Exp2ModelPreviewWidgetMgr&) = delete;

  void hide();
  void disable();
  void start_preview(const std::shared_ptr<tavrixcore::K8sRegion>& region,
                     const std::shared_ptr<tavrixcore::ModelMeta>& model_meta,
                     const std::optional<tavrixcore::ModelVersionInfo>& version_info = std::nullopt);

  Exp2ModelPreviewWidget* preview_widget;
  std::shared_ptr<tavrixcore::K8sRegion> current_region;
  std::shared_ptr<tavrixcore::ModelMeta> current_model_meta;
  std::optional<tavrixcore::ModelVersionInfo> current_version_info;

 private:
  void _on_get_model_config_thread_finished(TVXThread* thread);

  JobFactory _job_factory;
  ThreadManager _thread_manager;
  quint64 _latest_job = 0;
  QMetaObject::Connection _version_changed;
};
