#include "tavrixcore/engine/exact_decimal.h"

#include <algorithm>
#include <string_view>

namespace tavrixcore::engine {

QString decimal_type_of(const Column& col) {
  int whole = 1, scale = 0;
  for (qint64 r = 0; r < col.size(); ++r) {
    if (!col.is_valid(r)) continue;
    std::string_view v = col.text_view(r);
    if (!v.empty() && v.front() == '-') v.remove_prefix(1);
    const size_t dot = v.find('.');
    const std::string_view ip = v.substr(0, dot),
                           fp = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
    const auto digits = [](std::string_view d) {
      return std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    if (ip.empty() || !digits(ip) || !digits(fp) || (dot != std::string_view::npos && fp.empty())) return {};
    const size_t lead = std::min(ip.find_first_not_of('0'), ip.size());
    whole = std::max(whole, static_cast<int>(ip.size() - lead));
    scale = std::max(scale, static_cast<int>(fp.size()));
    if (whole + scale > 38) return {};
  }
  return QStringLiteral("DECIMAL(38,%1)").arg(scale);
}

}  // namespace tavrixcore::engine
