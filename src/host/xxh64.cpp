#include "host/xxh64.hpp"

#include <algorithm>
#include <cstring>

namespace {

const std::uint64_t PRIME_1 = 0x9E3779B185EBCA87ULL;
const std::uint64_t PRIME_2 = 0xC2B2AE3D27D4EB4FULL;
const std::uint64_t PRIME_3 = 0x165667B19E3779F9ULL;
const std::uint64_t PRIME_4 = 0x85EBCA77C2B2AE63ULL;
const std::uint64_t PRIME_5 = 0x27D4EB2F165667C5ULL;

const std::size_t STRIPE = 32;

std::uint64_t rotate_left(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// The bytes as a little-endian number, whatever the machine's own order. (Compilers turn this
// into a single load where the machine is little-endian.)
std::uint64_t read_32(const unsigned char* bytes) {
    return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 | std::uint64_t{bytes[2]} << 16 |
           std::uint64_t{bytes[3]} << 24;
}

std::uint64_t read_64(const unsigned char* bytes) {
    return read_32(bytes) | read_32(bytes + 4) << 32;
}

std::uint64_t mix_lane(std::uint64_t lane, std::uint64_t input) {
    return rotate_left(lane + input * PRIME_2, 31) * PRIME_1;
}

std::uint64_t merge_lane(std::uint64_t hash, std::uint64_t lane) {
    return (hash ^ mix_lane(0, lane)) * PRIME_1 + PRIME_4;
}

}  // namespace

Xxh64::Xxh64(std::uint64_t seed)
    : seed_(seed), lanes_{seed + PRIME_1 + PRIME_2, seed + PRIME_2, seed, seed - PRIME_1} {}

void Xxh64::add_stripe(const unsigned char* stripe) {
    for (int lane = 0; lane < 4; ++lane) {
        lanes_[lane] = mix_lane(lanes_[lane], read_64(stripe + 8 * lane));
    }
}

void Xxh64::add(const char* bytes, std::size_t size) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    total_ += size;
    if (pending_size_ > 0) {
        const std::size_t taken = std::min(size, STRIPE - pending_size_);
        std::memcpy(pending_ + pending_size_, in, taken);
        pending_size_ += taken;
        in += taken;
        size -= taken;
        if (pending_size_ < STRIPE) {
            return;
        }
        add_stripe(pending_);
        pending_size_ = 0;
    }
    for (; size >= STRIPE; in += STRIPE, size -= STRIPE) {
        add_stripe(in);
    }
    std::memcpy(pending_, in, size);
    pending_size_ = size;
}

std::uint64_t Xxh64::digest() const {
    std::uint64_t hash = seed_ + PRIME_5;
    if (total_ >= STRIPE) {
        hash = rotate_left(lanes_[0], 1) + rotate_left(lanes_[1], 7) + rotate_left(lanes_[2], 12) +
               rotate_left(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) {
            hash = merge_lane(hash, lane);
        }
    }
    hash += total_;
    const unsigned char* rest = pending_;
    std::size_t left = pending_size_;
    for (; left >= 8; rest += 8, left -= 8) {
        hash = rotate_left(hash ^ mix_lane(0, read_64(rest)), 27) * PRIME_1 + PRIME_4;
    }
    if (left >= 4) {
        hash = rotate_left(hash ^ read_32(rest) * PRIME_1, 23) * PRIME_2 + PRIME_3;
        rest += 4;
        left -= 4;
    }
    for (; left > 0; ++rest, --left) {
        hash = rotate_left(hash ^ *rest * PRIME_5, 11) * PRIME_1;
    }
    hash ^= hash >> 33;
    hash *= PRIME_2;
    hash ^= hash >> 29;
    hash *= PRIME_3;
    return hash ^ (hash >> 32);
}
