/*
 * Stands between the host and the plug-in's exports and reports writes to memory that is the
 * host's. guard_exports reserves two arenas of page pairs, installs a SIGSEGV handler and returns
 * a table of wrappers. A wrapper names itself through InCall, swaps the host's record for a copy
 * in a guarded page, calls the real export and copies plugin_data back. A forbidden access faults,
 * on_segv opens the page and notes it, and check_all later reports it, restores the bytes and
 * closes the page. Changes to live records, whose pages are writable, are found by comparison. The
 * shared state sits behind g_guards, which must be set before any wrapper runs.
 */
#include "validator/host_guards.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "hostside/host/checked_copy.h"

namespace {

// A record's fields, for naming the bytes a plug-in wrote.
struct FieldSpan {
    const char* name;
    size_t offset, size, element;  // element: the size of one array entry
};

// The spans follow each other without a gap, from 0 to 1144 here and to 2548 in the next table.
// They are written out by hand, so a change to the record's layout must be repeated here or
// reports will name the wrong field.
const FieldSpan kInstanceFields[] = {
    {"host_private_0", 0, 136, 1},   {"plugin_data", 136, 8, 8},        {"parent_window", 144, 8, 8},
    {"host_private_1", 152, 24, 1},  {"refresh_context", 176, 8, 8},    {"host_private_2", 184, 952, 1},
    {"translator", 1136, 8, 8},
};
const FieldSpan kConfigFields[] = {
    {"host_private_0", 0, 4, 1},     {"config_flags", 4, 1, 1},        {"host_private_1", 5, 8, 1},
    {"controller_index", 13, 1, 1},  {"host_private_2", 14, 2, 1},      {"capability_flags", 16, 4, 4},
    {"host_private_3", 20, 4, 1},    {"occupied_output", 24, 48, 4},    {"occupied_bits", 72, 48, 4},
    {"host_private_4", 120, 2428, 1},
};
const FieldSpan kUiParameterFields[] = {{"host_private_0", 0, 16, 1}};  // from the start of the array

template <size_t N>
std::string field_at(const FieldSpan (&fields)[N], size_t offset) {
    for (const FieldSpan& field : fields)
        if (offset >= field.offset && offset < field.offset + field.size) {
            std::string name = field.name;
            // Only a span of several entries gets an index: offset 30 of a ControllerConfig gives
            // (30 - 24) / 4, so "occupied_output[1]", while plugin_data stays bare.
            if (field.size > field.element) name += "[" + std::to_string((offset - field.offset) / field.element) + "]";
            return name;
        }
    return "?";
}

std::string byte_text(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// "byte 200 (host_private_2[16]) 0xA5 became 0x00, 4 bytes changed (200..203)";
// empty when the two agree outside `skip` (offset, size).
template <size_t N>
std::string changed_bytes(const uint8_t* now, const uint8_t* expected, size_t size, const FieldSpan (&fields)[N],
                          size_t skip_offset = 0, size_t skip_size = 0) {
    // first == size means that no difference has been met yet. The count holds only bytes that
    // differ, so it can be smaller than the range from first to last.
    size_t first = size, last = 0, count = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i >= skip_offset && i < skip_offset + skip_size) continue;
        if (now[i] == expected[i]) continue;
        if (first == size) first = i;
        last = i;
        ++count;
    }
    if (!count) return {};
    std::string out = "byte " + std::to_string(first) + " (" + field_at(fields, first) + ") " + byte_text(expected[first]) +
                      " became " + byte_text(now[first]);
    if (count > 1)
        out += ", " + std::to_string(count) + " bytes changed (" + std::to_string(first) + ".." + std::to_string(last) + ")";
    return out;
}

// The factor is odd, so 256 neighbouring bytes all get different values: 0xA5, 0x98, 0xDF and so
// on, starting over at index 256. new_shadow, compare_live and judge_faults must count the index
// from the start of the page alike.
uint8_t pattern(size_t index) { return static_cast<uint8_t>(0xA5 ^ (index * 0x3D)); }

