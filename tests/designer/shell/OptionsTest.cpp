/*
 * Checks one setting from several sides: the value in the registry, the copy in the options form's
 * fields and what the main window shows. The tests change settings through AddRecentFile, which
 * also takes plain setting names, through WriteRegistry, or through the controls of the dialog. A
 * raw registry write reaches the form's fields after LoadBackgroundSettings, while menus and bars
 * follow after RefreshRecentMenus. Answers for colour, file and modal dialogs are queued before
 * the command that opens them. Later tests paint the main window's background into a bitmap and
 * read its pixels.
 */
#include "Gbk.h"
#include "NativePath.h"
#include "Jpeg.h"
#include "ShellFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {
const AnsiString kKey = "\\Software\\MarnTechJuboEditor";
// The list keys are built from kKey, so they must stay below it: globals of one file are
// initialised in the order of their definitions. A list key holds FileSaveMaximum and the files
// under the names 1, 2 and so on, newest first.
const AnsiString kProjects = kKey + "\\ProjectFile";
const AnsiString kIcons = kKey + "\\IconLinkFile";
const AnsiString kMacros = kKey + "\\MacroLinkFile";

// Reads a setting that must exist. The check is EXPECT because ASSERT cannot be used in a function
// that returns a value; after a failed read the marker text makes the caller's comparison fail as
// well.
AnsiString Setting(const char* name) {
    AnsiString v = "<unread>";
    EXPECT_TRUE(OptionForm->ReadSetting(name, v));
    return v;
}

std::vector<std::string> Lines(const AnsiString& text) {
    TStringList list;
    list.SetText(text);
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i].str());
    return lines;
}

// Captions in menu order, accelerator marks included; a separator appears as "-".
std::vector<std::string> Captions(TMenuItem* menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu->Count(); ++i)
        captions.push_back(menu->Items(i)->Caption().str());
    return captions;
}

} // namespace

// Expects the defaults to be in the registry and in the form's fields already when the fixture has
// started the shell, without any call from the test.
TEST_F(ShellFixture, FirstStartWritesTheDefaults) {
    struct Value {
        AnsiString key;
        const char* name;
        const char* value;
    };
    // Numbers are stored as decimal text, colours too, and system colours come out negative
    // because their top bit is set.
    const std::vector<Value> values = {
        {kKey, "ProductName", "Jubo Editor"},
        {kKey, "Version", "1.0"},
        {kKey, "显示工具栏", "1"},
        {kKey, "显示状态栏", "1"},
        {kKey, "页面平铺显示", "0"},
        {kKey, "页面叠加显示", "1"},
        {kKey, "背景图片", "0"},
        {kKey, "背景图片文件", ""},
        {kKey, "背景图片位置", "1"},
        {kKey, "背景颜色", "10485760"},
        {kKey, "窗体背景颜色", "-2147483633"},
        {kKey, "窗体文字颜色", "0"},
        {kProjects, "FileSaveMaximum", "8"},
        {kIcons, "FileSaveMaximum", "8"},
        {kMacros, "FileSaveMaximum", "8"},
    };
    for (const Value& v : values)
        EXPECT_EQ(ReadRegistry(v.key, v.name), AnsiString(v.value)) << v.name;
    // For these names the test asks just that a value exists. ReadRegistry answers "<no value>"
    // when the key lacks the name and "<no key>" when the key itself is gone.
    for (const char* name : {"Corporation", "ChineseName", "Web"})
        EXPECT_NE(ReadRegistry(kKey, name), AnsiString("<no value>")) << name;
    // The same defaults as numbers: 10485760 is 0xA00000, a blue of 160 in the 0xBBGGRR layout,
    // and -2147483633 is 0x8000000F, the system colour clBtnFace.
    EXPECT_EQ(OptionForm->BackgroundColor, static_cast<TColor>(0xA00000));
    EXPECT_EQ(OptionForm->FormColor, clBtnFace);
    EXPECT_EQ(OptionForm->FormTextColor, clBlack);
    EXPECT_EQ(OptionForm->BackgroundPosition, 1);
    EXPECT_FALSE(OptionForm->BackgroundPictureOn);
    EXPECT_EQ(OptionForm->Caption(), AnsiString("选 项"));
    EXPECT_EQ(OptionForm->BitBtn1->Caption(), AnsiString("缺省设置"));
    EXPECT_EQ(OptionForm->Label3->Caption(), AnsiString("设备宏文件记录"));
}

