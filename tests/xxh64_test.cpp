// The hash behind the fingerprints, against the algorithm's published values, however the bytes
// are handed over.
#include "host/xxh64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Xxh64Test, GivesThePublishedValuesInOnePieceOrByteByByte) {
    const struct {
        std::string bytes;
        std::uint64_t seed;
        std::uint64_t hash;
    } cases[] = {
        {"", 0, 0xEF46DB3751D8E999ULL},
        {"a", 0, 0xD24EC4F1A98C6E5BULL},
        {"abc", 0, 0x44BC2CF5AD770999ULL},
        {"xxhash", 0, 0x32DD38952C4BC720ULL},
        {"", 0x1234567890ABCDEFULL, 0xA2F5C44D0F46C872ULL},
        {"This code is derived from software contributed to The DragonFly Project",
         0x4D617474446C6C6EULL, 0x103C241EEDDC8D32ULL},
    };
    for (const auto& c : cases) {
        Xxh64 whole(c.seed);
        whole.add(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(whole.digest(), c.hash) << c.bytes;
        Xxh64 pieces(c.seed);
        for (char byte : c.bytes) {
            pieces.add(&byte, 1);
        }
        EXPECT_EQ(pieces.digest(), c.hash) << c.bytes;
    }
}

}  // namespace
