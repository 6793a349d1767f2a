// Takes over the dialogs for a test: message boxes, file dialogs, colour and
// font dialogs and modal forms. Records each call and answers from a script.
// The functions in namespace user act as a person would, through the widgets.
#pragma once

#include "AnsiString.h"
#include "Graphics.h"
#include "Hooks.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <QString>
#include <Qt>

class TComboBox;
class TControl;
class TForm;

struct RecordedMessageBox {
    AnsiString Text;
    AnsiString Caption;
    int Flags;
};

struct RecordedForm {
    AnsiString ClassName;
    AnsiString Caption;
};

class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The answer of the next message box; without one, the first button answers.
    void AnswerMessageBox(int id) { answers_.push_back(id); }
    const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }

    // The name the next file dialog returns (with a filter index when not 0);
    // without an answer a file dialog is cancelled.
    void AnswerFileDialog(const AnsiString& fileName, int filterIndex = 0);
    // Several names at once, for a dialog that allows choosing several.
    void AnswerFileDialogFiles(const std::vector<AnsiString>& fileNames);
    void CancelFileDialog();
    const std::vector<vcl::FileDialogRequest>& FileDialogs() const { return fileDialogs_; }

    // Colour and font dialogs; without an answer they are cancelled. The
    // recorded values are what each dialog was opened with.
    void AnswerColorDialog(TColor color);
    void CancelColorDialog();
    const std::vector<TColor>& ColorDialogs() const { return colorDialogs_; }
    void AnswerFontDialog(std::function<void(TFont&)> edit);
    void CancelFontDialog();
    const std::vector<AnsiString>& FontDialogs() const { return fontDialogs_; }

    // What happens while the next form is shown modally; without a script the
    // form is closed by its close box.
    void OnModalForm(std::function<void(TForm*)> script);
    // The same for a form of class F; another class fails the test.
    template <class F> void OnModal(std::function<void(F*)> script) {
        OnModalForm([script](TForm* form) {
            F* f = dynamic_cast<F*>(form);
            if (f == nullptr) {
                ADD_FAILURE() << "a different form was shown modally";
                return;
            }
            script(f);
        });
    }
    const std::vector<RecordedForm>& ModalForms() const { return forms_; }

private:
    std::vector<RecordedMessageBox> boxes_;
    std::deque<int> answers_;
    struct FileAnswer {
        AnsiString FileName;
        int FilterIndex = 0;
        std::vector<AnsiString> Files;
    };
    std::deque<std::optional<FileAnswer>> fileAnswers_;
    std::vector<vcl::FileDialogRequest> fileDialogs_;
    std::deque<std::optional<TColor>> colorAnswers_;
    std::vector<TColor> colorDialogs_;
    std::deque<std::function<void(TFont&)>> fontAnswers_;
    std::vector<AnsiString> fontDialogs_;
    std::deque<std::function<void(TForm*)>> formScripts_;
    std::vector<RecordedForm> forms_;
    vcl::MessageBoxHook previous_;
    vcl::FileDialogHook previousFile_;
    vcl::ColorDialogHook previousColor_;
    vcl::FontDialogHook previousFont_;
    vcl::ModalFormHook previousModal_;
};

namespace user {
// A click of the left mouse button: a button's clicked signal, otherwise a
// press and release in the middle of the control.
void Click(TControl* control);
void DoubleClick(TControl* control);
// Mouse actions at a point of the control's widget (its outer top-left is 0, 0).
void ClickAt(TControl* control, int x, int y, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClickAt(TControl* control, int x, int y);
// Press at one point, move to the other, release there.
void DragAt(TControl* control, int x1, int y1, int x2, int y2);
// Picks an item of the list as a person does (fires the combo's choice).
void Choose(TComboBox* combo, int index);
// Types the characters one by one as key presses (ASCII text).
void Type(TControl* control, const AnsiString& text);
// One key press and release.
void Key(TControl* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString());
} // namespace user
