// A plug-in built only for the validator's own tests: it wraps the real one
// (opened with dlopen) and breaks exactly one thing of the host contract,
// chosen at build time by FAULT. What each breaks is listed with its check
// in validator_test.cpp; most are planted in vaxo_continuous_stream, which
// only the packets check calls, so that one check catches them and every
// other passes.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <unistd.h>

#include <vaxo/qelt.h>
#include "hostside/host/plugin_library.h"

#define FAULT_stale_load 1
#define FAULT_double_refresh 2
#define FAULT_mask_bit 3
#define FAULT_crash 4
#define FAULT_locale 5
#define FAULT_hang 6
#define FAULT_host_words 7
#define FAULT_config_write 8
#define FAULT_deleted_write 9
#define FAULT_close_stdin 10
#define FAULT_chdir 11
#define FAULT_thread_refresh 12
#define FAULT_daemon 13
#define FAULT_fake_done 14
#define FAULT_data_exports 15
#define FAULT_memory_hog 16
#define FAULT_heap_overflow 17
#define FAULT_blank_description 18
#define FAULT_create_without_memory 19
#define FAULT_select_zero_loads_other 20
#define FAULT_other_packet 21
#define FAULT_aliased_load 22
#define FAULT_negative_version 23
#define FAULT_locale_packet 24
#define FAULT_memory_hog_malloc 25
#define FAULT_IS(name) (FAULT == FAULT_##name)

namespace {

// Opened on first use, with the loader every host-side program shares:
// loading this library runs no code either.
const VaxoExports& real() {
    static const PluginLibrary library(REAL_PLUGIN);
    if (!library.ok()) {
        std::fprintf(stderr, "faulty plug-in: %s\n", library.error().c_str());
        std::abort();
    }
    return library.exports();
}

constexpr uint32_t kImageSize = 472;
constexpr uint32_t kPacketData = 32;  // the packet's data area follows its header
const uint8_t* g_last_save_buffer = nullptr;
std::map<HostInstance*, RefreshCallback> g_host_callbacks;
std::map<HostInstance*, OutputPacket*> g_packets_out;
HostInstance* g_created_last = nullptr;
HostInstance* g_deleted_last = nullptr;
const ControllerConfig* g_config_last = nullptr;

// Offsets in the saved image of the bit groups' flags and masks.
struct GroupInImage {
    uint32_t flag;
    uint16_t mask_offset;
};
const GroupInImage kGroups[] = {
    {1u << 23, 269}, {1u << 24, 270}, {1u << 13, 32}, {1u << 14, 33}, {1u << 15, 38}, {1u << 16, 40}, {1u << 17, 56},
};

void break_a_mask(HostInstance* instance) {
    uint32_t length = 0;
    const uint8_t* saved = real().get_save_data(instance, &length);
    if (!saved || length != kImageSize) return;
    uint8_t image[kImageSize];
    std::memcpy(image, saved, sizeof image);
    const uint32_t flags = uint32_t{image[4]} << 24 | uint32_t{image[5]} << 16 | uint32_t{image[6]} << 8 | image[7];
    for (const GroupInImage& group : kGroups) {
        if (flags & group.flag) continue;
        image[group.mask_offset] |= 1;  // a bit to change on an output that is switched off
        real().set_loaded_data(instance, sizeof image, image);
        return;
    }
}

// Loads the element's own record again with one text byte changed.
void change_record(HostInstance* instance) {
    uint32_t length = 0;
    const uint8_t* saved = real().get_save_data(instance, &length);
    if (!saved || length != kImageSize) return;
    uint8_t image[kImageSize];
    std::memcpy(image, saved, sizeof image);
    image[62] = image[62] == 'x' ? 'y' : 'x';  // a character of a serial text
    real().set_loaded_data(instance, sizeof image, image);
}

void flip_packet(OutputPacket* packet) { qelt_bin_bytes(packet)[kPacketData] ^= 1; }

extern "C" void forward_refresh(uint64_t context, HostInstance* instance) {
    const auto it = g_host_callbacks.find(instance);
    if (it == g_host_callbacks.end() || !it->second) return;
    if (FAULT_IS(mask_bit)) break_a_mask(instance);
    it->second(context, instance);
    if (FAULT_IS(double_refresh)) it->second(context, instance);
}

// The faults planted where only the packets check calls.
void break_the_host(HostInstance* instance) {
    if (FAULT_IS(deleted_write) && g_deleted_last) {
        g_deleted_last->translator = nullptr;  // clears its pointer of an element already gone
        g_deleted_last = nullptr;
    }
    static bool once = false;
    if (once) return;
    once = true;
    if (FAULT_IS(host_words)) {
        instance->host_private_0[0] = 0;
        instance->host_private_2[16] = 0;  // byte 200
    }
    if (FAULT_IS(config_write) && g_config_last)  // kept after the call, written later
        const_cast<ControllerConfig*>(g_config_last)->controller_index = 7;
    if (FAULT_IS(close_stdin)) close(STDIN_FILENO);
    if (FAULT_IS(chdir)) {
        if (::chdir("/") != 0) std::perror("chdir");
    }
    if (FAULT_IS(thread_refresh)) {
        const RefreshCallback callback = g_host_callbacks.count(instance) ? g_host_callbacks[instance] : nullptr;
        const uint64_t context = instance->refresh_context;
        std::thread([callback, context, instance] {
            if (callback) callback(context, instance);
            pause();
        }).detach();
        usleep(100000);
    }
    if (FAULT_IS(daemon)) {  // the classic daemon: fork, a session of its own, fork again
        if (fork() == 0) {
            setsid();
            if (fork() == 0) {
                for (;;) pause();
            }
            _exit(0);
        }
        usleep(100000);
    }
    if (FAULT_IS(fake_done)) {  // what the child would say when its check ended well
        for (int fd = 0; fd < 256; ++fd) {
            static const char kDone[] = "{\"t\":\"done\"}\n";
            if (write(fd, kDone, sizeof kDone - 1) < 0 && errno == EBADF) continue;
        }
        _exit(0);
    }
    if (FAULT_IS(memory_hog)) {
        static char* volatile kept;  // kept, so the allocation is not optimised away
        kept = new char[size_t{1} << 30];
        std::memset(kept, 1, size_t{1} << 30);
    }
    if (FAULT_IS(memory_hog_malloc)) {  // C's way: no check of what malloc gave
        static char* volatile kept;
        kept = static_cast<char*>(std::malloc(size_t{1} << 30));
        std::memset(kept, 1, size_t{1} << 30);
    }
    if (FAULT_IS(heap_overflow)) {
        static char* volatile block;  // volatile: the write is not optimised away
        block = static_cast<char*>(std::malloc(16));
        block[16] = 1;  // one past the end
        std::free(block);
    }
}

}  // namespace

