/*
 * Builds menus from items that each hold a Qt action, and keeps those actions in step with the
 * item tree. Attaching an item puts its action into the parent's container: the bar or popup for a
 * root item, otherwise a QMenu made when the first sub-item arrives. A user's choice travels from
 * the action through a queued call to Click, while IsShortCut calls Click directly. On destruction
 * a menu's items go before the widget that shows them.
 */
#include "Menus.h"
#include "Forms.h"
#include "Gbk.h"
#include "StdCtrls.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QWidget>
#include <algorithm>

namespace {
struct KeyName {
    WORD key;
    const char* name;
    int qt;
};

// Names as the library writes them; letters, digits and F-keys are made up below.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp", Qt::Key_Backspace},
    {VK_TAB, "Tab", Qt::Key_Tab},
    {VK_ESCAPE, "Esc", Qt::Key_Escape},
    {VK_RETURN, "Enter", Qt::Key_Return},
    {VK_SPACE, "Space", Qt::Key_Space},
    {VK_PRIOR, "PgUp", Qt::Key_PageUp},
    {VK_NEXT, "PgDn", Qt::Key_PageDown},
    {VK_END, "End", Qt::Key_End},
    {VK_HOME, "Home", Qt::Key_Home},
    {VK_LEFT, "Left", Qt::Key_Left},
    {VK_UP, "Up", Qt::Key_Up},
    {VK_RIGHT, "Right", Qt::Key_Right},
    {VK_DOWN, "Down", Qt::Key_Down},
    {VK_INSERT, "Ins", Qt::Key_Insert},
    {VK_DELETE, "Del", Qt::Key_Delete},
};

// An empty result means the key has no name; ShortCutToText and TextToShortCut both use that to
// reject a code.
AnsiString KeyText(WORD key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return AnsiString(static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F12)
        return "F" + IntToStr(key - VK_F1 + 1);
    for (const KeyName& k : kKeyNames)
        if (k.key == key)
            return k.name;
    return AnsiString();
}
} // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Anything above the low byte would run into the modifier bits.
    if ((key & 0xFF00) != 0)
        return 0;
    // Ctrl with 'C' (0x43) gives 0x4043.
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

AnsiString ShortCutToText(TShortCut shortCut) {
    AnsiString name = KeyText(shortCut & 0xFF);
    if (name.IsEmpty())
        return AnsiString();
    AnsiString result;
    if (shortCut & scShift)
        result += "Shift+";
    if (shortCut & scCtrl)
        result += "Ctrl+";
    if (shortCut & scAlt)
        result += "Alt+";
    return result + name;
}

// Strips modifier prefixes in whatever order they come, then searches the key codes for one whose
// KeyText equals the rest, so both directions share one set of names. "ctrl+shift+F5" loses
// "ctrl+" in the first pass and "shift+" in the second; "F5" matches 0x74, and the result is
// 0x6074.
TShortCut TextToShortCut(const AnsiString& text) {
    AnsiString rest = text;
    TShortCut mods = 0;
    for (;;) {
        struct Mod {
            const char* prefix;
            TShortCut bit;
        };
        static const Mod kMods[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
        bool found = false;
        for (const Mod& m : kMods) {
            int n = static_cast<int>(std::char_traits<char>::length(m.prefix));
            // The strict comparison leaves at least one character for the key.
            if (rest.Length() > n && SameText(rest.SubString(1, n), m.prefix)) {
                mods |= m.bit;
                rest = rest.SubString(n + 1, rest.Length() - n);
                found = true;
            }
        }
        if (!found)
            break;
    }
    for (int key = 1; key < 256; ++key) {
        AnsiString name = KeyText(static_cast<WORD>(key));
        if (!name.IsEmpty() && SameText(name, rest))
            return static_cast<TShortCut>(mods | key);
    }
    return 0;
}

// Letters and digits have the same codes in Qt as here; the other keys go through the F-key range
// or the table. Modifiers without a known key give 0, which makes an empty key sequence.
int vcl::ShortCutToQtKey(TShortCut shortCut) {
    WORD key = shortCut & 0xFF;
    int qt = 0;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        qt = key;
    else if (key >= VK_F1 && key <= VK_F12)
        qt = Qt::Key_F1 + (key - VK_F1);
    else
        for (const KeyName& k : kKeyNames)
            if (k.key == key)
                qt = k.qt;
    if (qt == 0)
        return 0;
    if (shortCut & scShift)
        qt |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        qt |= Qt::ControlModifier;
    if (shortCut & scAlt)
        qt |= Qt::AltModifier;
    return qt;
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction()) {
    // The choice runs once the menu has closed, as the system posts it, so a
    // handler may rebuild the menu it came from.
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Qt has already toggled a checkable action when this runs. The item's own state is put
        // back, so only SetChecked changes it.
        action_->setChecked(checked_);
        QPointer<QAction> guard(action_);
        // The action is the context of the queued call, so deleting the item, and its action with
        // it, before the call is due drops the choice.
        QMetaObject::invokeMethod(
            action_,
            [this, guard] {
                if (!guard.isNull())
                    vcl::Dispatch([this] { Triggered(); });
            },
            Qt::QueuedConnection);
    });
}

