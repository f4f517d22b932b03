#pragma once

#include <QString>
#include <memory>
#include <type_traits>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The result an answer of the wrong record type stands for: its own failure when it carries one (any failure may
// come as the generic Response), else a failure naming the request and what came instead.
OPResult reply_mismatch(const Response* got, const QString& request_type, const QString& reply_type);

// The answer to `request` as its Reply record, never null: the one place where an answer's type is checked.
template <class Req>
std::shared_ptr<typename Req::Reply> typed_reply(const Req& request, std::shared_ptr<Response> got) {
  using Rep = typename Req::Reply;
  if constexpr (std::is_same_v<Rep, Response>) {
    if (got) return got;
  } else if (auto typed = std::dynamic_pointer_cast<Rep>(got)) {
    return typed;
  }
  auto out = std::make_shared<Rep>();
  out->op_result = reply_mismatch(got.get(), request.type_name(), out->type_name());
  return out;
}

}  // namespace tavrixcore
