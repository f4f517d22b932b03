#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrixcore {

// A child process started from an argument list (no shell) in a process group of its own, so that killing it
// also ends whatever it started. Not thread-safe: one thread drives it. The group is killed when the object
// goes, and every live group at the end of the application process.
class ChildProcess {
 public:
  struct Options {
    QString program;
    QStringList args;
    QString working_dir;
    QStringList env_set;            // "NAME=value" entries added to (or replacing those of) this process's environment
    bool inherit_env = true;        // false: the child's environment is env_set alone
    bool stdin_pipe = false;        // otherwise standard input is /dev/null
    qint64 output_cap = 1 << 20;    // bytes kept of each output stream
    qint64 memory_limit_bytes = 0;  // the child's address-space limit (RLIMIT_AS), set before exec; 0: none
  };

  // Throws Error naming the program when it cannot be started (errno_out, when given, gets the reason).
  explicit ChildProcess(const Options& options, int* errno_out = nullptr);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Reads what the child wrote, waiting at most timeout_ms for something; reaps the child once it ended.
  // Once finished() is true, all the child wrote before it ended has been read.
  void pump(int timeout_ms);
  bool finished() const { return finished_; }
  int exit_status() const { return status_; }  // raw waitpid status
  bool exited_normally() const;
  // Writes to standard input; false when the child no longer reads it.
  bool write_stdin(const QByteArray& data);
  // Ends the group (SIGKILL) and reaps the child, reading what its pipes still hold.
  void kill_group();

  QByteArray& stdout_data() { return out_; }
  QByteArray& stderr_data() { return err_; }
  bool stdout_truncated() const { return out_cut_; }
  bool stderr_truncated() const { return err_cut_; }

  // Every process id started in this application process (most recent last), for tests and diagnostics.
  static QList<qint64> started_pids();
  // Kills every live group (application exit).
  static void kill_all();

 private:
  void read_fd(int& fd, QByteArray& buf, bool& cut);
  void reap(bool block);
  bool read_ready(int timeout_ms);
  void drain();

  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool finished_ = false;
  int status_ = 0;
  qint64 cap_;
  QByteArray out_, err_;
  bool out_cut_ = false, err_cut_ = false;
};

}  // namespace tavrixcore
