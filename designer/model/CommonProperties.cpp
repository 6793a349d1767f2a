// The shared part of the property protocol and of CopyFrom.
#include "AllProjectObjectBaseClassV0100.h"

#include "BatchCode.h"
#include "PropertyVocabulary.h"

#include "Classes.h"
#include "Dialogs.h"
#include "Graphics.h"

namespace {
// Page-switch texts in the order they are compared.
const struct {
    const char* Text;
    // Value that GetPageSwitchHandle returns for the text and that PageSwitch then holds in place
    // of a page's own handle.
    uint32_t Target;
} PageSwitchTexts[] = {
    {"无", psNone},
    {"系统设置", psSystemSettings},
    {"页面设置", psPageSettings},
    {"下一页", psNextPage},
    {"上一页", psPrevPage},
    {"上一设备", psPrevDevice},
    {"下一设备", psNextDevice},
    {"上一次使用的页", psPrevUsedPage},
    {"下一次使用的页", psNextUsedPage},
};
} // namespace

// Every object with a root gets the root's record, so the next edit query anywhere in that tree
// overwrites the previous one. An object without a root falls back to its own record.
PropertiyEditDataStruct& AllProjectObjectBaseClassV0100::ProjectEditData() {
    return RootItem != nullptr ? RootItem->EditData : EditData;
}

// Gives the display text of a shared property. For an id outside the switch it returns false and
// leaves the text as it was, which is how ShowCommonOrVisible knows to ask the visible part.
bool AllProjectObjectBaseClassV0100::GetPropertiyValueString(uint16_t id, AnsiString& text) {
    switch (id) {
    case ptName:
        // Only the display replaces an empty name with "Blank"; GetPropertiyEditType hands the
        // editor the real, empty name.
        text = ItemName.IsEmpty() ? AnsiString("Blank") : ItemName;
        return true;
    case ptLocked:
        text = YesNoText(Locked);
        return true;
    case ptEnabled:
        text = YesNoText(Enabled);
        return true;
    case ptHandle:
        text = HandleText(Handle);
        return true;
    case ptPageSwitch:
        text = GetPageSwitchText(PageSwitch);
        return true;
    case ptParent: {
        // The parent is looked up by handle from the root, or from this object when it has no
        // root. A handle that finds nothing gives an empty text, not a failure.
        AllProjectObjectBaseClassV0100* root = RootItem != nullptr ? RootItem : this;
        AllProjectObjectBaseClassV0100* parent = root->FindObjectByHandle(ParentHandle);
        text = parent != nullptr ? parent->ItemName : AnsiString();
        return true;
    }
    case ptChildCount:
        text = IntToStr(ItemCount);
        return true;
    case ptFeedbackId:
        text = IntToStr(ObjectId);
        return true;
    case ptDelayTime:
        text = IntToStr(DelayTime);
        return true;
    case ptUpCode:
    case ptDownCode:
    case ptRepeatCode:
    case ptDelayCode: {
        // The four ids differ only in which entry they read; an entry that is not there shows as
        // an empty text.
        const ZR_BatchCodeSingleV0100* entry = id == ptUpCode       ? UpCode
                                               : id == ptDownCode   ? DownCode
                                               : id == ptRepeatCode ? RepeatCode
                                                                    : DelayCode;
        text = entry != nullptr ? entry->Text : AnsiString();
        return true;
    }
    case ptGroupNumber:
        text = IntToStr(GroupOrKind);
        return true;
    case ptLatching:
        text = YesNoText(Latching);
        return true;
    case ptEventCodeTable:
        // The table has no one-line text. Returning true still matters: it keeps the id from being
        // passed on to the visible part.
        text = "";
        return true;
    case ptRepeatRate:
        text = RepeatRateText(RepeatRate);
        return true;
    case ptTimeFormat:
        // GroupOrKind serves three ids: a group number, a time format and a system status.
        // Changing it for one changes what the others show.
        text = TimeFormatText(GroupOrKind);
        return true;
    case ptKeyId:
    case ptKeyIdOnly:
        text = IntToStr(KeyId);
        return true;
    case ptPassword:
        text = UpCode != nullptr ? UpCode->Text : AnsiString();
        return true;
    case ptSystemStatus:
        text = SystemStatusText(GroupOrKind);
        return true;
    default:
        return false;
    }
}