// The host fields of a HostInstance a host may set between calls, and the
// one the plug-in writes.
constexpr size_t kPluginDataOffset = offsetof(HostInstance, plugin_data);
constexpr size_t kPluginDataSize = sizeof(void*);

// A slot is free, live (used) or retired (used and deleted). used is not cleared again, so the
// signal handler still knows a retired page as one of the host's records.
struct InstanceSlot {
    HostInstance* host = nullptr;      // the host's own record
    HostInstance expected;             // what the copy must hold, plugin_data aside
    RefreshCallback callback = nullptr;
    bool used = false, deleted = false;
};

struct ConfigSlot {
    ControllerConfig expected;
};

// With 4096-byte pages this reserves 16384 x 2 x 4096 bytes, or 128 MiB, of address space; memory
// is taken only for pages that get written.
constexpr size_t kInstanceSlots = 16384;
constexpr size_t kConfigSlots = 512;
// The handler notes faults in fixed arrays, since a signal handler must not allocate. An opened
// page does not fault again until it is closed, so this bounds the pages opened between two
// judgements.
constexpr size_t kFaultsKept = 64;

struct Guards {
    VaxoExports real, guarded;
    GuardReport report;
    pthread_t gui_thread;
    size_t page = 4096;
    char* instances = nullptr;  // kInstanceSlots x (record page, inaccessible page)
    char* configs = nullptr;    // kConfigSlots x (read-only page, inaccessible page)
    std::vector<InstanceSlot> instance_slots;
    std::vector<size_t> live;   // used, not deleted
    size_t next_instance = 0;
    std::vector<ConfigSlot> config_slots;
    const char* current = nullptr;  // the export running now
    // Each kind of misuse of the refresh callback is reported once, however often the plug-in
    // repeats it.
    bool told_off_thread = false, told_foreign = false, told_deleted = false, told_context = false;
    struct sigaction previous {};
};

Guards* g_guards = nullptr;

// Pages the signal handler opened, to be judged and closed after the call.
char* volatile g_faulted[kFaultsKept];
char* volatile g_fault_address[kFaultsKept];  // the byte the faulting access touched
volatile sig_atomic_t g_fault_count = 0;

// A slot takes two pages, the record's and then the inaccessible one: slot 3 starts at 3 x 2 x
// 4096 = 24576.
char* slot_page(char* arena, size_t slot) { return arena + slot * 2 * g_guards->page; }
HostInstance* shadow_of(size_t slot) {
    // The record is pushed against the end of its page, so the first byte past it already lies in
    // the inaccessible page. A record of 1144 bytes in a 4096-byte page starts at 2952, and the
    // bytes below are guard bytes.
    return reinterpret_cast<HostInstance*>(slot_page(g_guards->instances, slot) + g_guards->page - sizeof(HostInstance));
}
ControllerConfig* config_of(size_t slot) {
    return reinterpret_cast<ControllerConfig*>(slot_page(g_guards->configs, slot) + g_guards->page -
                                               sizeof(ControllerConfig));
}

bool in_arena(const char* address, const char* arena, size_t slots) {
    return arena && address >= arena && address < arena + slots * 2 * g_guards->page;
}

