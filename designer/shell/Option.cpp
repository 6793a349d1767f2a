/*
 * Keeps the editor's options as strings in the registry and provides the dialog that edits them.
 * ReadSetting and AddRecentFile take a name that is either a recent-file history, stored under its
 * own sub-key, or a setting listed in OptionDefaults. Showing the dialog rereads the stored values
 * into the controls, and picked colours wait in the Pending fields. Confirming writes everything
 * back first, then rereads it and applies it to the main window's menus, bars and background. The
 * settings key has to exist before the first read, which FormCreate ensures.
 */
#include "Option.h"

#include "Classes.h"
#include "Gbk.h"
#include "Jpeg.h"
#include "MainForm.h"
#include "MdiClient.h"
#include "Menus.h"
#include "RecentFiles.h"
#include "Registry.h"

#include <algorithm>
#include <memory>
#include <vector>

// OptionIndex values index this table directly, so the order of the two must match. The names are
// also the registry value names. The entry with the empty name ends the loops, so a new setting
// has to go before it.
const OptionDefault OptionDefaults[] = {
    {"显示工具栏", "1"},
    {"显示状态栏", "1"},
    {"页面平铺显示", "0"},
    {"页面叠加显示", "1"},
    {"背景图片", "0"},
    {"背景图片文件", ""},
    {"背景图片位置", "1"},
    {"背景颜色", "10485760"},
    {"窗体背景颜色", "-2147483633"},
    {"窗体文字颜色", "0"},
    {"", ""},
};

// Relative to HKEY_LOCAL_MACHINE, the root that both NewRegistry and RecentList use.
const char* const OptionRegistryKey = "\\Software\\MarnTechJuboEditor";
const char* const ProjectHistory = "工程文件历史记录";
const char* const IconHistory = "图标文件历史记录";
const char* const MacroHistory = "设备宏文件历史记录";

TOptionForm* OptionForm = nullptr;

namespace {
// Callers pass the name, the sub-key is appended to OptionRegistryKey, and the caption titles the
// sub-menu.
struct History {
    const char* name;
    const char* subKey;
    const char* caption;
};
// The order matters: AddRecentSubmenu compares captions with the first two entries, and FormShow
// pairs the three entries with Memo1, Memo2 and Memo3.
const History kHistories[] = {
    {ProjectHistory, "\\ProjectFile", "最近的工程文件"},
    {IconHistory, "\\IconLinkFile", "最近的图标文件"},
    {MacroHistory, "\\MacroLinkFile", "最近的设备宏文件"},
};

// A null result also serves as the test that a name is not a history.
const History* FindHistory(const AnsiString& name) {
    for (const History& h : kHistories)
        if (name == h.name)
            return &h;
    return nullptr;
}

// Gives null for an empty or unknown name; the terminating entry is not returned.
const OptionDefault* FindSetting(const AnsiString& name) {
    if (name.IsEmpty())
        return nullptr;
    for (const OptionDefault* d = OptionDefaults; d->Name[0] != '\0'; ++d)
        if (name == d->Name)
            return d;
    return nullptr;
}

// Built anew for each use from the options key and the history's sub-key, so project files, for
// example, are kept under \ProjectFile below it.
vcl::RecentFileList RecentList(const History& h) {
    return vcl::RecentFileList(HKEY_LOCAL_MACHINE, AnsiString(OptionRegistryKey) + h.subKey);
}

// A colour as the settings keep it: an RGB value or one of the system colours.
bool IsColourValue(int v) {
    if (v >= 0 && v <= 0xFFFFFF)
        return true;
    // A system colour has 0x800000 in its upper 24 bits and an index in the low byte. The default
    // -2147483633 is 0x8000000F; its index 15 does not exceed the 24 of clInfoBk, so it is
    // accepted.
    uint32_t u = static_cast<uint32_t>(v);
    return (u & 0xFFFFFF00u) == 0x80000000u &&
           (u & 0xFF) <= (static_cast<uint32_t>(clInfoBk) & 0xFF);
}

// The caller owns the result; the methods here hold it in a unique_ptr, which frees it on every
// return path.
TRegistry* NewRegistry() {
    auto* reg = new TRegistry();
    reg->SetRootKey(HKEY_LOCAL_MACHINE);
    return reg;
}

// Splits the text at its line breaks. An empty text gives no lines, so callers check for that
// before they read the first one.
std::vector<AnsiString> Lines(const AnsiString& text) {
    TStringList list;
    list.SetText(text);
    std::vector<AnsiString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}
} // namespace

