#include "shell/shell_services.h"

ShellServices& shell_services_glbl() {
  static ShellServices services;
  return services;
}
