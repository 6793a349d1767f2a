// Main menus, popup menus and their items.
#pragma once

#include "Controls.h"
#include "SysUtils.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;

class TMenu;

// A key with Shift, Ctrl and Alt bits: the low byte is the virtual key code.
typedef WORD TShortCut;
enum : WORD { scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

TShortCut ShortCut(WORD key, TShiftState shift);
// "Ctrl+C", "Del", "F1" ...; an unknown text gives 0.
AnsiString ShortCutToText(TShortCut shortCut);
TShortCut TextToShortCut(const AnsiString& text);

// One item of a menu; it holds the items of its sub-menu. A caption of "-" is a
// separator; "&" marks the accelerator ("&&" is one '&').
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the items of its sub-menu and leaves its parent.
    ~TMenuItem() override;
    const char* ClassName() const override { return "TMenuItem"; }

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    AnsiString Hint() const { return hint_; }
    void SetHint(const AnsiString& hint) { hint_ = hint; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EMenuError for an index outside the list.
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out of the sub-menu without freeing it.
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees every item of the sub-menu.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The first item whose caption without accelerator marks is caption (ignoring case).
    TMenuItem* Find(const AnsiString& caption) const;
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }
    // The menu the item belongs to, or null.
    TMenu* GetParentMenu() const;

    // Fires OnClick when the item is enabled, as a choice of the user does.
    virtual void Click();
    TNotifyEvent OnClick;

    // The Qt action behind the item.
    QAction* Action() const { return action_; }
    // The Qt menu of the item's sub-menu, or null while it has no items.
    QMenu* SubMenu() const { return subMenu_; }

private:
    friend class TMenu;
    friend class TMainMenu;
    friend class TPopupMenu;
    void SetContainer(QWidget* container);
    QWidget* Container();
    void Attach(TMenuItem* item, int index);
    void Detach(TMenuItem* item);
    void UpdateAction();
    void Triggered();

    QAction* action_;
    QMenu* subMenu_ = nullptr;
    QPointer<QWidget> container_; // set for the root item of a menu; it may go first
    TMenu* menu_ = nullptr;       // the menu whose root this item is
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    AnsiString caption_;
    TShortCut shortCut_ = 0;
    bool enabled_ = true;
    bool checked_ = false;
    bool visible_ = true;
    AnsiString hint_;
    int imageIndex_ = -1;
};

VCL_DECLARE_EXCEPTION(EMenuError, Exception)

class TMenu : public TComponent {
public:
    ~TMenu() override;
    const char* ClassName() const override { return "TMenu"; }
    // The root item; its items are the menu's items.
    TMenuItem* Items() const { return items_; }
    // The enabled item, at any depth, whose short cut this is; null when none.
    TMenuItem* FindShortCut(TShortCut shortCut) const;
    // Clicks that item and answers true; false when there is none.
    bool IsShortCut(TShortCut shortCut);

protected:
    explicit TMenu(TComponent* AOwner);
    TMenuItem* items_;
};

// The menu bar of a form. A form shows the first main menu it owns.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    const char* ClassName() const override { return "TMainMenu"; }

    // The Qt menu bar while the menu is shown on a form, else null.
    QMenuBar* MenuBar() const;
    // Height of the bar on its form (0 while not shown).
    int BarHeight() const;

private:
    friend class TForm;
    // Shows the menu at the top of the widget, or takes it away with null.
    void ShowOn(QWidget* form);
    class Bar;
    Bar* bar_ = nullptr;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    const char* ClassName() const override { return "TPopupMenu"; }

    // Fires OnPopup, then opens the menu at a screen point.
    virtual void Popup(int X, int Y);
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool v) { autoPopup_ = v; }
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* c) { popupComponent_ = c; }

    TNotifyEvent OnPopup;

    QMenu* Menu() const { return menu_; }

private:
    QMenu* menu_;
    bool autoPopup_ = true;
    TComponent* popupComponent_ = nullptr;
};

namespace vcl {
// The key sequence of a short cut (empty for 0 or a key Qt does not know).
int ShortCutToQtKey(TShortCut shortCut);
} // namespace vcl
