// The library and its element type, and elements created, shown, reset and
// deleted in the orders a host may use.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "validator/check_host.h"
#include "validator/checks.h"
#include "validator/export_symbols.h"
#include "validator/host_frame.h"
#include "hostside/host/sanitizers.h"

void check_exports(CheckContext& context) {
    // The runner has resolved every export before the check starts (a
    // library lacking one fails here with their names); nothing else of the
    // library is looked at.
    const VaxoExports& e = context.plugin();
    const void* all[] = {reinterpret_cast<const void*>(e.get_ui_parameters), reinterpret_cast<const void*>(e.set_config_info),
                         reinterpret_cast<const void*>(e.create_instance),   reinterpret_cast<const void*>(e.delete_instance),
                         reinterpret_cast<const void*>(e.select),            reinterpret_cast<const void*>(e.reset_gui),
                         reinterpret_cast<const void*>(e.get_save_data),     reinterpret_cast<const void*>(e.set_loaded_data),
                         reinterpret_cast<const void*>(e.set_refresh_callback), reinterpret_cast<const void*>(e.get_bin_value),
                         reinterpret_cast<const void*>(e.release_bin_data),  reinterpret_cast<const void*>(e.continuous_stream)};
    int resolved = 0;
    for (const void* f : all) resolved += f != nullptr;
    context.expect(resolved == 12, std::to_string(12 - resolved) + " exports are missing");
    // dlsym finds data of these names as well: the file must declare functions.
    for (const std::string& problem : export_symbol_problems(context.library())) context.fail(problem);
    context.figure("exports", resolved);
}

void check_element_type(CheckContext& context) {
    // Every icon stays alive until the end: a freed one's address may come back.
    std::vector<std::unique_ptr<wxBitmap>> seen;
    const int calls = context.scaled(10) + 1;
    for (int n = 0; n < calls; ++n) {
        UiParameters parameters;
        std::memset(static_cast<void*>(parameters.host_private_0), 0, sizeof parameters.host_private_0);
        parameters.large_icon = parameters.small_icon = nullptr;
        context.expect(context.plugin().get_ui_parameters(&parameters) == VAXO_OK, "vaxo_get_ui_parameters did not return 1");
        context.expect(!parameters.name.empty() && !parameters.name.Trim().empty(), "the element type's name is empty");
        context.expect(!parameters.description.empty() && !parameters.description.Trim().empty(),
                       "the element type's description is empty");
        const struct {
            const char* what;
            wxBitmap* icon;
            int size;
        } icons[] = {{"large icon", parameters.large_icon, 25}, {"small icon", parameters.small_icon, 15}};
        for (const auto& icon : icons) {
            if (!context.expect(icon.icon != nullptr, std::string("the ") + icon.what + " is null")) continue;
            context.expect(icon.icon->IsOk(), std::string("the ") + icon.what + " is no valid image");
            context.expect(icon.icon->GetWidth() == icon.size && icon.icon->GetHeight() == icon.size,
                           std::string("the ") + icon.what + " is " + std::to_string(icon.icon->GetWidth()) + " x " +
                               std::to_string(icon.icon->GetHeight()) + ", the host expects " +
                               std::to_string(icon.size) + " x " + std::to_string(icon.size));
            for (const auto& old : seen)
                context.expect(old.get() != icon.icon, std::string("the ") + icon.what + " of call " + std::to_string(n + 1) +
                                                           " is an object handed out before");
            seen.emplace_back(icon.icon);  // the icons passed to the host
        }
        context.step("call " + std::to_string(n), StepKind::text,
                     parameters.name.utf8_string() + "\n" + parameters.description.utf8_string());
    }
    context.figure("calls", calls);
}

void check_failed_create(CheckContext& context) {
#ifdef VAXO_UNDER_ASAN
    context.skip("the sanitizers' allocator does not fail allocations under an address-space limit");
#else
    if (under_valgrind()) context.skip("valgrind's allocator does not fail allocations under an address-space limit");
    CheckHost host(context);
    // Leave the process no memory: cap its address space, then take every
    // free block the allocator has, largest first.
    constexpr size_t kSlots = 1 << 20;
    void* slots_memory = mmap(nullptr, kSlots * sizeof(void*), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slots_memory == MAP_FAILED) context.skip("cannot map the filler table");
    auto** slots = static_cast<void**>(slots_memory);
    size_t taken = 0;
    rlimit old_limit{};
    getrlimit(RLIMIT_AS, &old_limit);
    rlimit tight = old_limit;
    tight.rlim_cur = 0;
    {
        // The address space in use now, from the kernel's own count.
        FILE* status = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (status) {
            if (std::fscanf(status, "%lu", &pages) != 1) pages = 0;
            std::fclose(status);
        }
        if (!pages) context.skip("cannot read /proc/self/statm");
        tight.rlim_cur = pages * 4096ul + (1ul << 20);
    }
    if (setrlimit(RLIMIT_AS, &tight) != 0) context.skip("cannot limit the address space");
    // Running out is the point here, not the run's memory limit.
    const std::new_handler limit_handler = std::set_new_handler(nullptr);
    for (size_t size = size_t{1} << 20; size >= 8 && taken < kSlots;) {
        void* p = std::malloc(size);
        if (p) {
            slots[taken++] = p;
            continue;
        }
        size = size > 2048 ? size / 2 : size - 8;
    }
    HostInstance instance;
    std::memset(&instance, 0, sizeof instance);
    const int32_t status = context.plugin().create_instance(&instance);
    for (size_t i = 0; i < taken; ++i) std::free(slots[i]);
    setrlimit(RLIMIT_AS, &old_limit);
    std::set_new_handler(limit_handler);
    munmap(slots_memory, kSlots * sizeof(void*));

    context.figure("creates_refused", status == VAXO_OUT_OF_MEMORY ? 1 : 0);
    if (status == VAXO_OK) {
        context.fail("vaxo_create_instance returned 1 with no memory left");
    } else {
        context.expect(status == VAXO_OUT_OF_MEMORY, "vaxo_create_instance without memory returned " + std::to_string(status) +
                                         ", expected 11");
        // A record may have been attached before the failure; the host gives it back.
        if (instance.plugin_data) context.plugin().delete_instance(&instance);
    }
    Element* element = host.create();
    if (!element) return;
    const Bytes saved = host.save(*element);
    const Bytes defaults = encode_image(default_image());
    context.expect(saved == defaults, "the create after a failed create does not start from the defaults: " +
                                          first_image_difference(saved, defaults));
    context.step("create after a failed create", StepKind::image, hex_of(saved.data(), saved.size()));
#endif
}
