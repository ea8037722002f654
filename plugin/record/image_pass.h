// Save and load as one pass over the image, a vector register at a time, for
// the instruction set that `Ops` wraps (image_codecs.h says which one runs).
// Included only by the file built for that instruction set.
//
// Each block is loaded, its words turned round by one byte shuffle, and
// stored with a mask of the bytes it keeps: a byte of no field, of a field
// the version lacks, or of a text behind the text's first NUL becomes zero, or
// a missing text's bytes. A text's first NUL is found from the masks of zero
// bytes, carried from block to block. The result is byte for byte the plain
// code's (save_image.cpp).
#pragma once

#include <immintrin.h>

#include <cstring>
#include <utility>

#include "plugin/record/image_plan.h"

template <class Ops>
struct ImagePass {
    static void save(const InstanceData& record, uint8_t* image) {
        run<Pass::save>(reinterpret_cast<const uint8_t*>(&record), image, Load{}, Blocks());
    }

    static void load(InstanceData& record, const uint8_t* image, uint32_t length) {
        auto* to = reinterpret_cast<uint8_t*>(&record);
        if (!image || length < SAVE_IMAGE_SIZE) return load_short(to, image, image ? length : 0);
        const Load load = choose(image, SAVE_IMAGE_SIZE);
        // An image of this version, whole: it holds every field.
        if (load.version == SAVE_FORMAT_VERSION) return run<Pass::load_whole>(image, to, load, Blocks());
        run<Pass::load>(image, to, load, Blocks());
    }

private:
    static constexpr size_t kWidth = Ops::kWidth;
    static constexpr ImagePlan<kWidth> kPlan = make_image_plan<kWidth>();
    static constexpr const ImageField& kText1 = image_plan_detail::text_field(1);
    static constexpr const ImageField& kText2 = image_plan_detail::text_field(2);
    using Blocks = std::make_index_sequence<kImageBlockCount<kWidth>>;
    alignas(64) static constexpr uint8_t kNoImage[SAVE_IMAGE_SIZE] = {};

    enum class Pass { save, load_whole, load };

    // What a load decides from the version and the length before the pass.
    struct Load {
        int version = SAVE_FORMAT_VERSION;  // 1..7
        uint64_t text1_missing = 0;         // all ones when the text takes its missing value
        uint64_t text2_missing = 0;
    };

    static uint64_t all_if(bool yes) { return uint64_t{0} - yes; }

    // `first` holds the image's first two bytes, zero where the input ends before.
    static Load choose(const uint8_t* first, uint32_t present) {
        // Signed: every version below 2 loads like 1, every one above 7 like 7.
        const int stored = static_cast<int16_t>(first[0] << 8 | first[1]);
        const int version = stored < kOldestImageVersion ? kOldestImageVersion
                            : stored > SAVE_FORMAT_VERSION ? SAVE_FORMAT_VERSION
                                                           : stored;
        return {version, all_if(version < kText1.since || present <= kText1.offset),
                all_if(version < kText2.since || present <= kText2.offset)};
    }

    // Bytes past a short input's end read as zero: where the instruction set
    // loads part of a register, straight from the input, else from a zeroed copy.
    __attribute__((noinline)) static void load_short(uint8_t* to, const uint8_t* image, uint32_t present) {
        if constexpr (Ops::kLoadsPart) {
            const uint8_t first[2] = {present > 0 ? image[0] : uint8_t{0}, present > 1 ? image[1] : uint8_t{0}};
            run<Pass::load>(image ? image : kNoImage, to, choose(first, present), Blocks(), present);
        } else {
            alignas(64) uint8_t staged[SAVE_IMAGE_SIZE] = {};
            if (present) std::memcpy(staged, image, present);
            run<Pass::load>(staged, to, choose(staged, present), Blocks());
        }
    }

    // What one block hands the next: for each text, whether its NUL lay in a
    // block before (a borrow, see below), and the bytes this block cleared.
    struct Carry {
        unsigned char borrow1 = 0, borrow2 = 0;
        uint64_t cleared = 0;
    };

    // `present`: how many bytes of `from` there are, when fewer than the image's.
    template <Pass P, size_t... B>
    static void run(const uint8_t* from, uint8_t* to, const Load& load, std::index_sequence<B...>,
                    uint32_t present = SAVE_IMAGE_SIZE) {
        Carry carry;
        (block<P, B>(from, to, load, present, carry), ...);
    }

    // A text's NUL and every byte after it. The text's zero bytes, block after
    // block, are the words of one number Z, lowest first; Z | -Z has the bits
    // from Z's lowest set bit up, and -Z is worked out a word at a time with
    // the borrow passed on.
    static uint64_t from_nul_on(uint64_t zero, uint64_t text, unsigned char& borrow) {
        unsigned long long negated;
        borrow = _subborrow_u64(borrow, 0, zero, &negated);
        return (zero | negated) & text;
    }

    template <Pass P, size_t B>
    static void block(const uint8_t* from, uint8_t* to, const Load& load, uint32_t present, Carry& carry) {
        constexpr const ImageBlock<kWidth>& k = kPlan.blocks[B];
        typename Ops::Vector v;
        if constexpr (Ops::kLoadsPart && P == Pass::load) {
            const uint32_t here = present > k.start ? present - k.start : 0;
            v = here >= kWidth ? Ops::load(from + k.start)
                : here         ? Ops::load_part(from + k.start, here)
                               : Ops::zero();
        } else {
            v = Ops::load(from + k.start);
        }
        if constexpr (k.turns) v = Ops::shuffle(v, k.from);

        // Bytes shared with the block before are cleared as it cleared them.
        constexpr uint64_t fresh1 = k.text1 & k.fresh, fresh2 = k.text2 & k.fresh;
        uint64_t cleared = k.overlap ? carry.cleared >> (kWidth - k.overlap) : 0;
        if constexpr ((fresh1 | fresh2) != 0) {
            const uint64_t zero = Ops::zero_bytes(v);
            if constexpr (fresh1 != 0) cleared |= from_nul_on(zero & fresh1, fresh1, carry.borrow1);
            if constexpr (fresh2 != 0) cleared |= from_nul_on(zero & fresh2, fresh2, carry.borrow2);
        }
        carry.cleared = cleared;

        uint64_t keep = ~k.no_field & ~cleared;
        if constexpr (P == Pass::save) {
            if constexpr (k.saved_as_is != 0) {
                Ops::store(to + k.start, Ops::blend(keep & ~k.saved_as_is, v, Ops::load(k.saved)));
                return;
            }
        } else if constexpr (P == Pass::load) {
            const uint64_t missing = (load.text1_missing & k.text1) | (load.text2_missing & k.text2);
            keep &= ~k.lacked[load.version] & ~missing;
            if constexpr (k.has_missing) {
                Ops::store(to + k.start, Ops::blend(keep, v, Ops::keep(missing, Ops::load(k.missing))));
                return;
            }
        }
        Ops::store(to + k.start, Ops::keep(keep, v));
    }
};