// A plain name yields its stored text, while a history name yields a whole list. With no files yet
// that list is its size line alone, "8".
TEST_F(ShellFixture, ReadSettingByKindOfName) {
    EXPECT_EQ(Setting("背景颜色"), AnsiString("10485760"));
    EXPECT_EQ(Setting("工程文件历史记录"), AnsiString("8"));
    AnsiString untouched = "keep";
    // An unknown name is reported by the result and leaves the caller's string as it was.
    EXPECT_FALSE(OptionForm->ReadSetting("NoSuchSetting", untouched));
    EXPECT_EQ(untouched, AnsiString("keep"));
    // A value gone from the key is written back with its default.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // With false as second argument OpenKey does not create the key, so a missing key stops the
    // test here.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    reg.DeleteValue("显示状态栏");
    EXPECT_EQ(Setting("显示状态栏"), AnsiString("1"));
    EXPECT_EQ(ReadRegistry(kKey, "显示状态栏"), AnsiString("1"));
    // Without the key every setting reads as its default and lists as empty.
    reg.CloseKey();
    ASSERT_TRUE(reg.DeleteKey(kKey));
    EXPECT_EQ(Setting("窗体文字颜色"), AnsiString("0"));
    EXPECT_EQ(Setting("图标文件历史记录"), AnsiString());
    // Reading a default while the key is missing does not create the key again. That differs from
    // the case above, where the key existed and the lost value was written back.
    EXPECT_EQ(ReadRegistry(kKey, "窗体文字颜色"), AnsiString("<no key>"));
    // Writing under an unknown name must not bring the key back either.
    OptionForm->AddRecentFile("NoSuchSetting", "x");
    EXPECT_EQ(ReadRegistry(kKey, "NoSuchSetting"), AnsiString("<no key>"));
}