// Builds the dialog in code; the texts follow in FormCreate. Each control has the form as its
// owner, which frees it.
TOptionForm::TOptionForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("OptionForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(330);

    auto label = [this](const char* name, int left, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetBounds(left, top, 90, 14);
        return l;
    };
    // These memos serve as one-line number boxes, so returns and word wrap are off. All three
    // share the same four handlers, which find their memo through Sender.
    auto memo = [this](const char* name, int left, int top) {
        auto* m = new TMemo(this);
        m->SetName(name);
        m->SetParent(this);
        m->SetBounds(left, top, 40, 22);
        m->SetWantReturns(false);
        m->SetWordWrap(false);
        m->OnKeyPress = [this](TObject* s, char& k) { Memo1KeyPress(s, k); };
        m->OnEnter = [this](TObject* s) { Memo1Enter(s); };
        m->OnChange = [this](TObject* s) { Memo1Change(s); };
        m->OnExit = [this](TObject* s) { Memo1Exit(s); };
        return m;
    };
    // The member pointer lets one helper connect the three colour buttons to their different
    // handlers.
    auto swatch = [this](const char* name, int left, int top,
                         void (TOptionForm::*handler)(TObject*)) {
        auto* b = new TSpeedButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(left, top, 57, 25);
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return b;
    };

    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetBounds(16, 14, 120, 18);
    CheckBox2 = new TCheckBox(this);
    CheckBox2->SetName("CheckBox2");
    CheckBox2->SetParent(this);
    CheckBox2->SetBounds(16, 38, 120, 18);
    RadioButton1 = new TRadioButton(this);
    RadioButton1->SetName("RadioButton1");
    RadioButton1->SetParent(this);
    RadioButton1->SetBounds(220, 14, 130, 18);
    RadioButton2 = new TRadioButton(this);
    RadioButton2->SetName("RadioButton2");
    RadioButton2->SetParent(this);
    RadioButton2->SetBounds(220, 38, 130, 18);

    CheckBox3 = new TCheckBox(this);
    CheckBox3->SetName("CheckBox3");
    CheckBox3->SetParent(this);
    CheckBox3->SetBounds(16, 72, 120, 18);
    CheckBox3->OnClick = [this](TObject* s) { CheckBox3Click(s); };
    Label5 = label("Label5", 16, 100);
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(110, 96, 250, 22);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetAlignment(taLeftJustify);
    SpeedButton4 = new TSpeedButton(this);
    SpeedButton4->SetName("SpeedButton4");
    SpeedButton4->SetParent(this);
    SpeedButton4->SetBounds(366, 96, 32, 22);
    SpeedButton4->SetCaption("...");
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    Label7 = label("Label7", 16, 130);
    ComboBox1 = new TComboBox(this);
    ComboBox1->SetName("ComboBox1");
    ComboBox1->SetParent(this);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->SetBounds(110, 126, 100, 22);

    Label4 = label("Label4", 16, 166);
    SpeedButton3 = swatch("SpeedButton3", 110, 160, &TOptionForm::SpeedButton3Click);
    Label6 = label("Label6", 16, 198);
    SpeedButton5 = swatch("SpeedButton5", 110, 192, &TOptionForm::SpeedButton5Click);
    Label8 = label("Label8", 16, 230);
    SpeedButton6 = swatch("SpeedButton6", 110, 224, &TOptionForm::SpeedButton6Click);

    Label1 = label("Label1", 220, 166);
    Memo1 = memo("Memo1", 330, 162);
    Label2 = label("Label2", 220, 198);
    Memo2 = memo("Memo2", 330, 194);
    Label3 = label("Label3", 220, 230);
    Memo3 = memo("Memo3", 330, 226);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(16, 284, 90, 28);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(212, 284, 90, 28);
    // Enter presses this button, and Escape presses BitBtn3 through its Cancel flag.
    BitBtn2->SetDefault(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3 = new TBitBtn(this);
    BitBtn3->SetName("BitBtn3");
    BitBtn3->SetParent(this);
    BitBtn3->SetBounds(314, 284, 90, 28);
    BitBtn3->SetCancel(true);
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };

    ColorDialog = new TColorDialog(this);
    ColorDialog->SetName("ColorDialog");

    // Assigned last, because FormCreate and FormShow use the controls made above.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TOptionForm::~TOptionForm() {
    // Fires OnDestroy while the form's members still exist, and FormDestroy then frees the
    // background picture.
    DoDestroy();
    // The global is cleared only if it points to this form.
    if (OptionForm == this)
        OptionForm = nullptr;
}

