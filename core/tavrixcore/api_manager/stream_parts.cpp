#include "tavrixcore/api_manager/stream_parts.h"

namespace tavrixcore {

TVX_RECORD_LAYOUT(FileChunk, {{"path", &FileChunk::path},
                              {"node_path", &FileChunk::node_path},
                              {"offset", &FileChunk::offset},
                              {"size", &FileChunk::size},
                              {"mtime", &FileChunk::mtime},
                              {"last", &FileChunk::last}})

TVX_RECORD_LAYOUT(CopyProgress, {{"path", &CopyProgress::path},
                                 {"length", &CopyProgress::length},
                                 {"skipped", &CopyProgress::skipped}})

TVX_RECORD_LAYOUT(Progress, {{"msg", &Progress::msg}})

}  // namespace tavrixcore
