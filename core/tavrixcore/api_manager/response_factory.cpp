#include "tavrixcore/api_manager/response_factory.h"

#include <QHash>
#include <type_traits>

#include "tavrixcore/api_manager/record_types.h"

namespace tavrixcore {

namespace {

using Maker = std::shared_ptr<Response> (*)();

template <class Rep>
std::shared_ptr<Response> make() {
  return std::make_shared<Rep>();
}

// Each request's reply record under its type name (a reply that is the generic Response has none of its own).
template <class... Req>
QHash<QString, Maker> makers(RecordTypes<Req...>) {
  QHash<QString, Maker> m;
  const auto add = [&m](auto* tag) {
    using Rep = std::remove_pointer_t<decltype(tag)>;
    if constexpr (!std::is_same_v<Rep, Response>) m.insert(Rep::layout().type_name, &make<Rep>);
  };
  (add(static_cast<typename Req::Reply*>(nullptr)), ...);
  return m;
}

const QHash<QString, Maker>& by_type_name() {
  static const QHash<QString, Maker> m = makers(RequestTypes());
  return m;
}

template <class... Req>
QHash<QString, QString> replies(RecordTypes<Req...>) {
  QHash<QString, QString> m;
  ((m.insert(Req::layout().type_name, typename Req::Reply().type_name())), ...);
  return m;
}

}  // namespace

std::shared_ptr<Response> ResponseFactory::create(const QString& type_name) {
  const auto it = by_type_name().constFind(type_name);
  return it == by_type_name().cend() ? std::make_shared<Response>() : (*it)();
}

std::shared_ptr<Response> ResponseFactory::from_json(const QString& type_name, const QJsonObject& body) {
  auto r = create(type_name);
  r->read_json(body);
  return r;
}

QString ResponseFactory::reply_type_name(const QString& request_type) {
  static const QHash<QString, QString> m = replies(RequestTypes());
  return m.value(request_type);
}

QStringList ResponseFactory::type_names() {
  QStringList names = by_type_name().keys();
  names.sort();
  return names;
}

}  // namespace tavrixcore
