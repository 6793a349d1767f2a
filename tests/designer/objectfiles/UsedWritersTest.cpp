/*
 * Checks which icons and macros the two writers pick for a page or a whole device. Each table case
 * first clears the references on the shared objects, then sets up its own, writes a part, and
 * compares the handles read back with the expected ones. The order matters in these comparisons,
 * because the parts follow the order in the library or macro device and not the order of use. The
 * device cases show where the two writers differ: macros of the fixed keys are collected, their
 * icons are not.
 */
#include "ObjectFileFixture.h"

#include <functional>

namespace {

class UsedWritersTest : public ObjectFileTest {
protected:
    void SetUp() override {
        ObjectFileTest::SetUp();
        // Each icon has its own width and seed, and the indices 0 to 3 are also the library order
        // that the expected lists rely on.
        for (int i = 0; i < 4; ++i)
            ic[i] = AddIcon(4 + i, 4, static_cast<uint32_t>(i));
        // The macros share one name, so the tests can tell them apart by handle only.
        for (int i = 0; i < 3; ++i)
            mc[i] = AddMacro("M");
        device = Add(Project(), otDevice);
        ASSERT_NE(device, nullptr);
        keys = Add(device, otSysDevice);
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(Add(keys, otButton), nullptr);
        page = Add(device, otForm);
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < 3; ++i) {
            objects[i] = Add(page, otKeystoke);
            ASSERT_NE(objects[i], nullptr);
        }
    }

    // The handles of the icon images, or the macros, that a written part holds, in order.
    std::vector<uint32_t> Written(TMemoryStream& s, uint16_t type) {
        // Writing left the position at the end, and ReadAllRecords would find nothing to read
        // there.
        s.SetPosition(0);
        ReadObjects back;
        EXPECT_TRUE(ReadAllRecords(Project(), &s, 200, back));
        std::vector<uint32_t> handles;
        for (Object* o : back.Items)
            if (o->ItemType == type)
                handles.push_back(o->Handle);
        if (type == otIconImage && !back.Items.empty()) {
            // A part with icons has to open with the record of the library they belong to.
            EXPECT_EQ(back.Items[0]->ItemType, otIconLib);
        }
        return handles;
    }

    IconImageObjectBaseClassV0100* ic[4] = {};
    MacroButtonObjectBaseClassV0100* mc[3] = {};
    Object *device = nullptr, *keys = nullptr, *page = nullptr;
    Object* objects[3] = {};
};

TEST_F(UsedWritersTest, UsedIconsTable) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<int> expected; // indices into ic; -1 marks "library record only"
        bool onDevice;
    };
    // The setups capture by reference and run later in the loop, after the references have been
    // cleared.
    const Case cases[] = {
        {"none", [] {}, {}, false},
        {"one released icon", [&] { objects[0]->IconHandle = ic[2]->Handle; }, {2}, false},
        {"shared by two objects",
         [&] {
             // Objects 0 and 2 share an icon with an unrelated key between them, and it must still
             // be written once.
             objects[0]->IconHandle = ic[1]->Handle;
             objects[2]->IconHandle = ic[1]->Handle;
         },
         {1},
         false},
        {"pressed and released the same",
         [&] {
             objects[1]->IconHandle = ic[3]->Handle;
             objects[1]->PressedIconHandle = ic[3]->Handle;
         },
         {3},
         false},
        {"pressed and released differ, library order",
         [&] {
             objects[0]->IconHandle = ic[3]->Handle;
             objects[0]->PressedIconHandle = ic[0]->Handle;
         },
         {0, 3},
         false},
        {"dangling link writes the library record only",
         [&] { objects[0]->IconHandle = 0x7777; },
         {-1},
         false},
        {"icon references replace the object's own icons",
         [&] {
             // As soon as references are set, the released icon ic[0] no longer counts. Slot 5
             // holds ic[2] and slot 9 holds ic[1], yet the result is 1, 2, since library order
             // wins over slot order.
             objects[0]->IconHandle = ic[0]->Handle;
             objects[0]->IconRefs[5] = static_cast<uint16_t>(ic[2]->Handle);
             objects[0]->IconRefs[9] = static_cast<uint16_t>(ic[1]->Handle);
         },
         {1, 2},
         false},
        {"device: its pages' objects, not its fixed keys",
         [&] {
             keys->FirstItem->IconHandle = ic[0]->Handle;
             objects[2]->PressedIconHandle = ic[1]->Handle;
         },
         {1},
         true},
        {"device whose keys alone show icons",
         [&] { keys->FirstItem->IconHandle = ic[0]->Handle; },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Object* o : objects) {
            // The same objects serve all cases, so references left from the previous one would add
            // icons to this one.
            o->IconHandle = o->PressedIconHandle = 0;
            std::fill(std::begin(o->IconRefs), std::end(o->IconRefs), 0);
        }
        keys->FirstItem->IconHandle = 0;
        c.setup();
        TMemoryStream s;
        s.Write("x", 1); // appended after what the stream holds
        TMemoryStream part;
        const uint32_t n = icons->WriteUsedIcons(&part, c.onDevice ? device : page);
        EXPECT_EQ(n, static_cast<uint32_t>(part.Size()));
        // With nothing referenced the part is empty, without even a library record; the dangling
        // case differs, as a reference exists there.
        if (c.expected.empty()) {
            EXPECT_EQ(n, 0u);
            continue;
        }
        std::vector<uint32_t> expected;
        // The -1 kept that case out of the branch above and is dropped here, so its list of
        // expected handles is empty.
        for (int i : c.expected)
            if (i >= 0)
                expected.push_back(ic[i]->Handle);
        EXPECT_EQ(Written(part, otIconImage), expected);
        EXPECT_EQ(icons->WriteUsedIcons(&s, c.onDevice ? device : page), n);
        // The byte written beforehand has to stay, so the size is 1 + n; the return value counts
        // only what was added.
        EXPECT_EQ(s.Size(), 1 + static_cast<int64_t>(n));
    }
    EXPECT_EQ(icons->WriteUsedIcons(nullptr, page), 0u);
}

