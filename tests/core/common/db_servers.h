/*
 * Building a PostgresServer or MariaDbServer does the whole setup in its constructor: find the
 * programs, create a data folder, start the server on a free port, poll until a client gets in,
 * then create the test database. Nothing is thrown. The outcome is left in skipped, problem and
 * running(), which a test reads before it connects with host, port, user, password and database.
 * The base class owns the process and the temporary folder, and its helpers leave the reason for a
 * failed command or statement in problem.
 */
#pragma once

#include <functional>

// Throw-away database servers for tests: PostgreSQL (Debian's postgresql) and MariaDB (Debian's
// mariadb-server) in a temporary folder, listening on 127.0.0.1 and a free port, stopped by their pid.

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <algorithm>

namespace tavrix_test {

class DbServer {
 public:
  virtual ~DbServer() { stop(); }
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;
  QString user = QStringLiteral("tvx_user");
  // "Pw-" and 12 hexadecimal digits, 15 characters in all. With no quote or backslash in it, the
  // text can go unescaped into MariaDbServer's CREATE USER statement.
  QString password = QStringLiteral("Pw-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QString database = QStringLiteral("shop");
  // Why the server is not there: a skip message, or a start failure.
  QString problem;
  // True when the programs or the Qt SQL driver are absent, so a test can skip; a setup that was
  // tried and failed leaves it false.
  bool skipped = false;
  qint64 pid() const { return proc_ ? proc_->processId() : 0; }
  bool running() const { return proc_ && proc_->state() == QProcess::Running; }

  // Asks with stop_signal() first and kills only after 20 seconds without an end. A second call
  // finds proc_ empty and does nothing, so the derived and base destructors can both call it.
  void stop() {
    if (!proc_) return;
    if (proc_->state() != QProcess::NotRunning) {
      ::kill(pid_t(proc_->processId()), stop_signal());
      if (!proc_->waitForFinished(20000)) {
        proc_->kill();
        proc_->waitForFinished(5000);
      }
    }
    proc_.reset();
  }

 protected:
  // Runs one statement on a connection of its own, set up by `setup`; false with `problem` set on failure.
  bool run_sql(const QString& driver, const QString& sql, const std::function<void(QSqlDatabase&)>& setup) {
    // Qt keeps connections in a registry by name, so a fresh UUID keeps this one from replacing a
    // connection of the test.
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
      // The inner block destroys the query and the connection before removeDatabase, which must
      // not run while either is still in use.
      QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
      setup(db);
      if (db.open()) {
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok) problem = q.lastError().text();
      } else {
        problem = db.lastError().text();
      }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
  }
  // SIGTERM is a normal shutdown for mariadbd; PostgresServer overrides it.
  virtual int stop_signal() const { return SIGTERM; }

  static int free_port() {
    QTcpServer s;
    // Port 0 lets the system choose. The listener closes on return and nothing holds the port
    // afterwards, so call this right before start_server.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
  }

  // Runs a command to its end, as `account` when this process is root; false and problem set on failure.
  bool run(const QString& program, const QStringList& args, const QString& account, int timeout_ms = 120000) {
    QProcess p;
    prepare(p, account);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // False from waitForFinished covers both a timeout and a program that could not start. A
    // failed change of account in prepare shows up here as exit code 127.
    if (!p.waitForFinished(timeout_ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      problem = QStringLiteral("%1 failed: %2").arg(QFileInfo(program).fileName(), QString::fromUtf8(p.readAll()));
      // Matters after a timeout, when the command is still running.
      p.kill();
      p.waitForFinished(2000);
      return false;
    }
    return true;
  }

  // Waits for the process to launch, not for the server to accept clients; the constructors poll
  // for that.
  void start_server(const QString& program, const QStringList& args, const QString& account, const QString& log) {
    proc_ = std::make_unique<QProcess>();
    prepare(*proc_, account);
    proc_->setStandardOutputFile(log);
    // Appends because standard output goes to the same log, which a second truncating open would
    // empty.
    proc_->setStandardErrorFile(log, QIODevice::Append);
    proc_->start(program, args);
    proc_->waitForStarted(10000);
  }

  // Only root can give files away, so for other users this does nothing. An unknown account or a
  // failed chown leaves the owner as it was.
  static void give_to(const QString& path, const QString& account) {
    if (::geteuid() != 0) return;
    const passwd* pw = ::getpwnam(account.toUtf8().constData());
    if (!pw) return;
    if (::chown(path.toUtf8().constData(), pw->pw_uid, pw->pw_gid) != 0) return;
  }

  // Removed with the object, after the destructors have stopped the server that works in it.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/tvx-db-XXXXXX")};

 private:
  static void prepare(QProcess& p, const QString& account) {
    if (::geteuid() != 0 || account.isEmpty()) return;
    const passwd* pw = ::getpwnam(account.toUtf8().constData());
    if (!pw) return;
    // Copied out because getpwnam returns a shared buffer that a later call may overwrite.
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    // Runs in the child between fork and exec. Groups and gid go first, since after setuid the
    // process may no longer change them.
    p.setChildProcessModifier([uid, gid] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(127);
    });
  }