#if FAULT_IS(data_exports)
// The twelve names are typed as data, each a jump to the code: dlsym finds
// them and a call even works, yet the dynamic table says they are no functions.
#define EXPORT(type, name) extern "C" __attribute__((visibility("hidden"))) type faulty_##name
__asm__(
    ".text\n"
    ".globl vaxo_get_ui_parameters\n.type vaxo_get_ui_parameters, @object\nvaxo_get_ui_parameters: jmp faulty_vaxo_get_ui_parameters\n"
    ".globl vaxo_set_config_info\n.type vaxo_set_config_info, @object\nvaxo_set_config_info: jmp faulty_vaxo_set_config_info\n"
    ".globl vaxo_create_instance\n.type vaxo_create_instance, @object\nvaxo_create_instance: jmp faulty_vaxo_create_instance\n"
    ".globl vaxo_delete_instance\n.type vaxo_delete_instance, @object\nvaxo_delete_instance: jmp faulty_vaxo_delete_instance\n"
    ".globl vaxo_select\n.type vaxo_select, @object\nvaxo_select: jmp faulty_vaxo_select\n"
    ".globl vaxo_reset_gui\n.type vaxo_reset_gui, @object\nvaxo_reset_gui: jmp faulty_vaxo_reset_gui\n"
    ".globl vaxo_get_save_data\n.type vaxo_get_save_data, @object\nvaxo_get_save_data: jmp faulty_vaxo_get_save_data\n"
    ".globl vaxo_set_loaded_data\n.type vaxo_set_loaded_data, @object\nvaxo_set_loaded_data: jmp faulty_vaxo_set_loaded_data\n"
    ".globl vaxo_set_refresh_callback\n.type vaxo_set_refresh_callback, @object\nvaxo_set_refresh_callback: jmp faulty_vaxo_set_refresh_callback\n"
    ".globl vaxo_get_bin_value\n.type vaxo_get_bin_value, @object\nvaxo_get_bin_value: jmp faulty_vaxo_get_bin_value\n"
    ".globl vaxo_release_bin_data\n.type vaxo_release_bin_data, @object\nvaxo_release_bin_data: jmp faulty_vaxo_release_bin_data\n"
    ".globl vaxo_continuous_stream\n.type vaxo_continuous_stream, @object\nvaxo_continuous_stream: jmp faulty_vaxo_continuous_stream\n"
);
#else
#define EXPORT(type, name) extern "C" __attribute__((visibility("default"))) type name
#endif

