/*
 * Turns the raw figures of one worker into a row's data and ready-made display texts. The
 * constructor copies the arguments, then derives each text from the stored members, so changing a
 * figure later does not update its text. The hash is built from the to_dict record, which ties
 * change detection to the fields listed there.
 */
#include "models/tvx_cloud_node_tree_element.h"

#include <QHash>
#include <cmath>

#include "foundation/text_util.h"
#include "tavrixcore/frame/value_text.h"

namespace {

// A missing figure stays missing, while 0 still gets a text. For example, 15.678 becomes 1567.8,
// rounds to 1568 and is formatted from 15.68.
std::optional<QString> gb_text(std::optional<double> v) {
  if (!v) return std::nullopt;
  // Hundredths of a GB are enough to read; the figures come from byte counts.
  return tavrixcore::float_text(std::round(*v * 100.0) / 100.0) + QStringLiteral(" GB");
}

// Lets the percentages treat 0 like a missing value, so both leave the text unset.
bool absent_or_zero(std::optional<double> v) { return !v || *v == 0.0; }

// A missing value enters the hash text as "None", which keeps it apart from a real 0.
QString optional_text(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("None"); }

// Maps a missing value to an invalid QVariant, the form optional_text recognises.
template <class T>
QVariant opt(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v) : QVariant();
}

}  // namespace

TVXCloudNodeTreeElement::TVXCloudNodeTreeElement(const Args& a)
    : TreeElement(),
      state(a.state),
      ready(a.ready),
      name(a.name),
      instance_id(a.instance_id),
      instance_type(a.instance_type),
      cpu_cores(a.cpu_cores.value_or(0.0)),
      gpu_cores(a.gpu_cores.value_or(0.0)),
      total_mem_gb(a.total_memory_gb),
      free_mem_gb(a.free_memory_gb),
      free_mem_percentage(a.free_memory_percentage),
      disk_total(a.disk_total),
      disk_free(a.disk_free),
      disk_free_percentage(a.disk_free_percentage),
      workers(a.workers),
      max_workers(a.max_workers),
      sub_elements(a.sub_elements) {
  // The ready flag wins over the state; a worker that is neither ready nor RUNNING keeps an empty
  // text.
  if (ready) {
    ready_text = QStringLiteral("Ready!");
  } else if (state == tavrixcore::NodeState::RUNNING) {
    ready_text = QStringLiteral("Waiting..");
  }
  total_mem_text = gb_text(total_mem_gb);
  free_mem_text = gb_text(free_mem_gb);
  if (!absent_or_zero(free_mem_percentage))
    free_memory_percentage_text = tavrixcore::float_text(std::round(*free_mem_percentage * 100.0) / 100.0);
  // A size of 0 bytes is left without text, just like an unknown one.
  if (disk_total.value_or(0) != 0) disk_total_text = TextUtil::bytes_to_text(disk_total);
  if (disk_free.value_or(0) != 0) disk_free_text = TextUtil::bytes_to_text(disk_free);
  // nearbyint rounds halfway values to the even neighbour (12.5 -> 12, 13.5 -> 14).
  if (!absent_or_zero(disk_free_percentage))
    disk_free_percentage_text = QString::number(static_cast<qint64>(std::nearbyint(*disk_free_percentage)));
}

QList<QPair<QString, QVariant>> TVXCloudNodeTreeElement::to_dict() const {
  // Adding, removing or reordering entries here also changes hash_value, which walks this list.
  return {
      {QStringLiteral("state"), tavrixcore::name(state)},
      {QStringLiteral("ready"), ready},
      {QStringLiteral("name"), name},
      {QStringLiteral("instance_type"), instance_type},
      {QStringLiteral("cpu_cores"), cpu_cores},
      {QStringLiteral("gpu_cores"), gpu_cores},
      {QStringLiteral("total_mem_gb"), opt(total_mem_gb)},
      {QStringLiteral("disk_total"), opt(disk_total)},
      {QStringLiteral("workers"), opt(workers)},
      {QStringLiteral("max_workers"), opt(max_workers)},
      {QStringLiteral("instance_id"), instance_id},
  };
}

// The random uuid and the sub-elements are not part of the hash, so two elements built from the
// same arguments hash alike.
size_t TVXCloudNodeTreeElement::hash_value() const {
  QString text;
  auto add = [&text](const QString& key, const QVariant& v) {
    // The 0x1f separator marks where one value ends and the next key begins.
    text += key + QLatin1Char('=') + optional_text(v) + QLatin1Char('\x1f');
  };
  // The free figures change at every statistics refresh and stay out: the view takes them in place.
  for (const auto& [key, value] : to_dict()) add(key, value);
  return qHash(text);
}
