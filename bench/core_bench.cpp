// Save, load and packet through the plug-in's exports, each against the plain
// memory work it cannot avoid; how a packet grows with the elements alive; the
// memory an element takes.
#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>

#include "bench/bench_support.h"
#include <vaxo/qelt.h>

namespace {

constexpr uint32_t kImageSize = 472;
constexpr uint32_t kPacketData = 464;

// Host records at fixed addresses, with the plug-in's records created for them.
class Elements {
public:
    explicit Elements(size_t count) : hosts_(count) {
        for (HostInstance& host : hosts_) {
            host = blank_host_instance();
            plugin().create_instance(&host);
        }
    }
    ~Elements() {
        for (HostInstance& host : hosts_) {
            plugin().release_bin_data(&host);
            plugin().delete_instance(&host);
        }
    }
    HostInstance* at(size_t i) { return &hosts_[i]; }
    size_t size() const { return hosts_.size(); }

private:
    std::vector<HostInstance> hosts_;
};

// A version 7 image with every value field set from `seed` and the given texts.
std::vector<uint8_t> image_with(uint32_t seed, const std::string& text1, const std::string& text2) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(kImageSize, 0);
    for (size_t i = 4; i < 68; ++i) image[i] = static_cast<uint8_t>(random());
    image[0] = 0, image[1] = 7, image[2] = 0x01, image[3] = 0xD8;
    image[42] = image[43] = image[61] = 0;
    std::memcpy(&image[68], text1.data(), std::min<size_t>(text1.size(), 200));
    image[269] = static_cast<uint8_t>(random());
    image[270] = static_cast<uint8_t>(random());
    std::memcpy(&image[271], text2.data(), std::min<size_t>(text2.size(), 200));
    return image;
}

const std::string kShortText = "Laser on[CR][LF]";
const std::string kLongText = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}();
const std::string kMarkerText = [] {
    std::string text;
    while (text.size() < 200) text += "[CR][LF]";
    return text;
}();
// What users type: a letter of the Latin-1 range the panel stores as one byte
// of 0x80 or above, among letters or markers, and brackets of no marker.
const std::string kLongTextWithHighByte = kLongText.substr(0, 100) + "\xE9" + kLongText.substr(101);
const std::string kMarkerTextWithHighByte = kMarkerText.substr(0, 100) + "\xB0" + kMarkerText.substr(101);
const std::string kBracketText(200, '[');

// What any save or load does at the least: the image's 472 bytes copied. The
// C library's memcpy between 64-byte aligned buffers, the size hidden from the
// compiler, is the fastest known copy; a copy the compiler inlines for a size
// it knows measured several times slower.
void image_copy_floor(benchmark::State& state) {
    alignas(64) static uint8_t from[kImageSize], to[kImageSize];
    const std::vector<uint8_t> image = image_with(1, kShortText, kShortText);
    std::memcpy(from, image.data(), kImageSize);
    size_t size = kImageSize;
    for (auto _ : state) {
        benchmark::DoNotOptimize(size);
        std::memcpy(to, from, size);
        benchmark::ClobberMemory();
    }
}

void save(benchmark::State& state) {
    Elements element(1);
    const std::vector<uint8_t> image = image_with(1, kShortText, kShortText);
    plugin().set_loaded_data(element.at(0), kImageSize, image.data());
    uint32_t length = 0;
    const VaxoExports& exports = plugin();  // a host looks its entry points up once
    for (auto _ : state) {
        const uint8_t* saved = exports.get_save_data(element.at(0), &length);
        benchmark::DoNotOptimize(saved);
        benchmark::ClobberMemory();
    }
}

BenchBody load(std::vector<uint8_t> image) {
    return [image](benchmark::State& state) {
        Elements element(1);
        const VaxoExports& exports = plugin();
        for (auto _ : state) {
            benchmark::DoNotOptimize(
                exports.set_loaded_data(element.at(0), static_cast<uint32_t>(image.size()), image.data()));
            benchmark::ClobberMemory();
        }
    };
}

