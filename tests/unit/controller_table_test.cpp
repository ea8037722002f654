// The controller table and its queries, reached directly: what the host's
// descriptions add, and how the occupied list answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/output/controller_table.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "tests/support/host_fixtures.h"

namespace {

// The table and the union of capability flags are globals of the plug-in code, filled by
// vaxo_set_config_info. Tests that loop over cases also call SetUp themselves, so that one case's
// report cannot answer for the next.
class ControllerTableTest : public testing::Test {
protected:
    // The table as the library starts; every test process starts so, but a
    // whole-program run must not carry one test's reports into the next.
    void SetUp() override {
        std::memset(g_controller_configs, 0, sizeof g_controller_configs);
        g_capability_flags = 0;
    }
};

// Bit 0 of config_flags decides whether a block is valid, and the other bits do not matter: 0xFF
// is taken, 0xFE is not. A refused block must leave both the table and the union untouched.
TEST_F(ControllerTableTest, OnlyValidBlocksWithAnIndexUpTo8AreTaken) {
    struct Case {
        const char* name;
        uint8_t config_flags;
        uint8_t index;
        bool taken;
    };
    const Case cases[] = {
        {"valid, index 0", 1, 0, true},      {"valid, index 8", 1, 8, true},
        {"other flag bits too", 0xFF, 4, true}, {"bit 0 clear", 0xFE, 4, false},
        {"no flags", 0, 0, false},            {"index 9", 1, 9, false},
        {"index 255", 1, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ControllerConfig config = make_controller(c.index, OUT_DIGITAL8_1, {{OUT_DIGITAL8_1, 0x0F}});
        config.config_flags = c.config_flags;
        vaxo_set_config_info(&config);
        EXPECT_EQ(g_capability_flags, c.taken ? OUT_DIGITAL8_1 : 0u);
        // Indexes 9 and 255 have no slot to compare. For a refused block with a slot, the slot is
        // still zeroed and so differs from the config, which makes the comparison false, as
        // c.taken is.
        if (c.index < kControllerCount) {
            EXPECT_EQ(std::memcmp(&g_controller_configs[c.index], &config, sizeof config) == 0, c.taken);
        }
        // A report must not spill into another slot, and a refused index must not be wrapped or
        // clamped into one.
        for (int slot = 0; slot < kControllerCount; ++slot) {
            if (slot == c.index) continue;
            EXPECT_EQ(g_controller_configs[slot].capability_flags, 0u) << slot;
        }
    }
}

// The table holds the latest report for a slot, but the union only gathers bits: after the second
// report it still has the analog and serial flags that slot 3 no longer offers.
TEST_F(ControllerTableTest, ReportingASlotAgainReplacesItsCopyButTheUnionKeepsEveryBit) {
    ControllerConfig first = make_controller(3, OUT_ANALOG8_1 | OUT_SERIAL1, {{OUT_ANALOG8_1, 0xFF}});
    ControllerConfig second = make_controller(3, OUT_DIGITAL32);
    std::memset(second.host_private_4, 0x6B, sizeof second.host_private_4);  // unread bytes are copied too
    vaxo_set_config_info(&first);
    vaxo_set_config_info(&second);
    EXPECT_EQ(std::memcmp(&g_controller_configs[3], &second, sizeof second), 0);
    EXPECT_EQ(g_capability_flags, OUT_ANALOG8_1 | OUT_SERIAL1 | OUT_DIGITAL32);
    // bits_available looks at the occupied list alone. Slot 3 no longer offers this output, yet
    // its bits count as available because no entry covers them.
    EXPECT_TRUE(bits_available(3, OUT_ANALOG8_1, 0xFF)) << "the first copy's occupied list is gone";
}

// After a reset the union and the table disagree until the host reports again: slot 2 keeps its
// flags while the union is 0. Reporting the same block once more brings its bits back.
TEST_F(ControllerTableTest, ResetEmptiesTheUnionAndKeepsTheTable) {
    ControllerConfig config = make_controller(2, OUT_SERIAL2);
    vaxo_set_config_info(&config);
    EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
    EXPECT_EQ(g_capability_flags, 0u);
    EXPECT_EQ(g_controller_configs[2].capability_flags, OUT_SERIAL2);
    vaxo_set_config_info(&config);
    EXPECT_EQ(g_capability_flags, OUT_SERIAL2);
}

// An entry blocks a request when it names exactly the same output and its bits include all the
// bits asked for. With 0x0F occupied, asking for 0x08 is refused, but asking for 0xFF is granted
// because the upper four bits are not in the entry. Each entry is judged alone, so 0x0F and 0xF0
// together still do not block 0xFF. Value and bit mode of one laser port count as different
// outputs.
TEST_F(ControllerTableTest, OccupiedListMatching) {
    struct Case {
        const char* name;
        ControllerConfig config;
        uint32_t output;
        uint32_t bits;
        bool available;
    };
    const Case cases[] = {
        {"no entries", make_controller(0, 0), OUT_DIGITAL8_1, 0xFF, true},
        {"entry for the whole output", make_controller(0, 0, {{OUT_DIGITAL8_1, 0xFF}}), OUT_DIGITAL8_1, 0xFF, false},
        {"whole-output entry, one bit", make_controller(0, 0, {{OUT_DIGITAL8_1, 0xFF}}), OUT_DIGITAL8_1, 0x10, false},
        {"part of the output, whole asked", make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}}), OUT_DIGITAL8_1, 0xFF, true},
        {"part, a bit inside", make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}}), OUT_DIGITAL8_1, 0x08, false},
        {"part, a bit outside", make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}}), OUT_DIGITAL8_1, 0x10, true},
        {"entries do not combine, whole",
         make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}, {OUT_DIGITAL8_1, 0xF0}}), OUT_DIGITAL8_1, 0xFF, true},
        {"entries do not combine, low bit",
         make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}, {OUT_DIGITAL8_1, 0xF0}}), OUT_DIGITAL8_1, 0x01, false},
        {"entries do not combine, high bit",
         make_controller(0, 0, {{OUT_DIGITAL8_1, 0x0F}, {OUT_DIGITAL8_1, 0xF0}}), OUT_DIGITAL8_1, 0x80, false},
        {"more bits than the output has", make_controller(0, 0, {{OUT_DIGITAL8_1, 0xFFFF}}), OUT_DIGITAL8_1, 0xFF, false},
        {"other output", make_controller(0, 0, {{OUT_DIGITAL8_2, 0xFF}}), OUT_DIGITAL8_1, 0xFF, true},
        {"laser value entry, bits asked", make_controller(0, 0, {{OUT_LASER1_VALUE, 0xFF}}), OUT_LASER1_BITS, 0xFF, true},
        {"laser bits entry, value asked", make_controller(0, 0, {{OUT_LASER1_BITS, 0x01}}), OUT_LASER1_VALUE, 0x01, true},
        {"entry with output 0, whole", make_controller(0, 0, {{0, 0xFFFFFFFF}}), OUT_LASER1_VALUE, 0xFF, true},
        {"entry with output 0, bit 0", make_controller(0, 0, {{0, 0xFFFFFFFF}}), OUT_LASER1_VALUE, 0x01, true},
        {"entry naming two outputs", make_controller(0, 0, {{OUT_DIGITAL8_1 | OUT_DIGITAL8_2, 0xFF}}),
         OUT_DIGITAL8_1, 0xFF, true},
        {"32-bit output, whole", make_controller(0, 0, {{OUT_DIGITAL32, 0xFFFFFFFF}}), OUT_DIGITAL32, 0xFFFFFFFF, false},
        {"32-bit output, top bit", make_controller(0, 0, {{OUT_DIGITAL32, 0x80000000}}), OUT_DIGITAL32, 0x80000000,
         false},
        {"12th entry counts",
         make_controller(0, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                                {0, 0}, {OUT_ANALOG12_3, 0xFFF}}),
         OUT_ANALOG12_3, 0xFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reports to slot 0, so the previous case's table has to be cleared first.
        SetUp();
        vaxo_set_config_info(&c.config);
        EXPECT_EQ(bits_available(0, c.output, c.bits), c.available);
    }
}

