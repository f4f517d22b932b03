// Accounts, tokens, sessions and the console pages of the simulated service.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "hosted_service.h"
#include "tavrixcore/sim/service_rules.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The 16 bytes are filled as four 32-bit words, so the array size and the count 4 have to change
// together. The result is 32 hex digits.
QString salt() {
  QByteArray b(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), 4);
  return QString::fromLatin1(b.toHex());
}

// Each password record keeps the count it was made with, so accounts created in fast mode still
// sign in outside it, and the other way round.
int iterations() { return SimEnv::fast() ? 2000 : 120000; }

// Takes the salt as the stored hex text and decodes it before the derivation. The 32-byte key
// comes back as 64 hex digits, the form kept under "hash".
QByteArray derive(const QString& password, const QString& salt_hex, int n) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                            QByteArray::fromHex(salt_hex.toLatin1()), n, 32)
      .toHex();
}

ServiceReply unauthorized(const QString& msg) {
  ServiceReply r;
  r.status = 401;
  r.body = QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", "UNAUTHORIZED"}, {"message", msg}}}})
               .toJson(QJsonDocument::Compact);
  return r;
}

}  // namespace

// The salt and the iteration count are stored beside the hash because password_matches() needs
// both to repeat the derivation. Each call draws a new salt, so setting the same password twice
// gives different records.
QJsonObject HostedService::password_record(const QString& password) {
  const QString s = salt();
  const int n = iterations();
  return QJsonObject{{"salt", s}, {"iterations", n}, {"hash", QString::fromLatin1(derive(password, s, n))}};
}

// Derives with the salt and count from the user's own record, not with the current iterations().
// Changing that default therefore leaves existing accounts able to sign in.
bool HostedService::password_matches(const QJsonObject& user, const QString& password) {
  const QJsonObject p = user.value("password").toObject();
  return SimEnv::same_token(derive(password, p.value("salt").toString(), p.value("iterations").toInt(1)),
                            p.value("hash").toString().toLatin1());
}

// The comparison is exact, so callers trim and lower-case a typed address first. The result is a
// copy: a change to it reaches users_ only through put_user().
std::optional<QJsonObject> HostedService::find_user(const QString& email) const {
  for (const QJsonValue& v : users_.value("users").toArray())
    if (v.toObject().value("email").toString() == email) return v.toObject();
  return std::nullopt;
}

void HostedService::save_users() { SimEnv::write_json_private(dir_ + QStringLiteral("/users.json"), users_); }

namespace {
// Replaces the entry with the same e-mail, or appends the user when there is none, so an address
// has one entry. This changes memory only; the caller has to follow it with save_users() to keep
// the change.
void put_user(QJsonObject& users, const QJsonObject& user) {
  QJsonArray a = users.value("users").toArray();
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].toObject().value("email") == user.value("email")) {
      a[i] = user;
      users.insert("users", a);
      return;
    }
  a.append(user);
  users.insert("users", a);
}

// A token whose expiry equals `now` is dropped already, and an entry without "expires" reads as 0
// and goes too.
QJsonArray live_tokens(const QJsonArray& tokens, qint64 now) {
  QJsonArray out;
  for (const QJsonValue& t : tokens)
    if (t.toObject().value("expires").toInteger() > now) out.append(t);
  return out;
}
}  // namespace

// A user name doubles as a registry prefix, so "shared" counts as taken from the start; otherwise
// an account could own the prefix that is common to all users. With "ann" and "ann2" in use, base
// "ann" gives "ann3", and base "shared" gives at least "shared2".
QString HostedService::new_user_name(const QString& email) const {
  const QString base = ServiceRules::user_name_base(email);
  QStringList taken{QStringLiteral("shared")};
  for (const QJsonValue& v : users_.value("users").toArray()) taken << v.toObject().value("username").toString();
  QString name = base;
  for (int i = 2; taken.contains(name); ++i) name = base + QString::number(i);
  return name;
}

// An unknown address gives an empty string, not an error.
QString HostedService::user_name(const QString& email) const {
  for (const QJsonValue& v : users_.value("users").toArray())
    if (v.toObject().value("email").toString() == email) return v.toObject().value("username").toString();
  return {};
}

