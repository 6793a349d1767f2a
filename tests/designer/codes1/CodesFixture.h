// The designer's forms as created at start-up, with the dialogs scripted, for
// the control-code, X10, delay and link pickers.
#pragma once

#include "About.h"
#include "Codenameedit.h"
#include "Controlcodeslt.h"
#include "Delayinput.h"
#include "Macrodefine.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "Selectkeylink.h"
#include "Startup.h"
#include "X10codeslt.h"

#include "Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

class CodesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("\\Software\\MarnTechJuboEditor");
        CreateStartupForms();
        ASSERT_NE(DefMacro, nullptr);
        ASSERT_NE(CodeSltForm, nullptr);
        ASSERT_NE(EditInputForm, nullptr);
        ASSERT_NE(X10CodeSltForm, nullptr);
        ASSERT_NE(DelayForm, nullptr);
        ASSERT_NE(SelectKeyLinkForm, nullptr);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        delete SelectKeyLinkForm;
        delete DelayForm;
        delete X10CodeSltForm;
        delete EditInputForm;
        delete CodeSltForm;
        delete DefMacro;
        delete MarnForm;
        delete AboutBox;
        delete OptionForm;
        delete MainForm;
        QCoreApplication::processEvents();
    }

    // A file name in the test's own folder.
    AnsiString PathOf(const char* name) const {
        return vcl::FromNativePath(QDir(dir.path()).filePath(name).toStdString());
    }
    static std::vector<uint8_t> ReadBytes(const AnsiString& fileName) {
        std::ifstream in(vcl::NativePath(fileName), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const AnsiString& fileName, const std::vector<uint8_t>& bytes) {
        std::ofstream out(vcl::NativePath(fileName), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Whether the control is the one its window gives the focus (the window
    // itself is not active while a modal script runs).
    static bool HasFocus(TControl* control) {
        return control->Widget()->window()->focusWidget() == control->Widget();
    }
    // The texts of the recorded message boxes.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            texts.push_back(box.Text.str());
        return texts;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};
