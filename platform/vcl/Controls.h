// Components and controls of the class library. Every control wraps one Qt
// widget and fires its events as the library fires them.
#pragma once

#include "AnsiString.h"
#include "Dispatch.h"
#include "Graphics.h"
#include "Persistent.h"
#include "System.h"
#include "WinTypes.h"

#include <Qt>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QObject;
class QCursor;
class QPaintEvent;
class QWidget;

class TControl;
class TPopupMenu;
class TWinControl;

// Virtual key codes.
#ifndef VK_BACK
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#endif

// Modal results.
typedef int TModalResult;
enum : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrAbort = IDABORT,
    mrRetry = IDRETRY,
    mrIgnore = IDIGNORE,
    mrYes = IDYES,
    mrNo = IDNO,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef Set<TShiftStateItem, ssShift, ssDouble> TShiftState;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// Border styles of forms; controls use the first two (TBorderStyle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
typedef TFormBorderStyle TBorderStyle;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TOperation { opInsert, opRemove };

typedef int TCursor;
enum : int {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    crSize = -22,
};

typedef std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>
    TMouseEvent;
typedef std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)> TMouseMoveEvent;
typedef std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> TKeyEvent;
typedef std::function<void(TObject* Sender, char& Key)> TKeyPressEvent;

// Owns the components created with it as owner and frees them with itself.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const char* ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // The owned component of that name (case-insensitive), or null.
    TComponent* FindComponent(const AnsiString& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, last first.
    void DestroyComponents();
    // Set from the start of destruction on.
    bool Destroying() const { return destroying_; }

protected:
    // Called on the owner when a component is inserted or removed.
    virtual void Notification(TComponent* component, TOperation operation);
    // Called by the owner just before it frees this component.
    virtual void BeforeDestruction() {}
    void SetDestroying() { destroying_ = true; }
    // Drops the owned components without freeing them (when their widgets
    // cannot be freed any more).
    void AbandonComponents();

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    AnsiString name_;
    int tag_ = 0;
    bool destroying_ = false;
};

// A visible element with bounds, text, colour, font and mouse and key events.
class TControl : public TComponent {
public:
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    // The Qt widget behind the control.
    QWidget* Widget() const { return widget_; }

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);
    // Controls with a frame or scroll bars of their own give less.
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    // A point between screen coordinates and the control's client coordinates.
    TPoint ScreenToClient(const TPoint& point) const;
    TPoint ClientToScreen(const TPoint& point) const;

    virtual bool Visible() const;
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);

    // Caption and Text are the same text, as in the library.
    AnsiString Caption() const { return GetText(); }
    void SetCaption(const AnsiString& s) { SetTextIfChanged(s); }
    AnsiString Text() const { return GetText(); }
    void SetText(const AnsiString& s) { SetTextIfChanged(s); }

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    AnsiString Hint() const { return hint_; }
    void SetHint(const AnsiString& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // Opened at the cursor when the right button is released over the control, after
    // OnMouseUp. The menu must outlive the control or be set to null first.
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

    // Fires OnClick, as a click of the user does.
    virtual void Click();
    virtual void DblClick();
    void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;

protected:
    // The control takes ownership of widget; subclasses create their widget
    // and pass it here.
    TControl(TComponent* AOwner, QWidget* widget);

    virtual AnsiString GetText() const { return text_; }
    virtual void SetTextRaw(const AnsiString& s);
    void SetTextIfChanged(const AnsiString& s);

    // Applies the colour and font to the widget; subclasses pick the palette roles.
    virtual void ApplyColor();
    virtual void ApplyFont();
    // True for forms: the top of a key, focus and dialog-key chain.
    virtual bool IsForm() const { return false; }
    // Size of the window frame around the client area (forms only).
    virtual int NonClientWidth() const { return 0; }
    virtual int NonClientHeight() const { return 0; }
    // Gives the widget a new size (forms lift their size limits for it).
    virtual void SizeWidget(int width, int height);
    // Whether a mouse click on the widget fires OnClick (controls that are
    // not buttons); buttons fire it from their clicked signal.
    virtual bool ClicksOnMouseUp() const { return true; }
    // Every event of a watched object (the widget and any sub-widget passed
    // to WatchWidget) comes here first; true drops the event.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);
    // Called after the widget has painted itself (PaintHost widgets only).
    virtual void WidgetPainted(QPaintEvent*) {}
    // Mouse events of a sub-widget (a scroll area's viewport) arrive as well.
    void WatchWidget(QObject* object);
    void SetFontFromParent(const TFont& font);
    void SetColorFromParent(TColor color);
    void RequestAlign();
    // Marks the control and everything below it as being destroyed: events are ignored.
    virtual void BeginDestroy();
    bool InDestroy() const { return inDestroy_; }

    friend class TWinControl;
    friend class TForm;
    friend class vcl_EventBridge;
    friend struct vcl_HostAccess;
    friend struct vcl_FormAccess;

private:
    void FontChanged();
    bool MouseEvent(QObject* watched, QEvent* event);
    bool KeyEvent(QObject* watched, QEvent* event);

    QWidget* widget_;
    std::unique_ptr<QObject> bridge_;
    TWinControl* parent_ = nullptr;
    AnsiString text_;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool applyingParentFont_ = false;
    AnsiString hint_;
    bool showHint_ = false;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    TAlign align_ = alNone;
    bool enabled_ = true;
    bool visible_ = true;
    bool clickPressed_ = false;
    bool inDestroy_ = false;
};

