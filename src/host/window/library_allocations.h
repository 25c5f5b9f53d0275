// Some libraries keep allocations for the life of the process and never free them: libdbus
// its connection buffer (opened by SDL's video start), Mesa's GLX driver its state (made
// when a window gets a GL visual). They are not ours to free; under LeakSanitizer the
// allocations made on this thread while a LibraryAllocationsKept lives are marked as
// intended. In other builds it is nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUIRN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRN_LEAK_CHECKED 1
#endif
#endif

#ifdef QUIRN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace host {

class LibraryAllocationsKept {
 public:
#ifdef QUIRN_LEAK_CHECKED
  LibraryAllocationsKept() {
    __lsan_disable();
  }
  ~LibraryAllocationsKept() {
    __lsan_enable();
  }
#else
  // Not trivial, so that a scope's guard is not an unused variable.
  LibraryAllocationsKept() {}
  ~LibraryAllocationsKept() {}
#endif
  LibraryAllocationsKept(const LibraryAllocationsKept&) = delete;
  LibraryAllocationsKept& operator=(const LibraryAllocationsKept&) = delete;
};

}  // namespace host