// Issues a new token pair for an account that must already be in users_, since the lookup result
// is used without a test. auth_login() therefore stores a new account before it calls this.
QJsonObject HostedService::tokens_for(const QString& email) {
  const auto u = find_user(email);
  QJsonObject user = *u;
  const QString refresh = SimEnv::new_token();
  const QString access = SimEnv::new_token();
  const qint64 now = now_s();
  QJsonArray rts = live_tokens(user.value("refresh_tokens").toArray(), now);
  // New tokens go to the end, so the trim below drops the oldest first: with 50 live tokens the
  // 51st pushes out the first. Only the hash is stored; the token itself leaves in the reply and
  // cannot be read back later.
  rts.append(QJsonObject{{"hash", hash(refresh)}, {"expires", now + ttl("refresh_ttl_s", 30LL * 24 * 3600)}});
  while (rts.size() > 50) rts.removeFirst();
  user.insert("refresh_tokens", rts);
  put_user(users_, user);
  save_users();
  const qint64 access_ttl = ttl("access_ttl_s", 3600);
  // Access tokens go into access_ and not into users.json, unlike refresh tokens. A client whose
  // access token is no longer known gets a new one through auth_refresh().
  access_.insert(hash(access), Grant{email, now + access_ttl});
  return QJsonObject{{"access_token", access},
                     {"refresh_token", refresh},
                     {"username", user.value("username").toString()},
                     {"email", email},
                     {"expires_in", access_ttl},
                     {"refresh_expires_in", ttl("refresh_ttl_s", 30LL * 24 * 3600)}};
}

// Resolves a request to the account's e-mail, or to nothing when the host is refused or no valid
// credential is present. A bearer token is tried first; an unknown or expired one does not end the
// search, so a valid cookie can still count where the caller allows cookies.
std::optional<QString> HostedService::user_email(const ServiceReq& r, bool allow_cookie) const {
  if (host_refused()) return std::nullopt;
  const qint64 now = now_s();
  if (!r.bearer.isEmpty()) {
    const auto it = access_.constFind(hash(QString::fromLatin1(r.bearer)));
    if (it != access_.constEnd() && it->expires > now) return it->email;
  }
  if (allow_cookie && !r.session.isEmpty()) {
    const auto it = sessions_.constFind(hash(QString::fromLatin1(r.session)));
    if (it != sessions_.constEnd() && it->expires > now) return it->email;
  }
  return std::nullopt;
}