// Runs the dialog, checks registry and main window, then builds the form anew and runs it again to
// see that what was stored is what the controls show.
TEST_F(ShellFixture, OptionsRoundTripAcrossTwoRunsOfTheDialog) {
    // The colour answers are used in order: the first goes to SpeedButton5, the form colour, and
    // the second to SpeedButton6, the text colour.
    dialogs.AnswerColorDialog(RGB(1, 2, 3));
    dialogs.AnswerColorDialog(RGB(200, 100, 50));
    // The handler is only registered here; it runs when the menu command below shows the form
    // modally. Its first checks see the defaults, before anything is changed.
    dialogs.OnModal<TOptionForm>([](TOptionForm* f) {
        EXPECT_TRUE(f->CheckBox1->Checked());
        EXPECT_TRUE(f->RadioButton2->Checked());
        EXPECT_EQ(f->Memo1->Text(), AnsiString("8"));
        f->CheckBox1->SetChecked(false);
        // Setting this button alone must clear RadioButton2: the stored values below become 1 for
        // tiled and 0 for overlapped.
        f->RadioButton1->SetChecked(true);
        // Memo1 holds the size of the project list and Memo3 that of the macro list. Memo2 is left
        // alone and must still show 8 in the second run.
        f->Memo1->SetText("3");
        f->Memo3->SetText("0");
        // The item index is the stored position itself, so index 2 ends up as the text "2".
        f->ComboBox1->SetItemIndex(2);
        user::Click(f->SpeedButton5);
        user::Click(f->SpeedButton6);
        user::Click(f->BitBtn2);
    });
    Choose(MainForm->O3);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("选 项"));
    EXPECT_EQ(ReadRegistry(kKey, "显示工具栏"), AnsiString("0"));
    EXPECT_EQ(ReadRegistry(kKey, "页面平铺显示"), AnsiString("1"));
    EXPECT_EQ(ReadRegistry(kKey, "页面叠加显示"), AnsiString("0"));
    EXPECT_EQ(ReadRegistry(kKey, "背景图片位置"), AnsiString("2"));
    // RGB puts red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121 is the text expected here,
    // and 3302600 for the colour below.
    EXPECT_EQ(ReadRegistry(kKey, "窗体背景颜色"), IntToStr(RGB(1, 2, 3)));
    EXPECT_EQ(ReadRegistry(kKey, "窗体文字颜色"), IntToStr(RGB(200, 100, 50)));
    EXPECT_EQ(ReadRegistry(kProjects, "FileSaveMaximum"), AnsiString("3"));
    EXPECT_EQ(ReadRegistry(kMacros, "FileSaveMaximum"), AnsiString("0"));
    // Applied to the main window at once.
    EXPECT_FALSE(MainForm->ControlBar1->Visible());
    EXPECT_FALSE(MainForm->N10->Checked());
    EXPECT_TRUE(MainForm->N5->Checked());
    EXPECT_EQ(MainForm->Color(), RGB(1, 2, 3));

    // A second run of the form reads what the first one wrote.
    delete OptionForm;
    // Destroying the form must reset the global pointer, and CreateForm then fills the same
    // variable again.
    EXPECT_EQ(OptionForm, nullptr);
    Application->CreateForm(OptionForm);
    // No load call is needed here: creating the form already fills these fields from the registry.
    EXPECT_EQ(OptionForm->FormColor, RGB(1, 2, 3));
    EXPECT_EQ(OptionForm->FormTextColor, RGB(200, 100, 50));
    EXPECT_EQ(OptionForm->BackgroundPosition, 2);
    dialogs.OnModal<TOptionForm>([](TOptionForm* f) {
        EXPECT_FALSE(f->CheckBox1->Checked());
        EXPECT_TRUE(f->CheckBox2->Checked());
        EXPECT_TRUE(f->RadioButton1->Checked());
        EXPECT_FALSE(f->RadioButton2->Checked());
        EXPECT_EQ(f->Memo1->Text(), AnsiString("3"));
        EXPECT_EQ(f->Memo2->Text(), AnsiString("8"));
        EXPECT_EQ(f->Memo3->Text(), AnsiString("0"));
        EXPECT_EQ(f->ComboBox1->ItemIndex(), 2);
        EXPECT_EQ(f->Color(), RGB(1, 2, 3));
        EXPECT_EQ(f->Font()->Color(), RGB(200, 100, 50));
        // The button's glyph is a colour swatch, 8 pixels narrower than the button. Pixel (2,2)
        // shows the chosen colour and the corner (0,0) the button face. ColorToRGB is needed
        // because clBtnFace is a system colour index and a pixel holds a real colour.
        EXPECT_EQ(f->SpeedButton5->Glyph()->Width(), f->SpeedButton5->Width() - 8);
        EXPECT_EQ(f->SpeedButton5->Glyph()->Canvas()->Pixels[2][2], RGB(1, 2, 3));
        EXPECT_EQ(f->SpeedButton5->Glyph()->Canvas()->Pixels[0][0], ColorToRGB(clBtnFace));
        // This run changes no control and is left through BitBtn3, so the stored 0 must still be
        // there afterwards.
        user::Click(f->BitBtn3);
    });
    Choose(MainForm->O3);
    EXPECT_EQ(ReadRegistry(kKey, "显示工具栏"), AnsiString("0"));
}

// Puts a file into a list and moves two settings away from their defaults, then expects the button
// to reset the settings and leave the file.
TEST_F(ShellFixture, DefaultSettingsButtonRestoresEverythingButTheRecentFiles) {
    OptionForm->AddRecentFile(ProjectHistory, "/a/1.MFP");
    // For a plain name AddRecentFile stores the text as the value instead of adding to a list;
    // this is how the tests set options without the dialog.
    OptionForm->AddRecentFile("背景颜色", "255");
    OptionForm->AddRecentFile("显示状态栏", "0");
    // BitBtn2 is not clicked: the defaults button alone has to change registry, fields and main
    // window.
    dialogs.OnModal<TOptionForm>([](TOptionForm* f) { user::Click(f->BitBtn1); });
    Choose(MainForm->O3);
    EXPECT_EQ(ReadRegistry(kKey, "背景颜色"), AnsiString("10485760"));
    EXPECT_EQ(ReadRegistry(kKey, "显示状态栏"), AnsiString("1"));
    EXPECT_EQ(ReadRegistry(kProjects, "1"), AnsiString("/a/1.MFP"));
    EXPECT_TRUE(MainForm->StatusBar1->Visible());
    EXPECT_EQ(OptionForm->BackgroundColor, static_cast<TColor>(10485760));
}

