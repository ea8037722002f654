// Save, load and packet through the plug-in's exports, each against the plain
// memory work it cannot avoid; how a packet grows with the elements alive; the
// memory an element takes; a job of 10,000 elements through the workbench's
// job code against reading and writing the same bytes.
#include <malloc.h>
#include <unistd.h>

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
#include "hostside/formats/job_file.h"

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

void memcpy_image(benchmark::State& state) {
    std::vector<uint8_t> from = image_with(1, kShortText, kShortText), to(kImageSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), kImageSize);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void save(benchmark::State& state) {
    Elements element(1);
    const std::vector<uint8_t> image = image_with(1, kShortText, kShortText);
    plugin().set_loaded_data(element.at(0), kImageSize, image.data());
    uint32_t length = 0;
    for (auto _ : state) {
        const uint8_t* saved = plugin().get_save_data(element.at(0), &length);
        benchmark::DoNotOptimize(saved);
        benchmark::ClobberMemory();
    }
}

BenchBody load_of_version(uint8_t version) {
    return [version](benchmark::State& state) {
        Elements element(1);
        std::vector<uint8_t> image = image_with(1, kShortText, kShortText);
        image[1] = version;
        for (auto _ : state) {
            benchmark::DoNotOptimize(plugin().set_loaded_data(element.at(0), kImageSize, image.data()));
            benchmark::ClobberMemory();
        }
    };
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

// A job of `count` elements with their images from the plug-in.
Job make_job(int count) {
        Job made;
        Elements element(1);
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> image = image_with(i, kShortText, i % 2 ? kLongText : kShortText);
            plugin().set_loaded_data(element.at(0), kImageSize, image.data());
            uint32_t length = 0;
            const uint8_t* saved = plugin().get_save_data(element.at(0), &length);
            made.elements.push_back({"Element " + std::to_string(i + 1), std::vector<uint8_t>(saved, saved + length)});
        }
        return made;
}

std::string job_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vaxo-bench-" + std::to_string(getpid()) + "-" + name;
}

std::string read_all(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    char chunk[65536];
    for (size_t n; file && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    if (file) std::fclose(file);
    return bytes;
}

void write_all(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
}

BenchBody job_save(int count) {
    return [count](benchmark::State& state) {
        const Job job = make_job(count);
        const std::string path = job_path("save.job");
        std::string error;
        for (auto _ : state)
            if (!save_job(path, job, error)) state.SkipWithError(error.c_str());
        std::remove(path.c_str());
    };
}

BenchBody job_load(int count) {
    return [count](benchmark::State& state) {
        const std::string path = job_path("load.job");
        std::string error;
        save_job(path, make_job(count), error);
        for (auto _ : state) {
            Job job;
            if (!load_job(path, job, error) || job.elements.size() != static_cast<size_t>(count))
                state.SkipWithError("job not read");
            benchmark::DoNotOptimize(job.elements.data());
        }
        std::remove(path.c_str());
    };
}

// The same bytes the job code writes, written and read whole.
std::string job_bytes(int count) {
    const std::string path = job_path("bytes.job");
    std::string error;
    save_job(path, make_job(count), error);
    std::string bytes = read_all(path);
    std::remove(path.c_str());
    return bytes;
}

BenchBody raw_write(int count) {
    return [count](benchmark::State& state) {
        const std::string bytes = job_bytes(count), path = job_path("raw.job");
        for (auto _ : state) write_all(path, bytes);
        std::remove(path.c_str());
    };
}

BenchBody raw_read(int count) {
    return [count](benchmark::State& state) {
        const std::string path = job_path("raw.job");
        write_all(path, job_bytes(count));
        for (auto _ : state) benchmark::DoNotOptimize(read_all(path).size());
        std::remove(path.c_str());
    };
}

void register_job(int count, int repetitions = 0) {
    const std::string name = "job of " + std::to_string(count) + " elements";
    register_figure(name + ", save", 0, job_save(count), raw_write(count), repetitions);
    register_figure(name + ", load", 0, job_load(count), raw_read(count), repetitions);
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    // Hosts run in the user's locale; texts go through its multibyte conversion.
    std::setlocale(LC_ALL, "C.UTF-8");

    register_figure("save", 4, save, memcpy_image);
    register_figure("load, version 7", 5, load_of_version(7), memcpy_image);
    register_figure("load, version 1", 6, load_of_version(1), memcpy_image);
    register_figure("packet, default texts (1 element alive)", 2, packet(1, ""), block_floor);
    register_figure("packet, two 200-character texts", 3, packet(1, kLongText), block_floor);
    register_figure("packet, 200 characters of markers", 5, packet(1, kMarkerText), block_floor);
    register_figure("packet, 100 elements alive", 0, packet(100, ""), block_floor);
    register_figure("packet, 10000 elements alive", 0, packet(10000, ""), block_floor);
    register_bytes_figure("memory per element", 1.1, memory_per_element);
    // The job code's time grows faster than its bytes: 10,000 elements run once.
    if (smoke_run(argc, argv)) {
        register_job(100);
    } else {
        register_job(1000);
        register_job(10000, 1);
    }
    return run_benchmarks(argc, argv);
}
