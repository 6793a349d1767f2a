/*
 * Implements the visible objects of a panel: labels, keys, clocks, timers, locks, buttons, numeric
 * displays, value bars and status items. Each class supplies a property id list and small rules
 * for its own properties, while SetPanelProperty and EditPanelProperty run the common sequence
 * around those rules. An edit goes from title to id, then through the rules into fields of the
 * shared base class, and sample texts that depend on a field are rebuilt in the same step. The two
 * button classes take their geometry from their handle's distance to the container's handle, so
 * parent and handle must be set before InitNewObjectDefaults.
 */
#include "PanelObjects.h"

#include "BatchCode.h"
#include "KQBitmap.h"
#include "ProjectGlobals.h"
#include "PropertyVocabulary.h"

#include "Classes.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <functional>

// Row n belongs to the button whose handle lies n + 5 above its container's, so the order of the
// rows is part of the handle layout.
const KeyPositionRow KeyPositionTable[9] = {
    {15, 106, 31, 118},  {37, 106, 53, 118},  {74, 106, 90, 118},
    {96, 106, 112, 118}, {41, 20000, 69, 20}, {41, 20000, 69, 94},
    {11, 20000, 33, 74}, {74, 20000, 98, 74}, {41, 20000, 69, 72},
};

// Row n belongs to the system button whose handle lies n + 1 above its container's.
const KeyPositionRow SysKeyPositionTable[4] = {
    {2, 20000, 23, 22},
    {32, 20000, 51, 22},
    {59, 20000, 80, 23},
    {87, 20000, 107, 23},
};

// The order of ids is the order handed to JoinPropertyTitles. Like the lists below, it ends with a
// 0 entry that has to stay last when ids are added.
const uint16_t KeystokePropertyIds[] = {777, 1,   5,   11,  12,  13,  14, 16,  17,  778,
                                        7,   8,   9,   10,  32,  18,  19, 21,  26,  28,
                                        33,  780, 773, 774, 776, 772, 2,  785, 786, 0};
const uint16_t LabelPropertyIds[] = {1, 11, 12, 13, 14, 16, 17, 778, 7, 8, 9, 10, 18, 26, 33, 2, 0};
const uint16_t ButtonPropertyIds[] = {1, 5, 11, 776, 768, 769, 770, 771, 772, 0};
const uint16_t LockPropertyIds[] = {777, 1, 5,  782, 11, 12, 13, 14, 16, 17, 778, 7,
                                    8,   9, 10, 32,  18, 19, 21, 26, 28, 33, 2,   0};
const uint16_t TimePropertyIds[] = {1, 12, 13, 14, 16, 17, 778, 7, 8, 9, 10, 18, 26, 33, 779, 2, 0};
const uint16_t TimingPropertyIds[] = {777, 1,  11, 12, 13, 14, 16, 17,  778, 7,   8, 9, 10,
                                      32,  18, 19, 21, 26, 28, 33, 780, 773, 774, 2, 0};
const uint16_t SysButtonPropertyIds[] = {1, 5, 11, 777, 0};
const uint16_t DataPropertyIds[] = {1, 100, 12, 13, 14, 16, 17,  778, 7,
                                    8, 9,   10, 18, 26, 33, 105, 2,   0};
const uint16_t VolumeBarPropertyIds[] = {1,  11, 12,  13,  14,  7,   8,   9, 10,
                                         18, 26, 101, 102, 103, 104, 105, 2, 0};
const uint16_t SystemItemPropertyIds[] = {14, 784, 2, 0};

