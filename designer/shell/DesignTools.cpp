// The design tools: arming a tool with its value, and applying the armed tool to
// an object clicked in a page window, one undo step a click.
#include "Color.h"
#include "ColorDialogSlots.h"
#include "DoRecords.h"
#include "IconObjects.h"
#include "Iconmatch.h"
#include "KQBitmap.h"
#include "Kq_color64k.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "Shortcut.h"
#include "Shortcutid.h"
#include "Subwin.h"
#include "SysUtils.h"

#include <algorithm>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// The highest ID the key-ID tool hands out; once the counter passes it, ApplyDesignTool starts
// again at 1.
constexpr int32_t MaxKeyId = 8000;

// Key strokes, timers and locks have a pressed look with an icon of its own.
bool DesignToolsHasPressedIcon(const Object* object) {
    return object->ItemType == otKeystoke || object->ItemType == otTiming ||
           object->ItemType == otLock;
}

// Wider than the icon test above: data objects and volume bars accept the pressed-state tool, yet
// ApplyIconMatch writes each matched property to them once, with PressedState at 0.
bool TakesPressedState(const Object* object) {
    return DesignToolsHasPressedIcon(object) || object->ItemType == otData || object->ItemType == otVolumeBar;
}

// One choice a line, parted by CR LF. The strings go into the tool table; ChooseToolChoice passes
// on the property ID and the current value, not the list.
const char* const DesignToolsShapeChoices = "无外框线\r\n直角矩形\r\n圆角矩形\r\n椭圆形\r\n半圆形\r\n三维式";
const char* const StyleChoices = "二维方式\r\n阴影方式";
const char* const WidthChoices = "无\r\n薄\r\n中\r\n厚";
const char* const DesignToolsYesNoChoices = "否\r\n是";
} // namespace

// Copies the dialog pointers as they stand at the call, so a dialog created or replaced later is
// not in the slots until this runs again.
void TMainForm::FillColorDialogSlots() {
    EnvironmentColorDialogs.Palette = zrColorDialog;
    EnvironmentColorDialogs.Standard = ColorDialog;
    EnvironmentColorDialogs.Color64K = KQ_Color64K_Dialog;
}

// The window belongs to the page. When the active object is a panel (a kind other than 0), one
// step up to its parent gives the page; the step is not repeated for deeper nesting. Null when
// there is no active page or no parent.
TSubForm* TMainForm::ActivePageWindow() const {
    Object* page = GetActivePage();
    if (page != nullptr && Object::GetPanelObjectKind(page) != 0)
        page = page->ParentItem;
    return page != nullptr ? page->PageWindow : nullptr;
}

// Each row holds the kind, menu item, button, property ID, choices, the slot of the tool's value
// and the tool ID. That last number must agree with the ID the click handlers pass to
// RunDesignTool and with the cases of ApplyDesignTool. The row of kind 0 ends the table, and
// RunToolEntry's search relies on it. Tool 11 has no menu item and so no row.
void TMainForm::BuildDesignToolTable(ToolTableRow (&table)[12]) {
    TMultiStruct& ms = MultiStruct;
    const ToolTableRow rows[12] = {
        {1, S2, ToolButton31, ptButtonShape, DesignToolsShapeChoices, &ms.ToolShape, 5},
        {1, S3, ToolButton32, ptShapeStyle, StyleChoices, &ms.ToolStyle, 6},
        {1, T1, ToolButton33, ptBorderWidth, WidthChoices, &ms.ToolBorderWidth, 7},
        {1, I1, ToolButton36, ptFilterIconBaseColor, DesignToolsYesNoChoices, &ms.ToolFilterIconColor, 8},
        {1, P2, ToolButton37, ptPressedState, DesignToolsYesNoChoices, &ms.ToolPressedState, 9},
        {2, C3, ToolButton26, ptTitleColor, nullptr, &ms.ToolColor, 0},
        {2, B1, ToolButton27, ptBackColor, nullptr, &ms.ToolColor, 1},
        {2, R1, ToolButton28, ptBorderColor, nullptr, &ms.ToolColor, 2},
        {2, H1, ToolButton29, ptShadowColor, nullptr, &ms.ToolColor, 3},
        {3, F1, ToolButton35, ptFont, nullptr, &ms.ToolFont, 4},
        {4, M1, ToolButton12, 0, nullptr, nullptr, 10},
        {0, nullptr, nullptr, 0, nullptr, nullptr, 0},
    };
    std::copy(std::begin(rows), std::end(rows), table);
}