TMenuItem::~TMenuItem() {
    // Leaving the parent comes first because Detach still needs this item's action.
    if (parent_ != nullptr)
        parent_->Detach(this);
    // Each deleted item detaches itself from items_, which is what ends the loop.
    while (!items_.empty())
        delete items_.back();
    if (subMenu_ != nullptr) {
        action_->setMenu(static_cast<QMenu*>(nullptr));
        delete subMenu_;
    }
    delete action_;
}

void TMenuItem::Triggered() {
    Click();
}

void TMenuItem::Click() {
    // Tested when the handler is due, not when the user chose: an item disabled in between does
    // nothing.
    if (enabled_ && OnClick)
        OnClick(this);
}

// Pushes the whole state at once, so a setter need only store its field and call this.
void TMenuItem::UpdateAction() {
    action_->setSeparator(IsLine());
    // A separator is a line only: styles that draw a separator's text would show "-".
    action_->setText(IsLine() ? QString() : vcl::ToQString(caption_));
    action_->setShortcut(QKeySequence(vcl::ShortCutToQtKey(shortCut_)));
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    // Checkable only while checked, so an unchecked item shows no empty check box.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
}

void TMenuItem::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    UpdateAction();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
    shortCut_ = shortCut;
    UpdateAction();
}

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateAction();
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    UpdateAction();
}

void TMenuItem::SetVisible(bool visible) {
    visible_ = visible;
    UpdateAction();
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EMenuError("Menu index out of range");
    return items_[static_cast<size_t>(index)];
}

// For a root item this is the widget given by SetContainer, or null while there is none. Any other
// item creates its QMenu on demand; Attach calls this after inserting, so the menu appears with
// the first sub-item.
QWidget* TMenuItem::Container() {
    if (menu_ != nullptr)
        return container_.data();
    if (subMenu_ == nullptr) {
        subMenu_ = new QMenu();
        action_->setMenu(subMenu_);
        // Opening a sub-menu fires its item's OnClick first.
        QObject::connect(subMenu_, &QMenu::aboutToShow, subMenu_,
                         [this] { vcl::Dispatch([this] { Click(); }); });
    }
    return subMenu_;
}

// Moves the actions from the old widget to the new one. They stay the property of their items, and
// null merely withdraws them.
void TMenuItem::SetContainer(QWidget* container) {
    if (!container_.isNull())
        for (TMenuItem* item : items_)
            container_->removeAction(item->action_);
    container_ = container;
    if (!container_.isNull())
        for (TMenuItem* item : items_)
            container_->addAction(item->action_);
}

void TMenuItem::Attach(TMenuItem* item, int index) {
    if (item == nullptr)
        throw EMenuError("Menu item is nil");
    // An item sits in one place at a time; to move it, take it out of its old parent first.
    if (item->parent_ != nullptr)
        throw EMenuError("Menu inserted twice");
    if (index < 0 || index > Count())
        throw EMenuError("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // A main menu that is not on a form has no container yet; SetContainer adds the actions later.
    if (QWidget* c = Container()) {
        // The item is already in the list, so its successor is at index + 1. Inserting at 1 among
        // three items puts it before the one now at 2; at the end the null appends it.
        QAction* before =
            index + 1 < Count() ? items_[static_cast<size_t>(index) + 1]->action_ : nullptr;
        c->insertAction(before, item->action_);
    }
}

// Unlinks the item without freeing it; an item that is not in the list is ignored. A root keeps
// its container even when it becomes empty, while any other item gives up its QMenu with the last
// sub-item.
void TMenuItem::Detach(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    if (menu_ != nullptr) {
        if (!container_.isNull())
            container_->removeAction(item->action_);
        return;
    }
    if (subMenu_ != nullptr) {
        subMenu_->removeAction(item->action_);
        // Without items the entry is a plain item again.
        if (items_.empty()) {
            action_->setMenu(static_cast<QMenu*>(nullptr));
            // A menu on screen may be handling the very event that led here, so its deletion waits
            // for the event loop.
            if (subMenu_->isVisible())
                subMenu_->deleteLater();
            else
                delete subMenu_;
            subMenu_ = nullptr;
        }
    }
}

void TMenuItem::Add(TMenuItem* item) {
    Attach(item, Count());
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    Attach(item, index);
}

void TMenuItem::Delete(int index) {
    Detach(Items(index));
}

// Raises for an item that is not a direct child, where Detach would ignore it silently.
void TMenuItem::Remove(TMenuItem* item) {
    int i = IndexOf(item);
    if (i < 0)
        throw EMenuError("Sub-menu is not in menu");
    Delete(i);
}

void TMenuItem::Clear() {
    // The destructor takes each item out of items_ through Detach, so the list must not be walked
    // with iterators here.
    while (!items_.empty())
        delete items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
    // Marks are stripped on both sides, so "&Open" and "Open" find each other. Only direct
    // children are searched.
    AnsiString wanted = vcl::StripAccelChars(caption);
    for (TMenuItem* item : items_)
        if (SameText(vcl::StripAccelChars(item->caption_), wanted))
            return item;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
    // Only a root has menu_ set, so a tree that hangs in no menu gives null.
    const TMenuItem* item = this;
    while (item->parent_ != nullptr)
        item = item->parent_;
    return item->menu_;
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(this)) {
    items_->menu_ = this;
}

// The root item is not deleted here: the main and popup menus do that in their own destructors,
// before their widgets go.
TMenu::~TMenu() = default;

namespace {
// Searches depth first in menu order, testing an item before its sub-menu; the first match wins.
TMenuItem* ItemWithShortCut(const TMenuItem* parent, TShortCut shortCut) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->ShortCut() == shortCut)
            return item;
        if (TMenuItem* found = ItemWithShortCut(item, shortCut))
            return found;
    }
    return nullptr;
}
} // namespace

