/*
 * Builds a tree of components and controls on top of Qt widgets. A control owns one widget, enters
 * it in a shared map and filters its events; they pass through the bridge to WidgetEvent, and from
 * there to the mouse and key code, which runs the handlers through vcl::Dispatch. Owners free
 * their components, while parents place their controls, hand down font and colour, and free them
 * too. A change of bounds leads to AlignControls, which sets bounds in turn under a guard flag.
 * Handlers may free their own control, so the mouse and key code tests for that before it goes on.
 */
#include "Controls.h"
#include "Gbk.h"
#include "Menus.h"
#include "ModalActivation.h"
#include "SysUtils.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

struct vcl_FormAccess {
    static bool IsForm(const TControl* c) { return c->IsForm(); }
};

namespace {
// Never destroyed: controls freed by the application object at exit still use it.
std::unordered_map<const QWidget*, TControl*>& ControlMap() {
    static auto* map = new std::unordered_map<const QWidget*, TControl*>;
    return *map;
}

// The form a control sits on (the control itself when it is a form), or null.
TWinControl* FormOf(TControl* control) {
    // Climbs to the topmost parent; when that is no form, as for a control not yet placed on one,
    // the result is null.
    TControl* c = control;
    while (c != nullptr && c->Parent() != nullptr)
        c = c->Parent();
    return c != nullptr && vcl_FormAccess::IsForm(c) ? static_cast<TWinControl*>(c) : nullptr;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s;
    if (m & Qt::ShiftModifier)
        s << ssShift;
    if (m & Qt::ControlModifier)
        s << ssCtrl;
    if (m & Qt::AltModifier)
        s << ssAlt;
    return s;
}

// Backspace, Enter and Ctrl+V reach OnKeyPress as the characters 8, 13 and 22
// whatever text the platform gives them; discarding 22 blocks the paste.
QString ControlCharOf(const QKeyEvent* e) {
    // Keypad Enter counts as plain Enter. An empty result makes KeyEvent fall back to the event's
    // own text.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Backspace:
        return mods == Qt::NoModifier ? QString(QChar(8)) : QString();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return mods == Qt::NoModifier ? QString(QChar(13)) : QString();
    case Qt::Key_V:
        return mods == Qt::ControlModifier ? QString(QChar(22)) : QString();
    default:
        return QString();
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s = ShiftOf(m);
    if (b & Qt::LeftButton)
        s << ssLeft;
    if (b & Qt::RightButton)
        s << ssRight;
    if (b & Qt::MiddleButton)
        s << ssMiddle;
    return s;
}

// The virtual key code of a Qt key event, 0 when it has none.
WORD VirtualKeyOf(const QKeyEvent* e) {
    int k = e->key();
    bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
    // Must come before the next test, which would take keypad digits too: a keypad 5 gives
    // VK_NUMPAD0 + 5, the 5 of the main row gives '5'.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<WORD>(VK_NUMPAD0 + (k - Qt::Key_0));
    // For these keys Qt's code, the ASCII code and the virtual key code are the same number.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return static_cast<WORD>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    // Qt reports the character typed, a virtual key names the key itself. Off the keypad the
    // shifted characters are therefore traced back to their key on the US layout, here Shift+8.
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    // With 0, KeyEvent skips OnKeyDown and OnKeyUp, but a character the key carries still reaches
    // OnKeyPress.
    default:
        return 0;
    }
}

// The widget of an MDI child form sits in a sub-window, which is what moves.
QMdiSubWindow* MdiFrame(const QWidget* w) {
    // The second test rules out a widget that has a sub-window as its parent without being the
    // content of it.
    auto* s = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return s != nullptr && s->widget() == w ? s : nullptr;
}

// The key event being handed to its widget by the layer itself.
const QEvent* g_delivering = nullptr;

// The popup menu item that a key to the control runs: menus of the control and
// of its parents, each followed by those of its controls without a window of
// their own (they never hold the focus, so their parent takes their keys).
TMenuItem* PopupShortCut(TControl* control, TShortCut shortCut) {
    if (shortCut == 0)
        return nullptr;
    // The nearest menu wins, since the search ends at the first item found on the way up to the
    // root.
    for (TControl* c = control; c != nullptr; c = c->Parent()) {
        if (TPopupMenu* menu = c->PopupMenu())
            if (TMenuItem* item = menu->FindShortCut(shortCut))
                return item;
        auto* holder = dynamic_cast<TWinControl*>(c);
        if (holder == nullptr)
            continue;
        for (int i = 0; i < holder->ControlCount(); ++i) {
            TControl* child = holder->Controls(i);
            // A hidden child is passed over, so its menu's short cuts do nothing until it is
            // shown.
            if (dynamic_cast<TWinControl*>(child) != nullptr || !child->Visible())
                continue;
            if (TPopupMenu* menu = child->PopupMenu())
                if (TMenuItem* item = menu->FindShortCut(shortCut))
                    return item;
        }
    }
    return nullptr;
}