// SavedCursor is the page cursor from before the first tool was armed, kept by RunDesignTool or
// ArmTool.
void TMainForm::RestoreToolCursor() {
    if (TSubForm* window = ActivePageWindow())
        window->EditImage->SetCursor(static_cast<TCursor>(MultiStruct.SavedCursor));
}

// Works as a switch: a click on the checked item disarms the tool, any other click lets the user
// choose the value and then arms it. A tool without a menu item can't be disarmed here. The test
// for a project comes first because the choosers use Project->EditData without testing it again.
void TMainForm::RunDesignTool(uint8_t id, TMenuItem* item, TToolButton* button,
                              const std::function<void()>& choose) {
    if (Project == nullptr) {
        MultiStruct.ToolActive = 0;
        return;
    }
    // The check mark stands for "this tool is armed", so it is read before ReleaseToolButtons
    // runs.
    if (item != nullptr && item->Checked()) {
        ReleaseToolButtons();
        RestoreToolCursor();
        MultiStruct.ToolActive = 0;
        return;
    }
    ReleaseToolButtons();
    if (item != nullptr)
        item->SetChecked(true);
    button->SetDown(true);
    // The chooser reports no result, so a cancelled dialog still arms the tool, with the value it
    // had before.
    choose();
    if (TSubForm* window = ActivePageWindow()) {
        // The cursor is saved only while no tool is active. Going straight from one tool to
        // another would otherwise save the hand cursor, and disarming would then leave the hand on
        // the page.
        if (!MultiStruct.ToolActive)
            MultiStruct.SavedCursor = static_cast<int16_t>(window->EditImage->Cursor());
        window->EditImage->SetCursor(crHandPoint);
    }
    MultiStruct.ToolActive = 1;
    MultiStruct.ToolId = id;
}

// The project type picks the dialog: 5 the standard one, 6 the 64K one, any other the palette. The
// last two have no result read here; the choice comes back as text in EditData. The text is
// therefore set to the present colour first, so a dialog that is missing or leaves it alone
// changes nothing.
void TMainForm::ChooseToolColor() {
    PropertiyEditDataStruct& edit = Project->EditData;
    edit.ValueText = IntToStr(static_cast<long long>(MultiStruct.ToolColor));
    if (ProjectType == 5) {
        ColorDialog->SetColor(static_cast<TColor>(MultiStruct.ToolColor));
        if (ColorDialog->Execute())
            edit.ValueText = IntToStr(static_cast<long long>(ColorDialog->Color()));
    } else if (ProjectType == 6) {
        if (KQ_Color64K_Dialog != nullptr)
            KQ_Color64K_Dialog->ShowModal();
    } else if (zrColorDialog != nullptr) {
        zrColorDialog->ShowTransparent = 1;
        zrColorDialog->ShowModal();
    }
    // Text that is no number keeps the previous colour.
    MultiStruct.ToolColor =
        static_cast<uint32_t>(StrToIntDef(edit.ValueText, static_cast<int>(MultiStruct.ToolColor)));
}

// EditData carries the value both ways: property ID and text must be set before the dialog opens,
// and the text is read back after it closes. Without the dialog the value returns unchanged. The
// reference is to a MultiStruct field, so the choice outlives the call.
void TMainForm::ChooseToolChoice(uint16_t propertyId, AnsiString& value) {
    Project->EditData.PropertyId = propertyId;
    Project->EditData.ValueText = value;
    if (zrshortcut != nullptr)
        zrshortcut->ShowModal();
    value = Project->EditData.ValueText;
}