// ---------------------------------------------------------------------------
// Settings and lists

bool TOptionForm::ReadSetting(const AnsiString& name, AnsiString& value) {
    // A history is returned as text with its size and paths. The method returns false only for a
    // name that is in neither table, and value then keeps what it held.
    if (FindHistory(name) != nullptr) {
        ReadRecentFiles(name, value);
        return true;
    }
    const OptionDefault* setting = FindSetting(name);
    if (setting == nullptr)
        return false;
    std::unique_ptr<TRegistry> reg(NewRegistry());
    // Opened without creating it: if the key is missing, the default is returned and nothing is
    // written.
    if (!reg->OpenKey(OptionRegistryKey, false)) {
        value = setting->Default;
        return true;
    }
    AnsiString stored = reg->ReadString(name);
    // An absent or empty value is replaced by the default, which is also stored.
    if (stored.IsEmpty()) {
        reg->WriteString(name, setting->Default);
        stored = setting->Default;
    }
    value = stored;
    return true;
}

// Writes under either kind of name: a history gains one file, while a setting is overwritten.
// Unknown names are ignored.
void TOptionForm::AddRecentFile(const AnsiString& name, const AnsiString& value) {
    if (FindHistory(name) != nullptr) {
        AddRecentFileToList(name, value);
        return;
    }
    if (FindSetting(name) == nullptr)
        return;
    std::unique_ptr<TRegistry> reg(NewRegistry());
    if (reg->OpenKey(OptionRegistryKey, true))
        reg->WriteString(name, value);
}

void TOptionForm::ReadRecentFiles(const AnsiString& name, AnsiString& value) {
    // Emptied first, so an unknown name or a failed read gives an empty text. Otherwise the first
    // line is the size and each further line one path: a size of 8 with two paths makes three
    // lines.
    value = "";
    const History* h = FindHistory(name);
    if (h == nullptr)
        return;
    int size = 0;
    std::vector<AnsiString> files;
    if (!RecentList(*h).Read(size, files))
        return;
    AnsiString text = IntToStr(size);
    for (const AnsiString& path : files)
        text += "\r\n" + path;
    value = text.Trim();
}

AnsiString NewestRecentFile(const AnsiString& name) {
    const History* h = FindHistory(name);
    if (h == nullptr)
        return "";
    // The first entry is the one returned; an empty list gives an empty string.
    const std::vector<AnsiString> files = RecentList(*h).Files();
    return files.empty() ? AnsiString() : files.front();
}

void TOptionForm::AddRecentFileToList(const AnsiString& name, const AnsiString& file) {
    if (const History* h = FindHistory(name))
        RecentList(*h).Add(file);
}

void TOptionForm::SetRecentMaximum(const AnsiString& name, const AnsiString& size) {
    const History* h = FindHistory(name);
    int newSize = 0;
    // Blank text, or text that is no number, leaves the stored maximum unchanged.
    if (h == nullptr || size.Trim().IsEmpty() || !TryStrToInt(size.Trim(), newSize))
        return;
    RecentList(*h).SetMaximum(newSize);
}

// Overwrites every setting in the table, not just missing ones. It runs when the key does not
// exist and when the user asks for the defaults.
void TOptionForm::WriteDefaultSettings() {
    std::unique_ptr<TRegistry> reg(NewRegistry());
    if (!reg->OpenKey(OptionRegistryKey, true))
        return;
    reg->WriteString("ProductName", "Jubo Editor");
    reg->WriteString("Version", "1.0");
    reg->WriteString("Corporation", "MarnTech");
    reg->WriteString("ChineseName", "玛恩科技");
    reg->WriteString("Web", "");
    for (const OptionDefault* d = OptionDefaults; d->Name[0] != '\0'; ++d)
        reg->WriteString(d->Name, d->Default);
    for (const History& h : kHistories)
        RecentList(h).WriteDefaultSize();
}

