#include "tavrixcore/python/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSet>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tavrixcore/core_def/errors.h"

extern char** environ;

namespace tavrixcore {

namespace {

struct Registry {
  std::mutex mutex;
  QSet<pid_t> live;
  QList<qint64> started;
  void kill_live() {
    std::lock_guard lock(mutex);
    for (pid_t p : live) ::kill(-p, SIGKILL);
    live.clear();
  }
};

// Never destroyed: children may be killed while other statics unwind; every live group ends at exit.
Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;
    std::atexit([] { registry().kill_live(); });
    return reg;
  }();
  return *r;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child leads a group of its own, with SIGPIPE at its default and no signal blocked.
void init_spawn_attr(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The inherited environment (when asked for) with the set entries replacing those of the same name.
std::vector<std::string> child_env(const ChildProcess::Options& o) {
  std::vector<std::string> env;
  QSet<QString> replaced;
  for (const QString& e : o.env_set) replaced.insert(e.section(u'=', 0, 0));
  for (char** e = o.inherit_env ? environ : nullptr; e && *e; ++e) {
    const QString entry = QString::fromLocal8Bit(*e);
    if (!replaced.contains(entry.section(u'=', 0, 0))) env.emplace_back(*e);
  }
  for (const QString& e : o.env_set) env.push_back(e.toStdString());
  return env;
}

// Null-terminated pointers into the strings, which must outlive them.
std::vector<char*> c_pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts the child as posix_spawn would, with an address-space limit set between fork and exec. Only
// async-signal-safe calls run in the child. Returns 0 or the errno of the failure.
int spawn_with_limit(pid_t* pid_out, const char* path, int stdin_fd, int out_fd, int err_fd, const char* cwd,
                     char* const argv[], char* const envp[], qint64 limit) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return e;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = stdin_fd >= 0 ? stdin_fd : ::open("/dev/null", O_RDONLY);
    int e = 0;
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) e = errno;
    if (!e && cwd && *cwd && ::chdir(cwd) != 0) e = errno;
    if (!e) {
      // Every other descriptor goes, but the one that reports a failed exec (close-on-exec).
      for (int fd = 3; fd < report[1]; ++fd) ::close(fd);
      ::syscall(SYS_close_range, report[1] + 1, ~0U, 0);
      const rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (::setrlimit(RLIMIT_AS, &lim) != 0) e = errno;
    }
    if (!e) {
      ::execve(path, argv, envp);
      e = errno;
    }
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == sizeof child_errno) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return child_errno;
  }
  *pid_out = pid;
  return 0;
}

}  // namespace

ChildProcess::ChildProcess(const Options& o, int* errno_out) : cap_(o.output_cap) {
  // A write to a child that has gone must fail, not end this process.
  static const bool sigpipe_ignored = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)sigpipe_ignored;

  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  if ((o.stdin_pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw Error(QStringLiteral("Could not start %1: %2").arg(o.program, QString::fromLocal8Bit(std::strerror(errno))));

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (o.stdin_pipe)
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  const std::string cwd = o.working_dir.toStdString();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);

  posix_spawnattr_t attr;
  init_spawn_attr(attr);

  std::vector<std::string> args{o.program.toStdString()};
  for (const QString& a : o.args) args.push_back(a.toStdString());
  const std::vector<char*> argv = c_pointers(args);
  std::vector<std::string> env = child_env(o);
  const std::vector<char*> envp = c_pointers(env);

  pid_t pid = -1;
  int rc;
  {
    // Registered under the lock, so an exit-time kill never misses a group that is just starting.
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (o.memory_limit_bytes > 0)
      rc = spawn_with_limit(&pid, args[0].c_str(), o.stdin_pipe ? in_pipe[0] : -1, out_pipe[1], err_pipe[1],
                            cwd.c_str(), argv.data(), envp.data(), o.memory_limit_bytes);
    else
      rc = ::posix_spawn(&pid, args[0].c_str(), &fa, &attr, argv.data(), envp.data());
    if (rc == 0) {
      reg.live.insert(pid);
      reg.started << pid;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (o.stdin_pipe) ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    if (o.stdin_pipe) ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    if (errno_out) *errno_out = rc;
    throw Error(QStringLiteral("Could not start %1: %2").arg(o.program, QString::fromLocal8Bit(std::strerror(rc))));
  }
  pid_ = pid;
  in_ = o.stdin_pipe ? in_pipe[1] : -1;
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

ChildProcess::~ChildProcess() {
  kill_group();
  close_fd(in_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

bool ChildProcess::exited_normally() const { return finished_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

void ChildProcess::read_fd(int& fd, QByteArray& buf, bool& cut) {
  char chunk[65536];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    const qint64 room = cap_ - buf.size();
    if (room >= n) {
      buf.append(chunk, n);
    } else {
      if (room > 0) buf.append(chunk, room);
      cut = true;
    }
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close_fd(fd);
  }
}

// Waits at most timeout_ms for output and reads a chunk of each stream that has some; false when none had.
bool ChildProcess::read_ready(int timeout_ms) {
  pollfd fds[2];
  int k = 0;
  if (out_fd_ >= 0) fds[k++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[k++] = {err_fd_, POLLIN, 0};
  if (k == 0 || ::poll(fds, k, timeout_ms) <= 0) return false;
  bool any = false;
  for (int i = 0; i < k; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    any = true;
    if (fds[i].fd == out_fd_)
      read_fd(out_fd_, out_, out_cut_);
    else
      read_fd(err_fd_, err_, err_cut_);
  }
  return any;
}

void ChildProcess::pump(int timeout_ms) {
  if (out_fd_ >= 0 || err_fd_ >= 0) {
    read_ready(timeout_ms);
  } else {
    // Both streams are closed, so the child is ending: look for its end often rather than once at the end.
    for (int waited = 0; !finished_ && waited < std::min(timeout_ms, 50); waited += 2) {
      reap(false);
      if (!finished_) ::usleep(2000);
    }
  }
  reap(false);
}

bool ChildProcess::write_stdin(const QByteArray& data) {
  if (in_ < 0) return false;
  qint64 done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(in_, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

void ChildProcess::reap(bool block) {
  if (finished_ || pid_ <= 0) return;
  int st = 0;
  const pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r == pid_) {
    finished_ = true;
    status_ = st;
    drain();
  }
}

// The child may have written to one stream and ended after the last poll: read what its pipes still hold.
// Anything the child started may keep a pipe open, so this waits for nothing and stops at a bound.
void ChildProcess::drain() {
  for (int round = 0; round < 64 && read_ready(0); ++round) {
  }
}

void ChildProcess::kill_group() {
  if (pid_ <= 0) return;
  // The group outlives its leader when the code started children: end it in any case.
  ::kill(-pid_, SIGKILL);
  reap(true);
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.live.remove(pid_);
}

QList<qint64> ChildProcess::started_pids() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  return reg.started;
}

void ChildProcess::kill_all() { registry().kill_live(); }

}  // namespace tavrixcore
