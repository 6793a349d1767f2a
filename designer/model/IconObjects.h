// The icon library and the icon images it holds.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The icon library.
class IconLibObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconLibObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The icon image.
class IconImageObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconImageObjectBaseClassV0100();
    ~IconImageObjectBaseClassV0100() override;
    void InitNewObjectDefaults() override;
    // From another icon image: a picture of its own, the use marks cleared.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;

    // Records that an object of that size shows the icon; the use size only grows, up
    // to the picture's size.
    void MarkUsed(uint32_t width, uint32_t height);

    KQBitmap* Picture = nullptr; // owned
    uint8_t Used = 0;
    uint32_t BaseColor = 0;
    uint32_t UsedWidth = 0;
    uint32_t UsedHeight = 0;
};