// Tests only whether the key exists. A key that lacks some values is left alone, and ReadSetting
// fills those in one by one.
void TOptionForm::EnsureSettingsKey() {
    std::unique_ptr<TRegistry> reg(NewRegistry());
    if (!reg->OpenKey(OptionRegistryKey, false))
        WriteDefaultSettings();
}

// ---------------------------------------------------------------------------
// Menus and bars of the main window

void TOptionForm::RefreshRecentMenus() {
    if (MainForm == nullptr)
        return;
    // Reused for the four reads below; each name comes from the table, so ReadSetting assigns it
    // every time.
    AnsiString v;
    ReadSetting(OptionDefaults[opShowToolBar].Name, v);
    bool toolBar = v == "1";
    MainForm->N10->SetChecked(toolBar);
    ReadSetting(OptionDefaults[opShowStatusBar].Name, v);
    bool statusBar = v == "1";
    MainForm->N14->SetChecked(statusBar);
    ReadSetting(OptionDefaults[opTilePages].Name, v);
    MainForm->N5->SetChecked(v == "1");
    ReadSetting(OptionDefaults[opCascadePages].Name, v);
    MainForm->N6->SetChecked(v == "1");

    TMenuItem* file = nullptr;
    TMenuItem* root = MainForm->MainMenu->Items();
    // The menu is found by its caption. If the caption here and the one in the main menu differ,
    // the method returns before it rebuilds the recent lists and sets the bars.
    for (int i = 0; i < root->Count() && file == nullptr; ++i)
        if (root->Items(i)->Caption() == "文件(&F)")
            file = root->Items(i);
    if (file == nullptr)
        return;
    // The exit item marks the end of the fixed part of the menu; whatever follows it was added by
    // an earlier call.
    int exit = -1;
    for (int i = 0; i < file->Count() && exit < 0; ++i)
        if (file->Items(i)->Caption() == "退出(&X)")
            exit = i;
    if (exit < 0)
        return;
    // Deletes from the end, so the items before stay in place. With the exit item at index 6 and
    // ten items, those at 9, 8 and 7 go.
    while (file->Count() > exit + 1)
        delete file->Items(file->Count() - 1);
    // Passed through all three calls, so that only the first sub-menu shown gets a separator
    // before it.
    bool separator = false;
    for (const History& h : kHistories) {
        AnsiString list;
        ReadSetting(h.name, list);
        AddRecentSubmenu(file, list, separator, h.caption);
    }
    MainForm->ControlBar1->SetVisible(toolBar);
    MainForm->StatusBar1->SetVisible(statusBar);
}

void TOptionForm::AddRecentSubmenu(TMenuItem* fileMenu, const AnsiString& list, bool& separator,
                                   const AnsiString& caption) {
    std::vector<AnsiString> lines = Lines(list);
    // The first line is the history's size. A size below 1, or text that is no number, shows no
    // sub-menu at all.
    if (lines.empty() || lines[0].Trim().IsEmpty() || lines[0].Trim().ToIntDef(0) < 1)
        return;
    if (!separator) {
        auto* line = new TMenuItem(MainForm);
        line->SetCaption("-");
        fileMenu->Add(line);
        separator = true;
    }
    TMainForm* main = MainForm;
    // The history is recognised by its caption, so callers have to pass the text from kHistories
    // unchanged.
    const bool projects = caption == kHistories[0].caption;
    const bool icons = caption == kHistories[1].caption;
    TNotifyEvent open;
    if (projects)
        open = [main](TObject* s) { main->OpenRecentProject(s); };
    else if (icons)
        open = [main](TObject* s) { main->OpenRecentIconLibrary(s); };
    else
        open = [main](TObject* s) { main->OpenRecentMacroDevice(s); };
    // The paths start at the second line, behind the size.
    TMenuItem* sub = vcl::AddRecentFilesMenu(
        fileMenu, MainForm, caption, std::vector<AnsiString>(lines.begin() + 1, lines.end()), open);
    if (sub == nullptr) {
        // A list of no paths still shows its (empty) sub-menu.
        sub = new TMenuItem(MainForm);
        sub->SetCaption(caption);
        fileMenu->Add(sub);
    }
    // Icon and macro entries carry tag 2 and take over the state of command 2. Project entries are
    // left as they were created.
    if (!projects)
        for (int i = 0; i < sub->Count(); ++i) {
            sub->Items(i)->SetTag(2);
            sub->Items(i)->SetEnabled(main->IsCommandEnabled(2));
        }
}