// A write into a read-only guard page, or any touch of an inaccessible one:
// the page opens so the plug-in goes on, and the call's end judges it.
void on_segv(int signal, siginfo_t* info, void* context) {
    end_copy_on_its_fault(info);  // the host reading where the plug-in pointed: the copy fails
    char* address = static_cast<char*>(info->si_addr);
    Guards* guards = g_guards;
    (void)signal;
    (void)context;
    // A signal sent rather than a fault does not come again by itself on
    // return: it is raised again for the handler before.
    const bool sent = info->si_code <= 0;
    if (!guards) {
        // Without guards the default action is put back. After a real fault the instruction runs
        // again on return and meets that action.
        std::signal(SIGSEGV, SIG_DFL);
        if (sent) raise(SIGSEGV);
        return;
    }
    // Rounded down to the page start, as mprotect demands; judge_faults also compares this value
    // with the slot's page.
    char* page = address - (reinterpret_cast<uintptr_t>(address) % guards->page);
    bool ours = !sent && in_arena(address, guards->configs, kConfigSlots);
    if (!sent && in_arena(address, guards->instances, kInstanceSlots)) {
        const size_t slot = static_cast<size_t>(address - guards->instances) / (2 * guards->page);
        ours = guards->instance_slots[slot].used;  // an unused slot is no record of the host's
    }
    if (!ours || g_fault_count >= static_cast<sig_atomic_t>(kFaultsKept)) {
        // Not a guard: the fault is what it is, for whoever handled it before.
        sigaction(SIGSEGV, &guards->previous, nullptr);
        if (sent) raise(SIGSEGV);
        return;
    }
    g_faulted[g_fault_count] = page;
    g_fault_address[g_fault_count] = address;
    g_fault_count = g_fault_count + 1;
    // After the return the faulting instruction runs again and now succeeds. Further accesses to
    // this page go unnoticed until judge_faults closes it, so one entry stands for all of them.
    mprotect(page, guards->page, PROT_READ | PROT_WRITE);
}

// A write that left the bytes as they were is still a write: named by the
// byte it went to.
template <size_t N>
std::string touched_without_change(const char* address, const char* record, size_t size, const FieldSpan (&fields)[N]) {
    // The address is that of the first access that faulted, the only one the handler saw.
    if (address < record) return "the guard bytes before it";
    const size_t offset = static_cast<size_t>(address - record);
    if (offset >= size) return "past its end";
    return "byte " + std::to_string(offset) + " (" + field_at(fields, offset) + "), with the value it held";
}

// While an export runs its name is used; between calls the caller's own description stands in.
std::string during(const char* where) {
    return g_guards->current ? g_guards->current : where;
}

void judge_faults(const char* where) {
    Guards& g = *g_guards;
    const size_t page = g.page;
    for (sig_atomic_t n = 0; n < g_fault_count; ++n) {
        char* faulted = g_faulted[n];
        char* address = g_fault_address[n];
        // The first page of a pair faults only on a write, as a retired record and a config stay
        // readable. The second faults on reads too, which is why its report says "reached" and not
        // "wrote".
        if (in_arena(faulted, g.instances, kInstanceSlots)) {
            const size_t offset = static_cast<size_t>(faulted - g.instances);
            const size_t slot = offset / (2 * page);
            char* record_page = slot_page(g.instances, slot);
            if (faulted == record_page) {  // a deleted record's page
                InstanceSlot& s = g.instance_slots[slot];
                // Unlike for a live record, plugin_data is compared as well: once the element is
                // deleted, no byte of it may change.
                const std::string change =
                    changed_bytes(reinterpret_cast<uint8_t*>(shadow_of(slot)), reinterpret_cast<uint8_t*>(&s.expected),
                                  sizeof(HostInstance), kInstanceFields);
                g.report(during(where) + " wrote into a deleted HostInstance: " +
                         (change.empty() ? touched_without_change(address, reinterpret_cast<char*>(shadow_of(slot)),
                                                                  sizeof(HostInstance), kInstanceFields)
                                         : change));
                // The bytes are put back while the page is still writable; after the mprotect
                // below, this copy would itself fault. Restoring them also keeps the next
                // judgement from reporting the same change again.
                std::memcpy(static_cast<void*>(shadow_of(slot)), &s.expected, sizeof(HostInstance));
                for (size_t i = 0; i < page - sizeof(HostInstance); ++i) record_page[i] = static_cast<char>(pattern(i));
                mprotect(record_page, page, PROT_READ);
            } else {
                g.report(during(where) + " reached past the end of a HostInstance (" + std::to_string(sizeof(HostInstance)) +
                         " bytes)");
                // Cleared before it is closed, so that nothing the plug-in left there is found
                // when the page opens again.
                std::memset(faulted, 0, page);
                mprotect(faulted, page, PROT_NONE);
            }
        } else {
            const size_t slot = static_cast<size_t>(faulted - g.configs) / (2 * page);
            char* config_page = slot_page(g.configs, slot);
            if (faulted == config_page) {
                const std::string change =
                    changed_bytes(reinterpret_cast<uint8_t*>(config_of(slot)),
                                  reinterpret_cast<uint8_t*>(&g.config_slots[slot].expected), sizeof(ControllerConfig),
                                  kConfigFields);
                g.report(during(where) + " wrote into the ControllerConfig it was handed as const: " +
                         (change.empty() ? touched_without_change(address, reinterpret_cast<char*>(config_of(slot)),
                                                                  sizeof(ControllerConfig), kConfigFields)
                                         : change));
                std::memcpy(static_cast<void*>(config_of(slot)), &g.config_slots[slot].expected, sizeof(ControllerConfig));
                mprotect(config_page, page, PROT_READ);
            } else {
                g.report(during(where) + " reached past the end of a ControllerConfig (" +
                         std::to_string(sizeof(ControllerConfig)) + " bytes)");
                std::memset(faulted, 0, page);
                mprotect(faulted, page, PROT_NONE);
            }
        }
    }
    g_fault_count = 0;
}

