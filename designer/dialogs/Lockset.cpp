/*
 * Extends the shared key dialog with a page switch and a masked password for the password lock.
 * The base form builds the common controls under the names in LockNames; this class adds its own,
 * maps them to properties and supplies the lock object to edit. The page is written to the work
 * copy on each change, the password when its field loses focus.
 */
#include "Lockset.h"

#include "MainForm.h"
#include "BatchCode.h"
#include "PanelObjects.h"

TLockSetForm* LockSetForm = nullptr;

namespace {
const KeySetNames LockNames = {"LockSetForm", "GroupBox4", "GroupBox5", "GroupBox1", "GroupBox2",
                               "GroupBox3",   "Label17",   "Label18",   "GroupBox6", "GroupBox7",
                               "Label22",     "Label32",   "Label33",   false,       true};
} // namespace

TLockSetForm::TLockSetForm(TComponent* AOwner) : TKeySetForm(AOwner, LockNames) {
    SetCaption("密码锁设置");
    // Second names for controls the base form has already made; nothing is created here.
    GroupBox1 = ReleasedGroup;
    GroupBox2 = PressedGroup;
    GroupBox3 = PreviewGroup;
    GroupBox4 = CaptionGroup;
    GroupBox5 = ShapeGroup;
    GroupBox6 = PositionGroup;
    GroupBox7 = SizeGroup;
    Label17 = ReleasedPreviewLabel;
    Label18 = PressedPreviewLabel;
    Label22 = HeightLabel;
    Label32 = ReleasedIconColorLabel;
    Label33 = PressedIconColorLabel;

    Label21 = MakeLabel(TabSheet1, "Label21", "页切换：", 8, 38);
    // Wide enough for a page's internal title ("设备0001的页0001 - [00000000]").
    ComboBox16 = MakeCombo(TabSheet1, "ComboBox16", 80, 34, 226);
    Label31 = MakeLabel(TabSheet1, "Label31", "密码：", 312, 38);
    Edit6 = MakeEdit(TabSheet1, "Edit6", 350, 34, 64);
    // Shown masked; at most the bytes the lock keeps, never half a character.
    Edit6->SetPasswordChar('*');
    Edit6->SetMaxLength(MaxPasswordBytes);

    ComboBox16->OnChange = [this](TObject* s) { ComboBox16Change(s); };
    ComboBox16->OnClick = [this](TObject*) { ComboBox16->SetFocus(); };
    Edit6->OnEnter = [this](TObject* s) { Edit6Enter(s); };
    Edit6->OnExit = [this](TObject* s) { Edit6Exit(s); };
    FormCreate(this);
}

TLockSetForm::~TLockSetForm() {
    DoDestroy();
}

void TLockSetForm::FormCreate(TObject*) {
    SetLookTexts();
    if (MainForm != nullptr)
        MainForm->DrawPositionSizeDiagrams(PositionImage, SizeImage);
    // Set after SetLookTexts, so the lock's title stands whatever that call writes.
    SetCaption("密码锁设置");
}

void TLockSetForm::MapControls() {
    MapKeyControls(25, {Entry(Label21, nullptr, ComboBox16, nullptr),
                        Entry(Label31, Edit6, nullptr, nullptr)});
}

AllProjectObjectBaseClassV0100* TLockSetForm::NewWorkCopy() {
    return new LockObjectBaseClassV0100();
}

// A focused password field has not had its exit event, so its handler is called directly;
// otherwise the base deals with the focused control.
void TLockSetForm::ApplyFocusedEdit() {
    if (ActiveControl() == Edit6)
        Edit6Exit(Edit6);
    else
        TKeySetForm::ApplyFocusedEdit();
}

void TLockSetForm::Edit6Enter(TObject*) {
    SavedName = Edit6->Text();
}

void TLockSetForm::Edit6Exit(TObject*) {
    // Unchanged text is not written, so running this twice stores the password once.
    if (WorkCopy == nullptr || Edit6->Text() == SavedName)
        return;
    WorkCopy->SetPropertiy(Label31->Caption(), Edit6->Text());
    SavedName = Edit6->Text();
    DialogModified = 1;
}

void TLockSetForm::ComboBox16Change(TObject*) {
    DialogModified = 1;
    // The label's caption serves as the property title, so changing that text changes which
    // property is addressed.
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label21->Caption(), ComboBox16->Text());
}
