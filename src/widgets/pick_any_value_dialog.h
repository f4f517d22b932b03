#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "ui_form_pick_values.h"
#include "widgets/tvx_dialog.h"

// A check list of texts, all unticked; after OK the caller reads the ticked texts in list order.
class PickAnyValueDialog : public TVXDialog {
  Q_OBJECT

 public:
  // An absent or empty title keeps the form's "Pick Values".
  PickAnyValueDialog(QWidget* parent, const QStringList& text_list, const std::optional<QString>& title = {});

  // Texts of the fully checked rows, in row order (equal texts each count).
  QStringList get_selected_items() const;

  Ui_PickValuesForm ui;
};