// Live records: the copy against what the host left there, and the guard
// bytes before it; a change is reported and undone.
void compare_live(const char* where) {
    Guards& g = *g_guards;
    for (size_t slot : g.live) {
        InstanceSlot& s = g.instance_slots[slot];
        auto* now = reinterpret_cast<uint8_t*>(shadow_of(slot));
        // plugin_data is left out of the comparison because the plug-in may write it at any time.
        const std::string change = changed_bytes(now, reinterpret_cast<uint8_t*>(&s.expected), sizeof(HostInstance),
                                                 kInstanceFields, kPluginDataOffset, kPluginDataSize);
        if (!change.empty()) {
            g.report(during(where) + " wrote the host's part of a HostInstance: " + change);
            // The whole record is restored from expected, whose plugin_data may be out of date, so
            // the plug-in's current pointer is saved and put back.
            void* plugin_data = shadow_of(slot)->plugin_data;
            std::memcpy(now, &s.expected, sizeof(HostInstance));
            shadow_of(slot)->plugin_data = plugin_data;
        }
        char* record_page = slot_page(g.instances, slot);
        const size_t before = g.page - sizeof(HostInstance);
        for (size_t i = 0; i < before; ++i) {
            if (static_cast<uint8_t>(record_page[i]) == pattern(i)) continue;
            // The scan runs upwards, so the lowest changed byte gives the greatest distance: with
            // 2952 guard bytes, a change at index 2948 reads as 4 bytes or fewer. The whole
            // pattern is then restored, and one report covers the record.
            g.report(during(where) + " wrote " + std::to_string(before - i) +
                     " bytes or fewer before a HostInstance (a guard byte changed)");
            for (size_t k = 0; k < before; ++k) record_page[k] = static_cast<char>(pattern(k));
            break;
        }
    }
}

void check_all(const char* where) {
    judge_faults(where);
    compare_live(where);
}

// Sets the export's name for what the guards find while it runs.
struct InCall {
    // Calls can nest, as when the host's refresh callback calls another export. The outer name is
    // kept and comes back only after the inner call's findings are reported under its own name.
    explicit InCall(const char* name) : outer(g_guards->current) { g_guards->current = name; }
    ~InCall() {
        check_all(g_guards->current);
        g_guards->current = outer;
    }
    const char* outer;
};

