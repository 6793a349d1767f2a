/*
 * Edits copies of the current container's system keys and carries them over to the real ones only
 * when the user confirms. FormShow pairs each real key with a copy, ShowKey draws the copies and
 * fills the fields from the selected one, StoreKey writes the fields back into that copy, and
 * ApplyKeys passes the copies on to the real keys. Two flags track pending work: KeyChanged means
 * the fields differ from the current copy, Changed means a copy has been written to. StoreKey
 * therefore has to run before CurrentKey moves and before ApplyKeys.
 */
#include "Keyset.h"

#include "ContainerDialogs.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"

TKeyForm* KeyForm = nullptr;

namespace {
// How many otSysButton entries FormShow puts in the type list it passes to TakeContainerKeys.
constexpr int KeyCount = 4;
}

TKeyForm::TKeyForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("KeyForm");
    SetCaption("按键设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(368);
    SetClientHeight(123);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(8, 8, 128, 32);
    auto label = [this](const char* name, const char* caption, int x, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        return l;
    };
    Label16 = label("Label16", "名称：", 150, 12);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(210, 8, 150, 20);
    Label21 = label("Label21", "页切换：", 150, 42);
    ComboBox16 = new TComboBox(this);
    ComboBox16->SetName("ComboBox16");
    ComboBox16->SetParent(this);
    ComboBox16->SetStyle(csDropDownList);
    ComboBox16->SetBounds(210, 38, 150, 20);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(196, 90, 80, 24);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(282, 90, 80, 24);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    // Name and page switch share one handler, since all it does is raise KeyChanged.
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    ComboBox16->OnChange = [this](TObject* s) { Edit1Change(s); };
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Image1MouseMove(s, sh, x, y);
    };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Comes last because it works on the buttons and the image created above.
    FormCreate(this);
}

TKeyForm::~TKeyForm() {
    DoDestroy();
    // Covers a form destroyed while keys are still held; after a normal close the lists are empty
    // and the bitmap is null, so this does nothing.
    FreeEdit();
}

void TKeyForm::FormCreate(TObject*) {
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    // The image takes the size of the main form's picture, because ShowKey draws that picture
    // unscaled at 0,0. Without a main form the 128 by 32 from the constructor stays.
    if (MainForm != nullptr && MainForm->SubSysBtnImage != nullptr) {
        Image1->SetWidth(MainForm->SubSysBtnImage->Width());
        Image1->SetHeight(MainForm->SubSysBtnImage->Height());
    }
}

// Deletes the copies but only forgets the real keys, which this dialog does not own. CurrentKey
// points into KeyCopies and so has to be cleared with them. Running it twice is harmless.
void TKeyForm::FreeEdit() {
    for (AllProjectObjectBaseClassV0100* copy : KeyCopies)
        ProjectObjectBaseClassV0100::DeleteObjectByType(copy);
    KeyCopies.clear();
    RealKeys.clear();
    CurrentKey = nullptr;
    delete KeyBitmap;
    KeyBitmap = nullptr;
}

// ShowKey and StoreKey both look up controls here, so a property is read back from the same
// controls it was shown in.
bool TKeyForm::GetMapEntry(int index, ControlMapEntry& entry) const {
    return KeyNameMapEntry(index, Label16, Edit1, Label21, ComboBox16, entry);
}

void TKeyForm::FormShow(TObject*) {
    ApplyDialogColors(this);
    // Drops whatever an earlier showing left behind before new copies are made.
    FreeEdit();
    Changed = 0;
    KeyChanged = 0;
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    AllProjectObjectBaseClassV0100* container = project != nullptr ? project->CurrentItem : nullptr;
    RealKeys =
        TakeContainerKeys(container, std::vector<int>(KeyCount, otSysButton), "TKeyForm::FormShow");
    if (RealKeys.empty()) {
        // Nothing to edit: the dialog ends at once.
        SetModalResult(mrCancel);
        return;
    }
    KeyBitmap = new KQBitmap(Image1->Width(), Image1->Height(), Gdiplus::PixelFormat32bppARGB);
    KeyBitmap->SetTransparent(true);
    KeyBitmap->Canvas()->Brush()->SetColor(static_cast<TColor>(TransparentKeyColor));
    KeyBitmap->Canvas()->Brush()->SetStyle(bsSolid);
    // Copies are added in the order of RealKeys, so KeyCopies[i] belongs to RealKeys[i]. Root and
    // parent are set first, so they are in place when the defaults and CopyFrom run.
    for (AllProjectObjectBaseClassV0100* child : RealKeys) {
        auto* copy = new SysButtonObjectBaseClassV0100();
        copy->RootItem = child->RootItem;
        copy->ParentItem = child->ParentItem;
        copy->InitNewObjectDefaults();
        copy->CopyFrom(child);
        // A copy has no bitmap of its own to draw on; ShowKey lends it KeyBitmap for the length of
        // one refresh.
        copy->DrawBitmap = nullptr;
        copy->Active = 0;
        KeyCopies.push_back(copy);
    }
    // Index 0 exists, because an empty RealKeys has already returned above.
    CurrentKey = KeyCopies[0];
    ShowKey();
    Changed = 0;
}