TShortCut ShortCutOf(const QKeyEvent* e) {
    return ShortCut(VirtualKeyOf(e), ShiftOf(e->modifiers()));
}
} // namespace

// Routes the events of a control's widgets to the control.
class vcl_EventBridge : public QObject {
public:
    explicit vcl_EventBridge(TControl* control) : control_(control) {}
    // True keeps the event from the widget. Once the control is detached or being destroyed, its
    // widget handles events alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (control_ == nullptr || control_->inDestroy_)
            return false;
        // A handler may free the control and its widget: then the event ends here.
        QPointer<QObject> guard(watched);
        // Freeing the control frees this bridge as well, so after the call the code may touch
        // locals but no member.
        bool drop = control_->WidgetEvent(watched, event);
        return drop || guard.isNull();
    }
    void Detach() { control_ = nullptr; }

private:
    TControl* control_;
};

// ---------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) {
    // The owner's Notification runs while the derived parts of this object are not built yet: it
    // may keep the pointer but must not use it as the final type.
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

// Owned components go first; then this one leaves its owner's list, so that the owner does not
// delete it a second time.
TComponent::~TComponent() {
    destroying_ = true;
    DestroyComponents();
    if (owner_ != nullptr)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
    return components_[static_cast<size_t>(index)];
}

// Gives -1 without an owner. The index is found by searching, and it drops by one when an earlier
// component leaves the list.
int TComponent::ComponentIndex() const {
    if (owner_ == nullptr)
        return -1;
    auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
    return it == owner_->components_.end() ? -1
                                           : static_cast<int>(it - owner_->components_.begin());
}

// Ignores case and searches the direct components, not those they own in turn. An empty name is
// turned away because it would match an unnamed component.
TComponent* TComponent::FindComponent(const AnsiString& name) const {
    if (name.IsEmpty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

// A component has one owner at a time: it leaves the old one, which gets its opRemove, before it
// joins this one. Null or a component already owned here changes nothing.
void TComponent::InsertComponent(TComponent* component) {
    if (component == nullptr || component->owner_ == this)
        return;
    if (component->owner_ != nullptr)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

// Unlinks without freeing. The notification comes last, when the component is out of the list and
// has no owner; a component not owned here is ignored.
void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end())
        return;
    components_.erase(it);
    component->owner_ = nullptr;
    Notification(component, opRemove);
}

// Frees in reverse order of insertion, so later components, which may use earlier ones, go before
// them. The list is read afresh in each round because freeing one component may remove others.
void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        c->BeforeDestruction();
        // The component may have gone during BeforeDestruction.
        if (!components_.empty() && components_.back() == c) {
            // Unlinked before the delete: with owner_ null its destructor does not call
            // RemoveComponent, which would search the list again.
            components_.pop_back();
            c->owner_ = nullptr;
            Notification(c, opRemove);
            delete c;
        }
    }
}

void TComponent::Notification(TComponent*, TOperation) {}

// Lets the components outlive this owner. No notification is sent, and from here on the owner's
// destructor no longer frees them.
void TComponent::AbandonComponents() {
    for (TComponent* c : components_)
        c->owner_ = nullptr;
    components_.clear();
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner), widget_(widget), font_(std::make_unique<TFont>()) {
    // The control takes over the widget and deletes it in its destructor; the entry lets
    // ControlOfWidget lead from the widget back to the control.
    ControlMap()[widget_] = this;
    if (auto* hosted = dynamic_cast<vcl::HostedWidget*>(widget_))
        hosted->HostControl = this;
    // Without this, a mouse event the widget ignores would go on to the parent widget, and the
    // parent's handlers would run for the same click.
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    auto* bridge = new vcl_EventBridge(this);
    bridge_.reset(bridge);
    widget_->installEventFilter(bridge);
    // Changes made directly on the font object arrive here too, so they reach the widget and the
    // children without a call of SetFont.
    font_->OnChange = [this](TFont*) { FontChanged(); };
    // Parentless widgets are windows: keep them hidden until they get a parent.
    widget_->hide();
}