// ---------------------------------------------------------------------------
// Background

void TOptionForm::LoadBackgroundSettings() {
    AnsiString v;
    ReadSetting(OptionDefaults[opBackgroundPictureFile].Name, BackgroundPictureFile);
    ReadSetting(OptionDefaults[opBackgroundPosition].Name, v);
    int position = 1;
    // The values 0 to 2 match the entries of ComboBox1 and the cases in ApplyMainBackground. A
    // stored 5, or text that is no number, becomes 1.
    BackgroundPosition =
        TryStrToInt(v.Trim(), position) && position >= 0 && position <= 2 ? position : 1;
    // Reads one colour. Text that is no number, or a number IsColourValue rejects, gives way to
    // the table's default, which therefore has to be a valid number itself.
    auto colour = [this](OptionIndex index) {
        AnsiString text;
        ReadSetting(OptionDefaults[index].Name, text);
        int c = 0;
        if (!TryStrToInt(text.Trim(), c) || !IsColourValue(c))
            c = StrToInt(OptionDefaults[index].Default);
        return static_cast<TColor>(c);
    };
    // Stored and pending colours start out equal. Later picks change only the pending one, so a
    // cancelled choice is lost at the next load.
    BackgroundColor = PendingBackgroundColor = colour(opBackgroundColor);
    ReadSetting(OptionDefaults[opBackgroundPicture].Name, v);
    BackgroundPictureOn = v == "1";
    // A file that cannot be loaded turns the picture off in this object only; the stored setting
    // is not changed.
    if (BackgroundPictureOn && !BackgroundPictureFile.IsEmpty() &&
        !LoadBackgroundPicture(BackgroundPictureFile))
        BackgroundPictureOn = false;
    FormColor = PendingFormColor = colour(opFormColor);
    FormTextColor = PendingFormTextColor = colour(opFormTextColor);
}

