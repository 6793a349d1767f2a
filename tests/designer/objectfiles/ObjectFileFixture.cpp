/*
 * Supplies the object file tests with generated pictures, a project holding a macro device and an
 * icon library, and a reader that turns a stream of records back into objects. SetUp must run
 * before AddIcon and AddMacro, which hang their objects below the two parents it creates.
 * ReadAllRecords fills a ReadObjects list, which owns its objects and deletes them when it goes
 * out of scope.
 */
#include "ObjectFileFixture.h"

#include "gdiplus/GdiPlusFlat.h"

KQBitmap* MakePicture(int width, int height, uint32_t seed) {
    auto* picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
    // Alpha stays 255 and the low 24 bits come from the sum: seed 1, x 2, y 1 gives 37 + 22 + 5 =
    // 64, so the pixel is 0xFF000040.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Gdiplus::GdipBitmapSetPixel(picture->GdiImage, x, y,
                                        0xFF000000u |
                                            ((seed * 37u + x * 11u + y * 5u) & 0xFFFFFFu));
    return picture;
}

std::vector<uint8_t> PictureBytes(KQBitmap* picture) {
    TMemoryStream s;
    if (picture != nullptr)
        picture->SaveToStream(&s);
    return StreamBytes(s);
}

ReadObjects::~ReadObjects() {
    for (Object* o : Items)
        ProjectObjectBaseClassV0100::DeleteObjectByType(o);
}

std::vector<uint16_t> ReadObjects::Types() const {
    std::vector<uint16_t> types;
    for (const Object* o : Items)
        types.push_back(o->ItemType);
    return types;
}

Object* ReadObjects::Find(uint16_t type, size_t from) const {
    for (size_t i = from; i < Items.size(); ++i)
        if (Items[i]->ItemType == type)
            return Items[i];
    return nullptr;
}

bool ReadAllRecords(ProjectObjectBaseClassV0100* project, TStream* stream, uint16_t version,
                    ReadObjects& out) {
    while (stream->Position() < stream->Size()) {
        const int64_t start = stream->Position();
        uint8_t d[32];
        if (stream->Read(d, 32) != 32)
            return false;
        // The description was only peeked at; CreateObjectFromStream gets the stream at the first
        // byte of the record.
        stream->SetPosition(start);
        // Strips bytes below 33, such as NUL padding and spaces, from both ends; a field of
        // nothing else ends as an empty description.
        int first = 0, last = 32;
        while (first < last && d[first] < 33)
            ++first;
        while (last > first && d[last - 1] < 33)
            --last;
        const AnsiString description(reinterpret_cast<const char*>(d + first), last - first);
        Object* o = project->CreateObjectFromStream(description, stream, version);
        if (o == nullptr)
            return false;
        out.Items.push_back(o);
        // A record that moves the position nowhere would keep this loop running for good. The
        // object is already in the list, so it is still freed.
        if (stream->Position() <= start)
            return false;
    }
    return true;
}

void ObjectFileTest::SetUp() {
    ModelTest::SetUp();
    OpenProject(13);
    macros = static_cast<MacroDeviceObjectBaseClassV0100*>(Add(Project(), otMacroDevice));
    icons = static_cast<IconLibObjectBaseClassV0100*>(Add(Project(), otIconLib));
    ASSERT_NE(macros, nullptr);
    ASSERT_NE(icons, nullptr);
}

IconImageObjectBaseClassV0100* ObjectFileTest::AddIcon(int width, int height, uint32_t seed) {
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(NewObject(otIconImage));
    if (width > 0)
        icon->Picture = MakePicture(width, height, seed);
    return icons->AddItem(icon) ? icon : nullptr;
}

MacroButtonObjectBaseClassV0100* ObjectFileTest::AddMacro(const char* name) {
    auto* macro = static_cast<MacroButtonObjectBaseClassV0100*>(Add(macros, otMacroButton));
    if (macro != nullptr)
        macro->ItemName = name;
    return macro;
}

void ObjectFileTest::Link(Object* object, Object* target) {
    ASSERT_TRUE(object->InsertLinkEntry(target, object->BatchCode->Count));
}

void ObjectFileTest::LinkHandles(Object* object, uint32_t container, uint32_t target) {
    // Fills the entry directly instead of through InsertLinkEntry, so a test can store handles
    // that belong to no object.
    ZR_BatchCodeSingleV0100& entry = object->BatchCode->Entries[object->BatchCode->Count++];
    entry.Kind = bcLink;
    entry.Text = MakeLinkText(container, target);
    entry.Length = static_cast<uint16_t>(entry.Text.Length());
}