// Shuts events out step by step before the widget goes: the flag, the form's notice, the parent's
// list, the bridge, the map entry and last the widget itself.
TControl::~TControl() {
    inDestroy_ = true;
    // FormOf climbs through parent_, so the form has to be told before the parent is cleared
    // below.
    if (TWinControl* form = FormOf(this); form != nullptr && form != this && !form->InDestroy())
        form->ControlRemoved(this);
    if (parent_ != nullptr) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
    }
    static_cast<vcl_EventBridge*>(bridge_.get())->Detach();
    bridge_.reset();
    if (auto* hosted = dynamic_cast<vcl::HostedWidget*>(widget_))
        hosted->HostControl = nullptr;
    ControlMap().erase(widget_);
    font_->OnChange = nullptr;
    // Qt deletes child widgets along with their parent. The child controls are gone by now, since
    // ~TWinControl freed them before this destructor began, so no widget is deleted twice.
    delete widget_;
    widget_ = nullptr;
}

// Null takes the control off its parent. The old parent closes the gap before the new one is
// entered, and the present parent or the control itself as argument changes nothing.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_ || parent == this)
        return;
    if (parent_ != nullptr) {
        TWinControl* old = parent_;
        auto& list = old->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
        widget_->setParent(nullptr);
        widget_->hide();
        old->AlignControls();
    }
    if (parent != nullptr) {
        parent_ = parent;
        parent->controls_.push_back(this);
        widget_->setParent(parent->widget_);
        if (parentFont_)
            SetFontFromParent(*parent->font_);
        if (parentColor_)
            SetColorFromParent(parent->color_);
        // Qt hides a widget whose parent changes, so the wanted visibility has to be applied
        // again.
        widget_->setVisible(visible_);
        RequestAlign();
    }
}

// An MDI child's widget sits at a fixed place in its frame, so the position that counts is that of
// the frame.
int TControl::Left() const {
    if (QMdiSubWindow* s = MdiFrame(widget_))
        return s->x();
    return widget_->x();
}
int TControl::Top() const {
    if (QMdiSubWindow* s = MdiFrame(widget_))
        return s->y();
    return widget_->y();
}
// Sizes are outer sizes: a widget 300 wide with a non-client width of 8 reads as 308, and
// SetBounds takes the 8 off again.
int TControl::Width() const {
    return widget_->width() + NonClientWidth();
}
int TControl::Height() const {
    return widget_->height() + NonClientHeight();
}
void TControl::SetLeft(int v) {
    SetBounds(v, Top(), Width(), Height());
}
void TControl::SetTop(int v) {
    SetBounds(Left(), v, Width(), Height());
}
void TControl::SetWidth(int v) {
    SetBounds(Left(), Top(), v, Height());
}
void TControl::SetHeight(int v) {
    SetBounds(Left(), Top(), Width(), v);
}

// Compares with the present geometry and does nothing when it is equal. That lets repeated
// alignment come to rest instead of setting off further rounds.
void TControl::SetBounds(int left, int top, int width, int height) {
    // With a non-client width of 8, a width of 100 leaves 92 for the widget, and a width of 5 ends
    // at 0 rather than below it.
    int cw = std::max(0, width - NonClientWidth());
    int ch = std::max(0, height - NonClientHeight());
    if (QMdiSubWindow* s = MdiFrame(widget_)) {
        bool moved = left != s->x() || top != s->y();
        bool sized = width != s->width() || height != s->height() || cw != widget_->width() ||
                     ch != widget_->height();
        if (moved || sized)
            s->setGeometry(left, top, cw + NonClientWidth(), ch + NonClientHeight());
        // The frame may not have passed its new size on to the widget at this point, so the widget
        // is sized directly when it still differs.
        if (cw != widget_->width() || ch != widget_->height())
            widget_->resize(cw, ch);
        if (sized)
            if (auto* w = dynamic_cast<TWinControl*>(this))
                w->AlignControls();
        // The frame is what moved here, so the parent's controls are not aligned again.
        return;
    }
    bool moved = left != widget_->x() || top != widget_->y();
    bool sized = cw != widget_->width() || ch != widget_->height();
    if (moved)
        widget_->move(left, top);
    if (sized)
        SizeWidget(cw, ch);
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // aligned here without waiting for it.
    if (sized)
        if (auto* w = dynamic_cast<TWinControl*>(this))
            w->AlignControls();
    if (moved || sized)
        RequestAlign();
}

