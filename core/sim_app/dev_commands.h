#pragma once

#include <QStringList>

namespace tavrixsim {

// Developer commands that store settings into a home (TAVRIX_HOME or the user's) through the same core calls
// as the application's dialogs. Secrets are read from standard input, never from the command line. Each
// returns the process exit code and prints the core's message on failure.
class DevCommands {
 public:
  // add-aws-account --region <name> --access-key <AKIA...> [--account-id <digits>] [--user-name <name>]
  static int add_aws_account(const QStringList& args);
  // add-connection --region <hash key> --name <name> --kind s3|postgresql|mysql|sqlite [--tree-path t]
  //   s3: --bucket b --access-key k [--endpoint url] [--prefix p]; postgresql, mysql: --host h --database d --user u
  //   [--port p]; sqlite: --file <worker path>. Options of another kind are refused.
  static int add_connection(const QStringList& args);
};

}  // namespace tavrixsim
