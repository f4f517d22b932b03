/*
 * Gives the application and its simulation processes one view of their settings, state files and
 * tokens. Environment variables are read at each call and take precedence over the defaults, which
 * is how a parent process steers the children it starts. The JSON helpers report failure through
 * their return value, while token creation throws.
 */
#include "tavrixcore/sim/sim_env.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

QString SimEnv::root() {
  const QString env = qEnvironmentVariable("TAVRIX_SIM_ROOT");
  return env.isEmpty() ? CorePaths::sim_root() : env;
}

bool SimEnv::fast() { return qEnvironmentVariable("TAVRIX_SIM_FAST") == QLatin1String("1"); }

int SimEnv::delay_ms() { return fast() ? 10 : std::max(0, core_conf_glbl().sim__node_ready_delay_ms.get()); }

qint64 SimEnv::minute_ms() { return fast() ? 1000 : 60000; }

bool SimEnv::worker_ahead() {
  const QString set = qEnvironmentVariable("TAVRIX_SIM_WORKER_AHEAD");
  // Unset means the opposite of fast(); once set, a value other than "1" means no.
  return set.isEmpty() ? !fast() : set == QLatin1String("1");
}

QJsonObject SimEnv::faults() { return read_json(root() + QStringLiteral("/faults.json")); }

QString SimEnv::sim_exe() {
  const QString env = qEnvironmentVariable("TAVRIX_SIM_EXE");
  if (!env.isEmpty()) return env;
  if (QCoreApplication::instance()) {
    const QString next = QCoreApplication::applicationDirPath() + QStringLiteral("/tavrix-sim");
    if (QFileInfo(next).isExecutable()) return next;
  }
  Dl_info info{};
  // dladdr names the binary holding this very function, which works even when no QCoreApplication
  // exists.
  if (dladdr(reinterpret_cast<void*>(&SimEnv::sim_exe), &info) && info.dli_fname) {
    const QString next =
        QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/tavrix-sim");
    if (QFileInfo(next).isExecutable()) return next;
  }
  // A bare name is relative: a caller testing it with QFileInfo looks in the current directory,
  // not in PATH.
  return QStringLiteral("tavrix-sim");
}

bool SimEnv::write_json_private(const QString& path, const QJsonObject& obj) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    SafeWrite::File f(path);
    f.open(0600);
    f.write(QJsonDocument(obj).toJson());
    f.commit(0600);
  } catch (const Error&) {
    return false;
  }
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QJsonObject SimEnv::read_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Malformed JSON or a top-level array also gives an empty object, so callers cannot tell a
  // damaged file from an absent one.
  return QJsonDocument::fromJson(f.readAll()).object();
}

bool SimEnv::same_token(const QByteArray& a, const QByteArray& b) {
  // Two empty tokens do not match, so a missing token never grants access. CRYPTO_memcmp needs
  // equal lengths, hence the size test before it.
  if (a.isEmpty() || a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QString SimEnv::new_token() {
  unsigned char buf[32];
  // Throws when the generator fails, because the buffer would then hold no usable randomness.
  if (RAND_bytes(buf, sizeof buf) != 1) throw Error(QStringLiteral("Could not create a random token"));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(buf), sizeof buf).toHex());
}

}  // namespace tavrixcore