// Finds the slot by the host's own pointer, newest entries first. There is at most one live slot
// per record, since new_shadow retires an earlier one. Null and unknown pointers give nullptr.
InstanceSlot* live_slot_of_host(HostInstance* host) {
    if (!host) return nullptr;
    for (auto it = g_guards->live.rbegin(); it != g_guards->live.rend(); ++it)
        if (g_guards->instance_slots[*it].host == host) return &g_guards->instance_slots[*it];
    return nullptr;
}

// The slot must be an element of instance_slots itself; the index of a copy would mean nothing.
size_t slot_index(const InstanceSlot& slot) { return static_cast<size_t>(&slot - g_guards->instance_slots.data()); }

// The host may set its own fields between calls (a new parent window): the
// copy follows, and so does what it must hold.
HostInstance* to_plugin(HostInstance* host) {
    InstanceSlot* slot = live_slot_of_host(host);
    // A record without a live slot goes to the plug-in as it is, null included.
    if (!slot) return host;
    HostInstance* shadow = shadow_of(slot_index(*slot));
    // Both the copy and the expected state take the new values; if only the copy did, compare_live
    // would blame the plug-in for the host's change. plugin_data is not taken over, as the copy
    // already holds what the plug-in wrote.
    for (HostInstance* record : {shadow, &slot->expected}) {
        record->parent_window = host->parent_window;
        record->refresh_context = host->refresh_context;
        record->translator = host->translator;
    }
    return shadow;
}

// The plug-in sees only the copy, so without this step the host would not find the plugin_data it
// set.
void back_to_host(HostInstance* host) {
    if (InstanceSlot* slot = live_slot_of_host(host)) host->plugin_data = shadow_of(slot_index(*slot))->plugin_data;
}

void retire(size_t slot) {
    Guards& g = *g_guards;
    InstanceSlot& s = g.instance_slots[slot];
    // Takes the record as it is now, plugin_data included, as the state any later write is
    // measured against. Pending changes must have been checked before, or they would become part
    // of what is expected.
    std::memcpy(static_cast<void*>(&s.expected), shadow_of(slot), sizeof(HostInstance));
    s.deleted = true;
    for (size_t i = 0; i < g.live.size(); ++i)
        if (g.live[i] == slot) {
            // The last entry fills the gap, so removal moves nothing else but does not keep the
            // list in order of creation.
            g.live[i] = g.live.back();
            g.live.pop_back();
            break;
        }
    mprotect(slot_page(g.instances, slot), g.page, PROT_READ);
}

// A fresh copy of `host` in a slot of its own: the host's fields, the
// private bytes and the guard bytes in a pattern, so that a write of zero
// shows as well as any other.
HostInstance* new_shadow(HostInstance* host) {
    Guards& g = *g_guards;
    if (InstanceSlot* old = live_slot_of_host(host)) retire(slot_index(*old));  // the host reused its record
    size_t slot = g.next_instance;
    // The search goes on from the slot after the last one given out, passing over live ones. A
    // retired slot is thus reused only when the ring comes round to it, and late writes to it are
    // caught for as long as possible.
    for (size_t tries = 0; tries < kInstanceSlots && g.instance_slots[slot].used && !g.instance_slots[slot].deleted; ++tries)
        slot = (slot + 1) % kInstanceSlots;
    g.next_instance = (slot + 1) % kInstanceSlots;
    char* page = slot_page(g.instances, slot);
    // If the page cannot be opened, the plug-in gets the host's own record. No slot is entered, so
    // later calls pass that record through as well.
    if (mprotect(page, g.page, PROT_READ | PROT_WRITE) != 0) return host;
    for (size_t i = 0; i < g.page; ++i) page[i] = static_cast<char>(pattern(i));
    HostInstance* shadow = shadow_of(slot);
    shadow->plugin_data = host->plugin_data;
    shadow->parent_window = host->parent_window;
    shadow->refresh_context = host->refresh_context;
    shadow->translator = host->translator;
    InstanceSlot& s = g.instance_slots[slot];
    s.host = host;
    // A reused slot must not keep the callback of the element that had it before.
    s.callback = nullptr;
    s.used = true;
    s.deleted = false;
    // Taken after the fields are set, so the copy and the expected state start out equal.
    std::memcpy(static_cast<void*>(&s.expected), shadow, sizeof(HostInstance));
    g.live.push_back(slot);
    return shadow;
}

