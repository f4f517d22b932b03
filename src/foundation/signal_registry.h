#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/tab_opening.h"
#include "tavrixcore/core_def/step_value_types.h"

class Tab;

// A tab as it travels in a signal: the registry never looks inside a tab, so Tab may stay incomplete here.
struct SignalTabRef {
  Tab* tab = nullptr;
};
Q_DECLARE_METATYPE(SignalTabRef)

namespace tavrixcore {
class CloudNode;
class ConnConf;
class DataFrame;
class EngConf;
class FileTransferDef;
class K8sRegion;
class SamplingSettings;
class Step;
}  // namespace tavrixcore

// The application-wide request hub: one Qt signal per request, an emitter that any component (and, for the
// replace request, a background job) calls, and a connector that the receiver calls once. Handlers always
// run on the thread the registry lives in (the user-interface thread).
class SignalRegistry : public QObject {
  Q_OBJECT

 public:
  using CloudNodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using ConnConfPtr = std::shared_ptr<tavrixcore::ConnConf>;
  using DataFramePtr = std::shared_ptr<const tavrixcore::DataFrame>;
  using EngConfPtr = std::shared_ptr<tavrixcore::EngConf>;
  using FileTransferDefPtr = std::shared_ptr<tavrixcore::FileTransferDef>;
  using K8sRegionPtr = std::shared_ptr<tavrixcore::K8sRegion>;
  using SamplingSettingsPtr = std::shared_ptr<tavrixcore::SamplingSettings>;
  using StepListPtr = std::shared_ptr<QList<tavrixcore::Step>>;
  using LayerStructPtr = std::shared_ptr<QVariantList>;

  SignalRegistry();

  // Emitters.
  void on_close_current_tab();
  void on_close_tab(Tab* tab);
  void on_display_tab(int tab_id);
  void on_remove_tab(int tab_id);
  void on_mainwnd_toggle_toolbar_action_visibility(bool is_visible);
  void on_mainwnd_toggle_actions(const QStringList& actions_to_hide);
  // A new tab of any kind; each kind's own helper builds the opening. May be called from a background job when
  // the opening holds its own copies of what it carries.
  void on_open_tab(const TabOpening& opening);
  // Deletes the tab without a question (it leaves its placeholder).
  void on_delete_tab(int tab_id);
  void on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                         bool replicate);
  void on_settings(const std::optional<QString>& auto_config = std::nullopt,
                   const std::optional<QString>& view_tab_name = std::nullopt);
  void on_rename_tab(int tab_id, const QString& new_name);

  // Connectors: each connects one handler with Qt's automatic connection, with this registry as the context.
  QMetaObject::Connection connect_to_on_close_current_tab(const std::function<void()>& handler);
  QMetaObject::Connection connect_to_on_close_tab(const std::function<void(Tab*)>& handler);
  QMetaObject::Connection connect_to_on_display_tab(const std::function<void(int)>& handler);
  QMetaObject::Connection connect_to_on_remove_tab(const std::function<void(int)>& handler);
  QMetaObject::Connection connect_to_on_mainwnd_toggle_toolbar_action_visibility(
      const std::function<void(bool)>& handler);
  QMetaObject::Connection connect_to_on_mainwnd_toggle_actions(const std::function<void(QStringList)>& handler);
  QMetaObject::Connection connect_to_on_open_tab(const std::function<void(const TabOpening&)>& handler);
  QMetaObject::Connection connect_to_on_delete_tab(const std::function<void(int)>& handler);
  QMetaObject::Connection connect_to_on_replace_datasheet_tab_finished(
      const std::function<void(int, int, bool, bool)>& handler);
  QMetaObject::Connection connect_to_on_settings(const std::function<void(QString, QString)>& handler);
  QMetaObject::Connection connect_to_on_rename_tab(const std::function<void(int, QString)>& handler);

 signals:
  void _on_close_current_tab();
  void _on_close_tab(SignalTabRef tab);
  void _on_display_tab(int tab_id);
  void _on_remove_tab(int tab_id);
  void _on_mainwnd_toggle_toolbar_action_visibility(bool is_visible);
  void _on_mainwnd_toggle_actions(QStringList actions_to_hide);
  void _on_open_tab(TabOpening opening);
  void _on_delete_tab(int tab_id);
  void _on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                          bool replicate);
  void _on_settings(QString auto_config, QString view_tab_name);
  void _on_rename_tab(int tab_id, QString new_name);
};
