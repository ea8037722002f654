/*
 * Allocates binary blocks made of a fixed header and data_size payload bytes, and frees them
 * again. Process-wide settings let a test refuse the next allocations or choose the fill, and a
 * counter tracks blocks not yet released.
 */
#include <vaxo/qelt.h>

#include <cstring>
#include <new>

namespace {

int g_fail_next = 0;
// -1 stands for no chosen fill, and blocks then come zeroed.
int g_fill_byte = -1;
int g_live_blocks = 0;

void put_u32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

extern "C" qelt_bin_data* qelt_util_alloc_bin_data(uint8_t code_a, uint8_t code_b, uint32_t zero,
                                                   uint32_t data_size) {
    if (g_fail_next > 0) {
        --g_fail_next;
        return nullptr;
    }
    const size_t total = size_t{QELT_BIN_HEADER_SIZE} + data_size;
    // Through operator new, so a test that fails allocations one by one reaches this one too.
    auto* bytes = new (std::nothrow) uint8_t[total];
    if (!bytes) return nullptr;
    // The fill covers the whole block first. The two clears after it leave it only from
    // QELT_BIN_OWNER_WORD_OFFSET up to byte 20 and in the payload, so reads of bytes the caller
    // never wrote become visible.
    std::memset(bytes, g_fill_byte < 0 ? 0 : g_fill_byte, total);
    std::memset(bytes, 0, QELT_BIN_OWNER_WORD_OFFSET);
    std::memset(bytes + 20, 0, QELT_BIN_HEADER_SIZE - 20);
    put_u32(bytes, QELT_BIN_MAGIC);
    bytes[4] = code_a;
    bytes[5] = code_b;
    put_u32(bytes + 8, zero);
    put_u32(bytes + 12, data_size);
    ++g_live_blocks;
    return reinterpret_cast<qelt_bin_data*>(bytes);
}

extern "C" void qelt_util_release_bin_data(qelt_bin_data* block) {
    if (!block) return;
    --g_live_blocks;
    delete[] reinterpret_cast<uint8_t*>(block);
}

extern "C" uint8_t* qelt_bin_bytes(qelt_bin_data* block) { return reinterpret_cast<uint8_t*>(block); }

extern "C" void qelt_test_fail_next_allocs(int count) { g_fail_next = count < 0 ? 0 : count; }

extern "C" void qelt_test_set_alloc_fill(int byte) { g_fill_byte = (byte < 0 || byte > 255) ? -1 : byte; }

extern "C" int qelt_test_live_blocks(void) { return g_live_blocks; }