namespace {
using Object = AllProjectObjectBaseClassV0100;
using SetRule = std::function<bool(uint16_t id, const AnsiString& value)>;
using ShowRule = std::function<bool(uint16_t id, AnsiString& text)>;
using EditRule = std::function<bool(uint16_t id, PropertiyEditDataStruct& record)>;

// Values a file keeps in one byte are limited to 0..255.
uint16_t ByteValue(const AnsiString& text) {
    // Out of range numbers are clamped instead of wrapped: 300 becomes 255 and -5 becomes 0.
    const int value = StrToInt(text);
    return static_cast<uint16_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// The shared SetPropertiy: lock test, the class's first rules, the common and the
// visible part, the class's last rules.
bool SetPanelProperty(Object* object, const AnsiString& asItem, const AnsiString& asValue,
                      bool lockTest, const SetRule& first, const SetRule& last) {
    // The title is turned into an id once, and all rules after this point work on the id alone.
    const auto id = static_cast<uint16_t>(Object::GetPropertiyType(asItem));
    // A locked object still accepts the lock property itself; otherwise it could not be unlocked
    // through this path. The refusal is reported and nothing has been changed or invalidated yet.
    if (lockTest && object->Locked && id != ptLocked) {
        object->ReportUnknownProperty(asItem, " = " + asValue);
        return false;
    }
    // Invalidation comes before the change and is not taken back when the property turns out to be
    // unknown.
    Object::InvalidatePage(object);
    // A rule that returns true ends the search, so a class can replace the common handling of an
    // id by answering it here. Returning false passes the id on.
    if (first && first(id, asValue))
        return true;
    if (object->SetPropertiyValue(id, asValue) || object->SetVisiblePropertiy(id, asValue))
        return true;
    // These rules see only ids that neither the common nor the visible part has accepted.
    if (last && last(id, asValue))
        return true;
    object->ReportUnknownProperty(asItem,
                                  AnsiString("\r\n") + object->ClassName() + "::SetPropertiy");
    return false;
}

// The shared EditTypeSelect; the answer is left in the project's EditData.
PropertiyEditDataStruct EditPanelProperty(Object* object, const AnsiString& asItem,
                                          const EditRule& first, bool clearPressed,
                                          const EditRule& last) {
    // This is a reference into the project's shared record, so each call overwrites the previous
    // answer. Callers that need an answer for longer should use the returned value.
    PropertiyEditDataStruct& record = object->ProjectEditData();
    record.Title = asItem;
    record.PropertyId = static_cast<uint16_t>(Object::GetPropertiyType(asItem));
    const uint16_t id = record.PropertyId;
    // Short-circuit evaluation matters here: the common part is not asked once the class's own
    // rule has filled the record.
    bool answered =
        (first && first(id, record)) ||
        object->GetPropertiyEditType(id, record.EditKind, record.Choices, record.ValueText);
    if (!answered) {
        // PressedState is cleared only when the visible part is about to be asked. A property
        // answered by the first rule or the common part leaves the state alone.
        if (clearPressed)
            object->PressedState = 0;
        answered =
            object->VisibleEditTypeSelect(id, record.EditKind, record.Choices, record.ValueText) ||
            (last && last(id, record));
    }
    // The earlier steps may have left parts of an old answer in the shared record, so kind and
    // choices are reset. The report's text serves as the displayed value.
    if (!answered) {
        record.EditKind = ekNone;
        record.Choices = "";
        record.ValueText =
            object->ReportUnknownProperty(asItem, AnsiString("\r\n") + object->ClassName() +
                                                      "::EditTypeSelect(AnsiString asItem)");
    }
    return record;
}

// Heights and widths with the small clamps (minimum 1).
bool SetSmallSize(Object* object, uint16_t id, const AnsiString& value) {
    // Classes pass this as a first rule, so height and width get the small clamps before the
    // common and visible parts can take them. Other ids return false and go on.
    if (id == ptHeight) {
        object->Height = object->GetValidSmallHeight(StrToInt(value));
        return true;
    }
    if (id == ptWidth) {
        object->Width = object->GetValidSmallWidth(StrToInt(value));
        return true;
    }
    return false;
}

// The table holds edges while the object holds a corner and a size. Left and Top are assigned
// first because the sizes are computed from them: edges 15 and 31 give Width 16, and 106 and 118
// give Height 12.
void SetRow(Object* object, const KeyPositionRow& row) {
    object->Left = static_cast<int16_t>(row.Left);
    object->Width = static_cast<int16_t>(row.Right - object->Left);
    object->Top = static_cast<int16_t>(row.Top);
    object->Height = static_cast<int16_t>(row.Bottom - object->Top);
}

// Offset of an object's handle from its container's (unsigned 32-bit).
bool HandleOffset(const Object* object, uint32_t& offset) {
    if (object->ParentItem == nullptr)
        return false;
    // A handle below the container's wraps to a very large number, which then fails the callers'
    // range tests. With container 100 and object 107 the offset is 7.
    offset = object->Handle - object->ParentItem->Handle;
    return true;
}

// The key's highlight in the panel picture of DrawBitmap.
void HighlightKey(Object* object) {
    // Without a panel picture there is nothing to colour, and the call has no effect.
    KQBitmap* picture = object->DrawBitmap;
    if (picture == nullptr)
        return;
    // The fill starts a little inside the key's corner so that it hits the key's face. A key at
    // 15, 106 is seeded at 20, 112.
    const int x = object->Left + 5;
    const int y = object->Top + 6;
    TCanvas* canvas = picture->Canvas();
    // The colour now under the seed point is the one to be replaced, so the highlight can be
    // switched on and off repeatedly without remembering the former colour.
    const auto old = static_cast<uint32_t>(static_cast<TColor>(canvas->Pixels[x][y]));
    // White is used unless the key is active or part of a multiple selection. TColor keeps blue in
    // its high byte, so 0xFFFF00 is aqua, not yellow.
    const uint32_t fill =
        (object->Active != 1 && object->MultiSelected != 1) ? 0xFFFFFFu : 0xFFFF00u;
    VisibleObjectBaseClassV0100::FloodFill(x, y, fill, old, canvas, picture->Width(),
                                           picture->Height());
}

// The index is the value stored in BarDirection. The choice list of the value bar repeats these
// texts in the same order, and both must change together.
const char* const DirectionTexts[4] = {"向上", "向下", "向左", "向右"};

// A stored value of 4 or more is shown as the first direction.
AnsiString DirectionText(uint8_t direction) {
    return direction < 4 ? DirectionTexts[direction] : DirectionTexts[0];
}

// The search starts at 1 because the first direction and an unknown text both give 0.
uint8_t DirectionFromText(const AnsiString& text) {
    for (uint8_t i = 1; i < 4; ++i)
        if (text == DirectionTexts[i])
            return i;
    return 0;
}

// DataObjectBaseClassV0100::SetPropertiy compares against the signed text literally, so a change
// of wording here has to be made there and in the choice list too.
AnsiString DisplayModeText(uint8_t mode) {
    return mode == 1 ? "-128 - +127" : "0 - 255";
}

// Size in pixels of a status item; the table below is indexed by GroupOrKind.
struct StatusKindSize {
    int Width;
    int Height;
};
// Entry 0 also serves kinds outside the table. Entries 1 to 5 follow the order of the texts in
// SystemItemObjectBaseClassV0100::SetPropertiy.
const StatusKindSize StatusKindSizes[6] = {{32, 16}, {56, 16}, {96, 16},
                                           {80, 16}, {64, 16}, {32, 16}};
} // namespace

// ---------------------------------------------------------------------------------------
// Label

LabelObjectBaseClassV0100::LabelObjectBaseClassV0100() {
    SetIdentity(otLabel, "标签对象类V1.0", ckSecondarySingle, ilPanelObject, "Label", false);
}

// A source of another type is refused before anything is copied, so the label stays unchanged on
// false.
bool LabelObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otLabel)
        return false;
    CopyCommonProperties(source);
    return true;
}

void LabelObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = LabelForm;
}

AnsiString LabelObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(LabelPropertyIds);
}

// ComposeResultString asks the rule for the text of one id at a time; false means that this class
// has no text for it.
AnsiString LabelObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nLabelObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// Labels take height and width through the small clamps and leave all other ids to the shared
// parts.
bool LabelObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(
        this, asItem, asValue, true,
        [this](uint16_t id, const AnsiString& value) { return SetSmallSize(this, id, value); },
        nullptr);
}

// Passing true drops the pressed state before the visible part answers; the key, timer and lock
// classes pass false and keep it.
PropertiyEditDataStruct LabelObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, true, nullptr);
}

bool LabelObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Key stroke

KeystokeObjectBaseClassV0100::KeystokeObjectBaseClassV0100() {
    SetIdentity(otKeystoke, "按键对象类V1.0", ckSecondarySingle, ilPanelObject, "Key", false);
    CreateKeyCodes();
    HasKeyId = 1;
}

// The key value and the semaphore are copied here in addition to the common properties. The source
// is read through the base class, which holds both fields.
bool KeystokeObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otKeystoke)
        return false;
    CopyCommonProperties(source);
    KeyValue = source->KeyValue;
    Semaphore = source->Semaphore;
    return true;
}

void KeystokeObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = ButtonForm;
}

AnsiString KeystokeObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(KeystokePropertyIds);
}

AnsiString KeystokeObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) {
            // The shared texts have priority; only ids they do not know reach the two numbers
            // below.
            if (ShowCommonOrVisible(id, text))
                return true;
            if (id == ptSemaphore || id == ptKeyValue) {
                text = IntToStr(id == ptSemaphore ? Semaphore : KeyValue);
                return true;
            }
            return false;
        },
        "\r\nKeystokeObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// There is no small size rule here, so height and width of a key go through the shared parts. The
// key's two numbers are last rules and are consulted after those parts.
bool KeystokeObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(this, asItem, asValue, true, nullptr,
                            [this](uint16_t id, const AnsiString& value) {
                                if (id == ptSemaphore) {
                                    // The clamp keeps the number within what one byte of the file
                                    // can hold, which is also the range offered by EditTypeSelect.
                                    Semaphore = ByteValue(value);
                                    return true;
                                }
                                if (id == ptKeyValue) {
                                    KeyValue = ByteValue(value);
                                    return true;
                                }
                                return false;
                            });
}

// Both numbers share one choice list from 0 to 255, and the id decides which field is shown as the
// current value.
PropertiyEditDataStruct KeystokeObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(
        this, asItem, nullptr, false, [this](uint16_t id, PropertiyEditDataStruct& record) {
            if (id != ptSemaphore && id != ptKeyValue)
                return false;
            record.EditKind = ekChoice;
            record.Choices = NumberChoiceList(0, 255);
            record.ValueText = IntToStr(id == ptSemaphore ? Semaphore : KeyValue);
            return true;
        });
}

bool KeystokeObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Clock

TimeObjectBaseClassV0100::TimeObjectBaseClassV0100() {
    SetIdentity(otTime, "时间对象类V1.0", ckSecondarySingle, ilPanelObject, "Time", false);
    UpdateSampleText();
}

// Content of a clock is derived from the format in GroupOrKind. Each place that can change the
// format has to call this afterwards, or the page shows the old sample.
void TimeObjectBaseClassV0100::UpdateSampleText() {
    Content = TimeFormatText(GroupOrKind);
}

bool TimeObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otTime)
        return false;
    CopyCommonProperties(source);
    // Rebuilt after the copy so that the sample belongs to the format the clock now has.
    UpdateSampleText();
    return true;
}

void TimeObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = ClockSetForm;
    // This comes after the common defaults so that the sample text has the last word on Content.
    UpdateSampleText();
}

AnsiString TimeObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(TimePropertyIds);
}