// Takes a new value for a shared property. True means the id belongs here, false sends
// SetCommonOrVisible on to the visible part. The page is invalidated before the id is looked at,
// so this happens for refused ids too. Locked is not tested here; SetContainerProperty does that
// before it calls.
bool AllProjectObjectBaseClassV0100::SetPropertiyValue(uint16_t id, const AnsiString& text) {
    InvalidatePage(this);
    switch (id) {
    case ptName:
        // The content follows the name only while both are equal, so this test must come before
        // ItemName changes. With name and content "Key1", renaming to "Play" changes both; with
        // content "Go", only the name changes.
        if (ItemName == Content)
            Content = text;
        ItemName = text;
        return true;
    case ptLocked:
        Locked = YesNoFlag(text);
        return true;
    case ptPageSwitch:
        PageSwitch = GetPageSwitchHandle(text);
        return true;
    case ptFeedbackId:
        ObjectId = static_cast<uint16_t>(StrToInt(text));
        return true;
    case ptDelayTime: {
        // Files keep one byte.
        const int value = StrToInt(text);
        // Values are clamped rather than cut to a byte: 300 becomes 255 and -5 becomes 0.
        DelayTime = static_cast<uint16_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
        return true;
    }
    case ptRepeatRate:
        RepeatRate = RepeatRateFromText(text);
        return true;
    case ptKeyIdOnly:
        KeyId = static_cast<uint16_t>(StrToInt(text));
        // HasKeyId must follow KeyId; the number 0 stands for having no key id.
        HasKeyId = KeyId != 0 ? 1 : 0;
        return true;
    case ptPassword:
        // The whole text is kept; its length counts at most 8 bytes.
        if (UpCode != nullptr) {
            // At most 8 bytes counted, never half of a GBK character.
            UpCode->Length = static_cast<uint16_t>(TruncateGbk(text, 8).Length());
            UpCode->Text = text;
        }
        return true;
    // These ids share one parse, the counterpart of the FormatKeyCodeText branch in
    // GetPropertiyEditType. An id added to one group belongs in the other as well.
    case ptUpCode:
    case ptDownCode:
    case ptRepeatCode:
    case ptDelayCode:
    case ptGroupNumber:
    case ptLatching:
    case ptEventCodeTable:
    case ptKeyId:
        // The key-code text is in CodeTextList; the value text is not used.
        ParseKeyCodeText();
        return true;
    default:
        return false;
    }
}

// Tells the editor how to edit a shared property: the kind of editor, the choices and the present
// value. The two text parameters may be fields of the shared edit record itself, because
// EditCommonOrVisible passes a record's fields by reference.
bool AllProjectObjectBaseClassV0100::GetPropertiyEditType(uint16_t id, uint16_t& kind,
                                                          AnsiString& choices, AnsiString& value) {
    switch (id) {
    case ptName:
        kind = ekName;
        choices = "";
        value = ItemName;
        return true;
    case ptLocked:
        kind = ekChoice;
        choices = YesNoChoices;
        value = YesNoText(Locked);
        return true;
    case ptHandle:
    case ptParent:
        kind = ekReadOnly;
        choices = "";
        value = "";
        return true;
    case ptPageSwitch: {
        // Must run before the record is read below, since the choices and the value are taken from
        // that shared record and not returned by the call.
        SetPageSwitchChoices();
        const PropertiyEditDataStruct& record = ProjectEditData();
        kind = ekChoice;
        // If the caller passed the shared record's own strings, they already hold the result and
        // the copy is skipped; the same goes for the value.
        if (&choices != &record.Choices)
            choices = record.Choices;
        if (&value != &record.ValueText)
            value = record.ValueText;
        return true;
    }
    case ptChildCount:
        kind = ekReadOnly;
        choices = "";
        value = IntToStr(ItemCount);
        return true;
    case ptFeedbackId:
        kind = ekChoice;
        choices = NumberChoiceList(0, 254);
        value = IntToStr(ObjectId);
        return true;
    case ptDelayTime:
        kind = ekEdit;
        choices = "";
        value = IntToStr(DelayTime);
        return true;
    case ptRepeatRate:
        kind = ekChoice;
        choices = RepeatRateChoices;
        value = RepeatRateText(RepeatRate);
        return true;
    case ptTimeFormat:
        kind = ekChoice;
        choices = TimeFormatChoices;
        value = TimeFormatText(GroupOrKind);
        return true;
    case ptKeyIdOnly:
        kind = ekChoice;
        choices = "";
        value = IntToStr(KeyId);
        return true;
    case ptPassword:
        kind = ekEdit;
        choices = "";
        value = UpCode != nullptr ? UpCode->Text : AnsiString();
        return true;
    case ptSystemStatus:
        kind = ekChoice;
        choices = SystemStatusChoices;
        value = SystemStatusText(GroupOrKind);
        return true;
    case ptUpCode:
    case ptDownCode:
    case ptRepeatCode:
    case ptDelayCode:
    case ptGroupNumber:
    case ptLatching:
    case ptEventCodeTable:
    case ptKeyId:
        // The key-code editor works on the formatted key-code text, so that text is brought up to
        // date here while choices and value stay empty.
        FormatKeyCodeText();
        kind = ekKeyCodes;
        choices = "";
        value = "";
        return true;
    default:
        // The texts are cleared so that nothing from an earlier query stays in a reused record.
        // The kind is left unchanged, so it means nothing after a false result.
        choices = "";
        value = "";
        return false;
    }
}

