// vaxo_get_ui_parameters: the element type's texts, its two host words and the
// two icons, pixel by pixel as the element type describes them.
#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "tests/core/plugin_fixture.h"

namespace {

// A failure message prints the wanted pixel as its number: 0 clear, 1 dark, 2 light.
enum class Pixel { clear, dark, light };

struct Rect {
    int top, bottom, left, right;  // inclusive
};

// The picture: a dark box open on its right, a shaft, and a head narrowing by
// one row each side per column; each head row ends in a light pixel.
struct IconPicture {
    int size;
    std::vector<Rect> dark;
    int head_top, head_bottom, head_column;  // the head's widest column
    std::vector<Rect> light;                 // light pixels besides the head's edge
};

// Paints in layers, later ones overwriting earlier ones: the dark rectangles, the head, the head's
// light edge, then the other light pixels. The grid is indexed by row first.
std::vector<std::vector<Pixel>> draw(const IconPicture& p) {
    std::vector<std::vector<Pixel>> grid(p.size, std::vector<Pixel>(p.size, Pixel::clear));
    auto fill = [&](const Rect& r, Pixel what) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) grid[y][x] = what;
    };
    for (const Rect& r : p.dark) fill(r, Pixel::dark);
    // Each step goes one column right and loses a row at both ends until the rows meet. In kLarge,
    // k = 0 fills rows 8 to 16 of column 19, and k = 4 only row 12 of column 23.
    for (int k = 0; p.head_top + k <= p.head_bottom - k; ++k)
        fill({p.head_top + k, p.head_bottom - k, p.head_column + k, p.head_column + k}, Pixel::dark);
    for (int y = p.head_top; y <= p.head_bottom; ++y) {
        // The head has put a dark pixel in each of these rows, so the scan from the right ends.
        // The tip must stay left of the last column, or x + 1 leaves the grid: kLarge has its tip
        // at 23 and the light pixel at 24.
        int x = p.size - 1;
        while (grid[y][x] != Pixel::dark) --x;
        grid[y][x + 1] = Pixel::light;
    }
    for (const Rect& r : p.light) fill(r, Pixel::light);
    return grid;
}

const IconPicture kLarge{25,
                         {{0, 2, 0, 18}, {22, 24, 0, 18}, {0, 24, 0, 2}, {3, 6, 16, 18}, {18, 21, 16, 18},
                          {11, 13, 10, 18}},
                         8, 16, 19, {}};
// The shaft in row 7 runs on to the head's tip at column 13; the light rows beside it stop at
// column 10, just before the head.
const IconPicture kSmall{15,
                         {{0, 1, 0, 9}, {13, 14, 0, 9}, {0, 14, 0, 1}, {2, 4, 8, 9}, {10, 12, 8, 9},
                          {7, 7, 6, 13}},
                         5, 9, 11, {{6, 6, 6, 10}, {8, 8, 6, 10}}};

// The size is asserted before the loops, so that no pixel is read outside the image or the drawn
// grid. A clear pixel is judged by transparency alone, whatever colour it holds.
void expect_icon(const wxBitmap* bitmap, const IconPicture& picture) {
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(bitmap->IsOk());
    const wxImage image = bitmap->ConvertToImage();
    ASSERT_EQ(image.GetWidth(), picture.size);
    ASSERT_EQ(image.GetHeight(), picture.size);
    const auto want = draw(picture);
    int wrong = 0;
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            const bool clear = image.IsTransparent(x, y);
            const unsigned rgb = image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y);
            const bool ok = want[y][x] == Pixel::clear ? clear
                            : want[y][x] == Pixel::dark ? !clear && rgb == 0x0000B5
                                                        : !clear && rgb == 0xB0B0FF;
            if (!ok && ++wrong <= 10)
                ADD_FAILURE() << "pixel row " << y << " column " << x << " want " << static_cast<int>(want[y][x])
                              << ", got " << (clear ? "clear" : "colour ") << std::hex << rgb;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The caller owns both bitmaps, so the destructor deletes them however the test ends.
struct ReportedUi {
    UiParameters parameters{};
    int32_t result = 0;
    ReportedUi() { result = plugin().get_ui_parameters(&parameters); }
    ~ReportedUi() {
        delete parameters.large_icon;
        delete parameters.small_icon;
    }
};

TEST(UiParameters, NameDescriptionAndHostWords) {
    ReportedUi ui;
    EXPECT_EQ(ui.result, 1);
    EXPECT_EQ(ui.parameters.name, wxString("Custom Output"));
    EXPECT_EQ(ui.parameters.description, wxString("Set output data at the scanner controller"));
    EXPECT_EQ(ui.parameters.element_flags, VAXO_ELEMENT_FLAGS);
    EXPECT_EQ(ui.parameters.element_group, VAXO_ELEMENT_GROUP);
}

TEST(UiParameters, LeavesTheHostsReservedBytesAlone) {
    UiParameters parameters{};
    // Nonzero, so that clearing the bytes would show too. The fill has to precede the call, which
    // ReportedUi makes in its constructor.
    std::memset(parameters.host_private_0, 0x5C, sizeof parameters.host_private_0);
    plugin().get_ui_parameters(&parameters);
    for (unsigned char b : parameters.host_private_0) EXPECT_EQ(b, 0x5C);
    delete parameters.large_icon;
    delete parameters.small_icon;
}

TEST(UiParameters, LargeIconShowsTheBoxAndArrow) {
    ReportedUi ui;
    expect_icon(ui.parameters.large_icon, kLarge);
}

TEST(UiParameters, SmallIconShowsTheBoxAndArrow) {
    ReportedUi ui;
    expect_icon(ui.parameters.small_icon, kSmall);
}

TEST(UiParameters, EveryCallHandsOutNewBitmaps) {
    ReportedUi first, second;
    const void* all[] = {first.parameters.large_icon, first.parameters.small_icon, second.parameters.large_icon,
                         second.parameters.small_icon};
    // Both reports are still alive, so equal addresses would mean a shared bitmap and not a reused
    // block.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(all[i], nullptr);
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(all[i], all[j]);
    }
}

}  // namespace