void TControl::SizeWidget(int width, int height) {
    widget_->resize(width, height);
}

int TControl::ClientWidth() const {
    return widget_->width();
}
int TControl::ClientHeight() const {
    return widget_->height();
}
void TControl::SetClientWidth(int v) {
    SetWidth(v + NonClientWidth());
}
void TControl::SetClientHeight(int v) {
    SetHeight(v + NonClientHeight());
}

TPoint TControl::ScreenToClient(const TPoint& point) const {
    QPoint p = widget_->mapFromGlobal(QPoint(point.x, point.y));
    return TPoint(p.x(), p.y());
}

TPoint TControl::ClientToScreen(const TPoint& point) const {
    QPoint p = widget_->mapToGlobal(QPoint(point.x, point.y));
    return TPoint(p.x(), p.y());
}

bool TControl::Visible() const {
    return visible_;
}

// Without a parent the wish is just stored, because showing the widget would open it as a window;
// SetParent applies it later. The final RequestAlign lets an aligned control claim or give up its
// space.
void TControl::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    if (parent_ != nullptr)
        widget_->setVisible(v);
    RequestAlign();
}

// A focused control that is disabled takes the keyboard focus with it: no other
// control gets it (Qt would pass it on), and the keys go to the window, where
// Enter and Escape reach the default and cancel buttons.
void TControl::SetEnabled(bool v) {
    enabled_ = v;
    if (!v && widget_->isEnabled()) {
        // The window remembers its focus widget even while it is not active, so this works for a
        // window in the background too.
        QWidget* focus = widget_->window()->focusWidget();
        if (focus != nullptr && (focus == widget_ || widget_->isAncestorOf(focus))) {
            focus->clearFocus();
            if (TWinControl* form = FormOf(this); form != nullptr)
                form->FocusDropped();
        }
    }
    // Comes after the focus is cleared: disabling a widget that still holds the focus makes Qt
    // move it to the next one.
    widget_->setEnabled(v);
}

void TControl::SetTextRaw(const AnsiString& s) {
    text_ = s;
}

void TControl::SetTextIfChanged(const AnsiString& s) {
    if (GetText() != s)
        SetTextRaw(s);
}

// The flag is cleared first because ApplyColor reads it to decide whether the background is
// filled.
void TControl::SetColor(TColor color) {
    parentColor_ = false;
    color_ = color;
    ApplyColor();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->SetColorFromParent(color);
}

// Stops at a control with a colour of its own, so the controls below it keep following that one.
void TControl::SetColorFromParent(TColor color) {
    if (!parentColor_)
        return;
    color_ = color;
    ApplyColor();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->SetColorFromParent(color);
}

// When the tie is cut, or there is no parent, the colour stays as it is; ApplyColor still has to
// bring the background filling in line with the flag.
void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v && parent_ != nullptr)
        SetColorFromParent(parent_->color_);
    else
        ApplyColor();
}

void TControl::SetFont(const TFont* font) {
    if (font != nullptr)
        font_->Assign(*font);
}

void TControl::SetFontFromParent(const TFont& font) {
    if (!parentFont_)
        return;
    // While this is set, FontChanged takes the change as the parent's and keeps parentFont_.
    // Otherwise the first inherited font would cut the tie to the parent.
    applyingParentFont_ = true;
    font_->Assign(font);
    applyingParentFont_ = false;
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v && parent_ != nullptr)
        SetFontFromParent(*parent_->font_);
}

// A change from outside makes the font the control's own. Either way it goes to the widget and
// then to the children that still follow.
void TControl::FontChanged() {
    if (!applyingParentFont_)
        parentFont_ = false;
    ApplyFont();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->controls_)
            c->SetFontFromParent(*font_);
}

void TControl::ApplyColor() {
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, vcl::detail::ColorToQColor(color_));
    widget_->setPalette(pal);
    // A control that follows its parent's colour is not filled, so the parent's background shows
    // through.
    widget_->setAutoFillBackground(!parentColor_);
}

void TControl::ApplyFont() {
    widget_->setFont(vcl::ToQFont(*font_));
    QPalette pal = widget_->palette();
    QColor c = vcl::detail::ColorToQColor(font_->Color());
    // The disabled group is left out, so disabled text keeps the palette's own colour for it.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(g, r, c);
    widget_->setPalette(pal);
}