// The refresh callback as the plug-in calls it: on the GUI thread, for a live
// element, with the element's own context; then the host's.
extern "C" void guarded_refresh(uint64_t context, HostInstance* instance) {
    Guards& g = *g_guards;
    // This comes first, so a call from another thread neither searches the slots nor reaches the
    // host's callback.
    if (!pthread_equal(pthread_self(), g.gui_thread)) {
        if (!g.told_off_thread) g.report("the refresh callback was called on a thread of the plug-in's, not the host's GUI thread");
        g.told_off_thread = true;
        return;
    }
    const char* address = reinterpret_cast<const char*>(instance);
    const bool ours = in_arena(address, g.instances, kInstanceSlots);
    const size_t slot = ours ? static_cast<size_t>(address - g.instances) / (2 * g.page) : 0;
    // A pointer into the arena is not enough: it must be the exact start of a record in a slot
    // that has been given out.
    if (!ours || shadow_of(slot) != instance || !g.instance_slots[slot].used) {
        if (!g.told_foreign) g.report("the refresh callback was handed a HostInstance the host never gave the plug-in");
        g.told_foreign = true;
        return;
    }
    InstanceSlot& s = g.instance_slots[slot];
    if (s.deleted) {
        if (!g.told_deleted) g.report("the refresh callback was called for a deleted element");
        g.told_deleted = true;
        return;
    }
    // A wrong context is reported but does not stop the call; the host's callback still gets the
    // value the plug-in passed.
    if (context != s.expected.refresh_context && !g.told_context) {
        g.report("the refresh callback's context is not the element's refresh_context");
        g.told_context = true;
    }
    check_all("the refresh callback");
    // The plug-in knows only the copy's address, so the host gets its own record back in place of
    // it.
    if (s.callback) s.callback(context, s.host);
}

int32_t guarded_get_ui_parameters(UiParameters* parameters) {
    InCall call("vaxo_get_ui_parameters");
    uint8_t expected[sizeof parameters->host_private_0];
    // This record stays in the host's memory, so its private bytes are guarded by a pattern alone.
    // They are compared after the call and then set to zero, whatever they held before.
    if (parameters)
        for (size_t i = 0; i < sizeof expected; ++i) parameters->host_private_0[i] = expected[i] = pattern(i);
    const int32_t status = g_guards->real.get_ui_parameters(parameters);
    if (parameters) {
        const std::string change = changed_bytes(parameters->host_private_0, expected, sizeof expected, kUiParameterFields);
        if (!change.empty()) g_guards->report("vaxo_get_ui_parameters wrote the host's words of UiParameters: " + change);
        std::memset(parameters->host_private_0, 0, sizeof expected);
    }
    return status;
}

