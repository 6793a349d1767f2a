// A main window with an open project of a chosen type, a page in it, and helpers that
// read rendered pixels.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FormObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainForm = new TMainForm(nullptr);
        OpenProject(14);
    }
    void TearDown() override {
        delete MainForm;
        MainForm = nullptr;
        MinObjectTop = 16;
        ProjectType = 0;
        ScreenWidth = 0;
        ScreenHeight = 0;
    }
    // Screen model 13 (monochrome), 14 (4096 colours) or 15 (65536 colours), with a page.
    void OpenProject(uint16_t model) {
        delete MainForm->Project;
        MainForm->Project = nullptr;
        ScreenWidth = ScreenSizeTable[model].Width;
        ScreenHeight = ScreenSizeTable[model].Height;
        ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
        MainForm->CreateProject();
        MainForm->Project->ModelNumber = model;
        page = new FormObjectBaseClassV0100();
        ASSERT_TRUE(Project()->AddItem(page));
    }
    ProjectObjectBaseClassV0100* Project() const { return MainForm->Project; }
    KQBitmap* Work() const { return Project()->WorkBitmap; }

    template <class T> T* Add(AllProjectObjectBaseClassV0100* container = nullptr) {
        T* object = new T();
        if (!(container != nullptr ? container : page)->AddItem(object))
            return nullptr;
        return object;
    }

    // RGB of a canvas pixel of the work bitmap, as 0x00BBGGRR.
    uint32_t WorkPixel(int x, int y) const {
        return static_cast<uint32_t>(static_cast<TColor>(Work()->Canvas()->Pixels[x][y]));
    }
    // ARGB of a GDI+ pixel.
    static Gdiplus::ARGB Argb(KQBitmap* bitmap, int x, int y) {
        Gdiplus::ARGB c = 0;
        EXPECT_EQ(Gdiplus::GdipBitmapGetPixel(bitmap->GdiImage, x, y, &c), Gdiplus::Ok)
            << x << "," << y;
        return c;
    }
    // The colour value 0x00BBGGRR as an opaque ARGB value.
    static Gdiplus::ARGB Opaque(uint32_t color) {
        return 0xFF000000 | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
    }

    ScriptedDialogs dialogs;
    FormObjectBaseClassV0100* page = nullptr;
};