TEST_F(ShellFixture, RecentListsKeepTheNewestWithoutDuplicates) {
    // Nine files go into a list of eight, so /p/1.MFP drops out and 9 down to 2 remain. Adding 5
    // again moves it to the front instead of storing it twice, and the empty name is ignored.
    for (int i = 1; i <= 9; ++i)
        OptionForm->AddRecentFile(ProjectHistory, "/p/" + IntToStr(i) + ".MFP");
    OptionForm->AddRecentFile(ProjectHistory, "/p/5.MFP");
    OptionForm->AddRecentFile(ProjectHistory, "");
    EXPECT_EQ(Lines(Setting(ProjectHistory)),
              (std::vector<std::string>{"8", "/p/5.MFP", "/p/9.MFP", "/p/8.MFP", "/p/7.MFP",
                                        "/p/6.MFP", "/p/4.MFP", "/p/3.MFP", "/p/2.MFP"}));
    // No ninth value may be left behind, or a larger size set later could bring an old file back.
    EXPECT_EQ(ReadRegistry(kProjects, "9"), AnsiString("<no value>"));
    // Case counts: another spelling is another file.
    OptionForm->AddRecentFile(ProjectHistory, "/p/5.mfp");
    // Index 0 is the size and 1 the new /p/5.mfp, so the older spelling has moved to 2.
    EXPECT_EQ(Lines(Setting(ProjectHistory))[2], "/p/5.MFP");
    // Sizes: 3 keeps the three newest, 0 empties, raising again brings nothing back.
    OptionForm->SetRecentMaximum(ProjectHistory, "3");
    EXPECT_EQ(Lines(Setting(ProjectHistory)),
              (std::vector<std::string>{"3", "/p/5.mfp", "/p/5.MFP", "/p/9.MFP"}));
    OptionForm->SetRecentMaximum(ProjectHistory, "0");
    EXPECT_EQ(Setting(ProjectHistory), AnsiString("0"));
    OptionForm->SetRecentMaximum(ProjectHistory, "16");
    EXPECT_EQ(Setting(ProjectHistory), AnsiString("16"));
    // An empty size is no change; the 16 set before stays.
    OptionForm->SetRecentMaximum(ProjectHistory, "");
    EXPECT_EQ(Setting(ProjectHistory), AnsiString("16"));
    // A list of size 0 takes no file.
    OptionForm->SetRecentMaximum(IconHistory, "0");
    OptionForm->AddRecentFile(IconHistory, "/i/a.ILF");
    EXPECT_EQ(Setting(IconHistory), AnsiString("0"));
}

