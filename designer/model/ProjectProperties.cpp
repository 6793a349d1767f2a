// The project's properties and its view refresh.
#include "ProjectObjectBaseClassV0100.h"

#include "KQBitmap.h"
#include "PropertyVocabulary.h"

#include "ComCtrls.h"

namespace {
// Follows the refused value in the report, so that it names the method.
const char* const ProjectSetDetails =
    "\r\nProjectObjectBaseClassV0100::SetPropertiy(AnsiString asItem,AnsiString asValue)";

// The first node of a tree view whose text carries a handle.
TTreeNode* FindNodeByHandle(TTreeView* tree, uint32_t handle) {
    // RefreshView passes the project tree without testing it, so a missing view has to end here.
    if (tree == nullptr)
        return nullptr;
    TTreeNodes* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(items->Item(i)->Text()) ==
            handle)
            return items->Item(i);
    return nullptr;
}
} // namespace

// Thirteen ids and the closing 0 fill the 14 places. A new id needs the bound raised here and in
// the header, a case in ShowPropertiesResultString and EditTypeSelect, and one in SetPropertiy if
// it can be changed.
const uint16_t ProjectObjectBaseClassV0100::ProjectPropertyIds[14] = {
    ptStartPage,   ptProjectFileName, ptUserVersion,   ptName,    ptContent,
    ptScreenWidth, ptScreenHeight,    ptColorCount,    ptPalette, ptChildCount,
    ptLocked,      ptDeviceAddress,   ptShowStatusBar, 0,
};

AnsiString ProjectObjectBaseClassV0100::GetPropertiesList() {
    return JoinPropertyTitles(ProjectPropertyIds);
}

AnsiString ProjectObjectBaseClassV0100::ShowPropertiesResultString() {
    // Turns one id into its value text; false tells the caller that the id has no value here. It
    // captures this, so it must not outlive the call.
    auto show = [this](uint16_t id, AnsiString& text) {
        switch (id) {
        case ptStartPage:
            text = GetPageSwitchText(StartPage);
            return true;
        case ptProjectFileName:
            text = FileName;
            return true;
        case ptUserVersion:
            text = IntToStr(UserVersion);
            return true;
        // These are shared with the other object types and go through the common method, whose
        // verdict is passed on.
        case ptName:
        case ptLocked:
        case ptChildCount:
            return GetPropertiyValueString(id, text);
        case ptContent:
            text = Content;
            return true;
        case ptScreenWidth:
            text = IntToStr(Width);
            return true;
        case ptScreenHeight:
            text = IntToStr(Height);
            return true;
        case ptColorCount:
            text = IntToStr(ColorCount);
            return true;
        case ptPalette:
            // The text is fixed and matches the 256 entries of ColorTable; the colours in use are
            // shown by ptColorCount.
            text = "256";
            return true;
        case ptDeviceAddress:
            text = IntToStr(DeviceAddress);
            return true;
        case ptShowStatusBar:
            // Bit 0 alone decides. ReadProjectRecord sets the other bits of the low byte, so a
            // loaded project holds 0xFF for yes and 0xFE for no.
            text = YesNoText(StatusBarFlags & 1);
            return true;
        default:
            return false;
        }
    };
    return ComposeResultString(show,
                               "\r\nProjectObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

bool ProjectObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    // A locked project still takes the lock property, or it could never be unlocked. Other titles
    // are refused before a field is touched. The test compares the title's text, so it has to stay
    // equal to the title used for ptLocked.
    if (Locked && asItem != "锁定属性") {
        ReportUnknownProperty(asItem, " = " + asValue);
        return false;
    }
    const int id = GetPropertiyType(asItem);
    switch (id) {
    // StartPage holds a page handle, not a name: the text is resolved here and turned back by
    // GetPageSwitchText for display.
    case ptStartPage:
        StartPage = GetPageSwitchHandle(asValue);
        break;
    case ptUserVersion:
        UserVersion = static_cast<uint16_t>(StrToInt(asValue));
        break;
    case ptName:
    case ptLocked:
        SetPropertiyValue(static_cast<uint16_t>(id), asValue);
        break;
    case ptContent:
        Content = asValue;
        break;
    // Changes the project's own size; the globals ScreenWidth and ScreenHeight keep their values.
    case ptScreenWidth:
        Width = static_cast<int16_t>(StrToInt(asValue));
        break;
    case ptScreenHeight:
        Height = static_cast<int16_t>(StrToInt(asValue));
        break;
    // Changes the count alone. ColorTable stays as it is, and the next SetupPalette sets both
    // again from ProjectType.
    case ptColorCount:
        ColorCount = static_cast<uint16_t>(StrToInt(asValue));
        break;
    case ptDeviceAddress:
        DeviceAddress = static_cast<uint16_t>(StrToInt(asValue));
        break;
    // Sets or clears bit 0 and leaves the rest: with "no", 0xFF becomes 0xFE.
    case ptShowStatusBar:
        if (YesNoFlag(asValue))
            StatusBarFlags |= 1;
        else
            StatusBarFlags &= static_cast<uint16_t>(~1u);
        // Keeps the copy that CopyFrom reads from its source in step with the flags.
        KeyValue = StatusBarFlags;
        break;
    // The file name, palette and child count also end here, as they cannot be set. The false
    // result keeps EndPropertyDoRecord from committing an undo step.
    default:
        ReportUnknownProperty(asItem, " = " + asValue + ProjectSetDetails);
        return false;
    }
    // The value is taken whatever the view refresh finds: a project without an active
    // child still reports the change, so that its undo step is kept.
    RefreshView();
    return true;
}

PropertiyEditDataStruct ProjectObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    // The reference fills EditData itself, so the same edit state remains there after the copy is
    // returned.
    PropertiyEditDataStruct& record = EditData;
    record.Title = asItem;
    record.PropertyId = static_cast<uint16_t>(GetPropertiyType(asItem));
    // Emptied first, because several cases set just one of the two texts and would otherwise show
    // those of the property selected before.
    record.Choices = "";
    record.ValueText = "";
    switch (record.PropertyId) {
    case ptStartPage:
        record.EditKind = ekChoice;
        // This case sets neither text itself and leaves the choices to the helper, which gets the
        // current start page.
        SetStartPageChoices(StartPage);
        break;
    case ptProjectFileName:
        record.EditKind = ekReadOnly;
        record.ValueText = FileName;
        break;
    case ptUserVersion:
        record.EditKind = ekEdit;
        record.ValueText = IntToStr(UserVersion);
        break;
    case ptName:
    case ptLocked:
        // The common method receives the kind and both texts of the record to fill in.
        GetPropertiyEditType(record.PropertyId, record.EditKind, record.Choices, record.ValueText);
        break;
    case ptContent:
        record.EditKind = ekText;
        record.ValueText = Content;
        break;
    case ptScreenWidth:
        record.EditKind = ekEdit;
        record.ValueText = IntToStr(Width);
        break;
    case ptScreenHeight:
        record.EditKind = ekEdit;
        record.ValueText = IntToStr(Height);
        break;
    case ptColorCount:
        record.EditKind = ekChoice;
        record.Choices = ColorCountChoices;
        record.ValueText = IntToStr(ColorCount);
        break;
    case ptPalette:
        // The kind is enough here; both texts stay empty.
        record.EditKind = ekPalette;
        break;
    case ptChildCount:
        record.EditKind = ekReadOnly;
        record.ValueText = IntToStr(ItemCount);
        break;
    case ptDeviceAddress:
        record.EditKind = ekChoice;
        // The same range that ReadProjectRecord accepts from a file.
        record.Choices = NumberChoiceList(1, 254);
        record.ValueText = IntToStr(DeviceAddress);
        break;
    case ptShowStatusBar:
        record.EditKind = ekChoice;
        record.Choices = YesNoChoices;
        record.ValueText = YesNoText(StatusBarFlags & 1);
        break;
    default:
        record.EditKind = ekNone;
        // The report's text takes the place of the value, so the editor has something to show for
        // an unknown title.
        record.ValueText = ReportUnknownProperty(
            asItem, "\r\nProjectObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)");
        break;
    }
    return EditData;
}