// Redraws all keys with the current one marked, then loads that key's properties into the fields.
// Does nothing when FormShow found no keys.
void TKeyForm::ShowKey() {
    if (CurrentKey == nullptr || KeyBitmap == nullptr)
        return;
    // While this is set, Edit1Change ignores the changes made by filling the fields, which would
    // otherwise look like user edits.
    filling_ = true;
    Image1->Picture()->Bitmap()->SetSize(Image1->Width(), Image1->Height());
    TImage* picture = MainForm != nullptr ? MainForm->SubSysBtnImage : nullptr;
    if (picture != nullptr && picture->Picture()->Graphic() != nullptr)
        Image1->Canvas()->Draw(0, 0, picture->Picture()->Graphic());
    TCanvas* canvas = KeyBitmap->Canvas();
    // Wipes the previous drawing, including the old selection mark, before the keys are drawn
    // again.
    canvas->Brush()->SetColor(static_cast<TColor>(TransparentKeyColor));
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(TRect(0, 0, Image1->Width(), Image1->Height()));
    // Each key's outline bounds the fill it draws itself with; on a plain bitmap
    // the first key's fill would cover the whole picture.
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    // With a clear brush Rectangle draws only the outline. A key at Left 10 with Width 40 is
    // passed as 10 to 50.
    canvas->Brush()->SetStyle(bsClear);
    for (AllProjectObjectBaseClassV0100* copy : KeyCopies)
        canvas->Rectangle(copy->Left, copy->Top, copy->Left + copy->Width,
                          copy->Top + copy->Height);
    canvas->Brush()->SetStyle(bsSolid);
    for (AllProjectObjectBaseClassV0100* copy : KeyCopies) {
        copy->MultiSelected = copy == CurrentKey ? 1 : 0;
        copy->DrawBitmap = KeyBitmap;
        copy->RefreshView();
        copy->DrawBitmap = nullptr;
    }
    KeyBitmap->CopyToGdiPlusImage();
    KeyBitmap->PaintTo(0, 0, static_cast<TObject*>(Image1));
    Image1->Refresh();

    TStringList titles, values;
    // The two texts run in parallel, line i of the values belonging to line i of the titles. A
    // missing value line is shown as an empty string.
    titles.SetText(CurrentKey->GetPropertiesList());
    values.SetText(CurrentKey->ShowPropertiesResultString());
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i)
        FillMappedEntry(CurrentKey, entry, titles.Strings(i),
                        i < values.Count() ? values.Strings(i) : AnsiString());
    filling_ = false;
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    Edit1->SetSelStart(0);
    // The fields now match the copy, so there is nothing to store until the user edits them.
    KeyChanged = 0;
}

// Moves the fields into the current copy and raises Changed, but only if the user touched them.
// The real keys stay as they are until ApplyKeys.
void TKeyForm::StoreKey() {
    if (KeyChanged != 0 && CurrentKey != nullptr) {
        TStringList titles;
        titles.SetText(CurrentKey->GetPropertiesList());
        ControlMapEntry entry;
        for (int i = 0; i < titles.Count(); ++i) {
            if (!GetMapEntry(i, entry))
                continue;
            AnsiString text;
            bool store = false;
            // The first usable control wins: edit, panel, combo, then display. An emptied edit is
            // passed over, so if its entry has no other control, store stays false and the
            // property keeps its old value.
            if (entry.ValueEdit != nullptr && !entry.ValueEdit->Text().IsEmpty()) {
                text = entry.ValueEdit->Text();
                store = true;
            } else if (entry.ValuePanel != nullptr) {
                text = entry.ValuePanel->Text();
                store = true;
            } else if (entry.ChoiceCombo != nullptr) {
                text = entry.ChoiceCombo->Text();
                store = true;
            } else if (entry.ValueDisplay != nullptr && !entry.ValueDisplay->Text().IsEmpty()) {
                text = entry.ValueDisplay->Text();
                store = true;
            }
            if (store)
                CurrentKey->SetPropertiy(titles.Strings(i), text);
        }
        Changed = 1;
    }
    KeyChanged = 0;
}

// Relies on both lists still having the matching order FormShow gave them.
void TKeyForm::ApplyKeys() {
    ApplyKeyCopies(RealKeys, KeyCopies);
}

void TKeyForm::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    const int hit = FindKeyAt(KeyCopies, X, Y);
    if (hit < 0)
        return;
    // Has to precede the switch, since it writes to CurrentKey; afterwards the edits would land in
    // the newly clicked key. A click outside the keys returns earlier and keeps the selection.
    StoreKey();
    CurrentKey = KeyCopies[hit];
    ShowKey();
}

void TKeyForm::Image1MouseMove(TObject*, TShiftState, int X, int Y) {
    Image1->SetCursor(FindKeyAt(KeyCopies, X, Y) >= 0 ? crHandPoint : crArrow);
}

void TKeyForm::Edit1Change(TObject*) {
    if (!filling_)
        KeyChanged = 1;
}

void TKeyForm::BitBtn1Click(TObject*) {
    StoreKey();
    if (Changed != 0)
        ApplyKeys();
    // Cleared so that FormClose does not ask about changes that have just been applied.
    Changed = 0;
    SetModalResult(mrOk);
}

// Leaves Changed alone, so FormClose still asks about pending edits.
void TKeyForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TKeyForm::FormClose(TObject*, TCloseAction&) {
    // Picks up edits of the selected key that no click has stored yet, so that they count in the
    // question below.
    StoreKey();
    if (Changed != 0) {
        Changed = 0;
        // The question is whether to give up the changes, so any answer but Yes applies them.
        if (Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告",
                                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
            ApplyKeys();
            // The keys changed: the caller marks the project modified and redraws.
            SetModalResult(mrOk);
        }
    }
    // Must follow ApplyKeys, which still needs both lists.
    FreeEdit();
}