// Turns a page-switch text into the value for PageSwitch. The fixed texts are compared first and
// win over titles: a page titled 下一页 still resolves to psNextPage.
uint32_t AllProjectObjectBaseClassV0100::GetPageSwitchHandle(const AnsiString& text) {
    for (const auto& entry : PageSwitchTexts)
        if (text == entry.Text)
            return entry.Target;
    return GetTitleObjectHandle(text);
}

// Leaves its result in the shared edit record, where the next edit query can overwrite it. 无 is
// added before the targets, so the choice of no page heads the list.
void AllProjectObjectBaseClassV0100::SetStartPageChoices(uint32_t startPage) {
    PropertiyEditDataStruct& record = ProjectEditData();
    record.ValueText = GetPageSwitchText(PageSwitch);
    TStringList list;
    list.Add("无");
    AddPageSwitchTargets(&list, true, startPage);
    record.Choices = list.Text();
}

// Copies what an object looks like and sends, but not its place in the tree: Handle, the parent
// and sibling links, the children and Locked stay as they were. A null source or the object itself
// changes nothing.
void AllProjectObjectBaseClassV0100::CopyCommonProperties(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source == this)
        return;
    ItemName = source->ItemName;
    Content = source->Content;
    Top = source->Top;
    Left = source->Left;
    Height = source->Height;
    Width = source->Width;
    PageSwitch = source->PageSwitch;
    // Unlike Handle, the file handle is taken over, so source and copy share it afterwards.
    FileHandle = source->FileHandle;

    CaptionAlign = source->CaptionAlign;
    // Assigns the font's contents, not the pointer, so later font changes to one object leave the
    // other alone. Both objects must have a font here.
    Font->Assign(*source->Font);
    FillColor = source->FillColor;
    IconAlign = source->IconAlign;
    Shape = source->Shape;
    BorderWidth = source->BorderWidth;
    ShapeStyle = source->ShapeStyle;
    ShadowDepth = source->ShadowDepth;
    PressedState = source->PressedState;
    FilterIconBaseColor = source->FilterIconBaseColor;
    TitleColor = source->TitleColor;
    PressedTitleColor = source->PressedTitleColor;
    BorderColor = source->BorderColor;
    PressedBorderColor = source->PressedBorderColor;
    BackColor = source->BackColor;
    PressedBackColor = source->PressedBackColor;
    ShadowColor = source->ShadowColor;
    PressedShadowColor = source->PressedShadowColor;
    IconBaseColor = source->IconBaseColor;
    PressedIconBaseColor = source->PressedIconBaseColor;
    IconHandle = source->IconHandle;
    IconPicture = source->IconPicture;
    PressedIconHandle = source->PressedIconHandle;
    PressedIconPicture = source->PressedIconPicture;

    CopyKeyCodes(source);
    DelayTime = source->DelayTime;
    GroupOrKind = source->GroupOrKind;
    ObjectId = source->ObjectId;
    HasKeyId = source->HasKeyId;
    KeyId = source->KeyId;
    RepeatRate = source->RepeatRate;
    Latching = source->Latching;
}

// ---------------------------------------------------------------------------------------
// The protocol over the shared and the visible part

bool AllProjectObjectBaseClassV0100::ShowCommonOrVisible(uint16_t id, AnsiString& text) {
    // The visible part is asked only when the shared part refuses the id, so an id known to both
    // is answered by the shared one.
    return GetPropertiyValueString(id, text) || ShowVisiblePropertiesResultString(id, text);
}

bool AllProjectObjectBaseClassV0100::SetCommonOrVisible(uint16_t id, const AnsiString& text) {
    // SetPropertiyValue has already invalidated the page when the visible part gets its turn.
    return SetPropertiyValue(id, text) || SetVisiblePropertiy(id, text);
}

bool AllProjectObjectBaseClassV0100::EditCommonOrVisible(uint16_t id,
                                                         PropertiyEditDataStruct& record) {
    // Both calls write straight into the record. When the shared part refuses, it has already
    // emptied Choices and ValueText, so the visible part starts from blank texts.
    return GetPropertiyEditType(id, record.EditKind, record.Choices, record.ValueText) ||
           VisibleEditTypeSelect(id, record.EditKind, record.Choices, record.ValueText);
}

// Joins the titles of a list of ids that must end with 0; without that end mark the loop would run
// past the array. A null list gives an empty text.
AnsiString AllProjectObjectBaseClassV0100::JoinPropertyTitles(const uint16_t* ids) {
    std::string list;
    for (const uint16_t* id = ids; id != nullptr && *id != 0; ++id) {
        // The break goes before each title but the first: three ids give two breaks.
        if (id != ids)
            list += "\r\n";
        list += GetPropertiyTypeString(*id).str();
    }
    return AnsiString(std::move(list)).Trim();
}
