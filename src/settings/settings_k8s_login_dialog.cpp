#include "settings/settings_k8s_login_dialog.h"

#include <QPixmap>
#include <QPushButton>

#include "foundation/notifier.h"
#include "settings/k8s_login_thread.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_def/errors.h"

namespace {

const QString LOGIN_ICON = QStringLiteral(":/rc/img/other/login.png");
const QString CHANGE_ICON = QStringLiteral(":/rc/img/other/change_password.png");
const QString FORGOT_ICON = QStringLiteral(":/rc/img/other/forgot_password.png");
constexpr int MIN_PASSWORD_LENGTH = 8;

bool has_in_range(const QString& text, QChar low, QChar high) {
  for (const QChar c : text)
    if (c >= low && c <= high) return true;
  return false;
}

}  // namespace

SettingsK8sLoginDialog::SettingsK8sLoginDialog(QWidget* parent,
                                               std::shared_ptr<tavrixcore::K8sConfig> initial_k8s_config,
                                               const QString& default_host_url, bool change_password, bool is_saas)
    : TVXDialog(parent),
      initial_k8s_config(std::move(initial_k8s_config)),
      default_host_url(default_host_url),
      is_saas(is_saas),
      change_password(change_password) {
  ui.setupUi(this);
  _initialize();
  _create_event_handlers();
  if (!default_host_url.isEmpty()) {
    ui.host_url_line_edit->setText(default_host_url);
    ui.email_line_edit->setFocus();
  } else {
    ui.header_label->setText(QStringLiteral("Login to Enterprise Cloud Service"));
  }
  if (change_password) ui.password_current_line_edit->setFocus();
  _set_visibility_and_labels();
}

QString SettingsK8sLoginDialog::_get_icon_url(const QString& task) {
  if (task == K8sLoginThread::CHANGE_PWD) return CHANGE_ICON;
  if (task == K8sLoginThread::RESET_PWD_SEND_CODE || task == K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE)
    return FORGOT_ICON;
  return LOGIN_ICON;
}

std::optional<QString> SettingsK8sLoginDialog::_complex_password(const QString& password) {
  if (password.size() < MIN_PASSWORD_LENGTH)
    return QStringLiteral("Password must be at least %1 characters long").arg(MIN_PASSWORD_LENGTH);
  if (!has_in_range(password, u'a', u'z')) return QStringLiteral("Password must have at least one lowercase character");
  if (!has_in_range(password, u'A', u'Z')) return QStringLiteral("Password must have at least one uppercase character");
  if (!has_in_range(password, u'0', u'9')) return QStringLiteral("Password must have at least one number character");
  return std::nullopt;
}

void SettingsK8sLoginDialog::_initialize() {
  if (!initial_k8s_config) return;
  ui.host_url_line_edit->setText(initial_k8s_config->host_url());
  ui.email_line_edit->setText(initial_k8s_config->email());
}

void SettingsK8sLoginDialog::_create_event_handlers() {
  connect(ui.button_box, &QDialogButtonBox::accepted, this, &SettingsK8sLoginDialog::_on_ok);
  connect(ui.button_box, &QDialogButtonBox::rejected, this, &SettingsK8sLoginDialog::_on_cancel);
  connect(ui.forgot_password_button, &QPushButton::clicked, this, &SettingsK8sLoginDialog::_on_forgot_password);
}

void SettingsK8sLoginDialog::_set_visibility_and_labels() {
  if (is_saas && !change_password)
    ui.password_line_edit->setPlaceholderText(QStringLiteral("You will receive your password in email"));
  ui.password_reset_label->setVisible(false);
  ui.password_reset_line_edit->setVisible(false);
  ui.password_current_label->setVisible(change_password);
  ui.password_current_line_edit->setVisible(change_password);
  ui.password_again_label->setVisible(change_password || password_reset_code_sent);
  ui.password_again_line_edit->setVisible(change_password || password_reset_code_sent);
  ui.forgot_password_button->setVisible(!change_password && !password_reset_code_sent);
  if (change_password) {
    ui.header_icon_label->setPixmap(QPixmap(CHANGE_ICON));
    ui.header_label->setText(QStringLiteral("Change Tavrix AI Service password"));
    setWindowTitle(QStringLiteral("Change Password"));
  } else if (!password_reset_code_sent) {
    ui.password_label->setText(QStringLiteral("Password:"));
  }
  ui.password_reset_label->setVisible(password_reset_code_sent);
  ui.password_reset_line_edit->setVisible(password_reset_code_sent);
  if (password_reset_code_sent) {
    ui.header_icon_label->setPixmap(QPixmap(FORGOT_ICON));
    ui.header_label->setText(QStringLiteral("Reset Tavrix AI Service password"));
    setWindowTitle(QStringLiteral("Reset Password"));
    ui.password_label->setText(QStringLiteral("New password:"));
    ui.password_line_edit->setPlaceholderText({});
  }
  adjustSize();
}

std::optional<QString> SettingsK8sLoginDialog::_get_email() {
  const QString email = ui.email_line_edit->text();
  if (email.size() < 5 || !email.contains(u'@') || !email.contains(u'.')) {
    alert_box.error(QStringLiteral("Please enter a valid email address"), {}, {}, std::nullopt, false, true,
                    LOGIN_ICON);
    return std::nullopt;
  }
  return email;
}