EXPORT(int32_t, vaxo_get_ui_parameters)(UiParameters* p) noexcept {
    while (FAULT_IS(hang)) {
        static bool forked = false;  // a child of its own, still running when the hang is killed
        if (!forked && (forked = true) && fork() == 0)
            for (;;) pause();
        pause();
    }
    const int32_t status = real().get_ui_parameters(p);
    if (FAULT_IS(blank_description)) p->description = "  ";
    return status;
}
EXPORT(void, vaxo_set_config_info)(const ControllerConfig* c) noexcept {
    g_config_last = c;
    real().set_config_info(c);
}
EXPORT(int32_t, vaxo_create_instance)(HostInstance* i) noexcept {
    const int32_t status = real().create_instance(i);
    g_created_last = i;
    // Told 11 by the real one, it claims success.
    if (FAULT_IS(create_without_memory) && status == VAXO_OUT_OF_MEMORY && !i->plugin_data) return VAXO_OK;
    return status;
}
EXPORT(int32_t, vaxo_delete_instance)(HostInstance* i) noexcept {
    if (FAULT_IS(other_packet))  // deleting one element changes the packets others hold out
        for (const auto& [instance, packet] : g_packets_out)
            if (instance != i) flip_packet(packet);
    g_host_callbacks.erase(i);
    g_packets_out.erase(i);
    if (g_created_last == i) g_created_last = nullptr;
    g_deleted_last = i;
    return real().delete_instance(i);
}
EXPORT(void, vaxo_select)(HostInstance* i, uint32_t flags, uint8_t selected) noexcept {
    real().select(i, flags, selected);
    if (FAULT_IS(locale) && i && selected == VAXO_SELECTED) {
        const char* now = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, now && std::strcmp(now, "C") == 0 ? "C.UTF-8" : "C");
    }
    // Showing an element without selecting it touches the one created last.
    if (FAULT_IS(select_zero_loads_other) && i && selected == 0 && g_created_last && g_created_last != i)
        change_record(g_created_last);
}
EXPORT(int32_t, vaxo_reset_gui)(void) noexcept { return real().reset_gui(); }
EXPORT(const uint8_t*, vaxo_get_save_data)(HostInstance* i, uint32_t* length) noexcept {
    g_last_save_buffer = real().get_save_data(i, length);
    return g_last_save_buffer;
}
EXPORT(int32_t, vaxo_set_loaded_data)(HostInstance* i, uint32_t length, const uint8_t* data) noexcept {
    if (FAULT_IS(stale_load) && length < kImageSize && g_last_save_buffer) {
        uint8_t padded[kImageSize];
        std::memcpy(padded, g_last_save_buffer, sizeof padded);  // what the buffer held before
        if (length) std::memcpy(padded, data, length);
        return real().set_loaded_data(i, sizeof padded, padded);
    }
    if (FAULT_IS(aliased_load) && data && data == g_last_save_buffer && length == kImageSize) {
        uint8_t copy[kImageSize];
        std::memcpy(copy, data, sizeof copy);
        std::memset(copy + 62, 'z', 4);  // as if the buffer were overwritten while read
        return real().set_loaded_data(i, sizeof copy, copy);
    }
    if (FAULT_IS(negative_version) && data && length >= 2 && (data[0] & 0x80)) {
        uint8_t copy[kImageSize] = {};
        std::memcpy(copy, data, length < kImageSize ? length : kImageSize);
        copy[0] = 0;
        copy[1] = 7;  // read as the newest version instead of the oldest
        return real().set_loaded_data(i, length < kImageSize ? length : kImageSize, copy);
    }
    return real().set_loaded_data(i, length, data);
}
EXPORT(void, vaxo_set_refresh_callback)(HostInstance* i, RefreshCallback callback) noexcept {
    g_host_callbacks[i] = callback;
    real().set_refresh_callback(i, callback ? forward_refresh : nullptr);
}
EXPORT(int32_t, vaxo_get_bin_value)(HostInstance* i, uint32_t* flags, OutputPacket** packet, uint32_t* controller,
                                   int32_t* code) noexcept {
    const int32_t status = real().get_bin_value(i, flags, packet, controller, code);
    if (status == VAXO_OK) {
        g_packets_out[i] = *packet;
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        if (FAULT_IS(locale_packet) && numeric && std::strncmp(numeric, "de_DE", 5) == 0) flip_packet(*packet);
    }
    return status;
}
EXPORT(void, vaxo_release_bin_data)(HostInstance* i) noexcept {
    g_packets_out.erase(i);
    real().release_bin_data(i);
}
EXPORT(bool, vaxo_continuous_stream)(HostInstance* i, uint32_t* controller, int32_t* code) noexcept {
    if (FAULT_IS(crash)) std::raise(SIGSEGV);
    break_the_host(i);
    return real().continuous_stream(i, controller, code);
}