TMenuItem* TMenu::FindShortCut(TShortCut shortCut) const {
    // Items without a short cut store 0 and would all match.
    if (shortCut == 0)
        return nullptr;
    TMenuItem* item = ItemWithShortCut(items_, shortCut);
    return item != nullptr && item->Enabled() ? item : nullptr;
}

bool TMenu::IsShortCut(TShortCut shortCut) {
    TMenuItem* item = FindShortCut(shortCut);
    if (item == nullptr)
        return false;
    // Runs the handler before returning, unlike a choice in the menu. The answer is true even if
    // the item has no OnClick.
    item->Click();
    return true;
}

// ---------------------------------------------------------------------------
// TMainMenu

namespace {
// While the bar holds the keyboard (Alt alone, or Escape out of one of its menus),
// its current title is drawn as chosen: styles such as Fusion highlight a title only
// while its menu is down, which would leave the keys taken with nothing shown.
class KeyboardMenuBar : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenuBar::initStyleOption(option, action);
        if ((option->state & QStyle::State_Selected) && hasFocus())
            option->state |= QStyle::State_Sunken;
    }
};
} // namespace

// The menu bar on its form: kept along the top edge of the form's widget.
class TMainMenu::Bar : public QObject {
public:
    Bar(QWidget* form) : form_(form), bar_(new KeyboardMenuBar(form)) {
        // The bar must be a real child widget, since Place positions it and the form reserves its
        // height.
        bar_->setNativeMenuBar(false);
        form->installEventFilter(this);
        Place();
        bar_->show();
    }
    // The form may be destroyed first and take the bar, its child, along; the guarded pointers are
    // null then and both steps do nothing.
    ~Bar() override {
        if (!form_.isNull())
            form_->removeEventFilter(this);
        delete bar_.data();
    }
    QMenuBar* MenuBar() const { return bar_.data(); }
    int Height() const {
        if (bar_.isNull() || form_.isNull())
            return 0;
        // Asked for the form's width because a narrow form can wrap the titles onto more rows.
        // Without a usable answer the size hint serves.
        int h = bar_->heightForWidth(form_->width());
        return h > 0 ? h : bar_->sizeHint().height();
    }
    void Place() {
        if (!bar_.isNull() && !form_.isNull())
            bar_->setGeometry(0, 0, form_->width(), Height());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Resize)
            Place();
        // The event is only observed; the form still handles its own resize.
        return false;
    }

private:
    QPointer<QWidget> form_;
    QPointer<QMenuBar> bar_;
};

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
    // The first main menu created for a form claims it; later ones leave it alone.
    if (auto* form = dynamic_cast<TForm*>(AOwner); form != nullptr && form->Menu() == nullptr)
        form->SetMenu(this);
}

TMainMenu::~TMainMenu() {
    // The items go with the menu, while the bar still holds their actions.
    delete items_;
    items_ = nullptr;
    delete bar_;
}

QMenuBar* TMainMenu::MenuBar() const {
    return bar_ != nullptr ? bar_->MenuBar() : nullptr;
}

int TMainMenu::BarHeight() const {
    return bar_ != nullptr ? bar_->Height() : 0;
}

void TMainMenu::ShowOn(QWidget* form) {
    // The actions leave the old bar before it is deleted.
    if (items_ != nullptr)
        items_->SetContainer(nullptr);
    delete bar_;
    bar_ = nullptr;
    if (form == nullptr)
        return;
    bar_ = new Bar(form);
    if (items_ != nullptr)
        items_->SetContainer(bar_->MenuBar());
    // The bar was first placed while empty; with the titles in it the height may differ.
    bar_->Place();
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), menu_(new QMenu()) {
    items_->SetContainer(menu_);
}

TPopupMenu::~TPopupMenu() {
    // The items detach their actions from the popup, so it has to outlive them.
    delete items_;
    items_ = nullptr;
    delete menu_;
}

void TPopupMenu::Popup(int X, int Y) {
    // Fired before opening, so a handler can still change the items about to be shown.
    if (OnPopup)
        OnPopup(this);
    // Without an application no widget can be shown, yet OnPopup has run. The call returns without
    // waiting for a choice.
    if (QCoreApplication::instance() != nullptr)
        menu_->popup(QPoint(X, Y));
}
