#pragma once

#include <sys/mman.h>

#include <QtGlobal>
#include <cstddef>

namespace tavrixcore::engine {

// A chunk of a file read on a thread of its own, mapped apart from the C library's heaps: the thread's heap would keep
// the freed chunk at its top, which no trim gives back, for the rest of the process (the engine raises the threshold
// at which a heap gives its top back). A thread reading parts in turn keeps one (`in_use`), whose pages are met once.
class ChunkBuffer {
 public:
  explicit ChunkBuffer(qint64 bytes) : bytes_(static_cast<size_t>(bytes)) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~ChunkBuffer() {
    if (data_) munmap(data_, bytes_);
  }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  char* data() const { return data_; }
  qint64 size() const { return static_cast<qint64>(bytes_); }

  static inline thread_local const ChunkBuffer* in_use = nullptr;

 private:
  size_t bytes_;
  char* data_ = nullptr;
};

}  // namespace tavrixcore::engine
