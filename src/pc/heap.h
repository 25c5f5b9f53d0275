// Heap blocks for the demo: plain allocations, counted so that tests can see that a routine
// gives back what it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace pc {

class Heap {
 public:
  uint8_t* Allocate(size_t size_bytes) {
    auto block = std::make_unique<uint8_t[]>(size_bytes == 0 ? 1 : size_bytes);
    uint8_t* address = block.get();
    bytes_in_use_ += size_bytes;
    blocks_.emplace(address, Block{std::move(block), size_bytes});
    return address;
  }
  // Freeing an address the heap did not hand out is ignored.
  void Free(uint8_t* address) {
    auto it = blocks_.find(address);
    if (it == blocks_.end()) return;
    bytes_in_use_ -= it->second.size_bytes;
    blocks_.erase(it);
  }
  size_t bytes_in_use() const { return bytes_in_use_; }
  size_t block_count() const { return blocks_.size(); }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> memory;
    size_t size_bytes = 0;
  };
  std::unordered_map<uint8_t*, Block> blocks_;
  size_t bytes_in_use_ = 0;
};

}  // namespace pc
