// XXH64, a fast 64-bit hash of a stream of bytes, for telling versions of a file apart: with the
// size beside it, two versions of a file do not meet the same value in practice. Written from the
// algorithm's published description; free of any machine.
#pragma once

#include <cstddef>
#include <cstdint>

class Xxh64 {
  public:
    explicit Xxh64(std::uint64_t seed = 0);

    // Adds the next bytes of the stream.
    void add(const char* bytes, std::size_t size);

    // The hash of every byte added so far.
    std::uint64_t digest() const;

  private:
    void add_stripe(const unsigned char* stripe);

    std::uint64_t seed_;
    std::uint64_t lanes_[4];
    unsigned char pending_[32];
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};