AnsiString TimeObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nTimeObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool TimeObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(
        this, asItem, asValue, true,
        [this](uint16_t id, const AnsiString& value) {
            if (id == ptTimeFormat) {
                // Two texts are recognised and anything else selects format 0: "23:59" gives 1 and
                // "11:59AM" gives 2. The comparison is exact, so the texts must match those
                // offered for selection.
                GroupOrKind = value == "23:59" ? 1 : (value == "11:59AM" ? 2 : 0);
                UpdateSampleText();
                return true;
            }
            return SetSmallSize(this, id, value);
        },
        nullptr);
}

PropertiyEditDataStruct TimeObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, true, nullptr);
}

bool TimeObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Timer

TimingObjectBaseClassV0100::TimingObjectBaseClassV0100() {
    SetIdentity(otTiming, "定时对象类V1.0", ckSecondarySingle, ilPanelObject, "Timing", false);
    CreateKeyCodes();
}

// A timer has no fields of its own to copy; everything it takes over comes with the common
// properties.
bool TimingObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otTiming)
        return false;
    CopyCommonProperties(source);
    return true;
}

void TimingObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = TimingSetForm;
}

AnsiString TimingObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(TimingPropertyIds);
}

AnsiString TimingObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nTimingObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// Without class rules, an id is accepted only if the common or the visible part knows it.
bool TimingObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(this, asItem, asValue, true, nullptr, nullptr);
}

PropertiyEditDataStruct TimingObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, false, nullptr);
}

bool TimingObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Password lock

LockObjectBaseClassV0100::LockObjectBaseClassV0100() {
    SetIdentity(otLock, "密码锁对象类V1.0", ckSecondarySingle, ilPanelObject, "Lock", false);
    // The password lives in UpCode; the lock has no list.
    UpCode = new ZR_BatchCodeSingleV0100;
    CodeTextList = new TStringList;
}

// The lock adds nothing to the common copy here, so what is carried over is decided in
// CopyCommonProperties alone.
bool LockObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otLock)
        return false;
    CopyCommonProperties(source);
    return true;
}

void LockObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = LockSetForm;
}

AnsiString LockObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(LockPropertyIds);
}

AnsiString LockObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nLockObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// The lock test still applies to this object: while Locked is set, only the lock property itself
// can be changed.
bool LockObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(this, asItem, asValue, true, nullptr, nullptr);
}

PropertiyEditDataStruct LockObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, false, nullptr);
}

bool LockObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Button

ButtonObjectBaseClassV0100::ButtonObjectBaseClassV0100() {
    SetIdentity(otButton, "按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "Btn", false);
    CreateKeyCodes();
}

// A row outside 0 to 8 is ignored and leaves the geometry as it was.
void ButtonObjectBaseClassV0100::SetKeyPosition(int row) {
    if (row >= 0 && row < 9)
        SetRow(this, KeyPositionTable[row]);
}

bool ButtonObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otButton)
        return false;
    CopyCommonProperties(source);
    return true;
}

// Table geometry is given only to a button that has no size yet, so a button with a stored size
// keeps its place.
void ButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    // Has to be read before the common defaults run, as it must describe the object as it came in.
    const bool isNew = Width == 0 && Height == 0;
    InitCommonDefaults();
    PropertyForm = nullptr;
    uint32_t offset = 0;
    // Offsets 5 to 13 map to rows 0 to 8. With container 200 and button 207 the offset is 7 and
    // the row is 2, which puts Left at 74 and gives Width 16.
    if (isNew && HandleOffset(this, offset) && offset >= 5 && offset <= 13)
        SetKeyPosition(static_cast<int>(offset - 5));
}

AnsiString ButtonObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(ButtonPropertyIds);
}

AnsiString ButtonObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nButtonObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool ButtonObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    // Buttons are edited inside their container's dialog and have no lock test.
    return SetPanelProperty(this, asItem, asValue, false, nullptr, nullptr);
}

PropertiyEditDataStruct ButtonObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, false, nullptr);
}

// A button does not paint itself but recolours its area in the container's panel picture, so its
// position must match the picture.
void ButtonObjectBaseClassV0100::DrawObject() {
    HighlightKey(this);
}

