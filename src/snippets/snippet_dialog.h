#pragma once

#include <QFont>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/thread_manager.h"
#include "snippets/snippet_param_container.h"
#include "snippets/snippet_tree.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_dialog.h"

class Tab;
class TVXTM;
class TVXThread;
class Ui_SnippetsDialog;

// The modal snippets dialog of a worksheet: the system and user snippet libraries as a searchable tree, the
// clicked snippet's description, one input row per parameter and its code; a trial on a sample of the
// worksheet's data; on OK the snippet as one RUN_SNIPPET step. Customize and New hand code to a new code tab
// of the worksheet and close the dialog as cancelled. The library is read afresh for every dialog.
class SnippetDialog : public TVXDialog {
  Q_OBJECT

 public:
  static constexpr int MAX_SNIPPET_PARAM_LABEL_WIDTH = 300;

  // df: the worksheet's data (column names of the rows, data of the trials). Throws when the library cannot be
  // read.
  SnippetDialog(QWidget* parent, Tab* parent_datasheet_tab, tavrixcore::DataFramePtr df);
  ~SnippetDialog() override;

  // The selected snippet as a step with the values now entered; none without a selection. Validates nothing.
  std::optional<tavrixcore::Step> get_current_snippet_as_step();
  std::optional<QString> get_snippet_sharing_friendly_path() const;
  std::optional<QString> get_snippet_code() const;
  std::optional<tavrixcore::OrderedMap> get_snippet_params();
  void set_ok_button_enabled(bool enabled);

  // The library: system categories, user categories, then the user folder's own snippets.
  static QList<SnippetTreeElement::Ptr> _generate_snippet_tree_elements_from_tuple(
      const QList<QPair<QString, QList<tavrixcore::SnippetMeta>>>& snippet_tuple_list);
  static QList<SnippetTreeElement::Ptr> _generate_snippet_elements();
  static int param_label_width(const QList<tavrixcore::SnippetParam>& params);
  QStringList _get_mandatory_params_with_missing_values();
  // Tells which mandatory values are missing; true when it did.
  bool _refuse_missing_values();

  // Tree and search.
  void bind_snippets_tree(const QList<SnippetTreeElement::Ptr>& elements);
  void _resize_columns_to_navigate_tree_view_contents();
  void _make_tree_item_visible(const QModelIndex& index);
  QList<SnippetTreeElement::Ptr> _search_snippets(const QString& search_text);

  // Code section.
  bool view_code_on() const;

  // Handlers.
  void _on_tree_view_item_click(const QModelIndex& index);
  void _on_tree_view_expand(const QModelIndex& index);
  void _on_search_text_changed();
  void _on_ok();
  void _on_cancel();
  void _on_test();
  void _on_test_snippet_finished(TVXThread* test_snippet_thread);
  void _on_test_back_button();
  void update_grid_model(const tavrixcore::DataFramePtr& new_df);
  void refresh_model_view();
  void _on_view_code_button();
  void _on_customize_snippet();
  void _on_new_snippet();

  std::unique_ptr<Ui_SnippetsDialog> ui;
  QPointer<Tab> parent_datasheet_tab;
  tavrixcore::DataFramePtr df;
  QList<SnippetTreeElement::Ptr> snippet_tree_elements;
  SnippetTreeModel* snippet_tree_original_model = nullptr;
  SnippetTreeElement::Ptr selected_snippet;
  std::vector<std::unique_ptr<SnippetParamContainer>> snippet_param_container_list;
  QPointer<TVXTM> grid_model;
  QString snippet_err_icon_resource = QStringLiteral(":/rc/img/toolbar/snippets.png");
  bool displaying_tree_subset = false;
  ThreadManager thread_manager;
  QFont test_table_view_font;

 private:
  void _connect_events();
  void _initial_view();
  void _prepare_snippet_details();
  void _populate_code_edit();
  void _show_snippet_widgets(bool shown);
  void _clear_param_rows();
  void _open_code_tab(const QString& code);
};