void TControl::SetHint(const AnsiString& hint) {
    hint_ = hint;
}
void TControl::SetShowHint(bool v) {
    showHint_ = v;
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    // An unset cursor lets the parent widget's cursor show, which an explicit arrow would cover.
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(vcl::CursorOf(cursor));
}

void TControl::SetAlign(TAlign align) {
    if (align == align_)
        return;
    align_ = align;
    RequestAlign();
}

// The parent has work to do when this control is aligned or when the parent arranges even
// unaligned controls; otherwise a move costs no layout.
void TControl::RequestAlign() {
    if (parent_ != nullptr && (align_ != alNone || parent_->ArrangesAllControls()))
        parent_->AlignControls();
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::Invalidate() {
    widget_->update();
}

// Paints at once, whereas Invalidate leaves the painting to the event loop.
void TControl::Repaint() {
    if (widget_->isVisible())
        widget_->repaint();
}

void TControl::Update() {
    Repaint();
}

// The parent's list follows the stacking order, the front control last. It also settles ties in
// AlignControls, and the indexes of Controls() shift with it.
void TControl::BringToFront() {
    widget_->raise();
    if (parent_ != nullptr) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
}

void TControl::SendToBack() {
    widget_->lower();
    if (parent_ != nullptr) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(list.begin(), this);
    }
}

// For widgets inside the control: their mouse events are mapped to the control and run its
// handlers, while WidgetEvent passes over their key, focus, resize and tool tip events.
void TControl::WatchWidget(QObject* object) {
    if (object != nullptr)
        object->installEventFilter(bridge_.get());
}

void TControl::BeginDestroy() {
    inDestroy_ = true;
}

bool TControl::WidgetEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return MouseEvent(watched, event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched == widget_ && event != g_delivering)
            return KeyEvent(watched, event);
        return false;
    case QEvent::ShortcutOverride:
        // A popup menu's short cut comes before the window's menu and actions.
        if (watched == widget_ && !inDestroy_ &&
            PopupShortCut(this, ShortCutOf(static_cast<QKeyEvent*>(event))) != nullptr) {
            // An accepted override makes Qt send the key on as an ordinary key press, and KeyEvent
            // then runs the menu item.
            event->accept();
            return true;
        }
        return false;
    case QEvent::FocusIn:
        if (watched == widget_) {
            auto* self = dynamic_cast<TWinControl*>(this);
            // Set before an enter handler runs, so that it already holds for this change of focus.
            if (self != nullptr)
                self->enteredByMouse_ =
                    static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            // On a form, the form is told and takes it from there; without one the control raises
            // its own OnEnter.
            if (TWinControl* form = FormOf(this); form != nullptr) {
                if (self != nullptr)
                    form->FocusedControlChanged(self);
            } else if (self != nullptr) {
                self->DoEnter();
            } else if (OnEnter) {
                vcl::Dispatch([this] { OnEnter(this); });
            }
        }
        return false;
    case QEvent::FocusOut:
        if (watched == widget_) {
            auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window becoming active or a popup opening does not count as leaving the
            // control. On a form no OnExit is raised here.
            if (FormOf(this) == nullptr && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && OnExit)
                vcl::Dispatch([this] { OnExit(this); });
        }
        return false;
    case QEvent::Resize:
        if (watched == widget_) {
            // Catches sizes set by Qt, as when the user drags a window's edge. After SetBounds
            // this is a second pass that normally finds nothing to move.
            if (auto* w = dynamic_cast<TWinControl*>(this))
                w->AlignControls();
            if (OnResize)
                vcl::Dispatch([this] { OnResize(this); });
        }
        return false;
    case QEvent::ToolTip: {
        if (watched != widget_)
            return false;
        // One control with ShowHint set anywhere up the chain of parents is enough; the text is
        // still this control's own.
        bool show = showHint_;
        for (TControl* p = parent_; !show && p != nullptr; p = p->parent_)
            show = p->showHint_;
        AnsiString text = hint_;
        // The part before the bar is the tip: Open|Opens a project shows Open. Positions count
        // from 1, so a bar in first place leaves an empty text and no tip.
        if (int bar = text.Pos("|"); bar > 0)
            text = text.SubString(1, bar - 1);
        if (show && !text.IsEmpty())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), vcl::ToQString(text),
                               widget_);
        else
            QToolTip::hideText();
        return true;
    }
    default:
        return false;
    }
}