void SettingsK8sLoginDialog::_on_ok() {
  if (change_password) {
    _change_or_reset_password(K8sLoginThread::CHANGE_PWD);
  } else if (password_reset_code_sent) {
    _change_or_reset_password(K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE);
  } else {
    _login();
  }
}

void SettingsK8sLoginDialog::_on_cancel() {
  _cancelled = true;
  reject();
}

void SettingsK8sLoginDialog::_login() {
  if (k8s_logging_in) return;
  const QString host_url = ui.host_url_line_edit->text();
  const std::optional<QString> email = _get_email();
  const QString password = ui.password_line_edit->text();
  if (host_url.isEmpty() || !email || email->isEmpty() || password.isEmpty()) {
    alert_box.error(QStringLiteral("Please enter all of the information to login"), {}, QStringLiteral("Login error"),
                    std::nullopt, false, true, LOGIN_ICON);
    return;
  }
  auto* job = new K8sLoginThread(this, K8sLoginThread::LOGIN, host_url, *email, password);
  k8s_logging_in = true;
  thread_manager.start_thread(job, [this](TVXThread* t) { _k8s_login_finished(t); });
}

bool SettingsK8sLoginDialog::_validate_new_password(const QString& task) {
  const QString password = ui.password_line_edit->text();
  const QString again = ui.password_again_line_edit->text();
  const QString title = QStringLiteral("Password Error");
  if (const auto broken = _complex_password(password)) {
    alert_box.error(*broken, {}, title, std::nullopt, false, true, _get_icon_url(task));
    return false;
  }
  if (password != again) {
    alert_box.error(QStringLiteral("Your new passwords are not the same"), {}, title, std::nullopt, false, true,
                    _get_icon_url(task));
    return false;
  }
  return true;
}

void SettingsK8sLoginDialog::_change_or_reset_password(const QString& task) {
  if (k8s_logging_in) return;
  const QString icon = _get_icon_url(task);
  auto refuse = [&](const QString& msg, const QString& title = QStringLiteral("Login Error")) {
    alert_box.error(msg, {}, title, std::nullopt, false, true, icon);
  };
  const QString host_url = ui.host_url_line_edit->text();
  if (host_url.isEmpty()) return refuse(QStringLiteral("Please enter service address"));
  const std::optional<QString> email = _get_email();
  if (!email) return refuse(QStringLiteral("Please enter email"));
  if ((task == K8sLoginThread::CHANGE_PWD || task == K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE) &&
      !_validate_new_password(task))
    return;
  K8sLoginThread* job = nullptr;
  if (task == K8sLoginThread::CHANGE_PWD) {
    const QString current = ui.password_current_line_edit->text();
    if (current.isEmpty()) return refuse(QStringLiteral("Please enter your current password"));
    job = new K8sLoginThread(this, task, host_url, *email, ui.password_line_edit->text(), current);
  } else if (task == K8sLoginThread::RESET_PWD_SEND_CODE) {
    job = new K8sLoginThread(this, task, host_url, *email);
  } else if (task == K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE) {
    const QString code = ui.password_reset_line_edit->text();
    if (code.isEmpty()) return refuse(QStringLiteral("Please enter reset email code"), QStringLiteral("Login  Error"));
    job = new K8sLoginThread(this, task, host_url, *email, ui.password_line_edit->text(), std::nullopt, code);
  } else {
    throw tavrixcore::NotSupportedError(QStringLiteral("Unknown task ") + task);
  }
  k8s_logging_in = true;
  thread_manager.start_thread(job, [this](TVXThread* t) { _k8s_login_finished(t); });
}

void SettingsK8sLoginDialog::_on_forgot_password() {
  const std::optional<QString> email = _get_email();
  if (!email) return;
  const auto answer = alert_box.question(QStringLiteral("We will send a password reset code to your email ") + *email +
                                             QStringLiteral("\n\nWould you like to continue?"),
                                         {}, QStringLiteral("Forgot password"), std::nullopt,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return;
  password_reset_code_sent = true;
  // The field now asks for the new password: what was typed before (a wrong password) is not it.
  ui.password_line_edit->clear();
  ui.password_again_line_edit->clear();
  _set_visibility_and_labels();
  _change_or_reset_password(K8sLoginThread::RESET_PWD_SEND_CODE);
}

void SettingsK8sLoginDialog::_k8s_login_finished(TVXThread* thread) {
  k8s_logging_in = false;
  // After Cancel the dialog's caller has gone on: nothing of the job reaches it.
  if (_cancelled) return;
  auto* job = static_cast<K8sLoginThread*>(thread);
  if (!job->success()) {
    notifier().notify_thread_result(job);
    return;
  }
  if (job->task == K8sLoginThread::RESET_PWD_SEND_CODE) {
    alert_box.information(QStringLiteral("Your password reset code has been sent"), job->op_result.msg,
                          QStringLiteral("Password reset"), std::nullopt, FORGOT_ICON);
    return;
  }
  k8s_config = job->k8s_config;
  if (k8s_config && ui.save_password_checkbox->isChecked() && job->password) k8s_config->set_password(*job->password);
  accept();
}
