#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "tavrixcore/frame/data_frame.h"

class QSyntaxHighlighter;
class TVXTM;
class Ui_ExplorerPreviewForm;
namespace tavrixcore {
class Logger;
}

// The preview pane of a source page, below the navigation in the page's splitter: a table of sample rows, the
// text of a file highlighted by its suffix, or "Loading..." while a sample is fetched. It fetches nothing; the
// preview managers give it data and make it visible. Starts hidden.
class Exp2PreviewWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2PreviewWidget(QWidget* parent);
  ~Exp2PreviewWidget() override;

  // A frame wins over a text (an empty frame or text counts as given); with neither, both views are disabled.
  // A text of a named file gets the highlighter of the file's suffix first. Never changes the pane's visibility.
  void display_data(const std::optional<QString>& preview_text = std::nullopt,
                    tavrixcore::DataFramePtr preview_df = nullptr,
                    const std::optional<QString>& file_path = std::nullopt);
  // Back to the hidden, empty pane.
  void refresh();
  // Shows the pane with only its "Loading..." label among table, text and label.
  void display_as_loading();
  // Disables table and text; visibility stays.
  void disable();
  // Hides the pane; its children keep their state.
  void hide();

  // The suffix of the last path component: from its last dot, provided that dot is neither the first nor the last
  // character; otherwise empty.
  static QString path_suffix(const QString& path);

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerPreviewForm> ui;
  tavrixcore::DataFramePtr df;
  // Set exactly when df is; the table view shows it.
  std::unique_ptr<TVXTM> grid_model;
  // On the text editor's document; none until a text preview names a file with a known suffix.
  QPointer<QSyntaxHighlighter> highlighter;

 private:
  void _initialize();
  void _register_events() {}
  void _assign_highlighter(const QString& file_path);
  void _display_table();
  void _display_text();
};
