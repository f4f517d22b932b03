#include <QCoreApplication>

#include "feature_services.h"
#include "foundation/secret_masking.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/quit_signals.h"
#include "shell/tab_kind_registry.h"
#include "shell/tvx_application.h"
#include "shell/uncaught_exc_hook.h"
#include "shell_services.h"
#include "tab_kinds.h"
#include "tabs/docs_url_handler.h"

// Files named on the command line are opened once the user leaves the welcome screen.
int main(int argc, char* argv[]) {
  // Qt names a page it could not open in full: its token never reaches standard error.
  install_token_masking_message_handler();
  // The embedded browser shares the application's OpenGL contexts; this must precede the application object.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TVXApplication tavrix_app(argc, argv);
  qt_exception_hook();
  quit_on_termination_signals();
  register_tab_kinds(tab_kinds_glbl());
  install_shell_services();
  install_feature_services();
  AppStarter::create_folders_and_save_supporting_files();
  DocsUrlHandler::install();
  AppStarter starter(&tavrix_app);
  const int exit_code = starter.start();
  if (starter.main_window) starter.main_window->run_shutdown_cleanup_tasks();
  starter.main_window.reset();
  return exit_code;
}