bool ButtonObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// System button

SysButtonObjectBaseClassV0100::SysButtonObjectBaseClassV0100() {
    SetIdentity(otSysButton, "系统按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "SysBtn",
                false);
}

// Only rows 0 to 3 exist; other numbers leave the geometry untouched.
void SysButtonObjectBaseClassV0100::SetKeyPosition(int row) {
    if (row >= 0 && row < 4)
        SetRow(this, SysKeyPositionTable[row]);
}

bool SysButtonObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otSysButton)
        return false;
    CopyCommonProperties(source);
    return true;
}

// Unlike ButtonObjectBaseClassV0100 this makes no test for an existing size, so a size or position
// set by hand is replaced on the next call whenever the offset is in range.
void SysButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    // On every call, so that a project read back shows the table geometry again.
    uint32_t offset = 0;
    // Offsets 1 to 4 select rows 0 to 3. Without a container HandleOffset returns false and the
    // place is kept.
    if (HandleOffset(this, offset) && offset >= 1 && offset <= 4)
        SetKeyPosition(static_cast<int>(offset - 1));
    PropertyForm = nullptr;
}

AnsiString SysButtonObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(SysButtonPropertyIds);
}

AnsiString SysButtonObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nSysButtonObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

// The lock test is switched off as for the other button class, so a set Locked flag does not stop
// changes here.
bool SysButtonObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(this, asItem, asValue, false, nullptr, nullptr);
}

PropertiyEditDataStruct SysButtonObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(this, asItem, nullptr, false, nullptr);
}

// Shares the highlight with the other button class, so selection looks the same for both.
void SysButtonObjectBaseClassV0100::DrawObject() {
    HighlightKey(this);
}

bool SysButtonObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Numeric display

DataObjectBaseClassV0100::DataObjectBaseClassV0100() {
    SetIdentity(otData, "数值显示对象类V1.0", ckSecondarySingle, ilPanelObject, "Data", false);
    UpdateSampleText();
}

// The sample shows the largest value of the chosen range, signed or unsigned. It must be rebuilt
// after each change of DisplayMode.
void DataObjectBaseClassV0100::UpdateSampleText() {
    Content = DisplayMode == 1 ? "+127" : "255";
}

bool DataObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otData)
        return false;
    CopyCommonProperties(source);
    // The mode has to be copied before the sample is rebuilt, since the sample is chosen from it.
    DisplayMode = source->DisplayMode;
    UpdateSampleText();
    return true;
}

void DataObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = DataObjForm;
    UpdateSampleText();
}

AnsiString DataObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(DataPropertyIds);
}

// Only the display mode needs a text of its own; the shared parts are asked first.
AnsiString DataObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) {
            if (ShowCommonOrVisible(id, text))
                return true;
            if (id == ptValueDisplayMode) {
                text = DisplayModeText(DisplayMode);
                return true;
            }
            return false;
        },
        "\r\nDataObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool DataObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(
        this, asItem, asValue, true,
        [this](uint16_t id, const AnsiString& value) {
            if (id == ptValueDisplayMode) {
                // Only the exact signed text selects mode 1; any other text selects 0.
                DisplayMode = value == "-128 - +127" ? 1 : 0;
                UpdateSampleText();
                return true;
            }
            return SetSmallSize(this, id, value);
        },
        nullptr);
}

PropertiyEditDataStruct DataObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    // The display mode is answered by the first rule, so asking for it does not touch
    // PressedState. Other visible properties clear it on the way.
    return EditPanelProperty(
        this, asItem,
        [this](uint16_t id, PropertiyEditDataStruct& record) {
            if (id != ptValueDisplayMode)
                return false;
            record.EditKind = ekChoice;
            // Both entries must equal the texts from DisplayModeText, because the chosen one is
            // handed back to SetPropertiy as text.
            record.Choices = "0 - 255\r\n-128 - +127";
            record.ValueText = DisplayModeText(DisplayMode);
            return true;
        },
        true, nullptr);
}

