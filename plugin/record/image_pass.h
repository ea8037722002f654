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

#include <cstring>
#include <utility>

#include "plugin/record/image_plan.h"

template <class Ops>
struct ImagePass {
    static void save(const InstanceData& record, uint8_t* image) {
        run<Pass::save, 2, false>(reinterpret_cast<const uint8_t*>(&record), image, SAVE_FORMAT_VERSION,
                                  SAVE_IMAGE_SIZE, Blocks());
    }

    static void load(InstanceData& record, const uint8_t* image, uint32_t length) {
        auto* to = reinterpret_cast<uint8_t*>(&record);
        if (!image || length < SAVE_IMAGE_SIZE) return load_short(to, image, image ? length : 0);
        const int version = version_of(image);
        // An image of this version, whole, holds every field.
        if (version == SAVE_FORMAT_VERSION)
            return run<Pass::load_whole, 2, false>(image, to, version, SAVE_IMAGE_SIZE, Blocks());
        load_as<false>(image, to, version, SAVE_IMAGE_SIZE);
    }

private:
    static constexpr size_t kWidth = Ops::kWidth;
    static constexpr ImagePlan<kWidth> kPlan = make_image_plan<kWidth>();
    static constexpr const ImageField& kText1 = image_plan_detail::text_field(1);
    static constexpr const ImageField& kText2 = image_plan_detail::text_field(2);
    static_assert(kText2.since >= kText1.since && kText2.offset > kText1.offset,
                  "an image that holds the second text holds the first");
    using Blocks = std::make_index_sequence<kImageBlockCount<kWidth>>;
    alignas(64) static constexpr uint8_t kNoImage[SAVE_IMAGE_SIZE] = {};

    enum class Pass { save, load_whole, load };

    // `first` holds the image's first two bytes, zero where the input ends before.
    static int version_of(const uint8_t* first) {
        // Signed: every version below 2 loads like 1, every one above 7 like 7.
        const int stored = static_cast<int16_t>(first[0] << 8 | first[1]);
        return stored < kOldestImageVersion ? kOldestImageVersion
               : stored > SAVE_FORMAT_VERSION ? SAVE_FORMAT_VERSION
                                              : stored;
    }

    // A pass for the texts held: none, the first, or both; a text the input
    // lacks, or ends before, takes its missing value.
    template <bool Part>
    static void load_as(const uint8_t* from, uint8_t* to, int version, uint32_t present) {
        const bool held1 = version >= kText1.since && present > kText1.offset;
        const bool held2 = version >= kText2.since && present > kText2.offset;
        if (held2) return run<Pass::load, 2, Part>(from, to, version, present, Blocks());
        if (held1) return run<Pass::load, 1, Part>(from, to, version, present, Blocks());
        run<Pass::load, 0, Part>(from, to, version, present, Blocks());
    }

    // Bytes past a short input's end read as zero: where the instruction set
    // loads part of a register, straight from the input, else from a zeroed copy.
    __attribute__((noinline)) static void load_short(uint8_t* to, const uint8_t* image, uint32_t present) {
        if constexpr (Ops::kLoadsPart) {
            const uint8_t first[2] = {present > 0 ? image[0] : uint8_t{0}, present > 1 ? image[1] : uint8_t{0}};
            load_as<true>(image ? image : kNoImage, to, version_of(first), present);
        } else {
            alignas(64) uint8_t staged[SAVE_IMAGE_SIZE] = {};
            if (present) std::memcpy(staged, image, present);
            load_as<false>(staged, to, version_of(staged), present);
        }
    }

    // What one block hands the next: for each text, all ones once its NUL lay
    // in a block before; and the bytes this block cleared.
    struct Carry {
        uint64_t behind1 = 0, behind2 = 0;
        uint64_t cleared = 0;
    };

    // `Held`: the texts the image holds (a load's missing ones are filled in).
    // `Part`: `present` may end inside the image, read with partial loads.
    template <Pass P, int Held, bool Part, size_t... B>
    static void run(const uint8_t* from, uint8_t* to, int version, uint32_t present, std::index_sequence<B...>) {
        Carry carry;
        (block<P, Held, Part, B>(from, to, version, present, carry), ...);
    }

    // A text's NUL and every byte after it in this block: z | -z has the bits
    // from z's lowest set bit up, the top one too, which tells the blocks after.
    static uint64_t from_nul_on(uint64_t zero, uint64_t text, uint64_t& behind) {
        const uint64_t on = zero | (0 - zero);
        const uint64_t cleared = (on | behind) & text;
        behind |= static_cast<uint64_t>(static_cast<int64_t>(on) >> 63);
        return cleared;
    }

    template <Pass P, int Held, bool Part, size_t B>
    static void block(const uint8_t* from, uint8_t* to, int version, uint32_t present, Carry& carry) {
        constexpr const ImageBlock<kWidth>& k = kPlan.blocks[B];
        typename Ops::Vector v;
        if constexpr (Part) {
            const uint32_t here = present > k.start ? present - k.start : 0;
            v = here >= kWidth ? Ops::load(from + k.start)
                : here         ? Ops::load_part(from + k.start, here)
                               : Ops::zero();
        } else {
            v = Ops::load(from + k.start);
        }
        if constexpr (k.turns) v = Ops::shuffle(v, k.from);

        // Bytes shared with the block before are cleared as it cleared them.
        constexpr uint64_t fresh1 = Held >= 1 ? k.text1 & k.fresh : 0;
        constexpr uint64_t fresh2 = Held >= 2 ? k.text2 & k.fresh : 0;
        uint64_t cleared = k.overlap ? carry.cleared >> (kWidth - k.overlap) : 0;
        if constexpr ((fresh1 | fresh2) != 0) {
            const uint64_t zero = Ops::zero_bytes(v);
            if constexpr (fresh1 != 0) cleared |= from_nul_on(zero & fresh1, fresh1, carry.behind1);
            if constexpr (fresh2 != 0) cleared |= from_nul_on(zero & fresh2, fresh2, carry.behind2);
        }
        carry.cleared = cleared;

        constexpr uint64_t missing = (Held < 1 ? k.text1 : 0) | (Held < 2 ? k.text2 : 0);
        uint64_t keep = ~k.no_field & ~cleared & ~missing;
        if constexpr (P == Pass::load) keep &= ~k.lacked[version];
        typename Ops::Vector out;
        if constexpr (P == Pass::save && k.saved_as_is != 0)
            out = Ops::blend(keep & ~k.saved_as_is, v, Ops::load(k.saved));
        else if constexpr (missing != 0 && k.has_missing)
            out = Ops::blend(keep, v, Ops::keep(missing, Ops::load(k.missing)));
        else
            out = Ops::keep(keep, v);
        Ops::store(to + k.start, out);
    }
};
