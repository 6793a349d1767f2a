// The designer's forms as the program creates them at start-up, with the
// dialogs scripted.
#pragma once

#include "About.h"
#include "Cursorwin.h"
#include "Icondraw.h"
#include "Ircodeslt.h"
#include "Irlibexploer.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "Prontoccf.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "Startup.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts as a first start: no settings, no recent files.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("\\Software\\MarnTechJuboEditor");
        DeviceRefusals = 0;
        PageRefusals = 0;
        CreateStartupForms();
        ASSERT_NE(MainForm, nullptr);
        ASSERT_NE(OptionForm, nullptr);
        ASSERT_NE(IconDrawForm, nullptr);
    }
    void TearDown() override {
        delete CursorForm;
        delete MarnForm;
        delete LibExploerForm;
        delete IconDrawForm;
        delete AboutBox;
        delete ProntoCCFForm;
        delete OptionForm;
        delete IRCodeSltForm;
        delete MainForm;
        QCoreApplication::processEvents();
    }

    // A component of the main window by name.
    template <class T = TComponent> T* Find(const char* name) {
        return dynamic_cast<T*>(MainForm->FindComponent(name));
    }
    // The Enabled state of a menu item or control of the main window.
    bool EnabledOf(const char* name) {
        TComponent* c = MainForm->FindComponent(name);
        if (auto* item = dynamic_cast<TMenuItem*>(c))
            return item->Enabled();
        if (auto* control = dynamic_cast<TControl*>(c))
            return control->Enabled();
        ADD_FAILURE() << "no element " << name;
        return false;
    }
    // Runs a menu item as a choice of the user does.
    void Choose(TMenuItem* item) {
        item->Action()->trigger();
        QCoreApplication::processEvents();
    }

    static AnsiString ReadRegistry(const AnsiString& key, const AnsiString& name) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(key, false))
            return "<no key>";
        if (!reg.ValueExists(name))
            return "<no value>";
        return reg.ReadString(name);
    }
    static void WriteRegistry(const AnsiString& key, const AnsiString& name,
                              const AnsiString& value) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }

    ScriptedDialogs dialogs;
};
