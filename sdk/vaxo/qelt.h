// Stand-in for the host maker's data-block library. Output packets are such
// blocks: a 32-byte header followed by a data area.
//
// Header layout (native byte order unless said otherwise):
//   0  4  magic 0x51454C54 ("QELT" read as a big-endian word)
//   4  1  code_a            as passed to qelt_util_alloc_bin_data
//   5  1  code_b            as passed
//   6  2  reserved, zero
//   8  4  the third allocation argument, as passed
//  12  4  data_size         as passed
//  16  4  owner word        the block's owner may write it; this library never reads it
//  20 12  reserved, zero
// A new block is zeroed throughout (header reserved words, owner word and data),
// unless a test asked for a fill byte with qelt_test_set_alloc_fill.
//
// Not thread-safe: the test hooks and the live-block counter are plain globals.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qelt_bin_data qelt_bin_data;  // opaque; address the bytes through qelt_bin_bytes

#define QELT_BIN_HEADER_SIZE 32u
#define QELT_BIN_MAGIC 0x51454C54u
#define QELT_BIN_OWNER_WORD_OFFSET 16u

// A new block of 32 + data_size bytes, or null when memory runs out (or a test
// asked for a failure). Release it with qelt_util_release_bin_data.
qelt_bin_data* qelt_util_alloc_bin_data(uint8_t code_a, uint8_t code_b, uint32_t zero, uint32_t data_size);

// Frees a block from qelt_util_alloc_bin_data. Null is ignored.
void qelt_util_release_bin_data(qelt_bin_data* block);

// The block's first byte (its header); the data area starts QELT_BIN_HEADER_SIZE further.
uint8_t* qelt_bin_bytes(qelt_bin_data* block);

// Test hooks. Not part of the host maker's interface.
// The next `count` allocations fail (return null).
void qelt_test_fail_next_allocs(int count);
// New blocks are filled with `byte` (0..255) instead of zero; -1 restores zero.
void qelt_test_set_alloc_fill(int byte);
// Blocks allocated and not yet released.
int qelt_test_live_blocks(void);

#ifdef __cplusplus
}
#endif
