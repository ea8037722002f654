// Saved images: round trips, every version against references made from the
// format's field table, and short or oversized inputs.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostside/formats/image_layout.h"
#include "validator/check_host.h"
#include "validator/checks.h"

namespace {

std::string hex_text(const Bytes& bytes) { return hex_of(bytes.data(), bytes.size()); }

// Every byte of `image` drawn from [low, low + span), texts without NUL.
Bytes patterned_image(CheckContext& context, uint8_t low, uint8_t span, int version) {
    // The range is low to low + span - 1: low 0x60 with span 0x20 gives 0x60 to 0x7F. The sum must
    // fit a byte or the cast wraps it; low 0xF0 with span 0x10 just fits, ending at 0xFF.
    Bytes image(kImageSize);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(low + context.random(span));
    // These writes follow the fill because they replace some of its bytes: reserved bytes, version
    // and length do not keep to the range.
    for (int i = 0; i < kImageReservedCount; ++i) image[kImageReserved[i]] = 0;
    set_image_value(image, "version", 0, static_cast<uint16_t>(version));
    set_image_value(image, "length", 0, kImageSize);
    return image;
}

}  // namespace

void check_round_trip(CheckContext& context) {
    CheckHost host(context);
    const int records = context.scaled(2000);
    int compared = 0;
    for (int n = 0; n < records && context.failures() == 0; ++n) {
        const Bytes image = random_image(context);
        Element* first = host.create();
        Element* second = host.create();
        Element* third = host.create();
        if (!first || !second || !third) return;
        host.load(*first, image);
        const Bytes saved = host.save(*first);
        const std::string what = "record " + std::to_string(n) + " (seed " + std::to_string(context.seed()) + ")";
        // Compared with reference_save(image) and not with image, so whatever the reference
        // changes in a record is expected of the plug-in too.
        context.expect(first_image_difference(saved, reference_save(image)).empty(),
                       what + ": load then save: " + first_image_difference(saved, reference_save(image)));
        host.load(*second, saved);
        const Bytes again = host.save(*second);
        context.expect(again == saved, what + ": saved, loaded into a fresh element, saved again: " +
                                           first_image_difference(again, saved));
        // A host duplicating an element hands the save buffer itself back.
        uint32_t length = 0;
        // The pointer is passed on without a copy, unlike the vector from host.save, so no other
        // save may come between these two calls: the buffer could then hold another element's
        // record.
        const uint8_t* buffer = context.plugin().get_save_data(&first->host, &length);
        context.plugin().set_loaded_data(&third->host, length, buffer);
        const Bytes duplicate = host.save(*third);
        context.expect(duplicate == saved,
                       what + ": loading the save buffer itself: " + first_image_difference(duplicate, saved));
        context.step("round trip " + std::to_string(n), StepKind::image, hex_text(again));
        for (Element* element : {first, second, third}) host.host().delete_element(element);
        ++compared;
    }
    context.figure("records", compared);
}

void check_versions(CheckContext& context) {
    CheckHost host(context);
    // One element takes all the images in turn, so anything a load leaves over from the previous
    // image shows up as a difference from the reference.
    Element* element = host.create();
    if (!element) return;
    // Negative versions are stored as their 16-bit pattern: -1 becomes 0xFFFF and -32768 becomes
    // 0x8000. The list covers both ends of the signed range, zero and a run of small numbers.
    const int versions[] = {-32768, -7, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 32767};
    const int rounds = context.scaled(20);
    int images = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int version : versions) {
            Bytes input = random_image(context);
            set_image_value(input, "version", 0, static_cast<uint16_t>(version));
            host.load(*element, input);
            const Bytes saved = host.save(*element);
            context.step("version " + std::to_string(version), StepKind::image, hex_text(saved));
            const std::string problem = first_image_difference(saved, reference_save(input));
            // The first mismatch ends the check before the figure is recorded; a full run counts
            // 15 images a round.
            if (!context.expect(problem.empty(), "an image of version " + std::to_string(version) +
                                                     " does not load as its reference: " + problem))
                return;
            ++images;
        }
    }
    context.figure("images", images);
}

