// Forms and the application object.
#pragma once

#include "AnsiString.h"
#include "Controls.h"
#include "SysUtils.h"
#include "../win32/WinTypes.h"

#include <QPointer>
#include <QWindow>

#include <exception>
#include <memory>
#include <vector>

class QApplication;
class QMdiSubWindow;
class QScreen;
class QWidget;
class TMainMenu;
class TMDIClient;

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
typedef Set<TBorderIcon, biSystemMenu, biHelp> TBorderIcons;

typedef std::function<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef std::function<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;
typedef std::function<void(TObject* Sender, bool& Done)> TIdleEvent;

class TForm;

// The smallest and largest outer size a form may take; 0 means no limit.
class TSizeConstraints {
public:
    explicit TSizeConstraints(TForm* owner) : owner_(owner) {}
    TSizeConstraints(const TSizeConstraints&) = delete;
    TSizeConstraints& operator=(const TSizeConstraints&) = delete;

    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int v);
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int v);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int v);
    int MaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int v);

private:
    void Apply();

    TForm* owner_;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
};

// A window. A form class builds its controls in its constructor (the published
// control names are members), wires its handlers by name, and is created with
// Application->CreateForm or new; CreateForm fires OnCreate once the
// constructor is done (a constructor may call DoCreate itself instead).
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    bool Visible() const override;
    void SetVisible(bool v) override;
    // Shows the form; one already shown comes to the front and is activated.
    void Show();
    // Hides the form when OnCloseQuery allows and OnClose leaves caHide; the
    // main form ends the application. A modal form gets ModalResult mrCancel.
    void Close();
    // Shows the form modally and returns its ModalResult. Setting a non-zero
    // ModalResult while it is shown closes it (OnCloseQuery may refuse).
    int ShowModal();
    // Frees the form once the current event is done.
    void Release();
    bool CloseQuery();

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v) { modalResult_ = v; }
    bool Modal() const { return modal_; }

    TPosition Position() const { return position_; }
    void SetPosition(TPosition v) { position_ = v; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle v);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState v);
    // The form this one stays above (a tool window of it), or null.
    TForm* PopupParent() const;
    void SetPopupParent(TForm* parent);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    // Limits of the outer size; a size set outside them is brought inside.
    TSizeConstraints* Constraints() const { return constraints_.get(); }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    bool Active() const;
    // A form takes the focus when it is shown and enabled itself (an MDI child
    // of a frame not shown yet too); otherwise EInvalidOperation.
    void SetFocus() override;

    // The main menu shown along the top of the client area. A TMainMenu created
    // with the form as owner becomes it while the form has none.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    // A form of style fsMDIForm holds the MDI client area, which fills what its
    // aligned controls leave. A form of style fsMDIChild is a window inside the
    // client area of the application's main form (or, when that is no MDI form,
    // of the last MDI form made); without one it raises EInvalidOperation.
    TMDIClient* MDIClient() const { return mdiClient_; }
    int MDIChildCount() const;
    // The child windows in Z order, the topmost first.
    TForm* MDIChildren(int index) const;
    // The topmost child window, or null.
    TForm* ActiveMDIChild() const;

    // Layered windows: the whole window drawn at an alpha value (0-255) while
    // AlphaBlend is set, and pixels of the transparent colour see-through while
    // TransparentColor is set.
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool v);
    int AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(int v);
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool v);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor v);
    // The window's shape: the union of the rectangles (client coordinates); an empty
    // list is the whole window.
    void SetWindowShape(const std::vector<TRect>& rects);
    // A window that never takes the focus: showing it, clicking it or moving it leaves
    // the active window as it was.
    bool NoActivate() const { return noActivate_; }
    void SetNoActivate(bool v);

    // A "*" before the caption in the window's title, as for unsaved changes;
    // Caption stays as it was set.
    bool ModifiedMark() const { return modifiedMark_; }
    void SetModifiedMark(bool v);

    // Fires OnCreate once.
    void DoCreate();
    // Fires OnDestroy once. The owner calls it before freeing the form; a form
    // class that is deleted directly calls it first thing in its destructor.
    // From then on the form gets no events: its handlers may reach members of
    // its class that are already gone. An MDI child leaves the area then.
    void DoDestroy();
    // Whether the form is whole: false from DoDestroy or its destructor on.
    bool Alive() const { return !destroyed_ && !InDestroy() && !Destroying(); }

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Shown modally: the window system asked to close a window this form blocks (a
    // click on that window's close box, which Qt drops). A handler that ends the
    // modal showing lets that close go on once the form is hidden.
    TNotifyEvent OnBlockedClose;
    // While OnBlockedClose runs: the window whose close it holds up.
    QWindow* BlockedCloseWindow() const;

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    bool IsForm() const override { return true; }
    int NonClientWidth() const override;
    int NonClientHeight() const override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void WidgetPainted(QPaintEvent* event) override;
    void FocusedControlChanged(TWinControl* control) override;
    void FocusDropped() override;
    void SizeWidget(int width, int height) override;
    bool DialogKey(WORD key) override;
    bool PreviewsKeys() const override { return keyPreview_; }
    void ControlRemoved(TControl* control) override;
    void BeforeDestruction() override { DoDestroy(); }
    void Notification(TComponent* component, TOperation operation) override;
    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;

private:
    friend struct vcl_ModalAccess;
    friend class TMDIClient;
    friend class TSizeConstraints;
    // The sub-window of an MDI child, else the form's own widget.
    QWidget* WindowWidget() const;
    void AttachToMDIClient();
    void DetachFromMDIClient();
    // Lets the children go and forgets the client area (the form is going).
    void ReleaseMDIClient();
    void ApplyMDIWindowFlags(int flags);
    void ActivateMDIWindow();
    int MDIFrameWidth() const;
    int MDIFrameHeight() const;
    void ApplyWindowFlags();
    // Size limits of the window from the constraints; fix: a fixed border also
    // holds the present size.
    void ApplySizeLimits(bool fix);
    bool FixedBorder() const;
    void ShowDefaultButton(const TWinControl* focused);
    // The window the form stays above: its popup parent, else while modal the
    // window that opened it.
    QWidget* TransientOwner() const;
    void SetModalOwner(QWidget* owner);
    void ApplyPopupParent();
    QScreen* PlacementScreen() const;
    // Places the form wholly on the screen of its owner as its Position says.
    void PlaceOnShow();
    // Waits until the window manager has taken a window hidden while framed out
    // of its frame; false when the form went meanwhile.
    bool AwaitWithdrawal();
    // Applies the shape and the transparent colour to the window.
    void ApplyShape();
    void ApplyOpacity();
    void CloseModal();
    void EndModalAfterHook();
    // After the form became the active window: when the focus is on no control
    // of it, its active control takes it, else the form itself (it gets the keys).
    void FocusWhenNothingFocused();
    void StartFocusOnShow();

    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    // The window whose close this modal showing held up (OnBlockedClose).
    QPointer<QWindow> closeBehind_;
    bool modalEnded_ = false;
    // The close query of a modal end is running.
    bool closingModal_ = false;
    bool formVisible_ = false;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    bool keyPreview_ = false;
    TWinControl* activeControl_ = nullptr;
    TWinControl* entered_ = nullptr;
    // The active control when the form was first shown; null: the first in tab order.
    TWinControl* firstActiveControl_ = nullptr;
    bool shownBefore_ = false;
    // Hidden while the window manager had it in a frame: it withdraws it a moment later.
    bool withdrawing_ = false;
    int focusCount_ = 0;
    bool created_ = false;
    bool destroyed_ = false;
    std::shared_ptr<bool> alive_;
    TForm* popupParent_ = nullptr;
    std::weak_ptr<bool> popupParentAlive_;
    // While shown modally: the window that opened the form, which it stays above.
    QPointer<QWidget> modalOwner_;
    TMainMenu* menu_ = nullptr;
    TMDIClient* mdiClient_ = nullptr;
    QMdiSubWindow* mdiWindow_ = nullptr;
    bool alphaBlend_ = false;
    int alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clBlack;
    bool noActivate_ = false;
    bool modifiedMark_ = false;
    AnsiString caption_;
    std::vector<TRect> shape_;
    std::unique_ptr<TSizeConstraints> constraints_;
};

