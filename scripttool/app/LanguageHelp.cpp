/*
 * Shows the script language's reference as rich text in a window that belongs to the form asking
 * for it and is found again by its component name. The page is turned into HTML once, when the
 * window is made. A small event filter lets chosen controls handle F1 themselves.
 */
#include "LanguageHelp.h"

#include "LanguageReference.h"

#include <QKeyEvent>
#include <QTextBrowser>
#include <QWidget>

namespace {
class KeepF1Filter : public QObject {
public:
    using QObject::QObject;
    // Qt offers a key as ShortcutOverride before it tries short cuts; accepting it makes the key
    // arrive as a normal key press. The type is checked first, as only then is the cast valid.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        event->accept();
        return true;
    }
};
} // namespace

TReferenceView::TReferenceView(TComponent* AOwner)
    : TWinControl(AOwner, new QTextBrowser), browser_(static_cast<QTextBrowser*>(Widget())) {
    browser_->setReadOnly(true);
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    SetTabStop(true);
    ApplyFont();
}

TLanguageHelpForm::TLanguageHelpForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("LanguageHelpForm");
    SetCaption("FQScript-language(7) 脚本语言参考");
    SetClientWidth(760);
    SetClientHeight(640);
    SetPosition(poDefaultPosOnly);
    Reference = new TReferenceView(this);
    Reference->SetName("Reference");
    Reference->SetParent(this);
    Reference->SetAlign(alClient);
    Reference->Font()->SetName("DejaVu Sans");
    Reference->Font()->SetHeight(-14);
    QTextDocument* document = Reference->Browser()->document();
    // Has to precede setHtml: a default style sheet does not affect content already in the
    // document.
    document->setDefaultStyleSheet(
        QStringLiteral("pre { font-family: 'DejaVu Sans Mono'; margin-left: 16px; }"
                       "h1 { font-size: x-large; } h2 { font-size: large; margin-top: 18px; }"));
    Reference->Browser()->setHtml(ManPageHtml(LanguageReferenceSource()));
}

TLanguageHelpForm* ShowLanguageHelp(TForm* owner, bool activate) {
    // Without an owner nothing is found, so each such call makes a new window.
    auto* form = dynamic_cast<TLanguageHelpForm*>(
        owner != nullptr ? owner->FindComponent("LanguageHelpForm") : nullptr);
    if (form == nullptr)
        form = new TLanguageHelpForm(owner);
    QWidget* window = form->Widget()->window();
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    form->Show();
    if (activate) {
        window->raise();
        window->activateWindow();
    } else if (owner != nullptr) {
        owner->Widget()->window()->activateWindow();
    }
    return form;
}

void KeepF1Key(TControl* control) {
    QWidget* widget = control->Widget();
    // The widget is the filter's parent and deletes it with itself.
    widget->installEventFilter(new KeepF1Filter(widget));
}