// The list has a fixed length of twelve, with no end marker. The pair placed behind it would block
// the whole output if a search went one entry too far.
TEST_F(ControllerTableTest, BytesBehindTheTwelveEntriesAreNotAnEntry) {
    ControllerConfig config = make_controller(1, OUT_DIGITAL8_1);
    // Where a thirteenth pair would lie, if the list ran on.
    uint32_t fake[2] = {OUT_DIGITAL8_1, 0xFF};
    std::memcpy(config.host_private_4, fake, sizeof fake);
    vaxo_set_config_info(&config);
    EXPECT_TRUE(bits_available(1, OUT_DIGITAL8_1, 0xFF));
}

// Slot 0 offers everything and has one output occupied, so an index that wrongly fell back to it
// would show up in all three checks. Unreported slots and indexes beyond the table must both read
// as an empty controller, which has nothing occupied but also nothing to offer.
TEST_F(ControllerTableTest, UnreportedAndOutOfRangeControllersOfferNothing) {
    ControllerConfig config = make_controller(0, OUT_ALL_DEFINED, {{OUT_DIGITAL8_1, 0xFF}});
    vaxo_set_config_info(&config);
    for (unsigned index : {1u, 8u, 9u, 200u, 255u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(controller_config(index).capability_flags, 0u);
        EXPECT_TRUE(bits_available(index, OUT_DIGITAL8_1, 0xFF));
        EXPECT_FALSE(output_available(index, OUT_DIGITAL8_1));
    }
    EXPECT_EQ(&controller_config(8), &g_controller_configs[8]);
}

// An output is available when the controller's capability flags contain it and no single entry
// covers its full width. The 0x0F entry leaves part of an 8-bit output free, while 0xFFFF covers
// all of a 16-bit one.
TEST_F(ControllerTableTest, OutputIsAvailableWhenOfferedAndNotWhollyOccupied) {
    ControllerConfig config = make_controller(
        4, OUT_DIGITAL8_1 | OUT_DIGITAL16_1 | OUT_ANALOG10_3,
        {{OUT_DIGITAL8_1, 0x0F}, {OUT_DIGITAL16_1, 0xFFFF}, {OUT_ANALOG12_1, 0xFFF}});
    vaxo_set_config_info(&config);
    EXPECT_TRUE(output_available(4, OUT_DIGITAL8_1)) << "partly occupied";
    EXPECT_FALSE(output_available(4, OUT_DIGITAL16_1)) << "wholly occupied";
    EXPECT_TRUE(output_available(4, OUT_ANALOG10_3));
    EXPECT_FALSE(output_available(4, OUT_ANALOG12_1)) << "not offered";
    EXPECT_FALSE(output_available(4, OUT_SERIAL1));
}

// The mask has one set bit for each bit of the output's width, so 10 bits give 0x3FF, or 1023.
// Serial outputs, flag bits 19, 25 and 31, no flag at all and two flags together give 0.
TEST(OutputWidthMask, EveryOutputHasTheMaskOfItsWidth) {
    struct Case {
        uint32_t flag;
        uint32_t mask;
    };
    const Case cases[] = {
        {OUT_LASER1_VALUE, 0xFF},   {OUT_LASER2_VALUE, 0xFF},   {OUT_ANALOG8_1, 0xFF},
        {OUT_ANALOG8_2, 0xFF},      {OUT_ANALOG10_1, 0x3FF},    {OUT_ANALOG10_2, 0x3FF},
        {OUT_ANALOG10_3, 0x3FF},    {OUT_ANALOG10_4, 0x3FF},    {OUT_ANALOG10_5, 0x3FF},
        {OUT_ANALOG10_6, 0x3FF},    {OUT_ANALOG12_1, 0xFFF},    {OUT_ANALOG12_2, 0xFFF},
        {OUT_ANALOG12_3, 0xFFF},    {OUT_DIGITAL8_1, 0xFF},     {OUT_DIGITAL8_2, 0xFF},
        {OUT_DIGITAL16_1, 0xFFFF},  {OUT_DIGITAL16_2, 0xFFFF},  {OUT_DIGITAL32, 0xFFFFFFFF},
        {OUT_ANALOG16_1, 0xFFFF},   {OUT_ANALOG16_2, 0xFFFF},   {OUT_ANALOG16_3, 0xFFFF},
        {OUT_SERIAL1, 0},           {OUT_LASER1_BITS, 0xFF},    {OUT_LASER2_BITS, 0xFF},
        {OUT_SERIAL2, 0},           {1u << 19, 0},              {1u << 25, 0},
        {1u << 31, 0},              {0, 0},                     {OUT_DIGITAL8_1 | OUT_DIGITAL8_2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(output_width_mask(c.flag), c.mask) << std::hex << c.flag;
}

}  // namespace