// The four colour tools share ToolColor: a colour chosen for the title is where the dialog starts
// for the border, and it is also what an earlier tool would apply if armed again and cancelled.
void TMainForm::C3Click(TObject*) {
    RunDesignTool(0, C3, ToolButton26, [this] { ChooseToolColor(); });
}
void TMainForm::B1Click(TObject*) {
    RunDesignTool(1, B1, ToolButton27, [this] { ChooseToolColor(); });
}
void TMainForm::R1Click(TObject*) {
    RunDesignTool(2, R1, ToolButton28, [this] { ChooseToolColor(); });
}
void TMainForm::H1Click(TObject*) {
    RunDesignTool(3, H1, ToolButton29, [this] { ChooseToolColor(); });
}

void TMainForm::F1Click(TObject*) {
    RunDesignTool(4, F1, ToolButton35, [this] {
        FontDialog->SetFont(MultiStruct.ToolFont);
        FontDialog->Execute();
        // The dialog's font is taken also when it was cancelled.
        MultiStruct.ToolFont->Assign(*FontDialog->Font());
    });
}

// This handler and the four below differ in ID, property and value slot. The text is stored in
// MultiStruct and read again by ApplyDesignTool at each click on an object.
void TMainForm::S2Click(TObject*) {
    RunDesignTool(5, S2, ToolButton31,
                  [this] { ChooseToolChoice(ptButtonShape, MultiStruct.ToolShape); });
}
void TMainForm::S3Click(TObject*) {
    RunDesignTool(6, S3, ToolButton32,
                  [this] { ChooseToolChoice(ptShapeStyle, MultiStruct.ToolStyle); });
}
void TMainForm::T1Click(TObject*) {
    RunDesignTool(7, T1, ToolButton33,
                  [this] { ChooseToolChoice(ptBorderWidth, MultiStruct.ToolBorderWidth); });
}
void TMainForm::I1Click(TObject*) {
    RunDesignTool(8, I1, ToolButton36, [this] {
        ChooseToolChoice(ptFilterIconBaseColor, MultiStruct.ToolFilterIconColor);
    });
}
void TMainForm::P2Click(TObject*) {
    RunDesignTool(9, P2, ToolButton37,
                  [this] { ChooseToolChoice(ptPressedState, MultiStruct.ToolPressedState); });
}

// The key-ID tool has no menu item and no disarm step: every click arms it afresh
// with the start and step as the dialog leaves them.
void TMainForm::ToolButton43Click(TObject*) {
    RunDesignTool(11, nullptr, ToolButton43, [] {
        if (zrShortCutID != nullptr)
            zrShortCutID->ShowModal();
    });
}

// Goes through the table instead of RunDesignTool because here the dialog's OK decides whether the
// tool is armed at all.
void TMainForm::M1Click(TObject*) {
    RunToolEntry(M1);
}

// Finds the item's row, disarms whatever tool was active and, for a row of kind 4, arms the new
// one after its dialog is confirmed. The row is copied to ToolEntry since ArmTool reads it after
// the local table's search is done.
void TMainForm::RunToolEntry(TMenuItem* item) {
    ToolTableRow table[12];
    BuildDesignToolTable(table);
    int i = 0;
    // The kind-0 row bounds the search: an unknown item stops there, and its kind then fails the
    // test for 4 below.
    while (table[i].Kind != 0 && table[i].MenuItem != item)
        ++i;
    ToolEntry = table[i];
    // Read before the buttons are released, so that a click on the armed tool can be told from a
    // first click.
    const bool armed = item != nullptr && item->Checked();
    ReleaseToolButtons();
    if (Project == nullptr) {
        MultiStruct.ToolActive = 0;
        return;
    }
    if (auto* child = dynamic_cast<TSubForm*>(ActiveMDIChild()))
        child->EditImage->SetCursor(static_cast<TCursor>(MultiStruct.SavedCursor));
    // Cleared after the cursor is put back and before ArmTool, which then saves the restored
    // cursor and not the hand.
    MultiStruct.ToolActive = 0;
    if (armed || ToolEntry.Kind != 4 || IconMatchForm == nullptr)
        return;
    const TPoint at = Mouse->CursorPos();
    // Opens just beside the pointer: a click at 100, 200 puts the window at 104, 204.
    IconMatchForm->SetLeft(at.x + 4);
    IconMatchForm->SetTop(at.y + 4);
    if (IconMatchForm->ShowModal() == mrOk)
        ArmTool();
}

