#pragma once

#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

// The worksheet page in its least form: the busy label above the grid. The full view (mini histogram,
// collaboration pane, custom menus) is not built yet.
class WSTabUI {
 public:
  WSTabUI(QWidget* parent, int tab_id);

  QPointer<QWidget> parent_widget;
  QPointer<QLabel> tab_is_busy_label;
  QPointer<QTableView> table_view;
  // Rows shown, and whether they are a sample of the source (with a link to load every row).
  QPointer<QLabel> row_count_label;
};