  std::unique_ptr<QProcess> proc_;
};

// initdb in a temporary folder with a scram password, postgres on 127.0.0.1 (socket in the folder).
class PostgresServer : public DbServer {
 public:
  PostgresServer() {
    QStringList bins;
    for (const QString& v : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/postgres").arg(v)))
        bins << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    // Newest version first. Section 4 of "/usr/lib/postgresql/16/bin" is "16"; compared as
    // numbers, 16 beats 9.6, which as text would come out ahead.
    std::sort(bins.begin(), bins.end(), [](const QString& a, const QString& b) {
      return a.section(QLatin1Char('/'), 4, 4).toDouble() > b.section(QLatin1Char('/'), 4, 4).toDouble();
    });
    if (bins.isEmpty() || !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
      skipped = true;
      problem = QStringLiteral("PostgreSQL server not found (Debian package postgresql): skipped");
      return;
    }
    const QString bin = bins.first();
    const QString account = QStringLiteral("postgres");
    // The temporary folder is open to its owner alone, so the postgres account must own it to
    // create the data folder and socket there.
    give_to(dir_.path(), account);
    const QString pwfile = dir_.filePath(QStringLiteral("pw"));
    {
      QFile f(pwfile);
      if (!f.open(QIODevice::WriteOnly)) return;
      f.write(password.toUtf8() + "\n");
    }
    give_to(pwfile, account);
    const QString data = dir_.filePath(QStringLiteral("data"));
    if (!run(bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user, QStringLiteral("--auth=scram-sha-256"),
              QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-sync"), QStringLiteral("--locale=C.UTF-8")},
             account))
      return;
    port = free_port();
    start_server(bin + QStringLiteral("/postgres"),
                 {QStringLiteral("-D"), data, QStringLiteral("-p"), QString::number(port), QStringLiteral("-k"),
                  dir_.path(), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"),
                  QStringLiteral("fsync=off")},
                 account, dir_.filePath(QStringLiteral("server.log")));
    // Ready once a client gets in; then the test database.
    const QString admin_db = QStringLiteral("postgres");
    bool up = false;
    // Up to 200 tries with 100 ms between them, about 20 seconds plus connection time. A process
    // that failed to launch ends the loop before the first try.
    for (int i = 0; i < 200 && running() && !up; ++i) {
      up = exec_sql(admin_db, QStringLiteral("SELECT 1"));
      if (!up) QThread::msleep(100);
    }
    if (!up || !exec_sql(admin_db, QStringLiteral("CREATE DATABASE %1").arg(database))) {
      problem = QStringLiteral("PostgreSQL did not start: ") + problem;
      stop();
    }
  }
  // Must stop here: in the base destructor the virtual call would no longer reach this class's
  // stop_signal.
  ~PostgresServer() override { stop(); }
  // Runs statements in a database of the server as its user.
  bool exec_sql(const QString& db_name, const QString& sql) {
    return run_sql(QStringLiteral("QPSQL"), sql, [&](QSqlDatabase& db) {
      db.setHostName(host);
      db.setPort(port);
      db.setDatabaseName(db_name);
      db.setUserName(user);
      db.setPassword(password);
    });
  }

 protected:
  // On SIGTERM PostgreSQL waits for clients to leave, so a connection still open in a test could
  // use up stop()'s 20 seconds.
  int stop_signal() const override { return SIGINT; }  // fast shutdown
};

// mariadb-install-db in a temporary folder, mariadbd on 127.0.0.1, a user with a password made over the socket.
class MariaDbServer : public DbServer {
 public:
  MariaDbServer() {
    const QString server = QStringLiteral("/usr/sbin/mariadbd");
    const QString install = QStringLiteral("/usr/bin/mariadb-install-db");
    if (!QFileInfo::exists(server) || !QFileInfo::exists(install) ||
        !QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL"))) {
      skipped = true;
      problem = QStringLiteral("MariaDB server not found (Debian package mariadb-server): skipped");
      return;
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    // mariadbd refuses to run as root unless told so explicitly.
    const QStringList as_user = ::geteuid() == 0 ? QStringList{QStringLiteral("--user=root")} : QStringList{};
    // The MariaDB programs accept --no-defaults only as the first option; it keeps the machine's
    // configuration files out.
    if (!run(install,
             QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                         QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db")} +
                 as_user,
             {}))
      return;
    port = free_port();
    socket_ = dir_.filePath(QStringLiteral("mysql.sock"));
    start_server(server,
                 QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                             QStringLiteral("--socket=") + socket_, QStringLiteral("--port=") + QString::number(port),
                             QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--skip-name-resolve"),
                             QStringLiteral("--pid-file=") + dir_.filePath(QStringLiteral("mysql.pid")),
                             QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=32M")} +
                     as_user,
                 {}, dir_.filePath(QStringLiteral("server.log")));
    bool up = false;
    for (int i = 0; i < 300 && running() && !up; ++i) {
      // Tries a connection only once the socket file is there.
      up = QFileInfo::exists(socket_) && root_sql(QStringLiteral("SELECT 1"));
      if (!up) QThread::msleep(100);
    }
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(user);
    // The chain ends at the first failure, whose text follows the prefix in problem. The grant on
    // *.* also covers the database created after it.
    if (!up || !root_sql(QStringLiteral("CREATE USER %1 IDENTIFIED BY '%2'").arg(account, password)) ||
        !root_sql(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1").arg(account)) ||
        !root_sql(QStringLiteral("CREATE DATABASE %1").arg(database))) {
      problem = QStringLiteral("MariaDB did not start: ") + problem;
      stop();
    }
  }
  ~MariaDbServer() override { stop(); }
  // Runs a statement as the server's root account over the socket.
  bool root_sql(const QString& sql) {
    return run_sql(QStringLiteral("QMYSQL"), sql, [&](QSqlDatabase& db) {
      db.setUserName(QStringLiteral("root"));
      db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socket_);
    });
  }

 private:
  // Has to be set before the first root_sql, which connects through it.
  QString socket_;
};

}  // namespace tavrix_test