void guarded_set_config_info(const ControllerConfig* config) {
    InCall call("vaxo_set_config_info");
    if (!config) return g_guards->real.set_config_info(nullptr);
    Guards& g = *g_guards;
    size_t slot = 0;
    // A config with the same bytes gets its earlier slot and address again. Handed A, B and A, the
    // plug-in sees slots 0, 1 and 0, and the third call writes no page.
    for (; slot < g.config_slots.size(); ++slot)
        if (std::memcmp(&g.config_slots[slot].expected, config, sizeof *config) == 0) break;
    if (slot == g.config_slots.size()) {
        // Slots are not given back, so a pointer the plug-in kept stays readable after the call.
        // Once all 512 are taken, each new config overwrites slot 511, and a kept pointer to that
        // one shows the new contents.
        if (slot == kConfigSlots) slot = g.config_slots.size() - 1;  // the last slot serves from here on
        else g.config_slots.emplace_back();
        char* page = slot_page(g.configs, slot);
        mprotect(page, g.page, PROT_READ | PROT_WRITE);
        std::memcpy(static_cast<void*>(config_of(slot)), config, sizeof *config);
        std::memcpy(static_cast<void*>(&g.config_slots[slot].expected), config, sizeof *config);
        mprotect(page, g.page, PROT_READ);
    }
    g.real.set_config_info(config_of(slot));
}

int32_t guarded_create_instance(HostInstance* host) {
    InCall call("vaxo_create_instance");
    if (!host) return g_guards->real.create_instance(nullptr);
    // The status plays no part in the bookkeeping: the copy is live even after a failed create,
    // until the record is deleted or used for another create.
    const int32_t status = g_guards->real.create_instance(new_shadow(host));
    back_to_host(host);
    return status;
}

int32_t guarded_delete_instance(HostInstance* host) {
    int32_t status;
    {
        // The inner block ends the InCall, and with it the checks, before the record is retired.
        // In the other order, retire would take whatever the plug-in wrote during the delete as
        // the expected state.
        InCall call("vaxo_delete_instance");
        status = g_guards->real.delete_instance(to_plugin(host));
        back_to_host(host);
    }
    if (InstanceSlot* slot = live_slot_of_host(host)) retire(slot_index(*slot));
    return status;
}

void guarded_select(HostInstance* host, uint32_t flags, uint8_t selected) {
    InCall call("vaxo_select");
    g_guards->real.select(to_plugin(host), flags, selected);
    back_to_host(host);
}

int32_t guarded_reset_gui() {
    InCall call("vaxo_reset_gui");
    return g_guards->real.reset_gui();
}

const uint8_t* guarded_get_save_data(HostInstance* host, uint32_t* length) {
    InCall call("vaxo_get_save_data");
    const uint8_t* data = g_guards->real.get_save_data(to_plugin(host), length);
    back_to_host(host);
    return data;
}

int32_t guarded_set_loaded_data(HostInstance* host, uint32_t length, const uint8_t* data) {
    InCall call("vaxo_set_loaded_data");
    const int32_t status = g_guards->real.set_loaded_data(to_plugin(host), length, data);
    back_to_host(host);
    return status;
}

void guarded_set_refresh_callback(HostInstance* host, RefreshCallback callback) {
    InCall call("vaxo_set_refresh_callback");
    InstanceSlot* slot = live_slot_of_host(host);
    // Stored before the real call, since the plug-in may call back from inside it and
    // guarded_refresh would then find no callback. A null callback goes through as null, so the
    // plug-in sees it being removed, and an unknown record keeps the host's own callback.
    if (slot) slot->callback = callback;
    g_guards->real.set_refresh_callback(to_plugin(host), slot && callback ? guarded_refresh : callback);
    back_to_host(host);
}

int32_t guarded_get_bin_value(HostInstance* host, uint32_t* flags, OutputPacket** packet, uint32_t* controller,
                              int32_t* code) {
    InCall call("vaxo_get_bin_value");
    const int32_t status = g_guards->real.get_bin_value(to_plugin(host), flags, packet, controller, code);
    back_to_host(host);
    return status;
}

void guarded_release_bin_data(HostInstance* host) {
    InCall call("vaxo_release_bin_data");
    g_guards->real.release_bin_data(to_plugin(host));
    back_to_host(host);
}

bool guarded_continuous_stream(HostInstance* host, uint32_t* controller, int32_t* code) {
    InCall call("vaxo_continuous_stream");
    const bool streamed = g_guards->real.continuous_stream(to_plugin(host), controller, code);
    back_to_host(host);
    return streamed;
}

