// The interface every object of the designer's tree implements.
#pragma once

#include "AnsiString.h"
#include "PropertiyEditData.h"

#include <cstdint>

class TStream;
class TTreeNode;

class MakeFormProjectMethodsBaseClassV0100 {
public:
    virtual ~MakeFormProjectMethodsBaseClassV0100() = default;

    // Slots in table order.
    virtual bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) = 0;
    virtual uint32_t WriteToBinaryFile(TStream* stream) = 0;
    virtual bool ReservedWrite(TStream* stream) = 0;
    virtual uint32_t BuildDeviceData(TStream* stream) = 0;
    virtual bool AddToObjectTree(TTreeNode* parentNode) = 0;
    virtual AnsiString GetPropertiesList() = 0;
    virtual AnsiString ShowPropertiesResultString() = 0;
    virtual bool SetPropertiy(AnsiString asItem, AnsiString asValue) = 0;
    virtual PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) = 0;
    virtual void DrawObject() = 0;
    virtual void PaintToComposition() = 0;
    virtual bool RefreshView() = 0;
    virtual void InitNewObjectDefaults() = 0;
    virtual bool ReadForImportStream(TStream* stream, uint16_t fileVersion) = 0;

    // Title of a property id; "未定义" with a warning for an id outside the vocabulary.
    static AnsiString GetPropertiyTypeString(uint16_t id);
    // Id of a property title, compared byte for byte; 0 with a warning for a title
    // outside the vocabulary ("未定义" itself is 0 without one).
    static int GetPropertiyType(const AnsiString& title);
    // The handle out of an object title (name + " - [" + 8 hex digits + "]"); 0 with a
    // warning when the title carries none.
    static uint32_t GetTitleObjectHandle(const AnsiString& title);
};