// Signs in and, unless the setting forbids it, also registers: an unknown address becomes a new
// account with the password just sent. Both paths end in tokens_for().
ServiceReply HostedService::auth_login(const ServiceReq& r) {
  const QString email = r.json.value("email").toString().trimmed().toLower();
  const QString password = r.json.value("password").toString();
  if (!ServiceRules::is_plain_email(email))
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Not a plain e-mail address"));
  if (password.isEmpty()) return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The password is empty"));
  const auto u = find_user(email);
  if (!u) {
    // A missing setting counts as true. With registration off, the unknown address gets the same
    // text as a wrong password, so the answer does not tell which of the two it was.
    if (!settings_.value("auto_register_users").toBool(true))
      return unauthorized(QStringLiteral("Wrong e-mail or password"));
    QJsonObject user{{"email", email},
                     {"username", new_user_name(email)},
                     {"password", password_record(password)},
                     {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                     {"refresh_tokens", QJsonArray()}};
    // The account has to be in users_ before tokens_for() below, which looks it up again by
    // e-mail.
    put_user(users_, user);
    save_users();
    log(QStringLiteral("New account %1").arg(user.value("username").toString()));
  } else if (!password_matches(*u, password)) {
    return unauthorized(QStringLiteral("Wrong e-mail or password"));
  }
  return json_reply(tokens_for(email));
}

// The request names no account, so the token's hash is compared with the stored ones of all users
// until one fits. The e-mail for the new pair comes from the matching record.
ServiceReply HostedService::auth_refresh(const ServiceReq& r) {
  const QString token = r.json.value("refresh_token").toString();
  if (token.isEmpty() || host_refused()) return unauthorized(QStringLiteral("The sign-in has expired"));
  const QString h = hash(token);
  const qint64 now = now_s();
  for (const QJsonValue& v : users_.value("users").toArray()) {
    const QJsonObject user = v.toObject();
    for (const QJsonValue& t : user.value("refresh_tokens").toArray()) {
      const QJsonObject to = t.toObject();
      if (SimEnv::same_token(to.value("hash").toString().toLatin1(), h.toLatin1()) &&
          to.value("expires").toInteger() > now)
        return json_reply(tokens_for(user.value("email").toString()));
    }
  }
  return unauthorized(QStringLiteral("The sign-in has expired"));
}

// Being signed in is not enough: the address must be the caller's own and the old password must
// match as well. All checks come before the first change, so a refused request leaves the account
// as it was.
ServiceReply HostedService::auth_change_password(const ServiceReq& r) {
  const auto who = user_email(r);
  if (!who) return unauthorized(QStringLiteral("The sign-in has expired or is not valid"));
  const QString email = r.json.value("email").toString().trimmed().toLower();
  if (email != *who)
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You can change only your own password"));
  const QString new_password = r.json.value("new_password").toString();
  if (new_password.size() < 6)
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The new password needs at least 6 characters"));
  QJsonObject user = *find_user(email);
  if (!password_matches(user, r.json.value("old_password").toString()))
    return unauthorized(QStringLiteral("The current password is wrong"));
  user.insert("password", password_record(new_password));
  put_user(users_, user);
  save_users();
  return message(QStringLiteral("The password was changed"));
}

// Works in two steps told apart by "code". Without a code it stores a new one and writes it to the
// mailbox file; with a code it checks that and sets the new password.
ServiceReply HostedService::auth_reset_password(const ServiceReq& r) {
  const QString email = r.json.value("email").toString().trimmed().toLower();
  if (!ServiceRules::is_plain_email(email))
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Not a plain e-mail address"));
  const QString code = r.json.value("code").toString().trimmed();
  // The address becomes part of a file name here, which is why is_plain_email() has to run first.
  const QString mailbox = dir_ + QStringLiteral("/mailbox/") + email + QStringLiteral(".txt");
  const auto u = find_user(email);
  if (code.isEmpty()) {
    // The answer is the same whether or not the account exists.
    if (u) {
      QJsonObject user = *u;
      // The upper bound is exclusive, so codes run from 100000000 to 999999998 and have nine
      // digits without padding.
      const QString new_code = QString::number(QRandomGenerator::system()->bounded(100000000, 999999999));
      // Inserting under "reset" overwrites an earlier entry, so only the newest code works. The
      // default of 900 seconds is the 15 minutes named in the mail text.
      user.insert("reset", QJsonObject{{"hash", hash(new_code)}, {"expires", now_s() + ttl("reset_code_ttl_s", 900)}});
      put_user(users_, user);
      save_users();
      // Messages are appended, so the newest code is the last line. Access is narrowed to the
      // owner before the code is written. If the file does not open, the reply below stays the
      // same.
      QFile f(mailbox);
      if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("%1 Your Tavrix password reset code: %2 (valid for 15 minutes, once)\n")
                    .arg(QDateTime::currentDateTime().toString(Qt::ISODate), new_code)
                    .toUtf8());
      }
    }
    return message(QStringLiteral("A reset code was sent to %1").arg(QDir::toNativeSeparators(mailbox)));
  }
  const QString new_password = r.json.value("new_password").toString();
  if (new_password.size() < 6)
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The new password needs at least 6 characters"));
  // An unknown account gets the same words as a wrong code, in keeping with the first step.
  if (!u) return unauthorized(QStringLiteral("The reset code is wrong or has expired"));
  QJsonObject user = *u;
  const QJsonObject reset = user.value("reset").toObject();
  // An empty entry means that no code was requested or that it was used already. The code counts
  // as expired in the very second stored in "expires".
  if (reset.isEmpty() || reset.value("expires").toInteger() <= now_s() ||
      !SimEnv::same_token(reset.value("hash").toString().toLatin1(), hash(code).toLatin1()))
    return unauthorized(QStringLiteral("The reset code is wrong or has expired"));
  // Dropping the entry is what makes a code work only once.
  user.remove("reset");
  user.insert("password", password_record(new_password));
  user.insert("refresh_tokens", QJsonArray());
  put_user(users_, user);
  save_users();
  // Emptying "refresh_tokens" does not touch access tokens already issued, so those of this
  // account are erased here. erase() returns the next iterator, so the loop must advance only when
  // it keeps an entry.
  for (auto it = access_.begin(); it != access_.end();) it = it->email == email ? access_.erase(it) : std::next(it);
  return message(QStringLiteral("The password was reset"));
}