TEST_F(UsedWritersTest, UsedMacrosTable) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<int> expected;
        bool onDevice;
    };
    const Case cases[] = {
        {"none", [] {}, {}, false},
        {"one", [&] { Link(objects[0], mc[1]); }, {1}, false},
        {"shared by two keys",
         [&] {
             // Three links from two keys lead to one macro, which must appear once.
             Link(objects[0], mc[2]);
             Link(objects[1], mc[2]);
             Link(objects[1], mc[2]);
         },
         {2},
         false},
        {"child order, not link order",
         [&] {
             Link(objects[0], mc[2]);
             Link(objects[1], mc[0]);
         },
         {0, 2},
         false},
        {"links below 16385 are not macros",
         [&] {
             Link(objects[0], objects[1]);
             Link(objects[0], page);
             // Names the macro device itself, whose handle is just below the first macro handle
             // and must not count as a macro.
             LinkHandles(objects[0], 1, macros->Handle);
         },
         {},
         false},
        {"dangling links do not crowd out real macros",
         [&] {
             // More links to deleted macros than the device holds macros.
             for (uint32_t h = 20000; h < 20005; ++h)
                 LinkHandles(objects[0], macros->Handle, h);
             Link(objects[1], mc[1]);
             Link(objects[2], mc[2]);
         },
         {1, 2},
         false},
        {"dangling links only", [&] { LinkHandles(objects[0], macros->Handle, 30000); }, {}, false},
        {"device subtree, fixed keys included",
         [&] {
             Link(keys->FirstItem, mc[0]);
             Link(objects[2], mc[1]);
         },
         {0, 1},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Object* o : objects)
            o->BatchCode->Count = 0;
        keys->FirstItem->BatchCode->Count = 0;
        c.setup();
        TMemoryStream part;
        const uint32_t n = macros->WriteUsedMacros(&part, c.onDevice ? device : page);
        EXPECT_EQ(n, static_cast<uint32_t>(part.Size()));
        std::vector<uint32_t> expected;
        for (int i : c.expected)
            expected.push_back(mc[i]->Handle);
        if (expected.empty()) {
            EXPECT_EQ(n, 0u);
            continue;
        }
        EXPECT_EQ(Written(part, otMacroButton), expected);
        // No record of the macro device itself.
        EXPECT_EQ(Written(part, otMacroDevice), std::vector<uint32_t>{});
    }
    EXPECT_EQ(macros->WriteUsedMacros(nullptr, page), 0u);
}

TEST_F(UsedWritersTest, MacroDeviceWithoutMacrosWritesNothing) {
    Link(objects[0], mc[0]);
    // This device has no macros and is not the one the link points to, so the link to mc[0] must
    // not lead to any output.
    std::unique_ptr<Object> empty(NewObject(otMacroDevice));
    TMemoryStream part;
    EXPECT_EQ(
        static_cast<MacroDeviceObjectBaseClassV0100*>(empty.get())->WriteUsedMacros(&part, page),
        0u);
    EXPECT_EQ(part.Size(), 0);
}

} // namespace