// A control that holds other controls and can take the keyboard focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;
    bool ContainsControl(const TControl* control) const;

    bool CanFocus() const;
    // Throws EInvalidOperation when the control is hidden or disabled, as the library does.
    virtual void SetFocus();
    bool Focused() const;
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    // Qt paints every widget through a back buffer; the flag is kept for the code that
    // sets it.
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
    // Positions the aligned children inside the client area; containers that
    // lay out all their children (tool bars) extend it.
    virtual void AlignControls();

protected:
    TWinControl(TComponent* AOwner, QWidget* widget);
    // The area aligned children fill, in client coordinates.
    virtual void AdjustClientRect(int& left, int& top, int& right, int& bottom) const;
    // Whether the control takes this key itself instead of the form's default
    // and cancel buttons (VK_RETURN, VK_ESCAPE, VK_TAB).
    virtual bool WantsKey(WORD) const { return false; }
    // Whether every child's move, resize or show asks for AlignControls, not
    // only an aligned child's.
    virtual bool ArrangesAllControls() const { return false; }
    // Whether Enter clicks this control when it has the focus (buttons).
    virtual bool ClicksOnEnter() const { return false; }
    // The control is entered: it or a control inside it got the focus from
    // outside it. Fires OnEnter; edits select their text first.
    virtual void DoEnter();
    // Whether the focus that entered the control came from a mouse press on it.
    bool EnteredByMouse() const { return enteredByMouse_; }
    void BeginDestroy() override;

    // Behaviour of a form (overridden by TForm): the control that got the focus,
    // Enter and Escape for the default and cancel buttons, the key preview and
    // a control that goes away.
    virtual void FocusedControlChanged(TWinControl*) {}
    // The focused control was disabled: the focus is on no control now.
    virtual void FocusDropped() {}
    virtual bool DialogKey(WORD) { return false; }
    virtual bool PreviewsKeys() const { return false; }
    virtual void ControlRemoved(TControl*) {}

    friend class TControl;
    friend class TForm;

private:
    std::vector<TControl*> controls_;
    bool tabStop_ = true;
    bool doubleBuffered_ = false;
    bool aligning_ = false;
    bool enteredByMouse_ = false;
};

// The windowed control under a point of the screen, or null: the one whose window
// shows there, not merely one whose bounds hold the point.
TWinControl* FindVCLWindow(const TPoint& Pos);

class QKeyEvent;

namespace vcl {
QWidget* WidgetOf(const TControl* control);
// The virtual key code of a Qt key event (0 when it has none) and the shift
// state of modifiers and mouse buttons.
WORD VirtualKey(const QKeyEvent* e);
TShiftState ShiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton);
// The control whose widget is w or holds w, or null.
TControl* ControlOfWidget(const QWidget* w);
} // namespace vcl

namespace vcl {
// The Qt cursor that shows a cursor of the library.
Qt::CursorShape CursorShapeOf(TCursor c);
// The same as a cursor, the pictures of the screen's custom slots included.
QCursor CursorOf(TCursor c);
} // namespace vcl