// Runs the handlers before the widget sees the event. The result is false so that the widget
// handles it too; the bridge stops it if the widget has gone.
bool TControl::MouseEvent(QObject* watched, QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() != QEvent::MouseMove)
        vcl::NoteMouseButton(me);
    QPoint p = me->position().toPoint();
    // An inner widget counts from its own corner: a click at 5,5 in a widget placed at 20,10
    // becomes 25,15 for the handlers.
    if (watched != widget_ && watched->isWidgetType())
        p = static_cast<QWidget*>(watched)->mapTo(widget_, p);
    int x = p.x(), y = p.y();
    // A handler may free the control, and then no member may be read. The conditions below
    // therefore test this pointer before inDestroy_.
    QPointer<QWidget> alive(widget_);
    TMouseButton button = mbLeft;
    // button() is the button that changed, buttons() those held now, so on release the shift state
    // no longer contains the released button.
    switch (me->button()) {
    case Qt::RightButton:
        button = mbRight;
        break;
    case Qt::MiddleButton:
        button = mbMiddle;
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
        if (me->button() == Qt::LeftButton)
            clickPressed_ = true;
        if (OnMouseDown)
            vcl::Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
        break;
    }
    // Qt sends this in place of the second press. clickPressed_ is not set, so the release that
    // follows raises no second Click after DblClick.
    case QEvent::MouseButtonDblClick: {
        TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
        shift << ssDouble;
        if (me->button() == Qt::LeftButton)
            vcl::Dispatch([&] { DblClick(); });
        if (!alive.isNull() && !inDestroy_ && OnMouseDown)
            vcl::Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
        break;
    }
    case QEvent::MouseButtonRelease: {
        TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
        if (me->button() == Qt::LeftButton) {
            // The left button must have gone down on this control and come up inside it; dragging
            // out first cancels the click. The flag is cleared before Click, which may free the
            // control.
            bool click = clickPressed_ && ClicksOnMouseUp() && widget_->rect().contains(p);
            clickPressed_ = false;
            if (click)
                vcl::Dispatch([&] { Click(); });
        }
        if (!alive.isNull() && !inDestroy_ && OnMouseUp)
            vcl::Dispatch([&] { OnMouseUp(this, button, shift, x, y); });
        if (!alive.isNull() && !inDestroy_ && button == mbRight && popupMenu_ != nullptr) {
            // Popup is given screen coordinates, and they are worked out after OnMouseUp, which
            // may have moved the control.
            const TPoint at = ClientToScreen(TPoint(x, y));
            vcl::Dispatch([&] { popupMenu_->Popup(at.x, at.y); });
        }
        break;
    }
    case QEvent::MouseMove:
        if (OnMouseMove) {
            TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
            vcl::Dispatch([&] { OnMouseMove(this, shift, x, y); });
        }
        break;
    default:
        break;
    }
    return false;
}

