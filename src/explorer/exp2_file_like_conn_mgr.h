#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_object_storage_conn_mgr.h"

class Exp2ActionButtonsWidgetMgr;
class Exp2PreviewWidgetMgr;
class Exp2SamplingSettingsWidgetMgr;
class Exp2SelectedKeyWidgetMgr;
class TVXDirectoryTreeElement;
class TreeNavWidgetMgr;
namespace tavrixcore {
class SamplingSettings;
}  // namespace tavrixcore

// A page of a file tree: the tree, a preview with its sampling row, the selected-key line and OK / Cancel.
// The subclass owns the tree and preview managers (of its own kinds), writes a key into its configuration
// and says what selecting, double-clicking and OK do.
class Exp2FileLikeConnMgr : public Exp2ObjectStorageConnMgr {
 public:
  using ElementPtr = std::shared_ptr<TVXDirectoryTreeElement>;

  ~Exp2FileLikeConnMgr() override;

  // The selected-key line's text, or _default_key() when the line is empty.
  std::optional<QString> get_selected_key() override;
  // Lists the tree again and brings the panel back to how it started; the line's text and the paths stay.
  void refresh() override;

  std::unique_ptr<Exp2SamplingSettingsWidgetMgr> sampling_settings_widget_mgr;
  std::unique_ptr<Exp2SelectedKeyWidgetMgr> selected_key_widget_mgr;
  std::unique_ptr<Exp2ActionButtonsWidgetMgr> action_buttons_widget_mgr;

 protected:
  using Exp2ObjectStorageConnMgr::Exp2ObjectStorageConnMgr;

  // The subclass's managers; none before they are made.
  virtual TreeNavWidgetMgr* _tree_mgr() const = 0;
  virtual Exp2PreviewWidgetMgr* _preview_mgr() const = 0;
  // The key of an empty selected-key line.
  virtual QString _default_key() const = 0;
  // The start of the preview-ready log line.
  virtual QString _preview_log_prefix() const;
  virtual void _update_conn_conf(const QString& key) = 0;

  // Makes the sampling, selected-key and buttons managers on the panel.
  void _create_panel_managers();
  // Hides the preview and the sampling row; the key line and the buttons show only when writing.
  void _reset_panel();
  // Connects tree selected / double-clicked, preview ready, OK and Cancel to the handlers.
  void _register_events();
  // Drops those connections only: safe from any thread, and the widgets may be gone already.
  void _un_register_page_events();
  void _un_register_events() override;

  virtual void _on_nav_element_selected(const ElementPtr& element) = 0;
  virtual void _on_nav_element_double_clicked(const ElementPtr& element) = 0;
  virtual void _on_ok() = 0;
  void _on_cancel();
  // In load mode a preview with data shows the sampling row and sets the row total on the tree; otherwise
  // the row is hidden. Then the key is scrolled into view.
  void _on_preview_ready(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                         std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes);
  void _make_selected_nav_element_visible_on_tree(const QString& key);
  // Asks whether path, an existing file, may be replaced; true when the user agrees.
  bool _confirm_replace(const QString& path);
  // Whether the tree lists `key` as a file (a key typed into the line as well as a selected one).
  bool _is_existing_file(const QString& key) const;
  // Copies the sampling into conn_conf, a record without a technique (every row) included.
  void _apply_sampling(const std::shared_ptr<tavrixcore::SamplingSettings>& sampling_settings);
  // Load mode: hands the configuration over with the sampling row's choice.
  void _hand_over_with_selected_sampling();
  // Applies the sampling, then stores the result for conn_conf's current selection (a copy of it) and tells
  // the explorer.
  void _hand_over(const std::shared_ptr<tavrixcore::SamplingSettings>& sampling_settings);

 private:
  QList<QMetaObject::Connection> _connections;
};
