#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "ui_form_join.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class WorksheetManager;
}

// Joins the worksheet named tab_name (left) with another open worksheet (right). The dialog fills the form,
// keeps the right key on the column named like the left key and notes which data of the right worksheet the
// join uses; the join command reads the form after an accepted run. A right worksheet on this computer joins
// with its current data, and offers that data's columns; one still loading (no data yet) offers none.
class JoinDialog : public TVXDialog {
  Q_OBJECT

 public:
  using WsmList = QList<std::shared_ptr<tavrixcore::WorksheetManager>>;

  JoinDialog(QWidget* parent, const QString& tab_name, const WsmList& wsm_list,
             const std::optional<QString>& selected_col_name = std::nullopt);

  // Names of 20 characters or more show their first 20 and "..".
  static QString display_name(const QString& tab_name);
  bool advanced_options_on() const;
  // OK without a key or a right worksheet says so and keeps the dialog open with the choices.
  void accept() override;

  static inline const QString PLEASE_SELECT = QStringLiteral("Please Select");

  Ui_join_dialog ui;
  WsmList wsm_list;
  QString tab_name;
  QString tab_name_to_display;
  bool left_wsm_is_on_node = false;

 protected:
  void _on_advanced_button();
  void _on_help_button();

 private:
  void _on_left_column_changed();
  void _on_right_worksheet_changed();
};