// Loads into a bitmap of its own first, so a missing, unsupported or damaged file leaves the
// current picture in place.
bool TOptionForm::LoadBackgroundPicture(const AnsiString& path) {
    if (!FileExists(path)) {
        Application->MessageBox("图标文件文件不存在！", "系统警告", MB_OK);
        return false;
    }
    // Positions count from 1, and 0 means there is no dot. For "a.JPG" the dot is at 2 and the
    // length is 5, so four characters are taken and lowered to ".jpg".
    int dot = path.LastDelimiter(".");
    AnsiString ext =
        dot > 0 ? path.SubString(dot, path.Length() - dot + 1).LowerCase() : AnsiString();
    auto picture = std::make_unique<TBitmap>();
    try {
        if (ext == ".bmp") {
            picture->LoadFromFile(path);
        } else if (ext == ".jpg" || ext == ".jpeg") {
            TJPEGImage jpeg;
            jpeg.LoadFromFile(path);
            // Converted to a bitmap, so the drawing code has to handle only one kind of picture.
            picture->Assign(&jpeg);
        } else {
            // Metafiles have no decoder here; other kinds are not pictures.
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    // The old picture goes only after the new one has loaded; the form owns it from here on.
    delete BackgroundPicture;
    BackgroundPicture = picture.release();
    return true;
}

// Draws the background into a bitmap of the main window, as large as its last client area. Putting
// it on screen is left to the caller; BitBtn2Click invalidates the MDI client for that.
void TOptionForm::ApplyMainBackground() {
    if (MainForm == nullptr)
        return;
    if (MainForm->BackgroundBitmap == nullptr) {
        MainForm->BackgroundBitmap = new TBitmap();
        MainForm->BackgroundBitmap->Canvas()->Brush()->SetStyle(bsSolid);
    }
    TBitmap* target = MainForm->BackgroundBitmap;
    int W = MainForm->LastClientRect.Width(), H = MainForm->LastClientRect.Height();
    target->SetSize(W, H);
    TCanvas* c = target->Canvas();
    c->Brush()->SetStyle(bsSolid);
    TBitmap* picture = BackgroundPicture;
    // With the picture switched on but none loaded, the plain colour below is used.
    if (BackgroundPictureOn && picture != nullptr) {
        int w = picture->Width(), h = picture->Height();
        switch (BackgroundPosition) {
        case 0:
            c->Brush()->SetColor(clBlack);
            c->FillRect(TRect(0, 0, W, H));
            // Centres the picture on the black ground. In a width of 800, a picture 600 wide
            // starts at (800 - 600) / 2 = 100, while one 1000 wide starts at 0 and is cut off on
            // the right.
            c->Draw(w > W ? 0 : (W - w) / 2, h > H ? 0 : (H - h) / 2, picture);
            break;
        // Tiles from the top left, with one more tile than fits whole. For a width of 800 and
        // tiles of 300, 800 / 300 is 2, so tiles start at 0, 300 and 600 and the last one is cut
        // off.
        case 1:
            // A picture without pixels tiles nothing.
            if (w > 0 && h > 0)
                for (int i = 0; i <= H / h; ++i)
                    for (int j = 0; j <= W / w; ++j)
                        c->Draw(j * w, i * h, picture);
            break;
        case 2:
            c->StretchDraw(TRect(0, 0, W, H), picture);
            break;
        default:
            c->Brush()->SetColor(clBlack);
            c->FillRect(TRect(0, 0, W, H));
            break;
        }
        // The splitter takes the background colour only when no picture is drawn.
        return;
    }
    c->Brush()->SetColor(BackgroundColor);
    c->FillRect(TRect(0, 0, W, H));
    MainForm->Splitter1->SetColor(BackgroundColor);
}

void TOptionForm::PaintColourSwatch(TSpeedButton* button, TColor colour) {
    // The glyph is 8 pixels smaller than the button each way, so a 57 by 25 button gets one of 49
    // by 17. The lower limit of 0 keeps tiny buttons from giving a negative size.
    int w = std::max(0, button->Width() - 8), h = std::max(0, button->Height() - 8);
    TBitmap glyph;
    glyph.SetSize(w, h);
    TCanvas* c = glyph.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(colour);
    // Leaves a border one pixel wide in the button's face colour.
    c->FillRect(TRect(1, 1, w - 1, h - 1));
    button->SetNumGlyphs(1);
    button->SetGlyph(&glyph);
}

// ---------------------------------------------------------------------------
// The dialog

void TOptionForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("选 项");
    BitBtn2->SetCaption("确认");
    BitBtn3->SetCaption("取消");
    BitBtn1->SetCaption("缺省设置");
    RadioButton1->SetCaption("页面平铺显示");
    RadioButton2->SetCaption("页面叠加显示");
    CheckBox1->SetCaption("显示工具栏");
    CheckBox2->SetCaption("显示状态栏");
    CheckBox3->SetCaption("背景图片");
    Label5->SetCaption("背景图片");
    Label7->SetCaption("位 置");
    Label4->SetCaption("背景颜色");
    Label6->SetCaption("窗体背景颜色");
    Label8->SetCaption("窗体文字颜色");
    Label1->SetCaption("工程文件记录");
    Label2->SetCaption("图标文件记录");
    Label3->SetCaption("设备宏文件记录");
    // Has to come before the first read, so that a first start finds the defaults stored.
    EnsureSettingsKey();
    // The position of an entry is the number that is stored for it, so the order must stay
    // centred, tiled, stretched.
    ComboBox1->Items()->Clear();
    for (const char* item : {"居中", "平铺", "拉伸"})
        ComboBox1->Items()->Add(item);
    delete BackgroundPicture;
    BackgroundPicture = nullptr;
    RefreshRecentMenus();
    LoadBackgroundSettings();
}

// Rereads the stored values each time the dialog appears, so edits dropped with BitBtn3 do not
// come back.
void TOptionForm::FormShow(TObject*) {
    SavedNumberText = "";
    SavedNumberCaret = 0;
    AnsiString v;
    ReadSetting(OptionDefaults[opShowToolBar].Name, v);
    CheckBox1->SetChecked(v == "1");
    ReadSetting(OptionDefaults[opShowStatusBar].Name, v);
    CheckBox2->SetChecked(v == "1");
    ReadSetting(OptionDefaults[opTilePages].Name, v);
    RadioButton1->SetChecked(v == "1");
    ReadSetting(OptionDefaults[opCascadePages].Name, v);
    RadioButton2->SetChecked(v == "1");
    TMemo* memos[] = {Memo1, Memo2, Memo3};
    for (size_t i = 0; i < 3; ++i) {
        AnsiString list;
        ReadSetting(kHistories[i].name, list);
        std::vector<AnsiString> lines = Lines(list);
        AnsiString size = lines.empty() ? AnsiString() : lines[0].Trim();
        // A history without a stored size shows 8.
        memos[i]->SetText(size.IsEmpty() ? AnsiString("8") : size);
    }
    // Comes before the controls below, which show the fields it loads.
    LoadBackgroundSettings();
    CheckBox3->SetChecked(BackgroundPictureOn);
    Panel1->SetCaption(BackgroundPictureFile);
    ComboBox1->SetItemIndex(BackgroundPosition);
    PaintColourSwatch(SpeedButton3, PendingBackgroundColor);
    PaintColourSwatch(SpeedButton5, PendingFormColor);
    PaintColourSwatch(SpeedButton6, PendingFormTextColor);
    // Called directly because setting the check box to the state it already has raises no click,
    // and the enabled states have to match in either case.
    CheckBox3Click(CheckBox3);
    SetColor(FormColor);
    Font()->SetColor(FormTextColor);
}

// The pointer is nulled after the delete, so a repeated call does no harm.
void TOptionForm::FormDestroy(TObject*) {
    delete BackgroundPicture;
    BackgroundPicture = nullptr;
}

// A picture and a plain colour exclude each other: with the picture on, its position can be chosen
// and the colour button is disabled.
void TOptionForm::CheckBox3Click(TObject*) {
    bool on = CheckBox3->Checked();
    Panel1->SetEnabled(on);
    ComboBox1->SetEnabled(on);
    SpeedButton3->SetEnabled(!on);
}

// The choice goes into the pending colour and the swatch. It takes effect only once BitBtn2Click
// stores it; closing the colour dialog with cancel changes nothing.
void TOptionForm::SpeedButton3Click(TObject*) {
    ColorDialog->SetColor(PendingBackgroundColor);
    if (ColorDialog->Execute()) {
        PendingBackgroundColor = ColorDialog->Color();
        PaintColourSwatch(SpeedButton3, PendingBackgroundColor);
    }
}

void TOptionForm::SpeedButton5Click(TObject*) {
    ColorDialog->SetColor(PendingFormColor);
    if (ColorDialog->Execute()) {
        PendingFormColor = ColorDialog->Color();
        PaintColourSwatch(SpeedButton5, PendingFormColor);
    }
}

void TOptionForm::SpeedButton6Click(TObject*) {
    ColorDialog->SetColor(PendingFormTextColor);
    if (ColorDialog->Execute()) {
        PendingFormTextColor = ColorDialog->Color();
        PaintColourSwatch(SpeedButton6, PendingFormTextColor);
    }
}

void TOptionForm::SpeedButton4Click(TObject*) {
    if (MainForm == nullptr)
        return;
    TOpenDialog* dialog = MainForm->OpenPictureDialog;
    dialog->SetFilter(
        "图象文件 全部(*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|"
        "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps "
        "(*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
    // The panel's caption holds the chosen path until BitBtn2Click stores it; the file is not
    // opened here.
    if (dialog->Execute())
        Panel1->SetCaption(dialog->FileName());
}

void TOptionForm::Memo1KeyPress(TObject* Sender, char& Key) {
    auto* memo = dynamic_cast<TMemo*>(Sender);
    if (memo == nullptr || Key == '\b')
        return;
    // Before a digit goes in, the text and caret are saved so that Memo1Change can bring them back
    // if the number becomes too large.
    if (Key >= '0' && Key <= '9') {
        SavedNumberText = memo->Text();
        SavedNumberCaret = memo->SelStart();
        return;
    }
    // Drops every other key; digits and backspace have returned above.
    Key = 0;
}

// Saved on entry too, so a paste made before any digit is typed also has a text to return to.
void TOptionForm::Memo1Enter(TObject* Sender) {
    if (auto* memo = dynamic_cast<TMemo*>(Sender)) {
        SavedNumberText = memo->Text();
        SavedNumberCaret = memo->SelStart();
    }
}

void TOptionForm::Memo1Change(TObject* Sender) {
    auto* memo = dynamic_cast<TMemo*>(Sender);
    if (memo == nullptr)
        return;
    AnsiString text = memo->Text();
    // An empty box is allowed while editing, and Memo1Exit fills it later. The flag stops the
    // handler from reacting to its own SetText below, which raises OnChange again.
    if (text.IsEmpty() || restoringNumber_)
        return;
    int v = 0;
    // Pasted text that is no number counts as too large.
    if (!TryStrToInt(text, v) || v > MaxRecentFiles || v < 0) {
        restoringNumber_ = true;
        // Brings back the text from before the last digit, or from when the memo was entered,
        // together with its caret position.
        memo->SetText(SavedNumberText);
        memo->SetSelStart(SavedNumberCaret);
        restoringNumber_ = false;
    }
}

// Settles the text when the memo loses the focus: an empty one becomes 0, a size at which
// AddRecentSubmenu shows no sub-menu, and a number above the limit becomes the limit.
void TOptionForm::Memo1Exit(TObject* Sender) {
    auto* memo = dynamic_cast<TMemo*>(Sender);
    if (memo == nullptr)
        return;
    int v = 0;
    if (memo->Text().IsEmpty() || !TryStrToInt(memo->Text(), v))
        memo->SetText("0");
    else if (v > MaxRecentFiles)
        memo->SetText(IntToStr(MaxRecentFiles));
}

// Everything is stored first, because the refresh calls that follow read the registry and not the
// controls.
void TOptionForm::BitBtn2Click(TObject*) {
    AddRecentFile(OptionDefaults[opShowToolBar].Name, CheckBox1->Checked() ? "1" : "0");
    AddRecentFile(OptionDefaults[opShowStatusBar].Name, CheckBox2->Checked() ? "1" : "0");
    AddRecentFile(OptionDefaults[opTilePages].Name, RadioButton1->Checked() ? "1" : "0");
    AddRecentFile(OptionDefaults[opCascadePages].Name, RadioButton2->Checked() ? "1" : "0");
    SetRecentMaximum(ProjectHistory, Memo1->Text());
    SetRecentMaximum(IconHistory, Memo2->Text());
    SetRecentMaximum(MacroHistory, Memo3->Text());
    AddRecentFile(OptionDefaults[opBackgroundPicture].Name, CheckBox3->Checked() ? "1" : "0");
    AddRecentFile(OptionDefaults[opBackgroundPictureFile].Name, Panel1->Caption());
    AddRecentFile(OptionDefaults[opBackgroundPosition].Name, IntToStr(ComboBox1->ItemIndex()));
    AddRecentFile(OptionDefaults[opBackgroundColor].Name, IntToStr(PendingBackgroundColor));
    AddRecentFile(OptionDefaults[opFormColor].Name, IntToStr(PendingFormColor));
    AddRecentFile(OptionDefaults[opFormTextColor].Name, IntToStr(PendingFormTextColor));
    RefreshRecentMenus();
    // Has to precede ApplyMainBackground, which paints from the fields loaded here.
    LoadBackgroundSettings();
    ApplyMainBackground();
    if (MainForm != nullptr) {
        if (MainForm->MDIClient() != nullptr)
            MainForm->MDIClient()->InvalidateClient();
        // RefreshRecentMenus sets these only if it finds the file menu and its exit item, so they
        // are set here in either case.
        MainForm->ControlBar1->SetVisible(CheckBox1->Checked());
        MainForm->StatusBar1->SetVisible(CheckBox2->Checked());
        MainForm->FormShow(MainForm);
    }
    Close();
}

// Stores nothing; the pending colours and edited controls are overwritten at the next FormShow.
void TOptionForm::BitBtn3Click(TObject*) {
    Close();
}

// The order matters: the defaults are stored, FormShow brings them into the controls, and
// BitBtn2Click writes these back, applies them and closes the dialog. Without FormShow in between,
// the old contents of the controls would overwrite the defaults.
void TOptionForm::BitBtn1Click(TObject*) {
    WriteDefaultSettings();
    FormShow(this);
    BitBtn2Click(this);
    if (MainForm != nullptr)
        MainForm->FormShow(MainForm);
}
