#pragma once

#include <QDateTime>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "tavrixcore/ws/activity_log.h"

class AppState;
class Ui_CollabActivityForm;
class Ui_CollabInboundForm;
class Ui_CollabOutboundForm;
namespace tavrixcore {
class Logger;
}

// Time of every bubble, in strftime terms: "05 Mar 24, Tue 14:03:09".
inline const QString DATE_STRING_PATTERN = QStringLiteral("%d %b %y, %a %H:%M:%S");
// An entry's time in DATE_STRING_PATTERN, in local time with English month and day names.
QString colab_date_text(const QDateTime& time);
// Rich text that shows text exactly as written: markup is escaped and line breaks kept; an http or https address
// becomes a link whose shown text is the full address.
QString colab_rich_text(const QString& text);

// One entry of the activity pane. The constructor reads the colour mode once; the bubble is never updated.
class WSColabMsgWidgetBase : public QWidget {
  Q_OBJECT

 public:
  ~WSColabMsgWidgetBase() override;
  // The label that holds the entry's text (what Copy reads a selection from).
  virtual QLabel* content_label() const = 0;

  AppState* session_state = nullptr;
  tavrixcore::Logger* logger = nullptr;
  std::optional<tavrixcore::ActivityLog> activity_log;

 protected:
  WSColabMsgWidgetBase(QWidget* parent, std::optional<tavrixcore::ActivityLog> activity_log);
  virtual void _set_colors_for_mode() = 0;
};

// A comment of the current user: light green (dark: green) box with a gap at its left.
class WSColabOutboundMsgWidget : public WSColabMsgWidgetBase {
  Q_OBJECT

 public:
  explicit WSColabOutboundMsgWidget(QWidget* parent,
                                    std::optional<tavrixcore::ActivityLog> activity_log = std::nullopt);
  ~WSColabOutboundMsgWidget() override;
  QLabel* content_label() const override;

  std::unique_ptr<Ui_CollabOutboundForm> ui;

 protected:
  void _set_colors_for_mode() override;
};

// A comment of another user: white (dark: grey-blue) box under the author's name in bold.
class WSColabInboundMsgWidget : public WSColabMsgWidgetBase {
  Q_OBJECT

 public:
  explicit WSColabInboundMsgWidget(QWidget* parent, std::optional<tavrixcore::ActivityLog> activity_log = std::nullopt);
  ~WSColabInboundMsgWidget() override;
  QLabel* content_label() const override;

  std::unique_ptr<Ui_CollabInboundForm> ui;

 protected:
  void _set_colors_for_mode() override;
};

// Any entry that is not a comment: grey (dark: near-black) panel, red text when the activity failed.
class WSColabActivityWidget : public WSColabMsgWidgetBase {
  Q_OBJECT

 public:
  WSColabActivityWidget(QWidget* parent, const tavrixcore::ActivityLog& activity_log);
  ~WSColabActivityWidget() override;
  QLabel* content_label() const override;

  std::unique_ptr<Ui_CollabActivityForm> ui;

 protected:
  void _set_colors_for_mode() override;
};