// Follows the file menu through three states: all lists sized, one list of size 0, and no list
// with a size. List changes reach the menu when RefreshRecentMenus is called.
TEST_F(ShellFixture, RecentFileMenusFollowTheLists) {
    TMenuItem* file = MainForm->N1;
    // At first start every list has size 8 and no file: three empty sub-menus.
    EXPECT_EQ(Captions(file),
              (std::vector<std::string>{"新建工程(&N)", "打开工程(&O)", "保存工程(&S)",
                                        "另存工程为(&A)...", "关闭工程(&C)", "-", "保存其它文件",
                                        "打开其它文件", "-", "退出(&X)", "-", "最近的工程文件",
                                        "最近的图标文件", "最近的设备宏文件"}));
    // The path holds an ampersand, which a menu would take for an accelerator mark. Stripping the
    // marks gives back /p/A&B.MFP only if the caption doubled it; an unescaped caption would come
    // back as /p/AB.MFP.
    OptionForm->AddRecentFile(ProjectHistory, "/p/A&B.MFP");
    OptionForm->AddRecentFile(IconHistory, "/i/icons.ILF");
    OptionForm->SetRecentMaximum(MacroHistory, "0");
    OptionForm->RefreshRecentMenus();
    // One less than the 14 entries above: the macro list has size 0 and loses its sub-menu, while
    // the separator stays for the other two.
    EXPECT_EQ(file->Count(), 13);
    TMenuItem* projects = file->Find("最近的工程文件");
    TMenuItem* icons = file->Find("最近的图标文件");
    ASSERT_NE(projects, nullptr);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(file->Find("最近的设备宏文件"), nullptr);
    ASSERT_EQ(projects->Count(), 1);
    EXPECT_EQ(vcl::StripAccelChars(projects->Items(0)->Caption()), AnsiString("/p/A&B.MFP"));
    EXPECT_TRUE(projects->Items(0)->Enabled());
    ASSERT_EQ(icons->Count(), 1);
    // The tag is the command number that SetCommandEnabled takes below. Opening a recent project
    // needs no open project, so its entry is enabled, while the icon entry has to wait for command
    // 2.
    EXPECT_EQ(icons->Items(0)->Tag(), 2);
    EXPECT_FALSE(icons->Items(0)->Enabled());
    // With a project open, command 2 reaches the recent icon library.
    MainForm->SetCommandEnabled(2, true);
    EXPECT_TRUE(icons->Items(0)->Enabled());
    // No list with a size: no separator, no sub-menu.
    for (const char* h : {ProjectHistory, IconHistory})
        OptionForm->SetRecentMaximum(h, "0");
    OptionForm->RefreshRecentMenus();
    // The separator before the sub-menus goes with the last of them, which leaves the exit entry
    // at the end.
    EXPECT_EQ(Captions(file).back(), "退出(&X)");
}

TEST_F(ShellFixture, ViewSettingsReachTheMainWindow) {
    OptionForm->AddRecentFile("显示状态栏", "0");
    OptionForm->AddRecentFile("页面平铺显示", "1");
    OptionForm->AddRecentFile("页面叠加显示", "0");
    // Besides the menus this call applies the view settings to the main window, so the bars and
    // check marks change here and not at the writes above.
    OptionForm->RefreshRecentMenus();
    EXPECT_FALSE(MainForm->StatusBar1->Visible());
    EXPECT_FALSE(MainForm->N14->Checked());
    EXPECT_TRUE(MainForm->N5->Checked());
    EXPECT_FALSE(MainForm->N6->Checked());
    // Only "1" is on.
    OptionForm->AddRecentFile("显示状态栏", "yes");
    OptionForm->RefreshRecentMenus();
    EXPECT_FALSE(MainForm->StatusBar1->Visible());
}

TEST_F(ShellFixture, BadRegistryValuesFallBackToTheirDefaults) {
    // Each value is wrong in its own way: 7 is no known position, "blue" is no number, 305419896
    // is 0x12345678 with a high byte that fits neither an RGB nor a system colour, and -5 is no
    // system colour index.
    WriteRegistry(kKey, "背景图片位置", "7");
    WriteRegistry(kKey, "背景颜色", "blue");
    WriteRegistry(kKey, "窗体背景颜色", "305419896");
    WriteRegistry(kKey, "窗体文字颜色", "-5");
    OptionForm->LoadBackgroundSettings();
    EXPECT_EQ(OptionForm->BackgroundPosition, 1);
    EXPECT_EQ(OptionForm->BackgroundColor, static_cast<TColor>(10485760));
    EXPECT_EQ(OptionForm->FormColor, clBtnFace);
    EXPECT_EQ(OptionForm->FormTextColor, clBlack);
    // This negative number is valid: it is 0x80000005, the system colour clWindow. Together with
    // position 0 it shows that the checks do not throw away good values at the edge.
    WriteRegistry(kKey, "窗体背景颜色", "-2147483643");
    WriteRegistry(kKey, "背景图片位置", "0");
    OptionForm->LoadBackgroundSettings();
    EXPECT_EQ(OptionForm->FormColor, clWindow);
    EXPECT_EQ(OptionForm->BackgroundPosition, 0);
    // A list size that is no number, or out of 0..16, counts as 8.
    for (const char* size : {"many", "99", "-1"}) {
        SCOPED_TRACE(size);
        WriteRegistry(kProjects, "FileSaveMaximum", size);
        EXPECT_EQ(Lines(Setting(ProjectHistory)).front(), "8");
        OptionForm->AddRecentFile(ProjectHistory, "/p/x.MFP");
        // Reading only treats the bad size as 8; adding a file also writes the 8 back.
        EXPECT_EQ(ReadRegistry(kProjects, "FileSaveMaximum"), AnsiString("8"));
        EXPECT_EQ(ReadRegistry(kProjects, "1"), AnsiString("/p/x.MFP"));
    }
    WriteRegistry(kProjects, "FileSaveMaximum", "many");
    // The unreadable old size must not cost the list its file: /p/x.MFP is still there after the
    // change to 2.
    OptionForm->SetRecentMaximum(ProjectHistory, "2");
    EXPECT_EQ(Lines(Setting(ProjectHistory)), (std::vector<std::string>{"2", "/p/x.MFP"}));
    OptionForm->SetRecentMaximum(ProjectHistory, "40");
    // A size set too high is cut to 16, whereas one found too high in the registry counts as 8.
    EXPECT_EQ(ReadRegistry(kProjects, "FileSaveMaximum"), AnsiString("16"));
}