// A version 1 image as old files hold it: 52 bytes, the fields every version has.
std::vector<uint8_t> version1_image() {
    std::vector<uint8_t> image = image_with(3, kShortText, kShortText);
    image.resize(52);
    image[0] = 0, image[1] = 1, image[2] = 0, image[3] = 52;
    return image;
}

// What any packet costs: the block from the data-block library, every byte of
// it written, the block freed.
void block_floor(benchmark::State& state) {
    for (auto _ : state) {
        qelt_bin_data* block = qelt_util_alloc_bin_data(7, 6, 0, kPacketData);
        std::memset(qelt_bin_bytes(block), 0x5A, QELT_BIN_HEADER_SIZE + kPacketData);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        qelt_util_release_bin_data(block);
    }
}

// A packet built and released for each element in turn; `texts` empty keeps
// the template's default texts.
BenchBody packet(size_t alive, const std::string& text) {
    return [alive, text](benchmark::State& state) {
        Elements elements(alive);
        if (!text.empty()) {
            const std::vector<uint8_t> image = image_with(2, text, text);
            for (size_t i = 0; i < alive; ++i) plugin().set_loaded_data(elements.at(i), kImageSize, image.data());
        }
        uint32_t flags = 0, controller = 0;
        int32_t code = 0;
        OutputPacket* out = nullptr;
        size_t next = 0;
        for (auto _ : state) {
            HostInstance* host = elements.at(next);
            if (++next == alive) next = 0;
            if (plugin().get_bin_value(host, &flags, &out, &controller, &code) != VAXO_OK) {
                state.SkipWithError("packet refused");
                break;
            }
            benchmark::DoNotOptimize(out);
            plugin().release_bin_data(host);
        }
    };
}

// Heap bytes in use per element with 10,000 alive, against the heap bytes of a
// bare allocation of the element's saved size.
void memory_per_element(benchmark::State& state) {
    constexpr size_t kCount = 10000;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto elements = std::make_unique<Elements>(kCount);
        const size_t ours = mallinfo2().uordblks - before - sizeof(HostInstance) * kCount;
        elements.reset();
        std::vector<void*> blocks;
        blocks.reserve(kCount);
        const size_t floor_before = mallinfo2().uordblks;
        for (size_t i = 0; i < kCount; ++i) blocks.push_back(std::malloc(kImageSize));
        const size_t floor = mallinfo2().uordblks - floor_before;
        for (void* block : blocks) std::free(block);
        state.counters["ours_bytes"] = static_cast<double>(ours) / kCount;
        state.counters["floor_bytes"] = static_cast<double>(floor) / kCount;
    }
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    // Hosts run in the user's locale; texts go through its multibyte conversion.
    std::setlocale(LC_ALL, "C.UTF-8");

    register_figure("save", 4, save, image_copy_floor);
    register_figure("load, version 7", 5, load(image_with(1, kShortText, kShortText)), image_copy_floor);
    register_figure("load, version 1 (a 52-byte image)", 6, load(version1_image()), image_copy_floor);
    register_figure("packet, default texts (1 element alive)", 2, packet(1, ""), block_floor);
    register_figure("packet, two 200-character texts", 3, packet(1, kLongText), block_floor);
    register_figure("packet, 200 characters with a byte >= 0x80", 3, packet(1, kLongTextWithHighByte), block_floor);
    register_figure("packet, 200 characters of markers", 5, packet(1, kMarkerText), block_floor);
    register_figure("packet, markers with a byte >= 0x80", 5, packet(1, kMarkerTextWithHighByte), block_floor);
    register_figure("packet, 200 x '[' (no marker)", 3, packet(1, kBracketText), block_floor);
    register_figure("packet, 100 elements alive", 0, packet(100, ""), block_floor);
    register_figure("packet, 10000 elements alive", 0, packet(10000, ""), block_floor);
    register_bytes_figure("memory per element", 1.1, memory_per_element);
    return run_benchmarks(argc, argv);
}