bool DataObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// Value bar

VolumeBarObjectClassV0100::VolumeBarObjectClassV0100() {
    SetIdentity(otVolumeBar, "数值条对象类V1.0", ckSecondarySingle, ilPanelObject, "VolumeBar",
                false);
}

// For the bar, KeyValue holds the maximum and Semaphore the minimum. They are copied here together
// with colour and direction, after the type test.
bool VolumeBarObjectClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otVolumeBar)
        return false;
    CopyCommonProperties(source);
    BarColor = source->BarColor;
    KeyValue = source->KeyValue;
    Semaphore = source->Semaphore;
    BarDirection = source->BarDirection;
    return true;
}

void VolumeBarObjectClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = VolumnBarlForm;
}

AnsiString VolumeBarObjectClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(VolumeBarPropertyIds);
}

// The bar's own ids are reached only when the shared texts have no answer.
AnsiString VolumeBarObjectClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) {
            if (ShowCommonOrVisible(id, text))
                return true;
            switch (id) {
            case ptMaxValue:
                text = IntToStr(KeyValue);
                return true;
            case ptMinValue:
                text = IntToStr(Semaphore);
                return true;
            case ptDisplayDirection:
                text = DirectionText(BarDirection);
                return true;
            default:
                return false;
            }
        },
        "\r\nVolumeBarObjectClassV0100::ShowPropertiesResultString(void)");
}

// The bar's rules run first, and their default branch hands height and width to the small clamps.
// Ids unknown to both continue into the shared parts.
bool VolumeBarObjectClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(
        this, asItem, asValue, true,
        [this](uint16_t id, const AnsiString& value) {
            switch (id) {
            case ptValueBarColor:
                // The colour travels as a decimal number in text form, matching what
                // EditTypeSelect shows for it.
                BarColor = static_cast<uint32_t>(StrToInt(value));
                return true;
            case ptMaxValue:
                // The maximum is clamped to one byte: 300 is stored as 255.
                KeyValue = ByteValue(value);
                return true;
            case ptMinValue:
                Semaphore = ByteValue(value);
                return true;
            case ptDisplayDirection:
                BarDirection = DirectionFromText(value);
                return true;
            default:
                return SetSmallSize(this, id, value);
            }
        },
        nullptr);
}

// The bar answers the shape itself so that its two outlines are offered in place of the shared
// choices.
PropertiyEditDataStruct VolumeBarObjectClassV0100::EditTypeSelect(AnsiString asItem) {
    return EditPanelProperty(
        this, asItem,
        [this](uint16_t id, PropertiyEditDataStruct& record) {
            switch (id) {
            case ptButtonShape:
                record.EditKind = ekChoice;
                record.Choices = "无外框线\r\n直角矩形";
                // Shape 1 is the plain rectangle; each other value is shown as having no outline.
                record.ValueText = Shape == 1 ? "直角矩形" : "无外框线";
                return true;
            case ptValueBarColor:
                record.EditKind = ekColor;
                record.Choices = "";
                record.ValueText = IntToStr(static_cast<int>(BarColor));
                return true;
            case ptMaxValue:
            case ptMinValue:
                record.EditKind = ekChoice;
                record.Choices = NumberChoiceList(0, 255);
                // One branch serves both limits, and the id picks KeyValue for the maximum or
                // Semaphore for the minimum.
                record.ValueText = IntToStr(id == ptMaxValue ? KeyValue : Semaphore);
                return true;
            case ptDisplayDirection:
                record.EditKind = ekChoice;
                record.Choices = "向上\r\n向下\r\n向左\r\n向右";
                record.ValueText = DirectionText(BarDirection);
                return true;
            default:
                return false;
            }
        },
        true, nullptr);
}

bool VolumeBarObjectClassV0100::RefreshView() {
    DrawObject();
    return true;
}

