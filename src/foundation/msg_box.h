#pragma once

#include <QCheckBox>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "foundation/msg_box_type.h"

// Modal message boxes of one owner. Never throws: its own failures go to standard error.
class MsgBox {
 public:
  static constexpr int MAX_MSG_LEN = 500;
  static constexpr int MAC_MAX_DETAILS_LEN = 200;

  explicit MsgBox(QWidget* parent);
  ~MsgBox();
  MsgBox(const MsgBox&) = delete;
  MsgBox& operator=(const MsgBox&) = delete;

  void success(const QString& msg, const QString& details = {}, const QString& title = {},
               const std::optional<QString>& additional_question = {}, const QString& custom_pixmap_resource = {});
  void information(const QString& msg, const QString& details = {}, const QString& title = {},
                   const std::optional<QString>& additional_question = {}, const QString& custom_pixmap_resource = {});
  // msg's first line names the cause (it is shown as given, with no heading); user_error is kept for callers.
  void error(const QString& msg, const QString& details = {}, const QString& title = {},
             const std::optional<QString>& additional_question = {}, bool exc_info = false, bool user_error = false,
             const QString& custom_pixmap_resource = {});
  void warning(const QString& msg, const QString& details = {}, const QString& title = {},
               const std::optional<QString>& additional_question = {}, bool exc_info = false,
               const QString& custom_pixmap_resource = {});
  // The clicked standard button (NoButton when none was clicked); none when the box could not be shown.
  // button_texts: the labels of buttons whose standard text does not say what they do.
  std::optional<QMessageBox::StandardButton> question(
      const QString& msg, const QString& details = {}, const QString& title = {},
      const std::optional<QString>& additional_question = {}, QMessageBox::StandardButtons buttons = {},
      std::optional<QMessageBox::StandardButton> default_button = {}, const QString& custom_pixmap_resource = {},
      const QList<std::pair<QMessageBox::StandardButton, QString>>& button_texts = {});

  // Whether the extra check box of the box built last is ticked.
  bool additional_question_reply() const;

  // Runs a built box in place of QMessageBox::exec (tests inspect the box and click its buttons). Returns the hook
  // it replaces.
  using ExecHook = std::function<int(QMessageBox& box)>;
  static ExecHook set_exec_hook(ExecHook hook);

  std::optional<QPixmap> success_pixmap;
  std::optional<QPixmap> err_pixmap;
  std::optional<QPixmap> question_pixmap;
  std::optional<QPixmap> information_pixmap;
  std::optional<QPixmap> warning_pixmap;
  std::optional<QPixmap> custom_pixmap;
  QPointer<QWidget> parent;
  const QMessageBox::StandardButton Yes = QMessageBox::Yes;
  const QMessageBox::StandardButton No = QMessageBox::No;

 private:
  friend class TestMsgBox;

  int _show(MsgBoxType alert_box_type, QString msg, QString details, const QString& title,
            const std::optional<QString>& additional_question, const QString& custom_pixmap_resource,
            const std::function<void(QMessageBox&)>& prepare = {});
  void _create_alert_box(MsgBoxType alert_box_type, QString msg, QString details = {}, const QString& title = {},
                         const std::optional<QString>& additional_question = {},
                         const QString& custom_pixmap_resource = {});
  void _update_custom_pixmap(const QString& custom_pixmap_resource);
  std::optional<QPixmap> _get_pixmap(MsgBoxType alert_box_type, const QString& custom_pixmap_resource = {});
  static QString _get_default_title(MsgBoxType alert_box_type);
  static QMessageBox::Icon _get_default_icon(MsgBoxType alert_box_type);
  static QString _add_exc_info(const QString& details);
  static QString _cut_details(const QString& details, bool is_mac);
  static void _write_failure(const char* intro, const QString& reason, const QString& msg, const QString& details);

  QPointer<QMessageBox> _q_alert_box;
  QPointer<QCheckBox> _additional_question_checkbox;
};
