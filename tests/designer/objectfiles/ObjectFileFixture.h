// A monochrome project with its macro device and icon library, and helpers that read
// object files back record by record.
#pragma once

#include "ModelFixture.h"

#include "BatchCode.h"
#include "Classes.h"
#include "KQBitmap.h"
#include "StreamBytes.h"

#include <memory>
#include <string>
#include <vector>

using Object = AllProjectObjectBaseClassV0100;

// A picture whose pixels depend on the seed.
KQBitmap* MakePicture(int width, int height, uint32_t seed);
// The stream form of a picture (empty for none).
std::vector<uint8_t> PictureBytes(KQBitmap* picture);

// Objects read from records, detached, destroyed with the list.
struct ReadObjects {
    ReadObjects() = default;
    ReadObjects(const ReadObjects&) = delete;
    ReadObjects& operator=(const ReadObjects&) = delete;
    ~ReadObjects();
    std::vector<Object*> Items;
    std::vector<uint16_t> Types() const;
    // The first object read of a type after `from`; null when none.
    Object* Find(uint16_t type, size_t from = 0) const;
};

// Reads every record from the stream's position to its end, each by its class
// description; false when a description is unknown or a record fails.
bool ReadAllRecords(ProjectObjectBaseClassV0100* project, TStream* stream, uint16_t version,
                    ReadObjects& out);

class ObjectFileTest : public ModelTest {
protected:
    void SetUp() override;

    // A new icon image with a picture (none when width is 0), added to the library.
    IconImageObjectBaseClassV0100* AddIcon(int width, int height, uint32_t seed);
    MacroButtonObjectBaseClassV0100* AddMacro(const char* name);
    // A link entry from object to target at the end of its list.
    static void Link(Object* object, Object* target);
    // A link entry to any handle pair.
    static void LinkHandles(Object* object, uint32_t container, uint32_t target);

    MacroDeviceObjectBaseClassV0100* macros = nullptr;
    IconLibObjectBaseClassV0100* icons = nullptr;
};