// Keys run as in the library: Enter and Escape go to the form's default and
// cancel buttons first; then OnKeyDown (the form's first with KeyPreview), then
// OnKeyPress for a character. A handler that clears the key drops it. The event
// is handed to the widget here and stops at this control.
bool TControl::KeyEvent(QObject* watched, QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    TWinControl* form = FormOf(this);
    auto* self = dynamic_cast<TWinControl*>(this);
    // When the form itself has the focus it is not previewed, as its handlers would otherwise run
    // twice for one key.
    bool preview = form != nullptr && form != this && form->PreviewsKeys();
    // Drop is the starting value, so a handler that breaks off before the outcome is set leaves
    // the key undelivered.
    enum { Drop, Forward, Replace } outcome = Drop;
    char replacement = 0;
    WORD key = VirtualKeyOf(ke);
    TShiftState shift = ShiftOf(ke->modifiers());
    QPointer<QObject> alive(watched);

    if (event->type() == QEvent::KeyRelease) {
        vcl::Dispatch([&] {
            if (key != 0 && preview && form->OnKeyUp)
                form->OnKeyUp(form, key, shift);
            if (key != 0 && OnKeyUp)
                OnKeyUp(this, key, shift);
            // The handlers clear the key through the reference. Zero here with a code in the event
            // means it was cleared; a key that had no code to begin with is forwarded.
            outcome = key == 0 && VirtualKeyOf(ke) != 0 ? Drop : Forward;
        });
    } else {
        vcl::Dispatch([&] {
            // Short cuts of the popup menus come first.
            if (TMenuItem* item = PopupShortCut(this, ShortCut(key, shift))) {
                item->Click();
                outcome = Drop;
                return;
            }
            // A control that wants Tab, Enter or Escape gets them like other keys. An unwanted Tab
            // goes straight to the widget, without OnKeyDown, to move the focus.
            bool wants = self != nullptr && self->WantsKey(key);
            if (key == VK_TAB && !wants) {
                outcome = Forward;
                return;
            }
            // The keypad flag is masked so that keypad Enter counts as well. With Shift, Ctrl or
            // Alt held, the key takes the ordinary path below.
            if ((key == VK_RETURN || key == VK_ESCAPE) && !wants && form != nullptr &&
                (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                bool handled = false;
                // A control that clicks on Enter comes before the form's default button. If
                // DialogKey has no use for the key, the handlers below still run.
                if (key == VK_RETURN && self != nullptr && self->ClicksOnEnter() &&
                    self->Enabled()) {
                    self->Click();
                    handled = true;
                } else {
                    handled = form->DialogKey(key);
                }
                if (handled) {
                    outcome = Drop;
                    return;
                }
            }
            bool keyDownCleared = false;
            if (key != 0) {
                if (preview && form->OnKeyDown)
                    form->OnKeyDown(form, key, shift);
                if (key != 0 && OnKeyDown)
                    OnKeyDown(this, key, shift);
                // This decides the outcome just for a key without a character. A character goes on
                // to OnKeyPress, and the answer there counts.
                keyDownCleared = key == 0;
            }
            QString text = ControlCharOf(ke);
            if (text.isEmpty())
                text = ke->text();
            // The Delete key can carry the text 0x7F; it is an editing key and must not reach
            // OnKeyPress as a character.
            if (!text.isEmpty() && text.at(0).unicode() != 0x7F) {
                AnsiString bytes = vcl::FromQString(text);
                if (!bytes.IsEmpty()) {
                    // AnsiString counts from 1. The handlers see the first byte; if they leave it
                    // unchanged, the event is forwarded with its whole text.
                    char c = bytes[1];
                    char original = c;
                    if (preview && form->OnKeyPress)
                        form->OnKeyPress(form, c);
                    if (c != 0 && OnKeyPress)
                        OnKeyPress(this, c);
                    if (c == 0)
                        outcome = Drop;
                    else if (c != original) {
                        outcome = Replace;
                        replacement = c;
                    } else
                        outcome = Forward;
                    return;
                }
            }
            outcome = keyDownCleared ? Drop : Forward;
        });
    }
    // The local pointer is tested first, because inDestroy_ cannot be read once the control is
    // freed. The key then counts as used.
    if (alive.isNull() || inDestroy_) {
        event->accept();
        return true;
    }
    if (outcome == Forward || outcome == Replace) {
        // Saved because delivering a key can start a nested delivery, for example when the
        // widget's reaction opens a dialog.
        const QEvent* saved = g_delivering;
        if (outcome == Forward) {
            g_delivering = event;
            // Called directly, event() bypasses the event filters, so the handlers do not run
            // again. The call goes through QObject because QWidget makes event() protected.
            static_cast<QObject*>(watched)->event(event);
        } else {
            // If OnKeyPress turns a into A, the widget gets a new event with the same key and
            // modifiers but the text A.
            QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(),
                              vcl::ToQString(AnsiString(replacement)), ke->isAutoRepeat());
            g_delivering = &changed;
            static_cast<QObject*>(watched)->event(&changed);
        }
        g_delivering = saved;
    }
    // Accepted even when the widget ignored the key; otherwise Qt would offer it to the parent
    // widget, and the parent's handlers would run as well.
    event->accept();
    return true;
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
    widget->setFocusPolicy(Qt::StrongFocus);
}

// The whole subtree is marked first, so no event or alignment runs in a half-freed tree. A child's
// destructor takes it out of controls_, which is what ends the loop.
TWinControl::~TWinControl() {
    BeginDestroy();
    while (!controls_.empty())
        delete controls_.back();
}