void check_truncation(CheckContext& context) {
    CheckHost host(context);
    Element* element = host.create();
    Element* other = host.create();
    if (!element || !other) return;
    const Bytes defaults = encode_image(default_image());

    // Every prefix at level 10; lower levels a seeded share, always with the
    // ends of each version's fields.
    std::vector<uint32_t> lengths;
    const std::vector<uint32_t> edges = {0, 1, 2, 3, 4, 51, 52, 59, 60, 61, 67, 68, 270, 271, 470, 471};
    for (uint32_t length = 0; length < kImageSize; ++length) {
        const bool edge = std::find(edges.begin(), edges.end(), length) != edges.end();
        // At level 3 a length that is no edge is kept when the draw from 0 to 9 is below 3, about
        // three in ten. At level 10, or for an edge, the test stops early and uses up no random
        // number.
        if (context.level() >= 10 || edge || context.random(10) < static_cast<uint32_t>(context.level()))
            lengths.push_back(length);
    }
    int prefixes = 0;
    for (uint32_t length : lengths) {
        const int version = 1 + static_cast<int>(context.random(7));
        // Three sets of bytes that cannot be mistaken for each other, nor for
        // zero or a default: the input, what the element held, and what the
        // save buffer held last.
        const Bytes input = patterned_image(context, 0x60, 0x20, version);
        const Bytes held = patterned_image(context, 0xE0, 0x10, 7);
        const Bytes buffered = patterned_image(context, 0xF0, 0x10, 7);
        // The save of other comes last before the prefix is loaded, so the save buffer has bytes
        // from 0xF0 up while element holds 0xE0 to 0xEF. A byte that is then not written tells by
        // its value where it came from.
        host.load(*element, held);
        host.load(*other, buffered);
        host.save(*other);
        // The prefix is a vector of its own with exactly length bytes, so a read past the length
        // leaves the vector instead of finding the rest of input.
        const Bytes prefix(input.begin(), input.begin() + length);
        host.load(*element, prefix);
        const Bytes saved = host.save(*element);
        context.step("prefix " + std::to_string(length), StepKind::image, hex_text(saved));
        const std::string what = "a " + std::to_string(length) + "-byte prefix of a version " +
                                 std::to_string(version) + " image";
        // Checked first because the loop below indexes saved up to kImageSize - 1.
        if (!context.expect(saved.size() == kImageSize, what + ": the save holds " + std::to_string(saved.size()) + " bytes"))
            return;
        // Bytes 0 to 3 are left out here; the reference comparison below covers them once the
        // prefix is long enough.
        for (uint32_t i = 4; i < kImageSize; ++i) {
            const uint8_t got = saved[i];
            // An input byte counts at its own position and within the prefix. With length 60, byte
            // 59 may hold input[59], while byte 60 must be zero or its default, although input has
            // a value there.
            const bool allowed = got == 0 || got == defaults[i] || (i < length && got == input[i]);
            if (allowed) continue;
            const char* source = got == held[i] ? "what the element held before"
                                 : got == buffered[i] ? "the save buffer's earlier content"
                                                      : "neither the input, zero nor a default";
            context.fail(what + ": byte " + std::to_string(i) + " (" + image_field_at(i) + ") holds " + hex_byte(got) +
                         ", a stale byte from " + source);
            return;
        }
        // Once the version's own fields are all there, the load is exact.
        if (length >= minimum_image_length(version)) {
            const std::string problem = first_image_difference(saved, reference_save(prefix));
            if (!context.expect(problem.empty(), what + ": " + problem)) return;
        }
        ++prefixes;
    }
    context.figure("prefixes", prefixes);

    const int blocks = context.scaled(3);
    for (int n = 0; n < blocks; ++n) {
        // The block is 1,048,576 bytes, a multiple of 4, so the 4-byte copies fill it exactly and
        // do not run past its end.
        Bytes block(1u << 20);
        for (size_t i = 0; i < block.size(); i += 4) {
            const uint32_t word = context.random_bits();
            std::memcpy(block.data() + i, &word, 4);
        }
        host.load(*element, block);
        const Bytes saved = host.save(*element);
        const std::string problem = first_image_difference(saved, reference_save(block));
        if (!context.expect(problem.empty(), "a 1 MiB block of random bytes: " + problem)) return;
        context.step("random block " + std::to_string(n), StepKind::image, hex_text(saved));
    }
    context.figure("blocks_1MiB", blocks);
}
