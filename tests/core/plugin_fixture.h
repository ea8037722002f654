// What every core test needs: the plug-in loaded with dlopen once per test,
// host records for elements, and byte helpers for images and packets.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/record/instance_data.h"
#include <vaxo/qelt.h>
#include "tests/support/host_fixtures.h"
#include "tests/support/plugin_loader.h"

using Bytes = std::vector<uint8_t>;

// Each test gets a copy of its own, loaded at its first call, so that no test
// sees what another one in the same process left in the plug-in's globals.
// Earlier copies stay loaded: an earlier test's objects may still point into them.
inline const PluginExports& plugin() {
    static std::vector<std::unique_ptr<LoadedPlugin>> loaded;
    static const testing::TestInfo* loaded_for = nullptr;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (loaded.empty() || test != loaded_for) {
        const std::string copy = fresh_plugin_copy();
        loaded.push_back(std::make_unique<LoadedPlugin>(copy));
        remove_plugin_copy(copy);
        loaded_for = test;
    }
    if (!loaded.back()->ok()) ADD_FAILURE() << loaded.back()->error();
    return **loaded.back();
}

// A shown host frame for elements that get windows. The panel is reset before
// the frame goes, as a host does, and the frame's deferred deletion is run so
// nothing of it outlives the test.
class HostFrameTest : public testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "host");
        frame_->Show();
    }
    void TearDown() override {
        plugin().reset_gui();
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    wxFrame* frame_ = nullptr;
};

// One element as the host keeps it: the host record (at a fixed address, since
// the panel may point at it) and the plug-in's record created for it. Releases
// an outstanding packet and deletes the element at the end, as a host must.
class HostElement {
public:
    explicit HostElement(wxWindow* parent = nullptr)
        : host_(std::make_unique<HostInstance>(make_host_instance(parent))) {
        create_result_ = plugin().create_instance(host_.get());
    }
    ~HostElement() {
        if (!deleted_) {
            plugin().release_bin_data(host_.get());
            plugin().delete_instance(host_.get());
        }
    }
    HostElement(const HostElement&) = delete;
    HostElement& operator=(const HostElement&) = delete;

    HostInstance* host() { return host_.get(); }
    int32_t create_result() const { return create_result_; }
    // The plug-in's record, read the way only a test may.
    const InstanceData& record() const { return *static_cast<const InstanceData*>(host_->plugin_data); }

    Bytes save() {
        uint32_t length = 0;
        const uint8_t* image = plugin().get_save_data(host_.get(), &length);
        EXPECT_EQ(length, 472u);
        return Bytes(image, image + length);
    }
    int32_t load(const Bytes& image) {
        return plugin().set_loaded_data(host_.get(), static_cast<uint32_t>(image.size()), image.data());
    }
    void delete_now() {
        plugin().delete_instance(host_.get());
        deleted_ = true;
    }

private:
    std::unique_ptr<HostInstance> host_;
    int32_t create_result_ = 0;
    bool deleted_ = false;
};

inline void put_be16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline void put_be32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t get_be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline void put_text(Bytes& b, size_t at, const char* text) { std::memcpy(&b[at], text, std::strlen(text)); }

// A zeroed 472-byte image of the given version, with the length field set.
inline Bytes blank_image(int16_t version = 7) {
    Bytes image(472, 0);
    put_be16(image, 0, static_cast<uint16_t>(version));
    put_be16(image, 2, 472);
    return image;
}
