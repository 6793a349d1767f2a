// An editable combo box selects the item its typed text equals, and none otherwise;
// a font dialog without effects leaves the font's underline, strike-out and colour.
#include "Dialogs.h"
#include "Forms.h"
#include "ScriptedDialogs.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

TEST(ComboBox, TypedTextSelectsTheItemItEqualsOrNone) {
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->Items()->Add("是");
    combo->Items()->Add("否");
    combo->SetItemIndex(0);
    // The cases run in order on one combo, so each starts from the selection the previous one
    // left: "否" moves it from 0 to 1, then "也许" has to clear it to -1. "否 " with its trailing
    // space also gives -1, since the whole string must match and nothing is trimmed.
    struct Case {
        const char* typed;
        int index;
    } cases[] = {{"否", 1}, {"也许", -1}, {"是", 0}, {"", -1}, {"否 ", -1}};
    for (const Case& c : cases) {
        combo->SetText(c.typed);
        EXPECT_EQ(combo->ItemIndex(), c.index) << c.typed;
        EXPECT_EQ(combo->Text(), AnsiString(c.typed));
    }
    // A drop-down list keeps its choice.
    auto* list = new TComboBox(&form);
    list->SetParent(&form);
    list->SetStyle(csDropDownList);
    list->Items()->Add("A");
    list->Items()->Add("B");
    list->SetItemIndex(1);
    // "C" is not in the list; under the rule for an editable combo this would clear the index to
    // -1.
    list->SetText("C");
    EXPECT_EQ(list->ItemIndex(), 1);
}

TEST(FontDialog, WithoutEffectsTheFontKeepsItsUnderlineStrikeOutAndColour) {
    ScriptedDialogs dialogs;
    TFontDialog dialog(nullptr);
    EXPECT_TRUE(dialog.Options().Contains(fdEffects));
    TFont start;
    start.SetName("宋体");
    start.SetColor(clRed);
    start.SetStyle(TFontStyles() << fsUnderline);
    // Every attribute differs from the starting font, so each result shows whether it came from
    // the answer or was kept.
    auto answer = [](TFont& f) {
        f.SetName("黑体");
        f.SetColor(clBlue);
        f.SetStyle(TFontStyles() << fsBold << fsStrikeOut);
    };
    // With effects, the answer's blue and strike-out arrive and the underline goes. Without them,
    // red and underline stay and strike-out is left out, though name and bold are taken in both
    // cases.
    struct Case {
        bool effects;
        TColor color;
        bool underline, strikeOut;
    } cases[] = {{true, clBlue, false, true}, {false, clRed, true, false}};
    for (const Case& c : cases) {
        // Set anew each round because Execute leaves the answered font in the dialog.
        dialog.SetFont(&start);
        dialog.SetOptions(c.effects ? TFontDialogOptions() << fdEffects : TFontDialogOptions());
        dialogs.AnswerFontDialog(answer);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Font()->Name(), AnsiString("黑体"));
        EXPECT_TRUE(dialog.Font()->Style().Contains(fsBold));
        EXPECT_EQ(dialog.Font()->Color(), c.color) << c.effects;
        EXPECT_EQ(dialog.Font()->Style().Contains(fsUnderline), c.underline) << c.effects;
        EXPECT_EQ(dialog.Font()->Style().Contains(fsStrikeOut), c.strikeOut) << c.effects;
    }
}
