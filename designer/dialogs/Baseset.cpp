/*
 * Shared engine of the property dialogs: it edits a working copy of an object and writes it back
 * only on commit. A dialog registers its controls with AllocControlMap and SetControlMapEntry,
 * then calls BeginEdit, which fills them by property position. The event helpers check the input,
 * change WorkCopy, set Modified and redraw the preview. Commit copies WorkCopy into EditedObject
 * inside one undo record, and CanDiscard asks before changes are dropped. Many properties exist
 * for a normal and a pressed look, and WorkCopy->PressedState selects which of them is read or
 * written.
 */
#include "Baseset.h"

#include "Color.h"
#include "AllProjectObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "Iconmaskcolor.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "Option.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Selecticon.h"
#include "Textinput.h"

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"
#include "SysUtils.h"

const char* const ShapeNames[ShapeRowCount] = {
    "无边框",       "二维直角矩形", "二维圆角矩形", "二维椭圆形", "二维半圆形",
    "阴影直角矩形", "阴影圆角矩形", "阴影椭圆形",   "阴影半圆形", "三维形"};

// Row r belongs to ShapeNames[r], so both tables must change together. Rows 1 and 5 share the
// shape number 1 and differ only in being flat or shadowed.
const ShapeTableRow ShapeTable[ShapeRowCount] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {0, 7},
                                                 {1, 1}, {1, 2}, {1, 4}, {1, 7}, {1, 6}};