bool ProjectObjectBaseClassV0100::RefreshView() {
    TTreeView* objectTree = ObjectTreeView;
    // A list that already has nodes is not rebuilt; below, just the nodes of the current object
    // are renewed.
    if (objectTree != nullptr && objectTree->Items()->Count() == 0)
        AddToObjectTree(nullptr);
    // The count is taken again because the call above may have filled the list. Without an object
    // list the project tree is not touched either.
    if (objectTree != nullptr && objectTree->Items()->Count() > 0 && CurrentItem != nullptr) {
        const uint32_t handle = CurrentItem->Handle;
        for (TTreeView* tree : {objectTree, ProjectTreeView}) {
            // The search goes by the handle inside the text, so a node that still shows the old
            // name is found and can be renamed. An object may have a node in one tree and none in
            // the other.
            TTreeNode* node = FindNodeByHandle(tree, handle);
            if (node == nullptr)
                continue;
            node->SetText(CurrentItem->TreeNodeText());
            if (!node->Selected())
                tree->SetSelected(node);
        }
    }
    // The project as its own active item has nothing more to refresh, whatever its
    // Active flag says (asking itself again would never end).
    if (ActiveItem == this)
        return true;
    if (ActiveItem == nullptr)
        return false;
    return ActiveItem->RefreshView();
}

void ProjectObjectBaseClassV0100::DrawObject() {
    if (DrawBitmap == nullptr)
        return;
    TCanvas* canvas = DrawBitmap->Canvas();
    // Entry 3 is the ground and entry 0 the text; in a monochrome project that is 0xF8F8F8 on
    // 0x101010.
    canvas->Brush()->SetColor(static_cast<TColor>(ColorTable[3]));
    canvas->FillRect(Rect(0, 0, Width, Height));
    TFont* font = canvas->Font();
    font->SetSize(14);
    font->SetStyle(TFontStyles() << fsBold);
    font->SetColor(static_cast<TColor>(ColorTable[0]));
    canvas->TextOut(20, 20, "Width = " + IntToStr(Width));
    canvas->TextOut(20, 80, "Height = " + IntToStr(Height));
    // The bitmap outlives this call and would keep the bold 14 point font, so it takes over the
    // font of the current draw target when there is one.
    if (CurrentDrawTarget != nullptr)
        font->Assign(*CurrentDrawTarget->Canvas()->Font());
}
