// Output packets: refusal while one is out, release, a new packet from the
// current record, several out at once, and the locales a host may run in.
#include <clocale>
#include <cstring>

#include <vaxo/qelt.h>
#include "validator/check_host.h"
#include "validator/checks.h"

namespace {

// Copies header and area together, so the result can still be compared after the packet has been
// changed or released. The packet must be a real one: the pointer is read without a test.
Bytes copy_block(OutputPacket* packet) {
    const uint8_t* bytes = qelt_bin_bytes(packet);
    return Bytes(bytes, bytes + kPacketHeaderSize + kPacketAreaSize);
}

// The outputs of one vaxo_get_bin_value call. They start with values that a correct answer does
// not have, so an output the plug-in leaves unwritten fails the comparison instead of passing by
// chance.
struct Request {
    int32_t status = 0;
    uint32_t flags = 0xDEADBEEF;
    OutputPacket* packet = reinterpret_cast<OutputPacket*>(uintptr_t{0x1});  // must stay when refused
    uint32_t controller = 0xDEADBEEF;
    int32_t code = 0;
};

Request request(CheckContext& context, Element& element) {
    Request r;
    r.status = context.plugin().get_bin_value(&element.host, &r.flags, &r.packet, &r.controller, &r.code);
    return r;
}

// Asks for the packet of an element holding `image` and compares it with the
// record; the packet stays out. Null when the request failed.
OutputPacket* expect_packet(CheckContext& context, Element& element, const Bytes& image, const std::string& what) {
    const Request r = request(context, element);
    const uint32_t index = image_value(image, "controller_index");
    // Must return before r.packet is used: after a refusal it still holds the marker address 1,
    // which copy_block would read from.
    if (!context.expect(r.status == VAXO_OK, what + ": vaxo_get_bin_value returned " + std::to_string(r.status) + ", expected 1"))
        return nullptr;
    // From here on a mismatch is reported but the packet is still returned, so the caller can
    // release it.
    context.expect(r.flags == VAXO_PACKET_FLAGS, what + ": flags_out " + std::to_string(r.flags) + ", expected 0x1000000");
    context.expect(r.controller == index && r.code == VAXO_STREAM_CODE,
                   what + ": controller_out " + std::to_string(r.controller) + " and code_out " +
                       std::to_string(r.code) + ", expected " + std::to_string(index) + " and -2");
    const std::string problem = check_packet(image, copy_block(r.packet));
    context.expect(problem.empty(), what + ": packet " + problem);
    return r.packet;
}

// A typed text in a UTF-8 host: printable ASCII with a letter or sign of
// several bytes in it, so that the whole text is valid UTF-8 and a locale's
// conversion could decode it. The packet must carry the bytes as stored.
void put_utf8_letter(CheckContext& context, Bytes& image, const char* text_field) {
    // The letters take 2, 2, 3 and 4 bytes in UTF-8.
    static const char* const kLetters[] = {"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const char* letter = kLetters[context.random(4)];
    const size_t length = image_text(image, text_field).size(), size = std::strlen(letter);
    // A text shorter than the letter stays as it is. Otherwise the letter overwrites bytes and the
    // text keeps its length: with length 10 and size 3 the offset is 0 to 7, and at 7 the letter
    // ends on the last byte.
    if (length < size) return;
    std::memcpy(&image[image_offset(text_field) + context.random(static_cast<uint32_t>(length - size + 1))], letter,
                size);
}

}  // namespace

void check_packets(CheckContext& context) {
    CheckHost host(context);
    // The counts below are compared with this value and not with zero, so blocks that were already
    // live do not matter.
    const int live_before = qelt_test_live_blocks();
    const int rounds = context.scaled(200);
    int packets = 0;
    for (int n = 0; n < rounds && context.failures() == 0; ++n) {
        Element* element = host.create();
        if (!element) return;
        // Passed through reference_save first, so image is the record as the element should hold
        // it, and the packet can be checked against it directly.
        const Bytes image = reference_save(random_image(context, true));
        host.load(*element, image);
        const std::string what = "record " + std::to_string(n);
        OutputPacket* packet = expect_packet(context, *element, image, what);
        if (!packet) return;
        ++packets;
        // A copy, since the packet itself is what the load below might change.
        const Bytes held = copy_block(packet);
        context.step(what + " packet", StepKind::packet, hex_of(held.data(), held.size()));

        // Refused while it is out: the packet pointer stays, the controller is told.
        const Request refused = request(context, *element);
        context.expect(refused.status == VAXO_PACKET_OUTSTANDING, what + ": a second request while the packet is out returned " +
                                                std::to_string(refused.status) + ", expected 9");
        context.expect(refused.packet == reinterpret_cast<OutputPacket*>(uintptr_t{0x1}),
                       what + ": a refused request wrote packet_out");
        context.expect(refused.controller == image_value(image, "controller_index") && refused.code == VAXO_STREAM_CODE,
                       what + ": a refused request did not report the controller and -2");

        // A load while the packet is out leaves the packet as it was.
        const Bytes next = reference_save(random_image(context, true));
        host.load(*element, next);
        context.expect(copy_block(packet) == held, what + ": a load changed the packet that was out");

        uint32_t controller = 0;
        int32_t code = 0;
        // The answer must come from the record just loaded, although the packet still out was made
        // from the one before.
        const bool streamed = context.plugin().continuous_stream(&element->host, &controller, &code);
        context.expect(streamed && controller == image_value(next, "controller_index") && code == VAXO_STREAM_CODE,
                       what + ": vaxo_continuous_stream did not report true, the controller and -2");

        // The release has to precede the next request, which would otherwise be refused with
        // status 9.
        context.plugin().release_bin_data(&element->host);
        context.plugin().release_bin_data(&element->host);  // none out: nothing happens
        OutputPacket* fresh = expect_packet(context, *element, next, what + ", after release and a load");
        if (fresh) context.plugin().release_bin_data(&element->host);
        host.host().delete_element(element);
    }
    context.expect(qelt_test_live_blocks() == live_before,
                   std::to_string(qelt_test_live_blocks() - live_before) + " packets were never freed");

    // Several elements with a packet out at once, each its own.
    const int count = context.scaled(16);
    // The three vectors run in parallel: index i is the same element in each. A failed request
    // therefore still pushes its null, and the loop below skips it.
    std::vector<Element*> elements;
    std::vector<Bytes> images;
    std::vector<OutputPacket*> out;
    for (int i = 0; i < count; ++i) {
        Element* element = host.create();
        if (!element) return;
        images.push_back(reference_save(random_image(context, true)));
        host.load(*element, images.back());
        elements.push_back(element);
        out.push_back(expect_packet(context, *element, images.back(), "element " + std::to_string(i) + " of several"));
    }
    // The packets were checked when handed out; this second look comes after all the requests, so
    // a later packet that overwrote an earlier one is noticed. Packet 3 is read after packets 0 to
    // 2 were released, so a release that touches another element's packet shows too.
    for (int i = 0; i < count; ++i) {
        if (!out[i]) continue;
        const std::string problem = check_packet(images[i], copy_block(out[i]));
        context.expect(problem.empty(), "element " + std::to_string(i) + "'s packet, with " + std::to_string(count) +
                                            " out at once: " + problem);
        context.plugin().release_bin_data(&elements[i]->host);
    }
    context.expect(qelt_test_live_blocks() == live_before, "packets of several elements were not all freed");
    context.figure("packets", packets);
    context.figure("out_at_once", count);
}

void check_packet_locales(CheckContext& context) {
    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "C.UTF-8", "de_DE.UTF-8"})
        if (!std::setlocale(LC_ALL, name)) {
            // The locale is process-wide and earlier names in the list have already changed it, so
            // it is put back before the check is skipped.
            std::setlocale(LC_ALL, before.c_str());
            context.skip(std::string("the locale ") + name + " is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)");
        }
    std::setlocale(LC_ALL, before.c_str());

    CheckHost host(context);
    Element* element = host.create();
    if (!element) return;
    const int rounds = context.scaled(100);
    int packets = 0;
    for (int n = 0; n < rounds && context.failures() == 0; ++n) {
        Bytes image = random_image(context, true);
        // The letters go in before reference_save, so the expected record contains them in the
        // form the element should store.
        for (const char* field : {"serial_text1", "serial_text2"}) put_utf8_letter(context, image, field);
        image = reference_save(image);
        host.load(*element, image);
        for (const char* name : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
            // The locale is in force for the request and its comparison alone. It is restored
            // before the null test, so the early return cannot leave it changed.
            std::setlocale(LC_ALL, name);
            OutputPacket* packet = expect_packet(context, *element, image, std::string("in the locale ") + name);
            std::setlocale(LC_ALL, before.c_str());
            if (!packet) return;
            const Bytes block = copy_block(packet);
            context.step(std::string("packet in ") + name, StepKind::packet, hex_of(block.data(), block.size()));
            // Without this release the request in the next locale would be refused, as all three
            // use the same element.
            context.plugin().release_bin_data(&element->host);
            ++packets;
        }
    }
    context.figure("packets", packets);
}