namespace {
const char* const kWarning = "系统警告";

// Keeps the line order, because BeginEdit matches titles, values and controls by line number.
std::vector<AnsiString> BasesetSplitLines(const AnsiString& text) {
    TStringList list;
    list.SetText(text);
    std::vector<AnsiString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

TColor DialogTextColor() {
    return OptionForm != nullptr ? OptionForm->FormTextColor : clBlack;
}

// The caption panel's font: the object's font at size 10, in the dialog text
// colour, without style.
void SetCaptionFont(TPanel* panel, const TFont* font) {
    // Works on a copy, so the size and colour of the object's own font stay as they are.
    TFont copy;
    copy.Assign(*font);
    copy.SetSize(10);
    copy.SetColor(DialogTextColor());
    copy.SetStyle(TFontStyles());
    panel->SetFont(&copy);
}

void FillCombo(TComboBox* combo, const AnsiString& choices, const AnsiString& value) {
    combo->Items()->SetText(choices);
    // A value that is not among the choices gives index -1, and the combo then shows no selection.
    combo->SetItemIndex(combo->Items()->IndexOf(value));
}
} // namespace

TBaseSet::TBaseSet() = default;

TBaseSet::~TBaseSet() {
    // The two arrays belong to this object; the controls they point to do not and are left alone.
    delete[] ControlMap;
    delete[] PressedControlMap;
}

// ---------------------------------------------------------------------------
// Control map

void TBaseSet::AllocControlMap(int count, bool withPressedMap) {
    // A new map replaces the old one, so all entries must be set again after this call. The
    // trailing parentheses zero the new entries, and the fill code relies on that: a control that
    // was never registered is null and is skipped. A negative count is taken as 0.
    delete[] ControlMap;
    delete[] PressedControlMap;
    ControlMapCount = count < 0 ? 0 : count;
    ControlMap = new ControlMapEntry[static_cast<size_t>(ControlMapCount)]();
    PressedControlMap =
        withPressedMap ? new ControlMapEntry[static_cast<size_t>(ControlMapCount)]() : nullptr;
}

void TBaseSet::SetControlMapEntry(int index, const ControlMapEntry& entry,
                                  const ControlMapEntry* pressedEntry) {
    // An index outside the map is ignored, and a pressed entry is dropped when no pressed map was
    // allocated.
    if (index < 0 || index >= ControlMapCount)
        return;
    ControlMap[index] = entry;
    if (pressedEntry != nullptr && PressedControlMap != nullptr)
        PressedControlMap[index] = *pressedEntry;
}

bool TBaseSet::GetControlMapEntry(int index, ControlMapEntry& entry,
                                  ControlMapEntry& pressedEntry) const {
    // The false result past the last entry is also what ends the fill loop in BeginEdit when there
    // are more properties than controls.
    if (index < 0 || index >= ControlMapCount)
        return false;
    entry = ControlMap[index];
    // Without a pressed map the caller gets an empty entry, so it can handle both looks without a
    // special case.
    pressedEntry = PressedControlMap != nullptr ? PressedControlMap[index] : ControlMapEntry();
    return true;
}

// ---------------------------------------------------------------------------
// Starting an edit

void TBaseSet::FillEntry(const ControlMapEntry& entry, const AnsiString& title,
                         const AnsiString& value) {
    // An entry may use any mix of controls; each one that is null is passed over.
    if (entry.TitleHolder != nullptr)
        entry.TitleHolder->SetCaption(title);
    if (entry.ValueEdit != nullptr)
        entry.ValueEdit->SetText(value);
    if (entry.ChoiceCombo != nullptr) {
        // The model leaves the edit value of several choices empty: the shown
        // value stands in.
        PropertiyEditDataStruct edit = WorkCopy->EditTypeSelect(title);
        FillCombo(entry.ChoiceCombo, edit.Choices,
                  edit.ValueText.IsEmpty() ? value : edit.ValueText);
    }
    if (entry.ValuePanel != nullptr)
        entry.ValuePanel->SetText(value);
    if (entry.ValueDisplay != nullptr)
        entry.ValueDisplay->SetText(value);
}

void TBaseSet::BeginEdit(AllProjectObjectBaseClassV0100* object,
                         AllProjectObjectBaseClassV0100* workCopy, TImage* previewImage,
                         TImage* pressedPreviewImage) {
    EditedObject = object;
    WorkCopy = workCopy;
    PreviewImage = previewImage;
    PressedPreviewImage = pressedPreviewImage;
    // The bitmaps get the size of their controls, because DrawPreview paints over that whole area.
    for (TImage* image : {previewImage, pressedPreviewImage})
        if (image != nullptr)
            image->Picture()->Bitmap()->SetSize(image->Width(), image->Height());

    // The working copy needs its place in the project before its defaults are set; CopyFrom then
    // replaces the defaults with the object's values.
    WorkCopy->RootItem = object->RootItem;
    WorkCopy->ParentItem = object->ParentItem;
    WorkCopy->InitNewObjectDefaults();
    WorkCopy->CopyFrom(object);
    // Cleared after CopyFrom so that the working copy does not draw into the object's bitmap.
    // DrawPreview lends it one for the length of a preview.
    WorkCopy->DrawBitmap = nullptr;
    SavedCaret = 0;
    // PressedState is switched back and forth during editing; this remembers the object's own
    // value for CopyToObject.
    SavedPressedState = WorkCopy->PressedState;

    const std::vector<AnsiString> titles = BasesetSplitLines(object->GetPropertiesList());
    WorkCopy->PressedState = 0;
    // The values are read twice, once for each look. Line i of both results belongs to titles[i]
    // and to map entry i.
    const std::vector<AnsiString> normal = BasesetSplitLines(WorkCopy->ShowPropertiesResultString());
    WorkCopy->PressedState = 1;
    const std::vector<AnsiString> pressed = BasesetSplitLines(WorkCopy->ShowPropertiesResultString());
    // Missing lines at the end of a value list read as empty text.
    auto at = [](const std::vector<AnsiString>& v, size_t i) { return i < v.size() ? v[i] : ""; };

    ControlMapEntry entry, pressedEntry;
    for (size_t i = 0;
         i < titles.size() && GetControlMapEntry(static_cast<int>(i), entry, pressedEntry); ++i) {
        // The default case below leaves the pressed look active, so every pass starts by going
        // back to the normal one.
        WorkCopy->PressedState = 0;
        const AnsiString& title = titles[i];
        const AnsiString value = at(normal, i), pressedValue = at(pressed, i);
        switch (AllProjectObjectBaseClassV0100::GetPropertiyType(title)) {
        case ptTop:
        case ptLeft:
        case ptHeight:
        case ptWidth:
            if (entry.TitleHolder != nullptr)
                entry.TitleHolder->SetCaption(title);
            // Set before the edit's text, so that NumberEditChange has a value to fall back on
            // should it run now.
            SavedText = value;
            if (entry.ValueEdit != nullptr)
                entry.ValueEdit->SetText(value);
            break;
        case ptContent: {
            if (entry.TitleHolder != nullptr)
                entry.TitleHolder->SetCaption(title);
            PropertiyEditDataStruct edit = WorkCopy->EditTypeSelect(title);
            if (entry.ValuePanel != nullptr) {
                SetCaptionFont(entry.ValuePanel, WorkCopy->Font);
                entry.ValuePanel->SetText(edit.ValueText);
            }
            break;
        }
        case ptTitleColor:
        case ptBorderColor:
        case ptBackColor:
        case ptShadowColor:
        case 33:  // 图标底色
        case 101: // 数值条颜色
            // The same steps serve both looks. Without a pressed map the second entry is empty and
            // nothing happens for it.
            for (int look = 0; look < 2; ++look) {
                const ControlMapEntry& e = look == 0 ? entry : pressedEntry;
                if (e.TitleHolder != nullptr)
                    e.TitleHolder->SetCaption(title);
                if (e.ValuePanel != nullptr) {
                    // The text must be set first: ShowColorPanel takes the colour from it and may
                    // then blank it.
                    e.ValuePanel->SetText(look == 0 ? value : pressedValue);
                    ShowColorPanel(e.ValuePanel);
                }
            }
            break;
        case ptBackgroundColor:
        case ptHighlightColor:
            if (entry.TitleHolder != nullptr)
                entry.TitleHolder->SetCaption(title);
            if (entry.ValuePanel != nullptr) {
                entry.ValuePanel->SetText(value);
                ShowColorPanel(entry.ValuePanel);
            }
            break;
        case 32: { // 外形风格
            if (entry.TitleHolder != nullptr)
                entry.TitleHolder->SetCaption(title);
            if (entry.ChoiceCombo != nullptr) {
                AnsiString items;
                for (const char* name : ShapeNames)
                    items += AnsiString(name) + "\r\n";
                entry.ChoiceCombo->Items()->SetText(items);
                // The three-dimensional shape is row 9 whatever the style; other shapes must match
                // in shape and style. A shadowed shape number 2 gives row 6. A pair that is not in
                // the table leaves -1, shown as no selection.
                int row = -1;
                if (WorkCopy->Shape == bsThreeD)
                    row = 9;
                else
                    for (int r = 0; r < ShapeRowCount; ++r)
                        if (ShapeTable[r].Shape == WorkCopy->Shape &&
                            ShapeTable[r].Style == WorkCopy->ShapeStyle) {
                            row = r;
                            break;
                        }
                entry.ChoiceCombo->SetItemIndex(row);
            }
            break;
        }
        case 777: { // 按下状态, read from the object itself
            if (entry.TitleHolder != nullptr)
                entry.TitleHolder->SetCaption(title);
            // The working copy's PressedState is only a switch while editing, so it cannot answer
            // for this property.
            PropertiyEditDataStruct edit = EditedObject->EditTypeSelect(title);
            AnsiString state = edit.ValueText;
            if (state.IsEmpty())
                EditedObject->ShowVisiblePropertiesResultString(777, state);
            if (entry.ChoiceCombo != nullptr)
                FillCombo(entry.ChoiceCombo, edit.Choices, state);
            break;
        }
        default:
            FillEntry(entry, title, value);
            // FillEntry asks the working copy for the choices, so the look must be switched before
            // the pressed controls are filled.
            WorkCopy->PressedState = 1;
            FillEntry(pressedEntry, title, pressedValue);
            break;
        }
    }

    WorkCopy->GetPropertiyValueString(776, RepeatRateText);
    // The copy is neither active nor part of a selection, whatever state the edited object was in
    // when it was copied.
    WorkCopy->Active = 0;
    WorkCopy->MultiSelected = 0;
    DrawPreview();
}

// ---------------------------------------------------------------------------
// Number edits

int TBaseSet::ValidNumber(int kind, int value) const {
    switch (kind) {
    case 0:
        return WorkCopy->GetValidTop(value);
    case 1:
        return WorkCopy->GetValidLeft(value);
    case 2:
        return WorkCopy->GetValidHeight(value);
    case 3:
        return WorkCopy->GetValidWidth(value);
    case 4:
        return WorkCopy->GetValidSmallHeight(value);
    default:
        return WorkCopy->GetValidSmallWidth(value);
    }
}

// Gives NumberEditChange a text and caret to return to, even if the first change does not come
// from a digit key.
void TBaseSet::NumberEditEnter(TEdit* edit) {
    SavedText = edit->Text();
    SavedCaret = edit->SelStart();
}

void TBaseSet::NumberEditKeyPress(TEdit* edit, char& key) {
    if (key == 8 || key == '.')
        return;
    // Runs before the digit enters the edit, so the text saved here is the last one without it. If
    // the limit is 100 and 9 is typed after 12, then 12 and caret 2 are saved, and
    // NumberEditChange puts them back when it sees 129.
    if (key >= '0' && key <= '9') {
        SavedText = edit->Text();
        SavedCaret = edit->SelStart();
        return;
    }
    // Setting the key to 0 swallows it, so letters and signs never reach the edit.
    key = 0;
}

void TBaseSet::NumberEditChange(TEdit* edit, int kind) {
    const AnsiString text = edit->Text();
    // An empty edit is allowed while typing; NumberEditExit is the one to reject it.
    if (text.IsEmpty())
        return;
    const int value = StrToInt(text);
    const int valid = ValidNumber(kind, value);
    // Only too large a number is turned back at once. One that is too small may be the start of a
    // longer one, such as 1 on the way to 15, so it waits for NumberEditExit.
    if (value > valid) {
        edit->SetText(SavedText.IsEmpty() ? IntToStr(valid) : SavedText);
        edit->SetSelStart(SavedCaret);
    } else {
        Modified = 1;
    }
}

void TBaseSet::NumberEditExit(TEdit* edit, int kind) {
    const AnsiString text = edit->Text();
    if (text.IsEmpty()) {
        Application->MessageBox("不能没有输入参数！", kWarning, MB_OK);
        edit->SetFocus();
        return;
    }
    const int value = StrToInt(text);
    const int valid = ValidNumber(kind, value);
    if (valid == value) {
        // The working copy changes only here, when the edit is left with an accepted number.
        // Normal and small heights go to the same field, as do the widths.
        switch (kind) {
        case 0:
            WorkCopy->Top = static_cast<int16_t>(value);
            break;
        case 1:
            WorkCopy->Left = static_cast<int16_t>(value);
            break;
        case 2:
        case 4:
            WorkCopy->Height = static_cast<int16_t>(value);
            break;
        default:
            WorkCopy->Width = static_cast<int16_t>(value);
            break;
        }
        // Writes the number back in plain form, so 007 becomes 7.
        edit->SetText(IntToStr(value));
        // The preview is drawn at the origin, so a new top or left would not change it.
        if (kind >= 2)
            DrawPreview();
        return;
    }
    // For an input of 5 and a valid value of 8 the message says too small; for 300 and 100 it says
    // too large. Focus returns to the edit and the working copy keeps its old value.
    Application->MessageBox(valid > value ? "输入的参数太小！" : "输入的参数太大！", kWarning,
                            MB_OK);
    edit->SetFocus();
}

// ---------------------------------------------------------------------------
// Colours, font, icons, shapes and choices

void TBaseSet::ShowColorPanel(TPanel* panel) {
    // Text that is no number counts as 0.
    const int value = StrToIntDef(panel->Text(), 0);
    // For project type 5 the number is the colour itself and stays in the panel, where PickColor
    // reads it again. For the other types the working copy converts the number and the text is
    // cleared, so the panel no longer tells the value.
    if (ProjectType == 5) {
        panel->SetColor(static_cast<TColor>(value));
        return;
    }
    panel->SetColor(static_cast<TColor>(WorkCopy->GetDrawColor(static_cast<uint32_t>(value))));
    panel->SetText("");
}

void TBaseSet::PickColor(TPanel* panel, const AnsiString& title, bool pressed) {
    // Selects the look that the SetPropertiy calls below write to.
    WorkCopy->PressedState = pressed ? 1 : 0;
    if (ProjectType == 5) {
        // The icon background is picked from a pixel of the look's icon picture.
        if (title == "图标底色") {
            if (IcomMaskColorForm == nullptr)
                return;
            KQBitmap* icon = pressed ? WorkCopy->PressedIconPicture : WorkCopy->IconPicture;
            auto* picture = new TPicture();
            if (icon != nullptr)
                picture->Bitmap()->Assign(icon);
            // The mask form keeps the picture it is given, so the one from the previous pick has
            // to be freed before it is replaced.
            delete IcomMaskColorForm->Picture;
            IcomMaskColorForm->Picture = picture;
            if (IcomMaskColorForm->ShowModal() != mrOk)
                return;
            const TColor colour = IcomMaskColorForm->Panel1->Color();
            const AnsiString text = IntToStr(static_cast<int32_t>(colour));
            panel->SetText(text);
            WorkCopy->SetPropertiy(title, text);
            panel->SetColor(colour);
            DrawPreview();
            Modified = 1;
            return;
        }
        auto* dialog = dynamic_cast<TColorDialog*>(WorkCopy->ColorDialog);
        if (dialog == nullptr)
            return;
        // For this project type the panel still holds the colour as a number, so the dialog can
        // start from it.
        dialog->SetColor(static_cast<TColor>(StrToIntDef(panel->Text(), 0)));
        if (!dialog->Execute())
            return;
        const AnsiString text = IntToStr(static_cast<int32_t>(dialog->Color()));
        panel->SetText(text);
        WorkCopy->SetPropertiy(title, text);
        panel->SetColor(dialog->Color());
        DrawPreview();
        Modified = 1;
        return;
    }
    // The palette pickers are forms that leave their answer in the edit record.
    auto* picker = dynamic_cast<TForm*>(WorkCopy->ColorDialog);
    if (picker == nullptr)
        return;
    // No transparent choice for a property of a dialog.
    if (auto* palette = dynamic_cast<TzrColorDialog*>(picker))
        palette->ShowTransparent = 0;
    // Prepares the edit record for this property. It has to come before the record is read, since
    // PropertyId below is taken from it.
    WorkCopy->EditTypeSelect(title);
    // The picker starts from the current colour and a cancel leaves it as it is.
    PropertiyEditDataStruct& edit = WorkCopy->ProjectEditData();
    AnsiString current;
    if (WorkCopy->ShowVisiblePropertiesResultString(edit.PropertyId, current))
        edit.ValueText = current;
    picker->ShowModal();
    // Read from the record again after the dialog, because the picker returns its choice there and
    // not through its modal result.
    const AnsiString value = WorkCopy->ProjectEditData().ValueText;
    WorkCopy->SetPropertiy(title, value);
    panel->SetColor(
        static_cast<TColor>(WorkCopy->GetDrawColor(static_cast<uint32_t>(StrToIntDef(value, 0)))));
    DrawPreview();
    Modified = 1;
}

void TBaseSet::EditCaption(TPanel* panel, const AnsiString& title, TFont* font) {
    if (TextInputDialog == nullptr)
        return;
    const AnsiString value = WorkCopy->EditTypeSelect(title).ValueText;
    AnsiString text = value;
    // A cancel or an unchanged text leaves before anything is touched, so Modified stays as it
    // was. Without a font of its own the text is edited in the object's font.
    if (!TextInputDialog->Execute(text, font != nullptr ? font : WorkCopy->Font) || text == value)
        return;
    Modified = 1;
    panel->Font()->SetColor(DialogTextColor());
    panel->SetText(text);
    WorkCopy->SetPropertiy(title, text);
    DrawPreview();
}

void TBaseSet::PickFont(TPanel* panel, const AnsiString& title, TPanel* captionPanel) {
    TFontDialog* dialog = WorkCopy->FontDialog;
    if (dialog == nullptr)
        return;
    dialog->SetFont(WorkCopy->Font);
    if (!dialog->Execute())
        return;
    // The title is passed as the value too: it does not carry the chosen font. The panel text is
    // then built from WorkCopy->Font, for example 宋体 [ 12 ].
    WorkCopy->SetPropertiy(title, title);
    panel->SetText(WorkCopy->Font->Name() + " [ " + IntToStr(WorkCopy->Font->Size()) + " ]");
    if (captionPanel != nullptr)
        SetCaptionFont(captionPanel, WorkCopy->Font);
    DrawPreview();
    Modified = 1;
}

void TBaseSet::PickIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed,
                        TPanel* pressedColourPanel) {
    auto* chooser = dynamic_cast<TSelectIconForm*>(WorkCopy->SelectIconForm);
    if (chooser == nullptr)
        return;
    // The chooser starts from the icon of this look. It answers mrOk only for a different or newly
    // added icon, so picking the same one again changes nothing here.
    chooser->IconHandle = pressed ? WorkCopy->PressedIconHandle : WorkCopy->IconHandle;
    if (chooser->ShowModal() != mrOk)
        return;
    // The pressed look uses its own colour panel if the dialog has one, otherwise both looks share
    // colourPanel.
    TakeIcon(iconPanel, pressed && pressedColourPanel != nullptr ? pressedColourPanel : colourPanel,
             pressed, chooser->IconHandle);
}