TEST_F(ShellFixture, ListSizeFieldsTakeDigitsUpTo16) {
    TMemo* memo = OptionForm->Memo1;
    memo->SetText("");
    // Called by hand because the memo does not get the focus here. It makes the current text the
    // last accepted one, to which a bad change returns.
    OptionForm->Memo1Enter(memo);
    user::Type(memo, "1");
    EXPECT_EQ(memo->Text(), AnsiString("1"));
    // Neither character is a digit, so both are dropped and the text stays.
    user::Type(memo, ".a");
    EXPECT_EQ(memo->Text(), AnsiString("1"));
    user::Type(memo, "2");
    EXPECT_EQ(memo->Text(), AnsiString("12"));
    memo->SetText("1");
    // The caret stands behind the 1, so typing 7 would give 17. That is above 16, and the key is
    // refused without moving the caret.
    memo->SetSelStart(1);
    user::Type(memo, "7");
    EXPECT_EQ(memo->Text(), AnsiString("1"));
    EXPECT_EQ(memo->SelStart(), 1);
    // Backspace is no digit but has to pass the filter, or a field could not be emptied.
    user::Type(memo, "\b");
    EXPECT_EQ(memo->Text(), AnsiString());
    // Leaving an empty field turns it into 0, so a size is always a number.
    OptionForm->Memo1Exit(memo);
    EXPECT_EQ(memo->Text(), AnsiString("0"));
    // Text pasted in that is no number goes back to the last accepted text.
    memo->SetText("5");
    OptionForm->Memo1Enter(memo);
    // SetText goes past the key filter, so the change itself has to be checked and taken back.
    memo->SetText("5x");
    EXPECT_EQ(memo->Text(), AnsiString("5"));
}

