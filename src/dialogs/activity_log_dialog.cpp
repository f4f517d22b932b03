#include "dialogs/activity_log_dialog.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>

#include "foundation/icon_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/os_helper.h"

using tavrixcore::OSHelper;

std::function<ActivityLogDialog::Os()> ActivityLogDialog::current_os = [] {
  if (OSHelper::is_windows()) return Os::Windows;
  if (OSHelper::is_mac()) return Os::Mac;
  return Os::Other;
};

std::function<bool(const QString&, const QStringList&)> ActivityLogDialog::start_detached =
    [](const QString& program, const QStringList& arguments) { return QProcess::startDetached(program, arguments); };

namespace {

// A PowerShell literal: inside single quotes only the single quotes (PowerShell also takes the typographic
// ones) are special, each written twice.
QString powershell_literal(const QString& text) {
  QString out(QLatin1Char('\''));
  for (const QChar c : text) {
    if (c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B)) out += c;
    out += c;
  }
  return out + QLatin1Char('\'');
}

// An AppleScript string literal: backslash and double quote are escaped.
QString applescript_literal(QString text) {
  text.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

ActivityLogDialog::ActivityLogDialog(QWidget* parent, const QString& activity_log, const QString& title,
                                     bool live_logs_enabled)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().activity_log_icon());
  save_clicked = false;
  setWindowTitle(title);
  this->activity_log = activity_log;
  _setup_live_logs(live_logs_enabled);
  change_font_size(ui.activityLogsTextEdit, {.increment_size = 1, .family = QStringLiteral("Courier New")});
  ui.activityLogsTextEdit->setPlainText(activity_log);
  QScrollBar* bar = ui.activityLogsTextEdit->verticalScrollBar();
  if (bar) bar->setSliderPosition(bar->maximum());
  connect(ui.buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &ActivityLogDialog::_on_save);
}

void ActivityLogDialog::_setup_live_logs(bool live_logs_enabled) {
  if (live_logs_enabled && current_os() != Os::Other) {
    connect(ui.live_logs_button, &QPushButton::clicked, this, &ActivityLogDialog::_on_live_logs);
    ui.live_logs_button->show();
  } else {
    ui.live_logs_button->hide();
  }
}

void ActivityLogDialog::_on_save() { save_clicked = true; }

QString ActivityLogDialog::live_log_path() { return QDir::toNativeSeparators(tavrixcore::CorePaths::log_path()); }

std::optional<ActivityLogDialog::TerminalCommand> ActivityLogDialog::live_logs_command(Os os, const QString& log_path) {
  switch (os) {
    case Os::Windows:
      // A detached console program gets a console window of its own. PowerShell joins whatever follows
      // -Command into script text, so the path travels inside it as a literal.
      return TerminalCommand{
          QStringLiteral("powershell.exe"),
          {QStringLiteral("-NoProfile"), QStringLiteral("-NoExit"), QStringLiteral("-Command"),
           QStringLiteral("Get-Content -LiteralPath ") + powershell_literal(log_path) + QStringLiteral(" -Wait")}};
    case Os::Mac:
      // Terminal runs the text as a shell command; AppleScript's "quoted form of" quotes the path for it.
      return TerminalCommand{QStringLiteral("osascript"),
                             {QStringLiteral("-e"), QStringLiteral("tell application \"Terminal\" to do script "
                                                                   "\"tail -f \" & quoted form of ") +
                                                        applescript_literal(log_path)}};
    case Os::Other:
      break;
  }
  return std::nullopt;
}

void ActivityLogDialog::_on_live_logs() {
  const std::optional<TerminalCommand> command = live_logs_command(current_os(), live_log_path());
  if (!command) {
    alert_box.error(QStringLiteral("Don't know how to open live logs for your OS"));
    return;
  }
  if (!start_detached(command->program, command->arguments)) {
    alert_box.error(QStringLiteral("Could not open live logs: %1 did not start.").arg(command->program),
                    QStringLiteral("Log file: ") + live_log_path());
    return;
  }
  reject();
}
