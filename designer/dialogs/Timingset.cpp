/*
 * Sets up the timer's property dialog on top of the shared key dialog, which creates the controls.
 * This class supplies their names, its caption, the control mapping and the object type to edit.
 */
#include "Timingset.h"

#include "MainForm.h"
#include "PanelObjects.h"

TTimingSetForm* TimingSetForm = nullptr;

namespace {
// Filled by position, so the order must follow the fields of KeySetNames.
const KeySetNames TimingNames = {"TimingSetForm", "GroupBox3", "GroupBox4", "GroupBox5",
                                 "GroupBox6",     "GroupBox7", "Label21",   "Label22",
                                 "GroupBox1",     "GroupBox2", "Label17",   "Label31",
                                 "Label32",       true,        false};
} // namespace

TTimingSetForm::TTimingSetForm(TComponent* AOwner) : TKeyCodeSetForm(AOwner, TimingNames, false) {
    SetCaption("定时器设置");
    // These are second pointers to controls the base constructor has already made, not new
    // controls.
    GroupBox1 = PositionGroup;
    GroupBox2 = SizeGroup;
    GroupBox3 = CaptionGroup;
    GroupBox4 = ShapeGroup;
    GroupBox5 = ReleasedGroup;
    GroupBox6 = PressedGroup;
    GroupBox7 = PreviewGroup;
    Label17 = HeightLabel;
    Label21 = ReleasedPreviewLabel;
    Label22 = PressedPreviewLabel;
    Label31 = ReleasedIconColorLabel;
    Label32 = PressedIconColorLabel;
    FormCreate(this);
}

TTimingSetForm::~TTimingSetForm() {
    DoDestroy();
}

void TTimingSetForm::FormCreate(TObject*) {
    SetLookTexts();
    if (MainForm != nullptr)
        MainForm->DrawPositionSizeDiagrams(PositionImage, SizeImage);
    SetCodeTexts();
    // Set again after the shared text setters, so this caption stands whatever they write.
    SetCaption("定时器设置");
    PageControl1->SetActivePageIndex(0);
    SetActiveControl(Edit1);
}

// An override, so the base constructor cannot reach it; it takes effect only once that constructor
// has finished.
void TTimingSetForm::MapControls() {
    MapKeyControls(20, {});
}

// Lets the shared dialog obtain a work copy of the timer's own type without knowing that type.
AllProjectObjectBaseClassV0100* TTimingSetForm::NewWorkCopy() {
    return new TimingObjectBaseClassV0100();
}