// The form a control sits on, or null.
TForm* GetParentForm(const TControl* control);

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Creates the Qt application when none exists yet (program entry).
    void Initialize(int& argc, char** argv);
    // Creates a form owned by the application; the first becomes MainForm.
    template <class T> void CreateForm(T*& reference) {
        reference = new T(this);
        FormCreated(reference);
    }
    // Shows the main form and runs the message loop until it closes or
    // Terminate, then frees the forms the application owns (the program ends).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    TForm* MainForm() const { return mainForm_; }
    AnsiString ExeName() const;

    // Shows a message box and returns IDOK, IDCANCEL, IDYES, IDNO ... as Windows does.
    // Callable from any thread; the box is shown on the GUI thread.
    int MessageBox(const AnsiString& text, const AnsiString& caption, int flags = MB_OK);
    // The standard exception box.
    void ShowException(const std::exception& e);
    // Shows the exception being handled (call inside a catch block).
    void HandleException(TObject* Sender);
    void ProcessMessages();

    AnsiString Title = "m63";
    // Fires once the events that came have been handled (never while the
    // program waits for more).
    TIdleEvent OnIdle;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TForm;
    void FormCreated(TForm* form);
    // Watches the events for OnIdle once a Qt application exists.
    void WatchIdle();
    bool watchingIdle_ = false;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::unique_ptr<QApplication> ownApp_;
};

extern TApplication* Application;

void ShowMessage(const AnsiString& msg);
