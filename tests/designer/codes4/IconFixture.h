// The designer's forms as created at start-up, with the dialogs scripted, a new
// project open, and helpers that make icon pictures.
#pragma once

#include "About.h"
#include "IconObjects.h"
#include "Icondraw.h"
#include "Iconmaskcolor.h"
#include "Iconmatch.h"
#include "Iconset.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "Selecticon.h"
#include "Startup.h"

#include "Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class IconFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("\\Software\\MarnTechJuboEditor");
        CreateStartupForms();
        ASSERT_NE(IconSetForm, nullptr);
        ASSERT_NE(SelectIconForm, nullptr);
        ASSERT_NE(IconMatchForm, nullptr);
        ASSERT_NE(IcomMaskColorForm, nullptr);
        ASSERT_NE(IconDrawForm, nullptr);
        ASSERT_TRUE(dir.isValid());
        MainForm->NewPrjClick(MainForm);
        ASSERT_NE(MainForm->Project, nullptr);
        ASSERT_NE(MainForm->IconLibrary, nullptr);
        MainForm->Project->Modified = 0;
    }
    void TearDown() override {
        delete IconDrawForm;
        delete IcomMaskColorForm;
        delete IconMatchForm;
        delete SelectIconForm;
        delete IconSetForm;
        delete MarnForm;
        delete AboutBox;
        delete OptionForm;
        delete MainForm;
        QCoreApplication::processEvents();
    }

    ProjectObjectBaseClassV0100* Project() const { return MainForm->Project; }
    AllProjectObjectBaseClassV0100* Library() const { return MainForm->IconLibrary; }

    // A picture of w x h in one colour, with an optional second colour in its
    // top-left quarter, ready for the GDI+ side as the icon library keeps them.
    static KQBitmap* MakePicture(int w, int h, TColor ground, TColor corner = -1) {
        auto* p = new KQBitmap(w, h, Gdiplus::PixelFormat32bppARGB);
        p->Canvas()->Brush()->SetColor(ground);
        p->Canvas()->FillRect(TRect(0, 0, w, h));
        if (corner != -1) {
            p->Canvas()->Brush()->SetColor(corner);
            p->Canvas()->FillRect(TRect(0, 0, w / 2, h / 2));
        }
        p->CopyToGdiPlusImage();
        return p;
    }
    // An icon added to the project's library, owning the picture (or none).
    IconImageObjectBaseClassV0100* AddIcon(const char* name, KQBitmap* picture) {
        auto* icon = new IconImageObjectBaseClassV0100();
        EXPECT_TRUE(Library()->AddItem(icon));
        icon->ItemName = name;
        icon->Picture = picture;
        if (picture != nullptr) {
            icon->Width = static_cast<int16_t>(picture->Width());
            icon->Height = static_cast<int16_t>(picture->Height());
        }
        return icon;
    }
    // A file name in the test's own folder.
    AnsiString PathOf(const char* name) const {
        return vcl::FromNativePath(QDir(dir.path()).filePath(name).toStdString());
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            texts.push_back(box.Text.str());
        return texts;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};
