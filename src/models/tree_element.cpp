/*
 * Gives every tree item an identifier and a default hash taken from its address, so two items with
 * equal content normally hash differently.
 */
#include "models/tree_element.h"

#include <QHash>
#include <QUuid>

TreeElement::TreeElement(std::optional<QString> uuid, bool disabled)
    : uuid(uuid.has_value() ? *uuid : QUuid::createUuid().toString(QUuid::WithoutBraces)), disabled(disabled) {}

TreeElement::~TreeElement() = default;

size_t TreeElement::hash_value() const { return qHash(static_cast<const void*>(this)); }
