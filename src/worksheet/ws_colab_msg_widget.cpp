/*
 * Builds the bubbles of the activity pane. Each constructor sets up its form, applies the style
 * sheet for the current colour mode and then fills in text and time from the entry. Comments go
 * into their label unchanged, while system activity passes through colab_rich_text. The colour
 * methods read the session state held by the base class and style a label that setupUi creates, so
 * they must run after both exist.
 */
#include "worksheet/ws_colab_msg_widget.h"

#include <QLocale>
#include <QRegularExpression>

#include "foundation/app_state.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_collab_activity.h"
#include "ui_form_collab_inbound.h"
#include "ui_form_collab_outbound.h"

using tavrixcore::ActivityLog;
using tavrixcore::ActivityState;

// DATE_STRING_PATTERN is not read here: the literal repeats it in Qt's format letters, so the two
// must change together. The C locale keeps the names English whatever the system language.
QString colab_date_text(const QDateTime& time) {
  return QLocale::c().toString(time.toLocalTime(), QStringLiteral("dd MMM yy, ddd HH:mm:ss"));
}

// Searches the raw text and escapes the addresses and the pieces between them separately. Escaping
// first would put entities such as &quot; into the text being searched, and they could be taken as
// part of an address.
QString colab_rich_text(const QString& text) {
  // Quotes and angle brackets end an address, so an address inside markup never takes the markup along.
  static const QRegularExpression url(QStringLiteral(R"(https?://[^\s<>"'`]+)"),
                                      QRegularExpression::CaseInsensitiveOption);
  // Characters cut from the end of a match, since they usually belong to the sentence around it:
  // an address followed by ")." loses both, the last one first.
  static const QString trailing = QStringLiteral(".,;:!?)]}");
  QString out;
  qsizetype pos = 0;
  for (auto it = url.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString address = m.captured();
    while (!address.isEmpty() && trailing.contains(address.back())) address.chop(1);
    out += text.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
    const QString shown = address.toHtmlEscaped();
    // One arg() call fills both places and does not rescan what it inserts, so an address
    // containing %20 stays intact.
    out += QStringLiteral("<a href=\"%1\">%1</a>").arg(shown);
    // Continues after the shortened address, not after the match, so the cut punctuation comes out
    // as plain text with the next piece. A match at 10 with 20 characters, two of them cut, gives
    // 28.
    pos = m.capturedStart() + address.size();
  }
  out += text.mid(pos).toHtmlEscaped();
  // Must follow the escaping, which would otherwise turn the tags into visible text. Links are
  // unaffected, as an address holds no whitespace.
  out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
  return out;
}

// ---- base

WSColabMsgWidgetBase::WSColabMsgWidgetBase(QWidget* parent, std::optional<ActivityLog> activity_log_in)
    : QWidget(parent),
      session_state(&session_state_glbl()),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      activity_log(std::move(activity_log_in)) {}

WSColabMsgWidgetBase::~WSColabMsgWidgetBase() = default;

namespace {

// The tails are appended to colour declarations, which must end with a semicolon for the joined
// style sheet to stay valid.
const QString COMMENT_TAIL = QStringLiteral(" border-radius: 10px; padding: 5px 5px 5px 5px;");
const QString ACTIVITY_TAIL = QStringLiteral(" border-radius: 5px; padding: 2px 2px 2px 2px;");

// Without an entry or a log time the label keeps the text its form gave it.
void set_time(QLabel* label, const std::optional<ActivityLog>& entry) {
  if (entry && entry->log_time) label->setText(colab_date_text(*entry->log_time));
}

}  // namespace

// ---- own comment

WSColabOutboundMsgWidget::WSColabOutboundMsgWidget(QWidget* parent, std::optional<ActivityLog> entry)
    : WSColabMsgWidgetBase(parent, std::move(entry)), ui(std::make_unique<Ui_CollabOutboundForm>()) {
  ui->setupUi(this);
  _set_colors_for_mode();
  if (!activity_log) return;
  // The form's label shows plain text: nothing typed becomes markup.
  ui->content_label->setText(activity_log->activity_text);
  set_time(ui->date_time_label, activity_log);
}

// Defaulted here because destroying the unique_ptr needs the complete Ui class, which the header
// only declares. The other bubbles do the same.
WSColabOutboundMsgWidget::~WSColabOutboundMsgWidget() = default;

QLabel* WSColabOutboundMsgWidget::content_label() const { return ui->content_label; }

void WSColabOutboundMsgWidget::_set_colors_for_mode() {
  ui->content_label->setStyleSheet((session_state->is_dark_mode
                                        ? QStringLiteral("background-color: rgb(70, 115, 36);")
                                        : QStringLiteral("background-color: rgb(217, 253, 211);")) +
                                   COMMENT_TAIL);
}

// ---- another user's comment

WSColabInboundMsgWidget::WSColabInboundMsgWidget(QWidget* parent, std::optional<ActivityLog> entry)
    : WSColabMsgWidgetBase(parent, std::move(entry)), ui(std::make_unique<Ui_CollabInboundForm>()) {
  ui->setupUi(this);
  _set_colors_for_mode();
  if (!activity_log) return;
  ui->content_label->setText(activity_log->activity_text);
  const QString name = activity_log->activity_username.value_or(QStringLiteral("unknown user"));
  // The name comes from the worksheet file: escaped, so that it shows as written inside the bold markup.
  ui->username_label->setTextFormat(Qt::RichText);
  ui->username_label->setText(QStringLiteral("<html><head/><body><p><span style=\" font-weight:700;\">") +
                              name.toHtmlEscaped() + QStringLiteral("</span></p></body></html>"));
  set_time(ui->date_time_label, activity_log);
}

WSColabInboundMsgWidget::~WSColabInboundMsgWidget() = default;

QLabel* WSColabInboundMsgWidget::content_label() const { return ui->content_label; }

void WSColabInboundMsgWidget::_set_colors_for_mode() {
  ui->content_label->setStyleSheet((session_state->is_dark_mode ? QStringLiteral("background-color: rgb(88, 88, 102);")
                                                                : QStringLiteral("background-color: white;")) +
                                   COMMENT_TAIL);
}

// ---- system activity

WSColabActivityWidget::WSColabActivityWidget(QWidget* parent, const ActivityLog& entry)
    : WSColabMsgWidgetBase(parent, entry), ui(std::make_unique<Ui_CollabActivityForm>()) {
  ui->setupUi(this);
  _set_colors_for_mode();
  // Activity texts quote file names, messages of workers and other outside text: shown literally, with web
  // addresses as links that show where they lead.
  ui->content_label->setTextFormat(Qt::RichText);
  // Needs no check for a missing entry, unlike the comment bubbles: this constructor takes an
  // ActivityLog, not an optional one.
  ui->content_label->setText(colab_rich_text(activity_log->activity_text));
  set_time(ui->date_time_label, activity_log);
}

WSColabActivityWidget::~WSColabActivityWidget() = default;

QLabel* WSColabActivityWidget::content_label() const { return ui->content_label; }

void WSColabActivityWidget::_set_colors_for_mode() {
  // Only ERROR gives red text; every other state, or no entry, keeps the default text colour.
  const bool success = !activity_log || activity_log->activity_state != ActivityState::ERROR;
  QString style = session_state->is_dark_mode ? QStringLiteral("background-color: rgb(36, 36, 36);")
                                              : QStringLiteral("background-color: lightgray;");
  if (!success) style += QStringLiteral(" color: rgb(255, 72, 59);");
  ui->content_label->setStyleSheet(style + ACTIVITY_TAIL);
}