char* map_arena(size_t slots, size_t page) {
    // Everything starts inaccessible, and single record pages are opened as they are needed.
    // MAP_NORESERVE keeps the large, mostly untouched range from being charged against swap.
    void* arena = mmap(nullptr, slots * 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return arena == MAP_FAILED ? nullptr : static_cast<char*>(arena);
}

}  // namespace

const VaxoExports& guard_exports(const VaxoExports& real, GuardReport report) {
    // There is one set of guards per process, and the returned table lives in it, so the reference
    // stays valid until the process ends.
    static Guards guards;
    g_guards = &guards;
    guards.real = real;
    guards.report = std::move(report);
    // The calling thread is taken for the GUI thread, so this must be called there;
    // guarded_refresh turns away calls from any other.
    guards.gui_thread = pthread_self();
    guards.page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    guards.instances = map_arena(kInstanceSlots, guards.page);
    guards.configs = map_arena(kConfigSlots, guards.page);
    if (!guards.instances || !guards.configs) {
        guards.report("cannot map the pages that guard the host's records");
        // With g_guards null, check_guards does nothing, and the host works with the real exports.
        g_guards = nullptr;
        return real;
    }
    // Reserved now: no call may allocate, not even under a check's memory squeeze.
    guards.instance_slots.resize(kInstanceSlots);
    guards.live.reserve(kInstanceSlots);
    guards.config_slots.reserve(kConfigSlots);
    struct sigaction action {};
    action.sa_sigaction = on_segv;
    // SA_SIGINFO supplies the address and code that on_segv decides by. SA_NODEFER leaves SIGSEGV
    // unblocked inside the handler, so a signal raised there is delivered at once and not held
    // back until it returns.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // Installed after the slots are sized, because the handler indexes instance_slots. The earlier
    // handler is kept for faults that are not the guards' own.
    sigaction(SIGSEGV, &action, &guards.previous);

    VaxoExports& e = guards.guarded;
    // Lambdas without captures convert to the plain function pointers the table holds, and reach
    // the state through g_guards. Being noexcept, they end the process if an exception comes out
    // of the plug-in.
    e.get_ui_parameters = [](UiParameters* p) noexcept { return guarded_get_ui_parameters(p); };
    e.set_config_info = [](const ControllerConfig* c) noexcept { guarded_set_config_info(c); };
    e.create_instance = [](HostInstance* i) noexcept { return guarded_create_instance(i); };
    e.delete_instance = [](HostInstance* i) noexcept { return guarded_delete_instance(i); };
    e.select = [](HostInstance* i, uint32_t f, uint8_t s) noexcept { guarded_select(i, f, s); };
    e.reset_gui = []() noexcept { return guarded_reset_gui(); };
    e.get_save_data = [](HostInstance* i, uint32_t* l) noexcept { return guarded_get_save_data(i, l); };
    e.set_loaded_data = [](HostInstance* i, uint32_t l, const uint8_t* d) noexcept { return guarded_set_loaded_data(i, l, d); };
    e.set_refresh_callback = [](HostInstance* i, RefreshCallback c) noexcept { guarded_set_refresh_callback(i, c); };
    e.get_bin_value = [](HostInstance* i, uint32_t* f, OutputPacket** p, uint32_t* c, int32_t* k) noexcept {
        return guarded_get_bin_value(i, f, p, c, k);
    };
    e.release_bin_data = [](HostInstance* i) noexcept { guarded_release_bin_data(i); };
    e.continuous_stream = [](HostInstance* i, uint32_t* c, int32_t* k) noexcept { return guarded_continuous_stream(i, c, k); };
    return guards.guarded;
}

void check_guards(const std::string& where) {
    if (!g_guards) return;
    // Finds what was written between calls, when no export is running and the given text names the
    // moment.
    check_all(where.c_str());
}
