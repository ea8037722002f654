// Jobs at the disk's speed: a job saved and loaded through the workbench's job
// code against the system calls that move the same bytes, and a job's elements
// closed and made again through the workbench's PluginHost against the plain
// export calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>

#include "bench/bench_support.h"
#include "hostside/formats/job_file.h"
#include "hostside/host/plugin_host.h"

namespace {

constexpr uint32_t kImageSize = 472;

// A version 7 image with its values and texts from `seed`, saved by the
// plug-in, as a job holds it.
std::vector<uint8_t> element_image(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(kImageSize, 0);
    for (size_t i = 4; i < 68; ++i) image[i] = static_cast<uint8_t>(random());
    image[1] = 7, image[2] = 0x01, image[3] = 0xD8;
    const std::string text = seed % 2 ? "Laser on[CR][LF]" : std::string(200, static_cast<char>('a' + seed % 26));
    std::memcpy(&image[68], text.data(), std::min<size_t>(text.size(), 200));
    std::memcpy(&image[271], "[CR][LF]", 8);
    HostInstance host = blank_host_instance();
    plugin().create_instance(&host);
    plugin().set_loaded_data(&host, kImageSize, image.data());
    uint32_t length = 0;
    const uint8_t* saved = plugin().get_save_data(&host, &length);
    std::vector<uint8_t> out(saved, saved + length);
    plugin().delete_instance(&host);
    return out;
}

Job make_job(int count) {
    Job made;
    made.controllers = builtin_controllers();
    for (int i = 0; i < count; ++i)
        made.elements.push_back({"Element " + std::to_string(i + 1), element_image(static_cast<uint32_t>(i))});
    return made;
}

std::string job_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vaxo-bench-" + std::to_string(getpid()) + "-" + name;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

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

// What a save that survives a power cut cannot avoid, with the bare system
// calls: the bytes written to a new file beside the old one, flushed to the
// disk, renamed over the old one, and the folder flushed so the rename lasts.
// The bytes go in pieces of 256 KiB: one write() of tens of megabytes costs
// the kernel more than the same bytes in pieces.
constexpr size_t kPiece = 256 << 10;

BenchBody durable_replace(int count) {
    return [count](benchmark::State& state) {
        const std::string bytes = job_text(make_job(count));
        const std::string path = job_path("raw.job"), temporary = path + ".new";
        const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (auto _ : state) {
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            bool ok = fd >= 0;
            for (size_t at = 0; ok && at < bytes.size(); at += kPiece) {
                const size_t size = std::min(kPiece, bytes.size() - at);
                ok = ::write(fd, bytes.data() + at, size) == static_cast<ssize_t>(size);
            }
            ok = ok && ::fsync(fd) == 0;
            ok = ::close(fd) == 0 && ok && ::rename(temporary.c_str(), path.c_str()) == 0 && ::fsync(folder) == 0;
            if (!ok) state.SkipWithError("cannot write the job's bytes");
        }
        ::close(folder);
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

// The file's bytes into memory with one read() into a buffer of the file's
// size, made and written once before the runs: a buffer made for each run
// costs a page fault per page once the file is megabytes (the C library maps
// allocations that big afresh), which a faster load need not pay.
BenchBody one_read(int count) {
    return [count](benchmark::State& state) {
        const std::string path = job_path("raw.job");
        std::string error;
        save_job(path, make_job(count), error);
        struct stat file = {};
        if (::stat(path.c_str(), &file) != 0) state.SkipWithError("cannot stat the job");
        std::vector<char> bytes(file.st_size);
        for (auto _ : state) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size != file.st_size) {
                state.SkipWithError("cannot open the job");
                break;
            }
            if (::read(fd, bytes.data(), info.st_size) != info.st_size) state.SkipWithError("short read");
            benchmark::DoNotOptimize(bytes.data());
            ::close(fd);
        }
        std::remove(path.c_str());
    };
}

// A job's elements made in the PluginHost, as opening a job makes them.
void make_elements(PluginHost& host, const std::vector<uint8_t>& image, int count) {
    int32_t status = 0;
    for (int i = 0; i < count; ++i)
        host.load(*host.create_element("Element " + std::to_string(i + 1), nullptr, status), image);
}

// Closing: every element deleted, the last first, as the window closes a job.
BenchBody close_job(int count) {
    return [count](benchmark::State& state) {
        const std::vector<uint8_t> image = element_image(1);
        for (auto _ : state) {
            state.PauseTiming();
            auto host = std::make_unique<PluginHost>(plugin(), nullptr);
            make_elements(*host, image, count);
            state.ResumeTiming();
            while (!host->elements().empty()) host->delete_element(host->elements().back().get());
        }
    };
}

BenchBody plain_deletes(int count) {
    return [count](benchmark::State& state) {
        const std::vector<uint8_t> image = element_image(1);
        std::vector<HostInstance> hosts(count);
        for (auto _ : state) {
            state.PauseTiming();
            for (HostInstance& host : hosts) {
                host = blank_host_instance();
                plugin().create_instance(&host);
                plugin().set_loaded_data(&host, kImageSize, image.data());
            }
            state.ResumeTiming();
            for (HostInstance& host : hosts) plugin().delete_instance(&host);
        }
    };
}

// Reopening: the open job's elements closed, the new job's made and loaded.
BenchBody reopen_job(int count) {
    return [count](benchmark::State& state) {
        const std::vector<uint8_t> image = element_image(1);
        PluginHost host(plugin(), nullptr);
        make_elements(host, image, count);
        for (auto _ : state) {
            while (!host.elements().empty()) host.delete_element(host.elements().back().get());
            make_elements(host, image, count);
        }
    };
}

BenchBody plain_reopen(int count) {
    return [count](benchmark::State& state) {
        const std::vector<uint8_t> image = element_image(1);
        std::vector<HostInstance> hosts(count, blank_host_instance());
        for (HostInstance& host : hosts) plugin().create_instance(&host);
        for (auto _ : state) {
            for (HostInstance& host : hosts) plugin().delete_instance(&host);
            for (HostInstance& host : hosts) {
                host = blank_host_instance();
                plugin().create_instance(&host);
                plugin().set_loaded_data(&host, kImageSize, image.data());
            }
        }
        for (HostInstance& host : hosts) plugin().delete_instance(&host);
    };
}

void register_job(int count, int repetitions = 0) {
    const std::string name = "job of " + std::to_string(count) + " elements";
    register_figure(name + ", save", 1.5, job_save(count), durable_replace(count), repetitions);
    register_figure(name + ", load", 3, job_load(count), one_read(count), repetitions);
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    const bool smoke = smoke_run(argc, argv);
    register_job(smoke ? 100 : 1000);
    if (!smoke) {
        register_job(10000);
        register_job(50000, 9);
    }
    const int elements = smoke ? 100 : 100000;
    register_figure("closing a job of " + std::to_string(elements) + " elements", 1.5, close_job(elements),
                    plain_deletes(elements), smoke ? 0 : 9);
    register_figure("reopening a job of " + std::to_string(elements) + " elements", 1.5, reopen_job(elements),
                    plain_reopen(elements), smoke ? 0 : 9);
    return run_benchmarks(argc, argv);
}