// Expects ToolEntry to be filled by RunToolEntry. Menu item and button are both optional.
void TMainForm::ArmTool() {
    if (ToolEntry.MenuItem != nullptr)
        ToolEntry.MenuItem->SetChecked(true);
    if (ToolEntry.Button != nullptr)
        ToolEntry.Button->SetDown(true);
    if (auto* child = dynamic_cast<TSubForm*>(ActiveMDIChild())) {
        if (!MultiStruct.ToolActive)
            MultiStruct.SavedCursor = static_cast<int16_t>(child->EditImage->Cursor());
        child->EditImage->SetCursor(crHandPoint);
    }
    MultiStruct.ToolActive = 1;
    MultiStruct.ToolId = static_cast<uint8_t>(ToolEntry.ToolId);
}

// ---------------------------------------------------------------------------
// Applying the armed tool

void TMainForm::ApplyToolProperty(AllProjectObjectBaseClassV0100* object, const AnsiString& title,
                                  const AnsiString& value, bool font) {
    // The selection comes first: the edit kind and property ID read below are taken from the
    // project's edit record, which it sets up for this title and object.
    object->EditTypeSelect(title);
    PropertiyEditDataStruct& edit = Project->EditData;
    // Visible properties leave no value in the record; the undo record needs the
    // value the object has now to give it back.
    AnsiString shown;
    if (edit.EditKind != ekNone &&
        object->ShowVisiblePropertiesResultString(edit.PropertyId, shown))
        edit.ValueText = shown;
    // The object's own font went into the dialog above; the tool's font replaces it.
    if (font && Project->FontDialog != nullptr)
        Project->FontDialog->SetFont(MultiStruct.ToolFont);
    // Begin gets the old value through the record, End the new one; together they make the one
    // undo step of this click.
    Project->BeginPropertyDoRecord(edit, object);
    Project->EndPropertyDoRecord(title, value);
    RefreshUndoRedo();
}

