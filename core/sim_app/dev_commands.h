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
  // add-connection --region <hash key> --name <name> --kind s3|postgresql|mysql|sqlite [--bucket b]
  //   [--access-key k] [--host h] [--port p] [--database d] [--user u] [--file f] [--tree-path t]
  static int add_connection(const QStringList& args);
};

}  // namespace tavrixsim
