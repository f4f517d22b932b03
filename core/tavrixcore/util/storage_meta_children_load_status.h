/*
 * Tells apart children never requested, being fetched and already there.
 */
#pragma once

namespace tavrixcore {

enum class StorageMetaChildrenLoadStatus : int { NOT_LOADED = 0, LOADING = 1, LOADED = 2 };

}  // namespace tavrixcore