void TBaseSet::TakeIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed, uint32_t handle) {
    AllProjectObjectBaseClassV0100* root = WorkCopy->ProjectItem();
    auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(root->FindObjectByHandle(handle));
    if (icon == nullptr)
        return;
    // References to the fields of the chosen look, so the code below serves both without repeating
    // itself.
    KQBitmap*& picture = pressed ? WorkCopy->PressedIconPicture : WorkCopy->IconPicture;
    uint32_t& iconHandle = pressed ? WorkCopy->PressedIconHandle : WorkCopy->IconHandle;
    uint32_t& colour = pressed ? WorkCopy->PressedIconBaseColor : WorkCopy->IconBaseColor;
    // An icon without a picture is still accepted: its handle is stored, the picture stays null
    // and both panels are left blank.
    picture = nullptr;
    iconHandle = handle;
    if (icon->Picture != nullptr) {
        // The pointer is shared with the icon in the project, not copied, so the working copy's
        // side must not delete it.
        picture = icon->Picture;
        colour = icon->BaseColor;
    }
    iconPanel->SetText("");
    colourPanel->SetText("");
    if (picture != nullptr) {
        // Height comes first: a picture 48 wide and 32 high reads 32*48.
        iconPanel->SetText(IntToStr(picture->Height()) + "*" + IntToStr(picture->Width()));
        colourPanel->SetText(IntToStr(static_cast<int32_t>(colour)));
        ShowColorPanel(colourPanel);
    }
    Modified = 1;
    DrawPreview();
}