// ---------------------------------------------------------------------------------------
// System status item

SystemItemObjectBaseClassV0100::SystemItemObjectBaseClassV0100() {
    SetIdentity(otSystemItem, "系统状态对象类V1.0", ckSecondarySingle, ilPanelObject, "System Item",
                false);
}

// Text and size of a status item both follow from GroupOrKind, so this must run after each change
// of the kind. Kind 2, for example, gives 96 by 16.
void SystemItemObjectBaseClassV0100::UpdateKindText() {
    PressedState = 0;
    Content = SystemStatusText(GroupOrKind);
    // A kind of 6 or more uses entry 0, which keeps the index inside the table.
    const StatusKindSize& size = StatusKindSizes[GroupOrKind < 6 ? GroupOrKind : 0];
    SetFixedSize(size.Width, size.Height);
}

// The size is set first and the position is then corrected so that the item's right and lower
// edges stay on the screen. An item 96 wide at ScreenWidth - 40 is moved to ScreenWidth - 96.
void SystemItemObjectBaseClassV0100::SetFixedSize(int width, int height) {
    Height = static_cast<int16_t>(height);
    Width = static_cast<int16_t>(width);
    if (Left + Width > ScreenWidth)
        Left = static_cast<int16_t>(ScreenWidth - Width);
    if (Top + Height > ScreenHeight)
        Top = static_cast<int16_t>(ScreenHeight - Height);
}

bool SystemItemObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otSystemItem)
        return false;
    CopyCommonProperties(source);
    // The size comes from the kind and not from the source, and the position may be shifted to
    // keep the item on the screen.
    UpdateKindText();
    return true;
}

void SystemItemObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = SystemItemSetForm;
    // Runs after the common defaults so that the fixed size replaces whatever size they left.
    UpdateKindText();
}

// Not a pure query: asking for the list also clears PressedState.
AnsiString SystemItemObjectBaseClassV0100::GetPropertiesList() {
    PressedState = 0;
    return JoinPropertyTitles(SystemItemPropertyIds);
}

// The state is cleared before the texts are composed, so they describe the item as not pressed.
AnsiString SystemItemObjectBaseClassV0100::ShowPropertiesResultString() {
    PressedState = 0;
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowCommonOrVisible(id, text); },
        "\r\nSystemItemObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool SystemItemObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    return SetPanelProperty(
        this, asItem, asValue, true,
        [this](uint16_t id, const AnsiString& value) {
            if (id != ptSystemStatus)
                return false;
            static const char* const kinds[] = {"系统时间", "系统日期", "设备名称", "页面号码",
                                                "发射图标"};
            // Starting from 0 makes an unknown text select kind 0. A match stores its index plus
            // one: "设备名称" stands at index 2, gives kind 3 and so a size of 80 by 16.
            GroupOrKind = 0;
            for (uint8_t i = 0; i < 5; ++i)
                if (value == kinds[i])
                    GroupOrKind = static_cast<uint8_t>(i + 1);
            // Refreshes text and size at once, which may also move the item.
            UpdateKindText();
            return true;
        },
        nullptr);
}

PropertiyEditDataStruct SystemItemObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    // Cleared ahead of the call, so the common part already sees the state as 0; the flag passed
    // below would clear it only after that part had no answer.
    PressedState = 0;
    return EditPanelProperty(this, asItem, nullptr, true, nullptr);
}

// These assignments must precede DrawOnPage, which gets no arguments and works from the object.
// Values set elsewhere for these fields last only until the next drawing.
void SystemItemObjectBaseClassV0100::DrawObject() {
    // The drawing style is written into the object and stays there.
    PressedState = 0;
    BorderColor = 0xFF0000;
    BackColor = TransparentKeyColor;
    Shape = bsRectangle;
    CaptionAlign = akCenter;
    BorderWidth = 1;
    DrawOnPage();
}

bool SystemItemObjectBaseClassV0100::RefreshView() {
    DrawObject();
    return true;
}