// Gives the object the ticked properties of the match table, all in one undo record. An object
// with neither picture is left alone and gets no undo step.
void TMainForm::ApplyIconMatch(AllProjectObjectBaseClassV0100* object) {
    if (object->IconPicture == nullptr && object->PressedIconPicture == nullptr)
        return;
    const bool pressedLook = DesignToolsHasPressedIcon(object);
    KQBitmap* icon = object->IconPicture;
    KQBitmap* pressed = pressedLook ? object->PressedIconPicture : nullptr;
    Project->BeginDoRecord(DoChangeObjects);
    // The state before must be taken ahead of the first SetPropertiy and the state after behind
    // the last, or undo would restore a half-changed object.
    Project->AddDoBefore(object);
    for (const IconMatchEntry& entry : IconMatchForm->MatchTable) {
        // An entry without a check box ends the table.
        if (entry.CheckBox == nullptr)
            break;
        if (!entry.CheckBox->Checked())
            continue;
        AnsiString value = entry.Value;
        if (entry.Title == "高度") {
            // The larger picture decides, so both looks fit: heights 32 and 48 give 48. With no
            // height from either picture the object keeps its own.
            int h = std::max(icon != nullptr ? icon->Height() : 0,
                             pressed != nullptr ? pressed->Height() : 0);
            value = IntToStr(h != 0 ? h : object->Height);
        } else if (entry.Title == "宽度") {
            int w = std::max(icon != nullptr ? icon->Width() : 0,
                             pressed != nullptr ? pressed->Width() : 0);
            value = IntToStr(w != 0 ? w : object->Width);
            // Each image is marked with the size of its own picture, not with the common maximum.
            // This hangs on the width entry alone, so one pass marks it once. Handle 0 means no
            // image.
            const std::pair<uint32_t, KQBitmap*> used[2] = {
                {object->IconHandle, icon},
                {pressedLook ? object->PressedIconHandle : 0u, pressed}};
            for (const auto& [handle, picture] : used) {
                auto* image = handle != 0 ? dynamic_cast<IconImageObjectBaseClassV0100*>(
                                                Project->FindObjectByHandle(handle))
                                          : nullptr;
                if (image != nullptr && picture != nullptr)
                    image->MarkUsed(static_cast<uint32_t>(picture->Width()),
                                    static_cast<uint32_t>(picture->Height()));
            }
        }
        // The property is written once for each look: with PressedState 0, then for types with a
        // pressed icon again with 1. The state the object had is put back before the next entry.
        const uint8_t look = object->PressedState;
        object->PressedState = 0;
        object->SetPropertiy(entry.Title, value);
        if (pressedLook) {
            object->PressedState = 1;
            object->SetPropertiy(entry.Title, value);
        }
        object->PressedState = look;
    }
    Project->SetDoAfter(object);
    Project->CommitDoRecord();
    RefreshUndoRedo();
}

// Acts on ToolId without looking at ToolActive, so the caller must know that a tool is armed. The
// Chinese titles are the keys by which the object finds the property and must match its property
// names exactly.
void TMainForm::ApplyDesignTool(AllProjectObjectBaseClassV0100* object) {
    if (Project == nullptr || object == nullptr)
        return;
    Object::InvalidatePage(object);
    TMultiStruct& ms = MultiStruct;
    switch (ms.ToolId) {
    case 0:
        ApplyToolProperty(object, "标题颜色", IntToStr(static_cast<long long>(ms.ToolColor)));
        break;
    case 1:
        ApplyToolProperty(object, "背景色", IntToStr(static_cast<long long>(ms.ToolColor)));
        break;
    case 2:
        ApplyToolProperty(object, "边框颜色", IntToStr(static_cast<long long>(ms.ToolColor)));
        break;
    case 3:
        ApplyToolProperty(object, "阴影颜色", IntToStr(static_cast<long long>(ms.ToolColor)));
        break;
    case 4:
        // The value text is just the title again; the font itself travels through the project's
        // font dialog, which the last argument asks for.
        ApplyToolProperty(object, "字体", "字体", true);
        break;
    case 5:
        ApplyToolProperty(object, "按钮外形", ms.ToolShape);
        break;
    case 6:
        ApplyToolProperty(object, "外形风格", ms.ToolStyle);
        break;
    case 7:
        ApplyToolProperty(object, "边框宽度", ms.ToolBorderWidth);
        break;
    case 8:
        ApplyToolProperty(object, "过滤图标底色", ms.ToolFilterIconColor);
        break;
    case 9:
        // Other types are passed over without an undo step.
        if (TakesPressedState(object))
            ApplyToolProperty(object, "按下状态", ms.ToolPressedState);
        break;
    case 10:
        if (IconMatchForm != nullptr)
            ApplyIconMatch(object);
        break;
    case 11:
        // The start is held to the limit before use and the counter wraps after it. With start
        // 7999 and step 2 this object gets 7999 and the next one 1, since 8001 is too high; a
        // start of 9000 gives 8000.
        if (KeyIdStart > MaxKeyId)
            KeyIdStart = MaxKeyId;
        ApplyToolProperty(object, "按键ID Only", IntToStr(KeyIdStart));
        KeyIdStart += KeyIdStep;
        if (KeyIdStart > MaxKeyId)
            KeyIdStart = 1;
        break;
    default:
        break;
    }
    Project->RefreshView();
}