void TBaseSet::DeleteIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed) {
    uint32_t& iconHandle = pressed ? WorkCopy->PressedIconHandle : WorkCopy->IconHandle;
    if (iconHandle == 0)
        return;
    if (Application->MessageBox("确定要删除图标吗？", kWarning, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    (pressed ? WorkCopy->PressedIconPicture : WorkCopy->IconPicture) = nullptr;
    // The icon itself stays in the project; only the working copy's reference to it is dropped.
    iconHandle = 0;
    iconPanel->SetText("");
    colourPanel->SetText("");
    colourPanel->SetColor(clWhite);
    Modified = 1;
    DrawPreview();
}

void TBaseSet::ShapeComboChange(TComboBox* combo, const AnsiString& styleTitle) {
    const int r = combo->ItemIndex();
    if (r < 0 || r >= ShapeRowCount)
        return;
    // One row sets two properties. Row 6 writes the name of shape number 2 and then 阴影方式, while
    // row 2 writes the same shape with 二维方式. An index of -1, no selection, has already been turned
    // away.
    WorkCopy->SetPropertiy("按钮外形",
                           VisibleObjectBaseClassV0100::GetShapeName(ShapeTable[r].Shape));
    WorkCopy->SetPropertiy(styleTitle, ShapeTable[r].Style == 1 ? "阴影方式" : "二维方式");
    DrawPreview();
    Modified = 1;
}

void TBaseSet::ComboChange(TLabel* titleHolder, TControl* valueControl) {
    // A dialog with a pressed preview writes the value to both looks, so they cannot drift apart.
    // The title label doubles as the property's name, so its caption must stay exactly as
    // BeginEdit set it.
    WorkCopy->PressedState = 0;
    WorkCopy->SetPropertiy(titleHolder->Caption(), valueControl->Text());
    if (PressedPreviewImage != nullptr) {
        WorkCopy->PressedState = 1;
        WorkCopy->SetPropertiy(titleHolder->Caption(), valueControl->Text());
    }
    DrawPreview();
    Modified = 1;
}

// ---------------------------------------------------------------------------
// Preview, apply and discard

void TBaseSet::DrawPreview() {
    // An object without area cannot be drawn, so the last preview stays on screen.
    if (WorkCopy == nullptr || PreviewImage == nullptr || WorkCopy->Width <= 0 ||
        WorkCopy->Height <= 0)
        return;
    KQBitmap bitmap(WorkCopy->Width, WorkCopy->Height, Gdiplus::PixelFormat32bppARGB);
    auto fill = [&bitmap] {
        TCanvas* canvas = bitmap.Canvas();
        canvas->Brush()->SetColor(clBtnFace);
        canvas->FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
        bitmap.CopyToGdiPlusImage();
    };
    fill();
    // The bitmap is only as large as the object. Drawn at its page position, say top 200 in a
    // bitmap 40 high, it would fall outside, so it is moved to the origin and put back afterwards.
    const int16_t top = WorkCopy->Top, left = WorkCopy->Left;
    WorkCopy->Top = 0;
    WorkCopy->Left = 0;
    WorkCopy->DrawBitmap = &bitmap;
    auto paint = [&](TImage* image, uint8_t state) {
        // PressedState keeps the last painted look after this, so a method that depends on the
        // look has to set it first.
        WorkCopy->PressedState = state;
        WorkCopy->DrawObject();
        bitmap.PaintTo(TRect(0, 0, image->Width(), image->Height()), static_cast<TObject*>(image));
        image->Repaint();
    };
    paint(PreviewImage, 0);
    if (PressedPreviewImage != nullptr) {
        // Both looks share one bitmap, so the normal picture has to be wiped before the pressed
        // one is drawn.
        fill();
        paint(PressedPreviewImage, 1);
    }
    // The bitmap is a local that ends with this method; the working copy must not keep a pointer
    // to it.
    WorkCopy->DrawBitmap = nullptr;
    WorkCopy->Top = top;
    WorkCopy->Left = left;
}

void TBaseSet::CopyToObject() {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    AllProjectObjectBaseClassV0100* object = EditedObject;
    // The old icons are released before the copy. The handle is zeroed before UpdateIconUsage, so
    // that the object no longer refers to the icon when its usage is worked out. If both looks use
    // icon 12, both fields are cleared here and one update does for the two.
    if (object->PressedIconHandle != 0) {
        const uint32_t handle = object->PressedIconHandle;
        object->PressedIconHandle = 0;
        if (object->IconHandle == handle)
            object->IconHandle = 0;
        if (project != nullptr)
            project->UpdateIconUsage(handle);
    }
    if (object->IconHandle != 0) {
        const uint32_t handle = object->IconHandle;
        object->IconHandle = 0;
        if (project != nullptr)
            project->UpdateIconUsage(handle);
    }
    // From here on the object refers to the new icons, and each is then marked as used at the
    // object's new size.
    object->CopyFrom(WorkCopy);
    if (project != nullptr)
        for (uint32_t handle : {object->PressedIconHandle, object->IconHandle}) {
            if (handle == 0)
                continue;
            auto* icon =
                dynamic_cast<IconImageObjectBaseClassV0100*>(project->FindObjectByHandle(handle));
            if (icon != nullptr)
                icon->MarkUsed(static_cast<uint32_t>(object->Width),
                               static_cast<uint32_t>(object->Height));
        }
    AllProjectObjectBaseClassV0100::InvalidatePage(object);
    // CopyFrom has brought over the look that the last preview left active, so the object's own
    // state is put back.
    object->PressedState = SavedPressedState;
}

// Returns true only when the object was changed. On a refusal because of too many codes Modified
// stays set, so the user can shorten the list and confirm again.
bool TBaseSet::Commit(bool force, uint8_t pressedState, EditCtlCode* rows, TStringGrid* grid) {
    if (force)
        Modified = 1;
    if (!Modified)
        return false;
    // The object's list takes 256 codes: more are refused before anything changes.
    if (rows != nullptr && grid != nullptr && !CheckCodeRowCount(grid))
        return false;
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    project->BeginDoRecord(DoChangeObjects);
    // The state for undo has to be taken before CopyToObject overwrites the object.
    project->AddDoBefore(EditedObject);
    AllProjectObjectBaseClassV0100* active = EditedObject->ActiveItem;
    // Taken off for the copy and put back afterwards, so the object keeps its own ActiveItem and
    // not what the working copy holds.
    EditedObject->ActiveItem = nullptr;
    CopyToObject();
    EditedObject->ActiveItem = active;
    if (rows != nullptr && grid != nullptr)
        ApplyCodeList(grid, rows);
    EditedObject->PressedState = pressedState;
    // The state for redo comes last, after the code list and the pressed state, so that it
    // includes them.
    project->SetDoAfter(EditedObject);
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    Modified = 0;
    return true;
}

// True means the dialog may close without saving. With force the question is asked even if no
// helper has recorded a change, and Modified remains set whatever the answer.
bool TBaseSet::CanDiscard(bool force) {
    if (force)
        Modified = 1;
    if (!Modified)
        return true;
    return Application->MessageBox("已经修改了设置！，放弃吗？", kWarning,
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
}
