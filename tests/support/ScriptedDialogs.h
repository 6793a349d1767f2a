// Takes over the message boxes (and later the other dialogs) for a test:
// records each call and answers from a script.
#pragma once

#include "AnsiString.h"
#include "Hooks.h"

#include <deque>
#include <vector>

struct RecordedMessageBox {
    AnsiString Text;
    AnsiString Caption;
    int Flags;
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

private:
    std::vector<RecordedMessageBox> boxes_;
    std::deque<int> answers_;
    vcl::MessageBoxHook previous_;
};
