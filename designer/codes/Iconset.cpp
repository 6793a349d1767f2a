/*
 * Edits the name and picture of the project's selected icon, and writes them back only on OK.
 * FormShow borrows the icon, copies its picture and fills the name box; SpdBtnClick can replace
 * that copy with one loaded from a file. BitBtn1Click stores the result in the icon, while
 * FormCloseQuery asks before changes are dropped. Modified and NameDiffers together decide whether
 * there is anything to store or to lose.
 */
#include "Iconset.h"

#include "IconObjects.h"
#include "KQBitmap.h"
#include "Kqopenpicturedialog.h"
#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SysUtils.h"

TIconSetForm* IconSetForm = nullptr;

namespace {
constexpr const char* kIconsetWarning = "系统警告";
} // namespace

TIconSetForm::TIconSetForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IconSetForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(263);
    SetClientHeight(151);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(16, 20, 30, 12);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(52, 16, 110, 20);
    SpdBtn = new TSpeedButton(this);
    SpdBtn->SetName("SpdBtn");
    SpdBtn->SetParent(this);
    SpdBtn->SetBounds(180, 8, 67, 67);
    SpdBtn->SetShowHint(true);
    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetBounds(180, 80, 67, 12);
    Label2->SetAlignment(taCenter);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(80, 112, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(172, 112, 75, 25);
    BitBtn2->SetCancel(true);

    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Edit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
    SpdBtn->OnClick = [this](TObject* s) { SpdBtnClick(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// FreePicture nulls the pointer after deleting, so it can run here again after FormClose. The
// global is reset only when it points at this very object, so destroying another instance leaves
// it alone.
TIconSetForm::~TIconSetForm() {
    DoDestroy();
    FreePicture();
    if (IconSetForm == this)
        IconSetForm = nullptr;
}

void TIconSetForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("图 标");
    Label1->SetCaption("名称");
    SpdBtn->SetHint("修改/添加图标");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TIconSetForm::FreePicture() {
    delete Picture;
    Picture = nullptr;
}

void TIconSetForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Icon is borrowed from the project, not owned. The cast gives null when nothing is selected
    // or the selected item is not an icon image; picture and name then stay empty.
    Icon = nullptr;
    if (MainForm != nullptr && MainForm->Project != nullptr)
        Icon = dynamic_cast<IconImageObjectBaseClassV0100*>(MainForm->Project->CurrentItem);
    // Picture holds the only pointer to the copy from an earlier show, so that one goes first.
    // Working on a copy leaves the icon's own picture untouched until OK, and cancelling needs no
    // restore step.
    FreePicture();
    if (Icon != nullptr && Icon->Picture != nullptr) {
        Picture = new KQBitmap(Icon->Picture->Width(), Icon->Picture->Height(),
                               Gdiplus::PixelFormat32bppARGB);
        Picture->SetPixelFormat(pf24bit);
        Picture->Assign(Icon->Picture);
    }
    ShowPreview();
    RememberedName = Icon != nullptr ? Icon->ItemName : AnsiString();
    Edit1->SetText(RememberedName);
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    SetActiveControl(Edit1);
    // Cleared after the name is filled in, because setting the text of a VCL edit fires OnChange,
    // and Edit1Change would leave the flag set with nothing edited.
    Modified = false;
    if (Icon == nullptr)
        SetModalResult(mrCancel);
}

void TIconSetForm::ShowPreview() {
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(64, 64);
    TCanvas* canvas = glyph.Canvas();
    // The ground is painted before the picture, so areas the picture leaves uncovered show the
    // button face, and without a picture the button gets a plain square.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 64, 64));
    Label2->SetCaption("");
    if (Picture != nullptr) {
        Picture->PaintTo(0, 0, 64, 64, static_cast<TObject*>(&glyph));
        if (MainForm != nullptr)
            MainForm->ShowTransparentAsWhite(&glyph);
        // Height comes first: a picture 48 wide and 32 high reads 32*48.
        Label2->SetCaption(IntToStr(Picture->Height()) + "*" + IntToStr(Picture->Width()));
    }
    SpdBtn->SetGlyph(&glyph);
}

void TIconSetForm::Edit1Enter(TObject*) {
    RememberedName = Edit1->Text();
    Edit1->SetSelStart(Edit1->Text().Length());
}

void TIconSetForm::Edit1Change(TObject*) {
    Modified = true;
}

// Leaving the box settles the name. An unchanged name is ignored, an emptied box gets the
// remembered name back, and other text becomes the new fallback: changing Lamp to nothing and
// tabbing away shows Lamp again.
void TIconSetForm::Edit1Exit(TObject*) {
    const AnsiString text = Edit1->Text();
    if (text == RememberedName)
        return;
    if (text.IsEmpty()) {
        Edit1->SetText(RememberedName);
        return;
    }
    RememberedName = text;
    Modified = true;
}

void TIconSetForm::Edit1KeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    // Zeroing the key marks it as handled, so the edit does not process Enter again after the OK
    // logic has run.
    Key = 0;
    BitBtn1Click(Sender);
}

void TIconSetForm::SpdBtnClick(TObject*) {
    if (MainForm == nullptr || MainForm->OpenPictureDialog == nullptr)
        return;
    TOpenDialog* dialog = MainForm->OpenPictureDialog;
    // The dialog belongs to MainForm and is shared, so options such as the multi-select set by the
    // icon library editor are reset before it opens.
    dialog->SetOptions(TOpenOptions());
    dialog->SetFileName("");
    if (!dialog->Execute())
        return;
    if (!LoadPicture(dialog->FileName()))
        return;
    ShowPreview();
    Modified = true;
}

bool TIconSetForm::LoadPicture(const AnsiString& fileName) {
    if (!FileExists(fileName))
        return true;
    auto* picture = new KQBitmap(fileName);
    // The new picture is checked before the old one is freed, so an unreadable or zero-sized file
    // leaves the current picture in place.
    if (picture->GdiImage == nullptr || picture->Width() <= 0 || picture->Height() <= 0) {
        delete picture;
        return false;
    }
    FreePicture();
    Picture = picture;
    return true;
}

bool TIconSetForm::NameDiffers() const {
    // The box is compared only while it is the active control; once focus has left it, Edit1Exit
    // has already settled the name and set Modified.
    return ActiveControl() == Edit1 && Icon != nullptr && Edit1->Text() != Icon->ItemName;
}

void TIconSetForm::BitBtn1Click(TObject*) {
    if (Edit1->Text().IsEmpty()) {
        Application->MessageBox("名称不能为空!", kIconsetWarning, MB_OK);
        if (Edit1->CanFocus())
            Edit1->SetFocus();
        return;
    }
    if (Icon != nullptr && (Modified || NameDiffers())) {
        Icon->ItemName = Edit1->Text();
        if (Picture != nullptr) {
            // The icon's own picture object stays (objects that show the icon point at
            // it); it becomes a copy of the chosen picture, size included.
            if (Icon->Picture == nullptr)
                Icon->Picture = new KQBitmap(Picture->Width(), Picture->Height(),
                                             Picture->HasAlpha ? Gdiplus::PixelFormat32bppARGB
                                                               : Gdiplus::PixelFormat24bppRGB);
            Icon->Picture->Assign(Picture);
            // Size and base colour are refreshed after Assign, so that they follow the new picture
            // and not the one it replaced.
            Icon->Height = static_cast<int16_t>(Icon->Picture->Height());
            Icon->Width = static_cast<int16_t>(Icon->Picture->Width());
            Icon->DetectBaseColor();
        }
    }
    // Cleared before the modal result is set, so FormCloseQuery finds no pending change and does
    // not ask after OK.
    Modified = false;
    SetModalResult(mrOk);
}

void TIconSetForm::BitBtn2Click(TObject*) {
    // Close goes through FormCloseQuery, so the cancel button asks about unsaved changes just as
    // the window's close box does.
    Close();
}

void TIconSetForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified && !NameDiffers())
        return;
    CanClose = Application->MessageBox("图标库已修改，放弃修改吗？", kIconsetWarning,
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TIconSetForm::FormClose(TObject*, TCloseAction&) {
    FreePicture();
}