TEST_F(ShellFixture, BackgroundPicturesLoadByExtension) {
    QTemporaryDir dir;
    // Width and height differ, so the checks for 6 and 4 cannot pass with the sides swapped.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    // The Chinese name also takes the path through the conversion to AnsiString, and the
    // upper-case JPG below checks that the extension is compared without regard to case.
    ASSERT_TRUE(image.save(dir.filePath(QString::fromUtf16(u"背景.bmp")), "BMP"));
    ASSERT_TRUE(image.save(dir.filePath("b.JPG"), "JPEG", 100));
    ASSERT_TRUE(image.save(dir.filePath("c.png"), "PNG"));
    EXPECT_TRUE(
        OptionForm->LoadBackgroundPicture(PathOf(dir.filePath(QString::fromUtf16(u"背景.bmp")))));
    ASSERT_NE(OptionForm->BackgroundPicture, nullptr);
    EXPECT_EQ(OptionForm->BackgroundPicture->Width(), 6);
    EXPECT_TRUE(OptionForm->LoadBackgroundPicture(PathOf(dir.filePath("b.JPG"))));
    EXPECT_EQ(OptionForm->BackgroundPicture->Height(), 4);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // Another kind: false, no message, the picture stays.
    TBitmap* kept = OptionForm->BackgroundPicture;
    EXPECT_FALSE(OptionForm->LoadBackgroundPicture(PathOf(dir.filePath("c.png"))));
    EXPECT_FALSE(OptionForm->LoadBackgroundPicture(PathOf(dir.filePath("b.JPG")) + ".emf"));
    EXPECT_EQ(OptionForm->BackgroundPicture, kept);
    // The one message belongs to the .emf path, which names no file; the existing .png was refused
    // silently.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("图标文件文件不存在！"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    // A damaged file of a known kind leaves the picture too.
    QFile broken(dir.filePath("d.bmp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file starts with the bitmap signature, so it fails while its content is read and not
    // because of its extension.
    broken.write("BMnot a bitmap");
    broken.close();
    EXPECT_FALSE(OptionForm->LoadBackgroundPicture(PathOf(dir.filePath("d.bmp"))));
    EXPECT_EQ(OptionForm->BackgroundPicture, kept);
    // With the setting on, a picture that fails turns the picture off until the next load.
    WriteRegistry(kKey, "背景图片", "1");
    WriteRegistry(kKey, "背景图片文件", PathOf(dir.filePath("c.png")));
    OptionForm->LoadBackgroundSettings();
    EXPECT_FALSE(OptionForm->BackgroundPictureOn);
    // Only the field is switched off. The stored 1 stays, which lets the next load succeed once
    // the file name is good.
    EXPECT_EQ(ReadRegistry(kKey, "背景图片"), AnsiString("1"));
    WriteRegistry(kKey, "背景图片文件", PathOf(dir.filePath(QString::fromUtf16(u"背景.bmp"))));
    OptionForm->LoadBackgroundSettings();
    EXPECT_TRUE(OptionForm->BackgroundPictureOn);
}

namespace {
// The caller owns the bitmap. The tests hand it to BackgroundPicture, a raw pointer, and delete
// the former picture first.
TBitmap* PlainBitmap(int w, int h, TColor colour) {
    auto* b = new TBitmap();
    b->SetSize(w, h);
    // A bitmap with a zero side has no pixels to fill; it is returned with its size alone.
    if (w > 0 && h > 0) {
        b->Canvas()->Brush()->SetColor(colour);
        b->Canvas()->FillRect(TRect(0, 0, w, h));
    }
    return b;
}
} // namespace

TEST_F(ShellFixture, BackgroundIsTiledCentredOrStretched) {
    // A client of 7 by 5 is small enough to check pixel by pixel and is no multiple of the 3 by 2
    // picture: tiles start at x 0, 3, 6 and y 0, 2, 4, and the last ones are cut to one pixel.
    MainForm->LastClientRect = TRect(0, 0, 7, 5);
    OptionForm->BackgroundPictureOn = true;
    delete OptionForm->BackgroundPicture;
    OptionForm->BackgroundPicture = PlainBitmap(3, 2, clRed);
    // Tiles cover the whole client, the last row and column cut off.
    OptionForm->BackgroundPosition = 1;
    OptionForm->ApplyMainBackground();
    // Fetched once and used after the later calls as well, so the test relies on
    // ApplyMainBackground painting into the same bitmap object while the size stays.
    TBitmap* bg = MainForm->BackgroundBitmap;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->Width(), 7);
    EXPECT_EQ(bg->Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(bg->Canvas()->Pixels[x][y], clRed) << x << "," << y;
    // Centred: black around the picture.
    OptionForm->BackgroundPosition = 0;
    OptionForm->ApplyMainBackground();
    // The picture starts at x (7 - 3) / 2 = 2 and y (5 - 2) / 2 = 1, so it covers columns 2 to 4
    // and rows 1 to 2.
    EXPECT_EQ(bg->Canvas()->Pixels[0][0], clBlack);
    EXPECT_EQ(bg->Canvas()->Pixels[2][1], clRed);
    EXPECT_EQ(bg->Canvas()->Pixels[4][2], clRed);
    EXPECT_EQ(bg->Canvas()->Pixels[5][2], clBlack);
    // A picture larger than the client starts at its top-left corner; each
    // coordinate on its own.
    delete OptionForm->BackgroundPicture;
    OptionForm->BackgroundPicture = PlainBitmap(9, 7, clLime);
    OptionForm->ApplyMainBackground();
    EXPECT_EQ(bg->Canvas()->Pixels[0][0], clLime);
    EXPECT_EQ(bg->Canvas()->Pixels[6][4], clLime);
    delete OptionForm->BackgroundPicture;
    OptionForm->BackgroundPicture = PlainBitmap(9, 3, clLime);
    OptionForm->ApplyMainBackground();
    // Width 9 exceeds 7, so x starts at 0, while height 3 fits and y starts at (5 - 3) / 2 = 1:
    // rows 1 to 3 are lime, 0 and 4 black.
    EXPECT_EQ(bg->Canvas()->Pixels[0][0], clBlack);
    EXPECT_EQ(bg->Canvas()->Pixels[0][1], clLime);
    EXPECT_EQ(bg->Canvas()->Pixels[6][3], clLime);
    EXPECT_EQ(bg->Canvas()->Pixels[0][4], clBlack);
    // Stretched over the whole client.
    OptionForm->BackgroundPosition = 2;
    delete OptionForm->BackgroundPicture;
    OptionForm->BackgroundPicture = PlainBitmap(2, 2, clBlue);
    OptionForm->ApplyMainBackground();
    EXPECT_EQ(bg->Canvas()->Pixels[6][4], clBlue);
    // Without a picture: the background colour, which the splitter takes too.
    OptionForm->BackgroundPictureOn = false;
    OptionForm->BackgroundColor = clYellow;
    OptionForm->ApplyMainBackground();
    EXPECT_EQ(bg->Canvas()->Pixels[3][3], clYellow);
    EXPECT_EQ(MainForm->Splitter1->Color(), clYellow);
}

// A tiling loop that steps by the picture's width or height would not advance with a step of 0.
// The test has to come to an end and still find a background of the client's size.
TEST_F(ShellFixture, TilingAPictureWithoutPixelsDrawsNothing) {
    MainForm->LastClientRect = TRect(0, 0, 8, 8);
    OptionForm->BackgroundPictureOn = true;
    OptionForm->BackgroundPosition = 1;
    for (auto [w, h] : {std::pair<int, int>{0, 5}, {5, 0}, {0, 0}}) {
        SCOPED_TRACE(w);
        delete OptionForm->BackgroundPicture;
        OptionForm->BackgroundPicture = PlainBitmap(w, h, clRed);
        OptionForm->ApplyMainBackground();
        ASSERT_NE(MainForm->BackgroundBitmap, nullptr);
        EXPECT_EQ(MainForm->BackgroundBitmap->Width(), 8);
    }
}

TEST_F(ShellFixture, ChoosingTheBackgroundPictureUsesThePictureDialog) {
    // The path need not exist: choosing only puts the name on the panel, and the picture is not
    // loaded here.
    dialogs.AnswerFileDialog("/pictures/sky.jpg");
    user::Click(OptionForm->SpeedButton4);
    EXPECT_EQ(OptionForm->Panel1->Caption(), AnsiString("/pictures/sky.jpg"));
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter,
              AnsiString("图象文件 全部(*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.emf;*."
                         "wmf|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
                         "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
                         "(*.wmf)|*.wmf"));
    // A cancelled dialog must keep the earlier choice.
    dialogs.CancelFileDialog();
    user::Click(OptionForm->SpeedButton4);
    EXPECT_EQ(OptionForm->Panel1->Caption(), AnsiString("/pictures/sky.jpg"));
    // CheckBox3 swaps two groups of controls: on enables the picture's panel and disables the
    // colour button, off does the reverse.
    OptionForm->CheckBox3->SetChecked(true);
    EXPECT_TRUE(OptionForm->Panel1->Enabled());
    EXPECT_FALSE(OptionForm->SpeedButton3->Enabled());
    OptionForm->CheckBox3->SetChecked(false);
    EXPECT_FALSE(OptionForm->ComboBox1->Enabled());
    EXPECT_TRUE(OptionForm->SpeedButton3->Enabled());
}
