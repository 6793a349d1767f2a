// The help window: the script language's reference, read-only.
#pragma once

#include "Forms.h"

class QTextBrowser;

// A read-only rich-text view.
class TReferenceView : public TWinControl {
public:
    explicit TReferenceView(TComponent* AOwner);
    const char* ClassName() const override { return "TReferenceView"; }
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

class TLanguageHelpForm : public TForm {
public:
    explicit TLanguageHelpForm(TComponent* AOwner);
    const char* ClassName() const override { return "TLanguageHelpForm"; }

    TReferenceView* Reference;
};

// Shows the reference in the owner's help window, made on first use; with
// activate false the owner keeps the keyboard focus.
TLanguageHelpForm* ShowLanguageHelp(TForm* owner, bool activate);

// F1 pressed in the control goes to its own key handler, not to the window's
// short cut.
void KeepF1Key(TControl* control);