ServiceReply HostedService::console_cluster(const QString& email) {
  return json_reply(
      QJsonObject{{"name", "sim-cluster"}, {"region_name", "local"}, {"username", user_name(email)}, {"email", email}});
}

// The cookie name has to match the one login_page() sets. sessions_ holds only the hash, so this
// reply is the one place where the value can be picked up.
ServiceReply HostedService::console_session(const QString& email) {
  const QString cookie = SimEnv::new_token();
  sessions_.insert(hash(cookie), Grant{email, now_s() + ttl("access_ttl_s", 3600)});
  return json_reply(QJsonObject{{"cookies", QJsonObject{{"tvx_session", cookie}}}});
}

// Turns a valid sign-in into a browser session: it finds the account, works out where to go, makes
// sure there is a session cookie and redirects.
ServiceReply HostedService::login_page(const ServiceReq& r) {
  const auto email = user_email(r, true);
  if (!email)
    return page(QStringLiteral("Sign-in needed"), QStringLiteral("<p>Sign in from Tavrix to open this page.</p>"), 401);
  // The page's own address as the browser used it (a loopback name with this port), else the service URL.
  QUrl own(own_url());
  // Parsing the Host header as a URL splits name and port. "localhost:8080" is taken over when
  // port_ is 8080; a host without a port yields -1, fails the test and leaves own_url() in use.
  const QUrl asked(QStringLiteral("http://") + QString::fromLatin1(r.host));
  if (asked.isValid() && asked.port() == port_ &&
      (asked.host() == QLatin1String("localhost") || asked.host() == QLatin1String("127.0.0.1")))
    own = asked;
  const QString next = ServiceRules::safe_next(r.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded), own);
  QString cookie = QString::fromLatin1(r.session);
  // A session the service knows is kept and its cookie sent again, so repeated visits do not pile
  // up entries in sessions_.
  if (cookie.isEmpty() || !sessions_.contains(hash(cookie))) {
    cookie = SimEnv::new_token();
    sessions_.insert(hash(cookie), Grant{*email, now_s() + ttl("access_ttl_s", 3600)});
  }
  // The page is the body of the redirect, for a client that does not follow it. The target is
  // escaped because it stands in an attribute as well as in the text.
  ServiceReply out = page(QStringLiteral("Signed in"),
                          QStringLiteral("<p>Continue to <a href=\"%1\">%1</a>.</p>").arg(next.toHtmlEscaped()));
  out.status = 302;
  out.headers.append({"Location", QUrl(next).toEncoded()});
  // Path=/ makes the browser send the cookie to the workflow and experiment pages too, not just
  // below the sign-in path. HttpOnly keeps it from page scripts.
  out.headers.append({"Set-Cookie", "tvx_session=" + cookie.toLatin1() + "; HttpOnly; SameSite=Lax; Path=/"});
  return out;
}

// The two links spell out the service keys, so they must agree with WF_KEY and EXP_KEY in
// service_flows.cpp.
ServiceReply HostedService::home_page(const ServiceReq& r) {
  const auto email = user_email(r, true);
  if (!email) return page(QStringLiteral("Tavrix service"), QStringLiteral("<p>Sign in from Tavrix.</p>"));
  return page(QStringLiteral("Tavrix service"),
              QStringLiteral("<p>Signed in as %1.</p><ul><li><a href=\"/airflow/wf-default/home\">Workflow "
                             "Service</a></li><li><a href=\"/mlflow/exp-default/\">Experiment Service</a></li></ul>")
                  .arg(email->toHtmlEscaped()));
}

}  // namespace tavrixsim
