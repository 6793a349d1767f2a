// The designer's forms as created at start-up, with the dialogs scripted and a
// project made by the new-project command, and helpers that fill its macro device
// and icon library.
#pragma once

#include "About.h"
#include "IconObjects.h"
#include "Iconset.h"
#include "Iconslt.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "Macrobuttonset.h"
#include "Macroedit.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "Selecticon.h"
#include "Startup.h"

#include "Classes.h"
#include "Gbk.h"
#include "SysUtils.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Gives a test a freshly created designer with a new project, and scripts the dialogs that would
// otherwise wait for a user. A test fills the macro device or icon library through AddMacro and
// AddIcon, makes one of them or a child the project's current item, queues answers and modal
// callbacks in dialogs, and then calls ShowModal. Snapshot, CodesOf and Messages turn the outcome
// into strings that can be compared before and after. The forms are global pointers, so TearDown
// must delete them before the next test creates its own.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings key goes before the forms are created, so nothing an earlier run stored
        // there is present at start-up.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("\\Software\\MarnTechJuboEditor");
        CreateStartupForms();
        ASSERT_NE(MacroButtonForm, nullptr);
        ASSERT_NE(MacroEditForm, nullptr);
        ASSERT_NE(IConSltForm, nullptr);
        ASSERT_NE(IconSetForm, nullptr);
        ASSERT_TRUE(dir.isValid());
        // The forms must exist by now: the command is run on MainForm, and the checks below expect
        // the new project to point at the dialogs just created.
        MainForm->NewPrjClick(MainForm);
        ASSERT_NE(MainForm->Project, nullptr);
        ASSERT_NE(MainForm->MacroDevice, nullptr);
        ASSERT_NE(MainForm->IconLibrary, nullptr);
        ASSERT_EQ(Project()->MacroEditForm, MacroEditForm);
        ASSERT_EQ(Project()->IConSltForm, IConSltForm);
        ASSERT_EQ(Project()->MacroButtonForm, MacroButtonForm);
        // What the project tree's double click shows for the two libraries.
        ASSERT_EQ(Device()->PropertyForm, MacroEditForm);
        ASSERT_EQ(Library()->PropertyForm, IConSltForm);
        // Comes last so that a test starts from 0 and can take a later 1 as its own doing.
        Project()->Modified = 0;
    }
    void TearDown() override {
        // MainForm goes last, after the dialogs its project refers to.
        delete MacroEditForm;
        delete IConSltForm;
        delete MacroButtonForm;
        delete SelectIconForm;
        delete IconSetForm;
        delete MarnForm;
        delete AboutBox;
        delete OptionForm;
        delete MainForm;
        // Lets Qt handle what is still queued before another test builds its forms.
        QCoreApplication::processEvents();
    }

    // These three read MainForm at the time of the call, so they follow a project that is closed
    // or replaced instead of keeping an old pointer.
    ProjectObjectBaseClassV0100* Project() const { return MainForm->Project; }
    AllProjectObjectBaseClassV0100* Device() const { return MainForm->MacroDevice; }
    AllProjectObjectBaseClassV0100* Library() const { return MainForm->IconLibrary; }

    // The code text of delay rows of 0.1 s to n tenths, as the code-list grid writes it.
    static AnsiString DelayCodeText(int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) {
            // Two hex digits and "00" make four characters plus the terminator. Row 10 gives
            // "0A00" and row 255 "FF00"; the mask would turn row 256 into "0000", so rows are
            // distinct up to 255.
            char code[8];
            std::snprintf(code, sizeof code, "%02X00", i & 0xFF);
            text += std::string("[BatchCode]\r\n.") + code + "\r\n.0\r\n.3\r\n.\r\n";
        }
        // This tail follows the rows even for n = 0, so a macro without codes still gets a
        // complete text.
        text += "按键ID\r\n.否\r\n.0\r\n.\r\n使用自锁功能\r\n.否\r\n.\r\n分组号\r\n.0\r\n.\r\n"
                "信号量\r\n.0\r\n.\r\n按键值\r\n.0\r\n.";
        return AnsiString(text);
    }
    // A macro of the project's macro device, with its tree nodes and n delay rows.
    AllProjectObjectBaseClassV0100* AddMacro(const char* name, int rows = 0) {
        // The macro joins the device before its codes are set, and the tree node comes last, when
        // the name is in place. The device's item list refers to it from AddItem on.
        auto* macro = new MacroButtonObjectBaseClassV0100();
        EXPECT_TRUE(Device()->AddItem(macro));
        macro->ItemName = name;
        macro->Content = name;
        SetCodes(macro, rows);
        EXPECT_EQ(macro->PropertyForm, MacroButtonForm);
        MainForm->AddChildNode(Device(), macro, true);
        return macro;
    }
    static void SetCodes(AllProjectObjectBaseClassV0100* macro, int rows) {
        // Selecting the property provides CodeTextList; the text is replaced there and then
        // written back under the same property name. A missing list ends SetCodes but not the
        // AddMacro that called it.
        macro->EditTypeSelect("分组号");
        ASSERT_NE(macro->CodeTextList, nullptr);
        macro->CodeTextList->SetText(DelayCodeText(rows));
        macro->SetPropertiy("分组号", "分组号");
    }
    // The codes of an object as its code text lists them.
    static std::string CodesOf(AllProjectObjectBaseClassV0100* object) {
        // Selects the property again before reading, so the answer does not rest on what an
        // earlier call left in the list. An object without a list answers an empty string.
        object->EditTypeSelect("分组号");
        return object->CodeTextList != nullptr ? object->CodeTextList->Text().str() : "";
    }
    // Node text, picture (size and a pixel) and code entries (kind, name, code) of
    // each child, in order.
    static std::vector<std::string> Snapshot(AllProjectObjectBaseClassV0100* container) {
        std::vector<std::string> items;
        AllProjectObjectBaseClassV0100* child = container->FirstItem;
        // Both bounds are needed: the count stops a chain that is too long, the null check one
        // that is too short.
        for (int i = 0; i < container->ItemCount && child != nullptr;
             ++i, child = child->NextItem) {
            std::string item = child->TreeNodeText().str();
            // A red 40 x 40 icon adds "|40x40,255", since clRed is 0x0000FF. The pixel at (1, 1)
            // stands for the whole picture, which is enough for pictures of one colour.
            if (auto* icon = dynamic_cast<IconImageObjectBaseClassV0100*>(child);
                icon != nullptr && icon->Picture != nullptr)
                item += "|" + std::to_string(icon->Picture->Width()) + "x" +
                        std::to_string(icon->Picture->Height()) + "," +
                        std::to_string(static_cast<TColor>(icon->Picture->Canvas()->Pixels[1][1]));
            // Code entries are appended in their stored order, so two snapshots differ when rows
            // were only swapped.
            if (child->BatchCode != nullptr)
                for (int e = 0; e < child->BatchCode->Count; ++e) {
                    const ZR_BatchCodeSingleV0100& entry = child->BatchCode->Entries[e];
                    item += "|" + std::to_string(entry.Kind) + "," + entry.NameText().str() + "," +
                            entry.Text.str();
                }
            items.push_back(item);
        }
        return items;
    }
    // Snapshot items in handle order.
    static std::vector<std::string> ByHandle(std::vector<std::string> items) {
        // Compares from the " - [" marker on, where the node text carries the handle in eight hex
        // digits, so text order is handle order: "三 - [00000003]" comes before "九 - [00000009]".
        // An item without the marker would make substr throw. The vector is taken by value, so the
        // caller's order stays.
        std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(" - [")) < b.substr(b.find(" - ["));
        });
        return items;
    }

    // A picture of w x h in one colour, ready for the GDI+ side.
    static KQBitmap* MakePicture(int w, int h, TColor ground) {
        // The caller receives a new object and must hand it on, normally to AddIcon.
        auto* p = new KQBitmap(w, h, Gdiplus::PixelFormat32bppARGB);
        p->Canvas()->Brush()->SetColor(ground);
        p->Canvas()->FillRect(TRect(0, 0, w, h));
        // Must follow the drawing: it brings what was painted on the canvas over to the GDI+
        // image.
        p->CopyToGdiPlusImage();
        return p;
    }
    // An icon of the project's library with its tree node, owning the picture.
    IconImageObjectBaseClassV0100* AddIcon(const char* name, KQBitmap* picture) {
        auto* icon = new IconImageObjectBaseClassV0100();
        EXPECT_TRUE(Library()->AddItem(icon));
        icon->ItemName = name;
        icon->Picture = picture;
        // A null picture is allowed and leaves the icon's width and height as the constructor set
        // them.
        if (picture != nullptr) {
            icon->Width = static_cast<int16_t>(picture->Width());
            icon->Height = static_cast<int16_t>(picture->Height());
        }
        MainForm->AddChildNode(Library(), icon, false);
        return icon;
    }
    // A picture file of one colour in the test's folder.
    AnsiString PictureFile(const char* name, TColor colour, int size = 24) const {
        // The bitmap lives only in this call; what remains is the file, which goes with the
        // temporary folder.
        TBitmap file;
        file.SetPixelFormat(pf24bit);
        file.SetSize(size, size);
        file.Canvas()->Brush()->SetColor(colour);
        file.Canvas()->FillRect(TRect(0, 0, size, size));
        const AnsiString path = PathOf(name);
        file.SaveToFile(path);
        return path;
    }
    AnsiString PathOf(const char* name) const {
        // Qt's path is converted to the form the VCL side uses, so the result can be given to
        // SaveToFile or a scripted file dialog.
        return vcl::FromNativePath(QDir(dir.path()).filePath(name).toStdString());
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            texts.push_back(box.Text.str());
        return texts;
    }
    static void SelectOnly(TListView* view, std::initializer_list<int> indices) {
        // Clears the old selection first, because a multi-select list would otherwise add to it.
        // An empty list of indices therefore means nothing selected. Button states are the click
        // handler's work, which tests call themselves.
        for (int i = 0; i < view->Items()->Count(); ++i)
            view->Items()->Item(i)->SetSelected(false);
        for (int i : indices)
            view->Items()->Item(i)->SetSelected(true);
    }
    static bool StartsWith(const std::string& text, const char* prefix) {
        // Searching backwards from position 0 can match nowhere but at the start, so the rest of
        // the text is not scanned.
        return text.rfind(prefix, 0) == 0;
    }
    static std::vector<std::string> Captions(TListView* view) {
        std::vector<std::string> captions;
        for (int i = 0; i < view->Items()->Count(); ++i)
            captions.push_back(view->Items()->Item(i)->Caption().str());
        return captions;
    }

    // As members, the folder and the scripts exist before SetUp and outlast TearDown, so both are
    // there for as long as the forms are.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};
