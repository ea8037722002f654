// Allocation failures inside vaxo_create_instance. This program replaces malloc
// for the whole process (the plug-in's calls and operator new's included), so it
// can make the one allocation of a given size fail; it is not built with the
// sanitizers, which bring a malloc of their own.
#include <atomic>
#include <cstdlib>

#include "core/plugin_fixture.h"
#include "panel/event_handler.h"

extern "C" void* __libc_malloc(size_t size);

namespace {
std::atomic<size_t> g_fail_size{0};
}

extern "C" void* malloc(size_t size) {
    size_t armed = g_fail_size.load(std::memory_order_relaxed);
    if (armed != 0 && size == armed && g_fail_size.compare_exchange_strong(armed, 0)) return nullptr;
    return __libc_malloc(size);
}

namespace {

// The next allocation of exactly `size` bytes fails.
void fail_next_allocation_of(size_t size) { g_fail_size = size; }

TEST(AllocationFailure, ARecordThatCannotBeAllocatedReports11AndLeavesNoRecord) {
    const PluginExports& exports = plugin();  // loaded before anything is armed
    HostInstance host = make_host_instance();
    host.plugin_data = &host;  // whatever the host left there must not survive
    fail_next_allocation_of(sizeof(InstanceData));
    EXPECT_EQ(exports.create_instance(&host), 11);
    EXPECT_EQ(host.plugin_data, nullptr);

    HostElement next;  // a later element is created as usual
    EXPECT_EQ(next.create_result(), 1);
    EXPECT_EQ(next.record().pulse_duration_us, 500000u);
}

TEST(AllocationFailure, APanelControllerThatCannotBeAllocatedReports11AndKeepsTheRecord) {
    const PluginExports& exports = plugin();
    HostInstance host = make_host_instance();
    fail_next_allocation_of(sizeof(EventHandler));
    EXPECT_EQ(exports.create_instance(&host), 11);
    ASSERT_NE(host.plugin_data, nullptr);
    const auto& record = *static_cast<const InstanceData*>(host.plugin_data);
    EXPECT_EQ(record.pulse_duration_us, 500000u);  // initialised before the controller was tried
    EXPECT_STREQ(record.serial_text1, "[CR][LF]");

    HostElement next;  // the controller is created with the next element
    EXPECT_EQ(next.create_result(), 1);
    EXPECT_EQ(exports.delete_instance(&host), 1);
}

}  // namespace
