// Property ids, edit kinds and the edit record of one property.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Ids come in blocks that start at 0, 100, 256, 512, 768 and 1024 with gaps between them, so an id
// can't index a table: PropertyTitleTable is searched by id instead. The undo ring also tells its
// records apart by this number: a value below DoMoveSize is replayed as a property edit, so a new
// id has to stay below that code.
enum PropertiyType : uint16_t {
    ptUndefined = 0,
    ptName = 1,
    ptLocked = 2,
    ptEnabled = 3,
    ptHandle = 4,
    ptPageSwitch = 5,
    ptParent = 6,
    ptTop = 7,
    ptLeft = 8,
    ptHeight = 9,
    ptWidth = 10,
    ptContent = 11,
    ptAlignment = 12,
    ptFont = 13,
    ptTitleColor = 14,
    ptBackgroundColor = 15,
    ptIcon = 16,
    ptIconAlignment = 17,
    ptButtonShape = 18,
    ptBorderWidth = 19,
    ptBorderSpacing = 20,
    ptBorderColor = 21,
    ptRoundBorder = 22,
    ptTransparent = 23,
    ptThickness = 24,
    ptThreeDStyle = 25,
    ptBackColor = 26,
    ptHighlightColor = 27,
    ptShadowColor = 28,
    ptVisible = 29,
    ptChildCount = 30,
    ptRoot = 31,
    ptShapeStyle = 32,
    ptIconBaseColor = 33,
    ptGridColor = 34,
    ptDisplayPosition = 35,

    ptValueDisplayMode = 100,
    ptValueBarColor = 101,
    ptMaxValue = 102,
    ptMinValue = 103,
    ptDisplayDirection = 104,
    ptFeedbackId = 105,

    ptProjectFileName = 256,
    ptUserVersion = 257,
    ptScreenWidth = 258,
    ptScreenHeight = 259,
    ptColorCount = 260,
    ptPalette = 261,
    ptStartPage = 262,

    ptGridSpacingX = 512,
    ptGridSpacingY = 513,
    ptUseGridLines = 514,
    ptShowGrid = 515,
    ptSnapToGrid = 516,

    ptUpCode = 768,
    ptDownCode = 769,
    ptRepeatCode = 770,
    ptDelayCode = 771,
    ptDelayTime = 772,
    ptGroupNumber = 773,
    ptLatching = 774,
    ptEventCodeTable = 775,
    ptRepeatRate = 776,
    ptPressedState = 777,
    ptFilterIconBaseColor = 778,
    ptTimeFormat = 779,
    ptKeyId = 780,
    ptDeviceAddress = 781,
    ptPassword = 782,
    ptKeyIdOnly = 783,
    ptSystemStatus = 784,
    ptSemaphore = 785,
    ptKeyValue = 786,
    ptDeviceId = 787,
    ptPageId = 788,

    ptParity = 1024,
    ptStopBits = 1025,
    ptDataBits = 1026,
    ptBaudRate = 1027,
    ptPortType = 1028,
    ptShowStatusBar = 1029,
    ptShowSystemPage = 1030,
};

// How a property's value is edited (EditKind).
enum PropertiyEditKind : uint16_t {
    // The numbers leave gaps (3 to 5, 8 and 14 have no name), so don't count or index by kind.
    ekNone = 0,
    ekReadOnly = 1,
    ekEdit = 2,
    ekName = 6,
    ekText = 7,
    ekChoice = 9,
    ekFont = 10,
    ekColor = 11,
    ekIcon = 12,
    ekCaption = 13,
    ekPalette = 15,
    ekKeyCodes = 16,
};

// The edit record of one property. Choices are separated by "\r\n".
struct PropertiyEditDataStruct {
    // For an undo record that isn't a property edit, this field holds the record code instead, and
    // DoReplay::Replay branches on it.
    uint16_t PropertyId = 0;
    // Undo and redo pass this title, not the id, to SetPropertiy.
    AnsiString Title;
    uint16_t EditKind = 0;
    AnsiString Choices;
    // The value as text. Undo applies the text of a slot's EditBefore, redo that of its EditAfter.
    AnsiString ValueText;
};