void TWinControl::BeginDestroy() {
    TControl::BeginDestroy();
    for (TControl* c : controls_)
        c->BeginDestroy();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
    return controls_[static_cast<size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c != nullptr; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// A shown form's controls can take the focus from its OnShow on, before its
// window is on the screen; the window gives it to them when it shows.
bool TWinControl::CanFocus() const {
    // isVisibleTo leaves out whether the window itself is shown, so a control on a form about to
    // appear passes.
    if (!Widget()->isVisibleTo(Widget()->window()) || !Widget()->isEnabled())
        return false;
    for (const TControl* c = this; c != nullptr; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

// Throws when the focus cannot be taken, so a caller that is not sure has to ask CanFocus first.
void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    return Widget()->hasFocus();
}

void TWinControl::DoEnter() {
    if (OnEnter)
        vcl::Dispatch([this] { OnEnter(this); });
}

void TWinControl::SetTabStop(bool v) {
    tabStop_ = v;
    // Without a tab stop, Tab passes the control by but a click still focuses it.
    Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::AdjustClientRect(int&, int&, int&, int&) const {}

// A child takes its strip from the rectangle that is left, and alClient gets the rest. In 200 x
// 100, an alTop child 20 high and an alLeft child 50 wide leave 150 x 80 at 50,20. Children with
// alNone or hidden ones are not moved.
void TWinControl::AlignControls() {
    // SetBounds on a child asks this parent to align again; the flag ends that recursion.
    if (aligning_ || InDestroy())
        return;
    aligning_ = true;
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    AdjustClientRect(left, top, right, bottom);
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == a && c->Visible())
                list.push_back(c);
        // Children of one kind are laid out by their present position, from the edge inwards: the
        // bottom and right ones compare their far edge, largest first. Equal positions keep the
        // order of the list.
        std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
            switch (a) {
            case alTop:
                return x->Top() < y->Top();
            case alBottom:
                return x->Top() + x->Height() > y->Top() + y->Height();
            case alLeft:
                return x->Left() < y->Left();
            case alRight:
                return x->Left() + x->Width() > y->Left() + y->Width();
            default:
                return false;
            }
        });
        for (TControl* c : list) {
            int w = std::max(0, right - left), h = std::max(0, bottom - top);
            switch (a) {
            case alTop:
                c->SetBounds(left, top, w, c->Height());
                // The height is read back after SetBounds, because a widget with a minimum size
                // may end up larger than asked.
                top += c->Height();
                break;
            case alBottom:
                // The edge moves first, as it becomes the control's top: 100 less a height of 20
                // puts it at 80.
                bottom -= c->Height();
                c->SetBounds(left, bottom, w, c->Height());
                break;
            case alLeft:
                c->SetBounds(left, top, c->Width(), h);
                left += c->Width();
                break;
            case alRight:
                right -= c->Width();
                c->SetBounds(right, top, c->Width(), h);
                break;
            default:
                // Nothing is taken off the rectangle here, so several alClient children share the
                // same place, one over the other.
                c->SetBounds(left, top, w, h);
                break;
            }
        }
    }
    aligning_ = false;
}

// ---------------------------------------------------------------------------

WORD vcl::VirtualKey(const QKeyEvent* e) {
    return VirtualKeyOf(e);
}

TShiftState vcl::ShiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    return ShiftOf(m, b);
}

QWidget* vcl::WidgetOf(const TControl* control) {
    return control != nullptr ? control->Widget() : nullptr;
}

// Takes screen coordinates and gives the nearest control with a window of its own at that point,
// or null when there is none.
TWinControl* FindVCLWindow(const TPoint& Pos) {
    for (const QWidget* w = QApplication::widgetAt(Pos.x, Pos.y); w != nullptr;
         w = w->parentWidget()) {
        TControl* c = vcl::ControlOfWidget(w);
        if (c == nullptr)
            return nullptr;
        if (auto* win = dynamic_cast<TWinControl*>(c))
            return win;
        // The control may have been found several widgets further up. Going on from its own widget
        // keeps the next round from finding it again.
        w = c->Widget();
    }
    return nullptr;
}

// Climbs until a registered widget is met, so a widget inside a control leads to that control.
TControl* vcl::ControlOfWidget(const QWidget* w) {
    auto& map = ControlMap();
    for (; w != nullptr; w = w->parentWidget()) {
        auto it = map.find(w);
        if (it != map.end())
            return it->second;
    }
    return nullptr;
}

// Cursors without an exact counterpart take a near one, as crSQLWait shares the wait cursor;
// values not listed become the arrow.
Qt::CursorShape vcl::CursorShapeOf(TCursor c) {
    switch (c) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}
