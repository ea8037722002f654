// Every way of saving and loading that runs on this processor gives the plain
// one's bytes: records and images of random bytes, a text's first NUL at each
// of its positions (so at every block boundary of every register width), every
// length and the versions around each threshold. The exports' tests see only
// the widest; these see the others too.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "plugin/record/image_codecs.h"
#include "plugin/record/save_image.h"

namespace {

constexpr size_t kText1 = 68, kText2 = 271;

std::vector<const ImageCodec*> codecs_here() {
    std::vector<const ImageCodec*> out;
    for (size_t i = 1; i < kImageCodecCount; ++i)
        if (kImageCodecs[i].runs_here()) out.push_back(&kImageCodecs[i]);
    return out;
}

const ImageCodec& plain() { return kImageCodecs[0]; }

// Random bytes, seldom zero, with each text's first NUL at `nul1` / `nul2`
// (past 200: none, and the terminator's byte not zero either) and more
// random bytes behind it.
void fill(uint8_t* bytes, std::mt19937& random, size_t nul1, size_t nul2) {
    for (size_t i = 0; i < SAVE_IMAGE_SIZE; ++i) bytes[i] = static_cast<uint8_t>(random() % 4 ? random() | 1 : random());
    for (size_t i = 0; i <= size_t{kSerialTextMax}; ++i) {
        if (i < nul1) bytes[kText1 + i] |= 0x20;
        if (i < nul2) bytes[kText2 + i] |= 0x20;
    }
    if (nul1 <= size_t{kSerialTextMax}) bytes[kText1 + nul1] = 0;
    if (nul2 <= size_t{kSerialTextMax}) bytes[kText2 + nul2] = 0;
}

// The first NUL of each text at every position and none, against a random other.
template <typename Check>
void for_each_text_end(std::mt19937& random, Check check) {
    for (size_t at = 0; at <= size_t{kSerialTextMax} + 1; ++at) {
        check(at, random() % 202);
        check(random() % 202, at);
    }
}

TEST(ImageCodecs, EverySaveGivesThePlainBytes) {
    std::mt19937 random(11);
    for (const ImageCodec* codec : codecs_here()) {
        for_each_text_end(random, [&](size_t nul1, size_t nul2) {
            InstanceData record;
            fill(reinterpret_cast<uint8_t*>(&record), random, nul1, nul2);
            alignas(64) uint8_t want[SAVE_IMAGE_SIZE], got[SAVE_IMAGE_SIZE];
            plain().save(record, want);
            std::memset(got, 0xEE, sizeof got);
            codec->save(record, got);
            for (size_t i = 0; i < SAVE_IMAGE_SIZE; ++i)
                ASSERT_EQ(got[i], want[i]) << codec->name << ": byte " << i << ", NULs at " << nul1 << " and " << nul2;
        });
    }
}

// Every length, with version words around each version's threshold and
// outside the range; the record held other bytes before.
TEST(ImageCodecs, EveryLoadGivesThePlainRecord) {
    const uint16_t versions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0x7FFF, 0x8000, 0xFFFF};
    std::mt19937 random(12);
    for (const ImageCodec* codec : codecs_here()) {
        const auto check = [&](const uint8_t* image, uint32_t length, const char* what) {
            InstanceData want, got;
            std::memset(&want, 0x77, sizeof want);
            std::memset(&got, 0x77, sizeof got);
            plain().load(want, image, length);
            codec->load(got, image, length);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << codec->name << ": " << what << ", length " << length;
        };
        for (uint32_t length = 0; length <= SAVE_IMAGE_SIZE + 1; ++length) {
            for (const uint16_t version : versions) {
                std::vector<uint8_t> image(SAVE_IMAGE_SIZE + 1);
                fill(image.data(), random, random() % 202, random() % 202);
                image[0] = static_cast<uint8_t>(version >> 8);
                image[1] = static_cast<uint8_t>(version);
                check(image.data(), length, "random bytes");
            }
        }
        for_each_text_end(random, [&](size_t nul1, size_t nul2) {
            uint8_t image[SAVE_IMAGE_SIZE];
            fill(image, random, nul1, nul2);
            image[0] = 0, image[1] = 7;
            check(image, SAVE_IMAGE_SIZE, "a text's end");
        });
        check(nullptr, SAVE_IMAGE_SIZE, "no image");
    }
}

// An input that ends where the next page is unreadable: a read of any byte
// past it stops the test.
TEST(ImageCodecs, NoLoadReadsPastTheInput) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(pages) + page, page, PROT_NONE), 0);
    uint8_t* end = static_cast<uint8_t*>(pages) + page;
    std::memset(pages, 'q', page);
    for (size_t c = 0; c < kImageCodecCount; ++c) {
        const ImageCodec& codec = kImageCodecs[c];
        if (!codec.runs_here()) continue;
        for (uint32_t length = 0; length <= SAVE_IMAGE_SIZE; ++length) {
            uint8_t* image = end - length;
            if (length >= 2) image[0] = 0, image[1] = 7;
            InstanceData record;
            codec.load(record, image, length);
            EXPECT_LE(std::strlen(record.serial_text2), size_t{kSerialTextMax}) << codec.name << ", length " << length;
        }
    }
    munmap(pages, 2 * page);
}

}  // namespace
