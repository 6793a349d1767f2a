#include "Forms.h"
#include "Dispatch.h"
#include "Gbk.h"
#include "Hooks.h"
#include "MainThread.h"
#include "ModalActivation.h"
#include "ProgramFonts.h"
#include "StdCtrls.h"
#include "WidgetHost.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyleHints>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace {
vcl::MessageBoxHook g_messageBoxHook;
vcl::ModalFormHook g_modalFormHook;
int g_dispatchDepth = 0;

// Forms shown modally, innermost last, with the Dispatch depth at which each
// was shown: a handler that returns to that depth ends an event of the form.
struct ModalEntry {
    TForm* form;
    int baseDepth;
};
std::vector<ModalEntry> g_modal;

// Defined after what it uses, so that it is destroyed first at exit.
TApplication g_application;

int RealMessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    if (QApplication::instance() == nullptr)
        return IDCANCEL;
    // Owned by the window it opens over: the window system keeps it above that
    // window, and it opens centred on it. The owner may go while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(vcl::ModalOwnerWindow());
    struct Free {
        QPointer<QMessageBox>& box;
        ~Free() { delete box.data(); }
    } free{box};
    box->setWindowTitle(vcl::ToQString(caption));
    box->setText(vcl::ToQString(text));
    switch (flags & 0xF0) {
    case MB_ICONHAND:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box->setStandardButtons(buttons);
    size_t def = static_cast<size_t>((flags >> 8) & 0x3);
    if (def < choices.size())
        box->setDefaultButton(choices[def].button);
    // The box sizes itself to its text; the window manager cuts a caption that
    // does not fit beside the title bar's icon and buttons (room of about
    // eight lines' height, in the box's font).
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const QFontMetrics metrics(box->font());
        const int caption = metrics.horizontalAdvance(box->windowTitle()) + 8 * metrics.height();
        grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    int result = 0;
    {
        vcl::ModalActivation activation;
        result = box->exec();
    }
    for (const Choice& c : choices)
        if (c.button == result)
            return c.id;
    // Closed without a button: Cancel where there is one, else the only button.
    for (const Choice& c : choices)
        if (c.id == IDCANCEL || c.id == IDNO)
            return c.id;
    return choices.front().id;
}

// The button that Enter (default) or Escape (cancel) clicks, searched in
// creation order through the visible and enabled controls.
TButton* FindDialogButton(TWinControl* parent, WORD key) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible() || !c->Enabled())
            continue;
        if (auto* b = dynamic_cast<TButton*>(c))
            if (key == VK_RETURN ? b->Default() : b->Cancel())
                return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindDialogButton(w, key))
                return b;
    }
    return nullptr;
}
} // namespace

struct vcl_ModalAccess {
    // Keeps the window whose close the form's modal showing holds up; false when
    // one is kept already.
    static bool HoldClose(TForm* f, QWindow* w) {
        if (!f->closeBehind_.isNull())
            return false;
        f->closeBehind_ = w;
        return true;
    }
    static bool Modal(const TForm* f) { return f->modal_; }
    // After the handler: a showing that goes on lets the close it held up go.
    static void DropCloseUnlessEnding(TForm* f) {
        if (f->modalResult_ == mrNone && !f->modalEnded_)
            f->closeBehind_ = nullptr;
    }
    // After a handler of the innermost modal form's event loop level: a
    // non-zero ModalResult closes the form.
    static void Check() {
        if (g_modal.empty())
            return;
        ModalEntry& top = g_modal.back();
        TForm* f = top.form;
        // While the close query's own question is open, the events of its loop
        // (focus changes) must not ask again.
        if (g_dispatchDepth != top.baseDepth || f->modalEnded_ || f->closingModal_ ||
            f->modalResult_ == mrNone)
            return;
        f->CloseModal();
        if (f->modalResult_ == mrNone)
            return;
        f->modalEnded_ = true;
        // The loop of ShowModal would end here and hide the form.
        if (f->formVisible_) {
            try {
                f->Hide();
            } catch (...) {
                Application->HandleException(f);
            }
        }
    }
};

namespace {
// The window system's request to close a window that a modal window blocks, which
// Qt drops: the innermost modal form hears of it (OnBlockedClose). X11 only.
class BlockedCloseFilter : public QAbstractNativeEventFilter {
public:
    static void Install() {
        static bool installed = false;
        auto* x11 = qGuiApp != nullptr
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr;
        if (installed || x11 == nullptr || x11->connection() == nullptr)
            return;
        installed = true;
        static BlockedCloseFilter filter(x11->connection());
        qGuiApp->installNativeEventFilter(&filter);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (g_modal.empty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_)
            return false;
        TForm* modal = g_modal.back().form;
        QWindow* own = modal->Widget()->windowHandle();
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->handle() == nullptr || w->winId() != m->window)
                continue;
            // A modal window, or one the modal form owns, is not blocked: Qt closes it.
            if (w == own || w->modality() != Qt::NonModal || w->transientParent() == own)
                break;
            if (modal->OnBlockedClose && vcl_ModalAccess::HoldClose(modal, w)) {
                QPointer<QWidget> widget = modal->Widget();
                QMetaObject::invokeMethod(
                    widget,
                    [modal, widget] {
                        if (!widget || !vcl_ModalAccess::Modal(modal) || !modal->OnBlockedClose)
                            return;
                        vcl::Dispatch([modal] { modal->OnBlockedClose(modal); });
                        if (widget)
                            vcl_ModalAccess::DropCloseUnlessEnding(modal);
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        return false;
    }

private:
    explicit BlockedCloseFilter(xcb_connection_t* c)
        : protocols_(Atom(c, "WM_PROTOCOLS")), deleteWindow_(Atom(c, "WM_DELETE_WINDOW")) {}
    static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
};
} // namespace

TApplication* Application = &g_application;

vcl::MessageBoxHook vcl::SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook old = std::move(g_messageBoxHook);
    g_messageBoxHook = std::move(hook);
    return old;
}

const vcl::MessageBoxHook& vcl::GetMessageBoxHook() {
    return g_messageBoxHook;
}

vcl::ModalFormHook vcl::SetModalFormHook(ModalFormHook hook) {
    ModalFormHook old = std::move(g_modalFormHook);
    g_modalFormHook = std::move(hook);
    return old;
}

const vcl::ModalFormHook& vcl::GetModalFormHook() {
    return g_modalFormHook;
}

int vcl::DispatchDepth() {
    return g_dispatchDepth;
}

void vcl::Dispatch(const std::function<void()>& fn) {
    {
        struct Depth {
            Depth() { ++g_dispatchDepth; }
            ~Depth() { --g_dispatchDepth; }
        } depth;
        try {
            fn();
        } catch (...) {
            Application->HandleException(nullptr);
        }
    }
    vcl_ModalAccess::Check();
}

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, new vcl::PaintHost<QWidget>()), alive_(std::make_shared<bool>(true)),
      constraints_(std::make_unique<TSizeConstraints>(this)) {
    borderIcons_ << biSystemMenu << biMinimize << biMaximize;
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    Widget()->setFocusPolicy(Qt::NoFocus);
    ApplyWindowFlags();
    Widget()->resize(320, 240);
    SetColor(clBtnFace);
    ApplyFont();
    if (Application != nullptr)
        Application->WatchIdle();
}

TForm::~TForm() {
    BeginDestroy();
    alive_.reset();
    for (auto it = g_modal.begin(); it != g_modal.end();)
        it = it->form == this ? g_modal.erase(it) : it + 1;
    DetachFromMDIClient();
    ReleaseMDIClient();
    Widget()->hide();
}

void TSizeConstraints::SetMinWidth(int v) {
    minWidth_ = std::max(0, v);
    Apply();
}

void TSizeConstraints::SetMinHeight(int v) {
    minHeight_ = std::max(0, v);
    Apply();
}

void TSizeConstraints::SetMaxWidth(int v) {
    maxWidth_ = std::max(0, v);
    Apply();
}

void TSizeConstraints::SetMaxHeight(int v) {
    maxHeight_ = std::max(0, v);
    Apply();
}

void TSizeConstraints::Apply() {
    owner_->ApplySizeLimits(true);
}

// The widget is the client area; the limits count the frame. A window with a
// fixed border keeps the size the program gives it.
void TForm::ApplySizeLimits(bool fix) {
    QWidget* widget = Widget();
    const int frameW = NonClientWidth(), frameH = NonClientHeight();
    const TSizeConstraints& c = *constraints_;
    widget->setMinimumSize(std::max(0, c.MinWidth() - frameW), std::max(0, c.MinHeight() - frameH));
    widget->setMaximumSize(c.MaxWidth() > 0 ? std::max(0, c.MaxWidth() - frameW) : QWIDGETSIZE_MAX,
                           c.MaxHeight() > 0 ? std::max(0, c.MaxHeight() - frameH)
                                             : QWIDGETSIZE_MAX);
    if (fix && FixedBorder())
        widget->setFixedSize(widget->size());
}

bool TForm::FixedBorder() const {
    return formStyle_ != fsMDIChild &&
           (borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow);
}

void TForm::SizeWidget(int width, int height) {
    ApplySizeLimits(false);
    Widget()->resize(width, height);
    ApplySizeLimits(true);
}

bool TForm::Visible() const {
    return formVisible_;
}

void TForm::SetVisible(bool v) {
    if (v == formVisible_)
        return;
    formVisible_ = v;
    if (v) {
        StartFocusOnShow();
        if (OnShow)
            OnShow(this);
        if (!formVisible_)
            return;
        // A control that OnShow gave the focus (the window remembers it).
        QPointer<QWidget> asked = Widget()->focusWidget();
        if (!AwaitWithdrawal() || !formVisible_)
            return;
        PlaceOnShow();
        if (TransientOwner() != nullptr)
            ApplyPopupParent();
        if (mdiWindow_ != nullptr)
            Widget()->show();
        switch (windowState_) {
        case wsMaximized:
            WindowWidget()->showMaximized();
            break;
        case wsMinimized:
            WindowWidget()->showMinimized();
            break;
        default:
            WindowWidget()->show();
            break;
        }
        if (mdiWindow_ != nullptr || QGuiApplication::platformName() != QLatin1String("offscreen"))
            WindowWidget()->raise();
        if (noActivate_) {
            ApplyShape();
            return;
        }
        WindowWidget()->activateWindow();
        ActivateMDIWindow();
        if (!asked.isNull() && asked != Widget() && asked->isVisible() && asked->isEnabled())
            asked->setFocus(Qt::ActiveWindowFocusReason);
        else if (activeControl_ != nullptr && activeControl_->CanFocus())
            activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        else if (mdiWindow_ != nullptr)
            FocusWhenNothingFocused();
    } else {
        if (OnHide)
            OnHide(this);
        const QWindow* handle = WindowWidget()->windowHandle();
        // Only a window manager withdraws; the offscreen platform keeps its margins.
        withdrawing_ = mdiWindow_ == nullptr && handle != nullptr && WindowWidget()->isVisible() &&
                       !handle->frameMargins().isNull() &&
                       QGuiApplication::platformName() == QLatin1String("xcb");
        WindowWidget()->hide();
    }
}

// Every showing starts with the focus where the first one did: on the active
// control named before the form was first shown, on one that OnShow focuses,
// else on the first control in tab order; not on whatever had it when the form
// was hidden. The control that takes it is entered anew.
void TForm::StartFocusOnShow() {
    if (!shownBefore_) {
        shownBefore_ = true;
        firstActiveControl_ = activeControl_;
    }
    activeControl_ = firstActiveControl_;
    entered_ = nullptr;
    if (QWidget* kept = Widget()->focusWidget(); kept != nullptr && !kept->isVisible())
        kept->clearFocus();
}

void TForm::Show() {
    const bool shown = formVisible_;
    SetVisible(true);
    if (!shown || !formVisible_)
        return;
    if (windowState_ == wsMinimized)
        SetWindowState(wsNormal);
    WindowWidget()->raise();
    if (noActivate_)
        return;
    WindowWidget()->activateWindow();
    ActivateMDIWindow();
}

QWindow* TForm::BlockedCloseWindow() const {
    return closeBehind_;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = formStyle_ == fsMDIChild
                              ? (borderIcons_.Contains(biMinimize) ? caMinimize : caNone)
                              : caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Hide();
        Release();
    }
}

void TForm::CloseModal() {
    if (closingModal_)
        return;
    closingModal_ = true;
    struct Reset {
        bool& flag;
        std::weak_ptr<bool> alive;
        ~Reset() {
            if (!alive.expired())
                flag = false;
        }
    } reset{closingModal_, alive_};
    try {
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            if (OnClose)
                OnClose(this, action);
        }
        if (action == caNone) {
            modalResult_ = mrNone;
            closeBehind_ = nullptr;
        } else if (action == caFree)
            Release();
    } catch (...) {
        modalResult_ = mrNone;
        closeBehind_ = nullptr;
        Application->HandleException(this);
    }
}

void TForm::EndModalAfterHook() {
    if (modalEnded_)
        return;
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    CloseModal();
    if (modalResult_ == mrNone) {
        // The script left the form open and it refuses to close: end it anyway.
        modalResult_ = mrCancel;
        modalEnded_ = true;
        TCloseAction action = caHide;
        try {
            if (OnClose)
                OnClose(this, action);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    modalEnded_ = true;
}

int TForm::ShowModal() {
    if (formVisible_ || modal_ || !Enabled() || formStyle_ == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    modalResult_ = mrNone;
    modalEnded_ = false;
    modal_ = true;
    g_modal.push_back({this, g_dispatchDepth});
    std::weak_ptr<bool> alive = alive_;
    vcl::ModalActivation activation;
    struct Cleanup {
        TForm* form;
        std::weak_ptr<bool> alive;
        vcl::ModalActivation& activation;
        ~Cleanup() {
            if (alive.expired()) {
                activation.Restore();
                return;
            }
            for (auto it = g_modal.begin(); it != g_modal.end();)
                it = it->form == form ? g_modal.erase(it) : it + 1;
            form->modal_ = false;
            if (form->formVisible_) {
                try {
                    form->Hide();
                } catch (...) {
                    Application->HandleException(form);
                }
            }
            // Qt leaves its modal stack only when a modal window is hidden; changing
            // the modality of a visible window would leave a dangling entry there.
            if (form->Widget()->isVisible())
                form->Widget()->hide();
            form->Widget()->setWindowModality(Qt::NonModal);
            form->SetModalOwner(nullptr);
            activation.Restore();
            // The close held up goes on, as the window system asked it.
            if (QPointer<QWindow> behind = std::exchange(form->closeBehind_, nullptr))
                QMetaObject::invokeMethod(
                    behind, [behind] { behind->close(); }, Qt::QueuedConnection);
        }
    } cleanup{this, alive, activation};
    closeBehind_ = nullptr;
    BlockedCloseFilter::Install();
    SetModalOwner(vcl::ModalOwnerWindow(Owner()));
    Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    if (const vcl::ModalFormHook& hook = g_modalFormHook) {
        vcl::ModalFormHook run = hook;
        run(this);
        if (alive.expired())
            return mrCancel;
        EndModalAfterHook();
    } else {
        while (!modalEnded_) {
            if (QCoreApplication::instance() == nullptr) {
                modalResult_ = mrCancel;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            vcl::CheckSynchronize();
            if (alive.expired())
                return mrCancel;
            if (modalEnded_)
                break;
            if (Application->Terminated()) {
                modalResult_ = mrCancel;
                break;
            }
            if (modalResult_ != mrNone) {
                CloseModal();
                if (modalResult_ != mrNone)
                    break;
            }
        }
    }
    return modalResult_;
}

void TForm::Release() {
    if (QCoreApplication::instance() == nullptr)
        return;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, this] {
            if (!alive.expired())
                delete this;
        },
        Qt::QueuedConnection);
}

void TForm::SetBorderStyle(TFormBorderStyle v) {
    borderStyle_ = v;
    ApplyWindowFlags();
    ApplySizeLimits(true);
}

void TForm::SetBorderIcons(TBorderIcons v) {
    borderIcons_ = v;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle v) {
    if (v != fsMDIChild)
        DetachFromMDIClient();
    formStyle_ = v;
    ApplyWindowFlags();
    ApplySizeLimits(true);
    AttachToMDIClient();
}

TForm* TForm::PopupParent() const {
    return popupParentAlive_.expired() ? nullptr : popupParent_;
}

void TForm::SetPopupParent(TForm* parent) {
    if (parent == this)
        parent = nullptr;
    if (parent == PopupParent())
        return;
    popupParent_ = parent;
    popupParentAlive_ = parent != nullptr ? parent->alive_ : std::weak_ptr<bool>();
    ApplyWindowFlags();
    if (parent == nullptr && WindowWidget()->windowHandle() != nullptr)
        WindowWidget()->windowHandle()->setTransientParent(nullptr);
}

QWidget* TForm::TransientOwner() const {
    if (TForm* parent = PopupParent())
        return parent->mdiWindow_ == nullptr ? parent->WindowWidget() : nullptr;
    return modalOwner_.data();
}

// A form shown modally stays above the window that opened it, and the window
// manager takes it as that window's dialog.
void TForm::SetModalOwner(QWidget* owner) {
    if (owner != nullptr)
        owner = owner->window();
    if (owner == WindowWidget())
        owner = nullptr;
    if (owner == modalOwner_.data())
        return;
    const bool had = TransientOwner() != nullptr;
    modalOwner_ = owner;
    if ((TransientOwner() != nullptr) != had)
        ApplyWindowFlags();
    if (TransientOwner() != nullptr)
        ApplyPopupParent();
    else if (WindowWidget()->windowHandle() != nullptr)
        WindowWidget()->windowHandle()->setTransientParent(nullptr);
}

// The window system keeps a window above the one it is transient for; the
// widgets stay apart, so either form may be freed first.
void TForm::ApplyPopupParent() {
    if (mdiWindow_ != nullptr || QApplication::instance() == nullptr)
        return;
    QWidget* window = WindowWidget();
    window->winId();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr)
        return;
    QWindow* over = nullptr;
    if (QWidget* top = TransientOwner()) {
        top->winId();
        over = top->windowHandle();
    }
    handle->setTransientParent(over);
}

void TForm::SetWindowState(TWindowState v) {
    windowState_ = v;
    if (!formVisible_)
        return;
    switch (v) {
    case wsMaximized:
        WindowWidget()->showMaximized();
        break;
    case wsMinimized:
        WindowWidget()->showMinimized();
        break;
    default:
        WindowWidget()->showNormal();
        break;
    }
}

void TForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    if (control != nullptr && formVisible_ && control->CanFocus())
        control->SetFocus();
}

bool TForm::Active() const {
    if (mdiWindow_ != nullptr)
        return Application->MainForm() != nullptr &&
               Application->MainForm()->ActiveMDIChild() == this;
    return Widget()->isActiveWindow();
}

void TForm::DoCreate() {
    if (created_)
        return;
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    BeginDestroy();
    DetachFromMDIClient();
}

AnsiString TForm::GetText() const {
    return caption_;
}

void TForm::SetTextRaw(const AnsiString& s) {
    caption_ = s;
    Widget()->setWindowTitle(vcl::ToQString(modifiedMark_ ? "*" + s : s));
}

void TForm::SetModifiedMark(bool v) {
    if (v == modifiedMark_)
        return;
    modifiedMark_ = v;
    SetTextRaw(caption_);
}

void TForm::ApplyColor() {
    TControl::ApplyColor();
    Widget()->setAutoFillBackground(true);
}

// The frame of the classic Windows look: 4-pixel sizing or 3-pixel fixed
// borders and a 19-pixel caption (16 for tool windows).
int TForm::NonClientWidth() const {
    if (mdiWindow_ != nullptr)
        return MDIFrameWidth();
    switch (borderStyle_) {
    case bsNone:
        return 0;
    case bsSizeable:
    case bsSizeToolWin:
        return 8;
    default:
        return 6;
    }
}

int TForm::NonClientHeight() const {
    if (mdiWindow_ != nullptr)
        return MDIFrameHeight();
    switch (borderStyle_) {
    case bsNone:
        return 0;
    case bsSizeable:
        return 27;
    case bsSizeToolWin:
        return 24;
    case bsToolWindow:
        return 22;
    default:
        return 25;
    }
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags f;
    switch (borderStyle_) {
    case bsNone:
        f = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    default:
        f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.Contains(biSystemMenu))
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_.Contains(biMinimize))
            f |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_.Contains(biMaximize) && borderStyle_ == bsSizeable)
            f |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (formStyle_ == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // The window system keeps a dialog above the window it is transient for; a
    // plain window it stacks on its own.
    if (TransientOwner() != nullptr && (f & Qt::WindowType_Mask) == Qt::Window)
        f = (f & ~Qt::WindowFlags(Qt::WindowType_Mask)) | Qt::Dialog;
    if (noActivate_ && mdiWindow_ == nullptr)
        f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
            Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
    if (mdiWindow_ != nullptr) {
        ApplyMDIWindowFlags(f);
        return;
    }
    bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(f);
    if (TransientOwner() != nullptr)
        ApplyPopupParent();
    if (shown)
        Widget()->show();
}

// The window manager takes a hidden window out of its frame a moment after it was
// hidden, and moves it to where the frame was. Shown again before then, the window
// would be framed where that leaves it, its frame taken for none. Like any window
// system client reusing a window, the form waits for the withdrawal first (only as
// long as a window manager takes for it).
bool TForm::AwaitWithdrawal() {
    if (!withdrawing_)
        return true;
    withdrawing_ = false;
    QWindow* handle = WindowWidget()->windowHandle();
    std::weak_ptr<bool> alive = alive_;
    QElapsedTimer clock;
    clock.start();
    while (handle != nullptr && !handle->frameMargins().isNull() && clock.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (alive.expired())
            return false;
        QThread::msleep(1);
        handle = WindowWidget()->windowHandle();
    }
    return true;
}

// The screen of the window a form opens over (the one it stays above, else the
// main form), else the one at the form's own place, else the primary one.
QScreen* TForm::PlacementScreen() const {
    QWidget* owner = TransientOwner();
    if (owner == nullptr)
        if (TForm* main = Application->MainForm();
            main != nullptr && main != this && main->Visible())
            owner = main->WindowWidget();
    QScreen* screen = nullptr;
    if (owner != nullptr && owner->isVisible())
        screen = QGuiApplication::screenAt(owner->frameGeometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::screenAt(QPoint(Left() + Width() / 2, Top() + Height() / 2));
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

void TForm::PlaceOnShow() {
    if (mdiWindow_ != nullptr)
        return;
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = PlacementScreen())
        screen = s->availableGeometry();
    // A window larger than the screen is shrunk into it when it may be resized.
    const bool resizable = !FixedBorder() && borderStyle_ != bsNone;
    const int width = resizable ? std::min(Width(), screen.width()) : Width();
    const int height = resizable ? std::min(Height(), screen.height()) : Height();
    const bool fits = Width() <= screen.width() && Height() <= screen.height();
    QRect area = screen;
    TForm* over = nullptr;
    int left = Left(), top = Top();
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poOwnerFormCenter:
        over = dynamic_cast<TForm*>(Owner());
        [[fallthrough]];
    case poMainFormCenter:
        if (over == nullptr)
            over = Application->MainForm();
        if (over != nullptr && over != this && over->Visible())
            area = QRect(over->Left(), over->Top(), over->Width(), over->Height());
        break;
    default:
        // A window placed by the window manager stays where it puts it, as long
        // as the screen holds it.
        if (!Widget()->testAttribute(Qt::WA_Moved)) {
            if (fits)
                return;
            left = screen.left();
            top = screen.top();
        }
        area = QRect();
        break;
    }
    if (!area.isNull()) {
        left = area.x() + (area.width() - width) / 2;
        top = area.y() + (area.height() - height) / 2;
    }
    // A shown window lies within the screen; one larger than it at its top-left.
    left = std::max(screen.left(), std::min(left, screen.x() + screen.width() - width));
    top = std::max(screen.top(), std::min(top, screen.y() + screen.height() - height));
    SetBounds(left, top, width, height);
    // A window not framed yet has no frame known, and Qt would take the place for
    // the client area's: the place is the frame's. The window is made for that.
    QWidget* window = Widget();
    if (window->isVisible() || window->frameGeometry() != window->geometry())
        return;
    if (!window->testAttribute(Qt::WA_WState_Created) &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        window->winId();
    if (QWindow* handle = window->windowHandle()) {
        // The window's size first: showing it sets a geometry that differs anew,
        // which would take the place for the client area's again.
        handle->resize(window->size());
        handle->setFramePosition(QPoint(left, top));
    }
}

bool TForm::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::Close:
            // The close box: the form decides.
            event->ignore();
            vcl::Dispatch([this] { Close(); });
            return true;
        case QEvent::WindowActivate: {
            // Qt gives the focus to a control of the window after this event.
            std::weak_ptr<bool> alive = alive_;
            QMetaObject::invokeMethod(
                Widget(),
                [this, alive] {
                    if (!alive.expired() && mdiWindow_ == nullptr && Widget()->isActiveWindow())
                        FocusWhenNothingFocused();
                },
                Qt::QueuedConnection);
            // MDI children are told when the active child changes (TMDIClient).
            if (OnActivate && mdiWindow_ == nullptr)
                vcl::Dispatch([this] { OnActivate(this); });
            break;
        }
        case QEvent::WindowDeactivate:
            if (OnDeactivate && mdiWindow_ == nullptr)
                vcl::Dispatch([this] { OnDeactivate(this); });
            break;
        default:
            break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

void TForm::WidgetPainted(QPaintEvent*) {
    if (OnPaint)
        OnPaint(this);
}

// The control that got the focus: OnExit for the controls it leaves, from the
// innermost out, then OnEnter for the ones it enters, from the outermost in.
// A handler that moves the focus again ends the walk.
void TForm::FocusedControlChanged(TWinControl* control) {
    int mine = ++focusCount_;
    activeControl_ = control == this ? nullptr : control;
    ShowDefaultButton(activeControl_);
    if (entered_ == nullptr)
        entered_ = this;
    while (entered_ != nullptr && entered_ != control && !entered_->ContainsControl(control)) {
        TWinControl* leaving = entered_;
        entered_ = leaving->Parent() != nullptr ? leaving->Parent() : this;
        if (leaving->OnExit && leaving != this)
            vcl::Dispatch([leaving] { leaving->OnExit(leaving); });
        if (focusCount_ != mine)
            return;
        if (leaving == this)
            break;
    }
    while (entered_ != control && control != nullptr) {
        TWinControl* next = control;
        while (next->Parent() != nullptr && next->Parent() != entered_)
            next = next->Parent();
        if (next->Parent() != entered_)
            break;
        entered_ = next;
        next->DoEnter();
        if (focusCount_ != mine)
            return;
    }
}

void TForm::FocusDropped() {
    ShowDefaultButton(nullptr);
}

// A button with the focus is drawn as the default (Enter clicks it); with the
// focus on no button, the default button is.
void TForm::ShowDefaultButton(const TWinControl* focused) {
    const bool onButton = dynamic_cast<const TButton*>(focused) != nullptr;
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (auto* b = dynamic_cast<TButton*>(c))
                b->ShowAsDefault(onButton ? b == focused : b->Default());
            if (auto* w = dynamic_cast<TWinControl*>(c))
                walk(w);
        }
    };
    walk(this);
}

void TForm::FocusWhenNothingFocused() {
    if (!formVisible_ || noActivate_ || InDestroy() || !Widget()->isVisible() || !Enabled())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == Widget() || Widget()->isAncestorOf(focus)))
        return;
    if (activeControl_ != nullptr && activeControl_->CanFocus())
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    else
        Widget()->setFocus(Qt::ActiveWindowFocusReason);
}

bool TForm::DialogKey(WORD key) {
    if (key != VK_RETURN && key != VK_ESCAPE)
        return false;
    TButton* b = FindDialogButton(this, key);
    if (b == nullptr)
        return false;
    b->Click();
    return true;
}

void TForm::ControlRemoved(TControl* control) {
    for (TControl* c = activeControl_; c != nullptr; c = c->Parent())
        if (c == control) {
            activeControl_ = nullptr;
            break;
        }
    for (TControl* c = firstActiveControl_; c != nullptr; c = c->Parent())
        if (c == control) {
            firstActiveControl_ = nullptr;
            break;
        }
    for (TControl* c = entered_; c != nullptr; c = c->Parent())
        if (c == control) {
            entered_ = control->Parent() != nullptr ? control->Parent() : this;
            break;
        }
}

TForm* GetParentForm(const TControl* control) {
    const TControl* c = control;
    while (c != nullptr && c->Parent() != nullptr)
        c = c->Parent();
    return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) {}

// At exit Qt's own statics are already gone: widgets still alive then are
// left to the end of the process. Run frees the forms before that.
TApplication::~TApplication() {
    AbandonComponents();
    (void)ownApp_.release();
}

void TApplication::Initialize(int& argc, char** argv) {
    if (QCoreApplication::instance() == nullptr) {
        ownApp_ = vcl::NewApplication(argc, argv);
        ownApp_->setQuitOnLastWindowClosed(false);
    }
}

namespace {
// Fires the application's OnIdle once the events that came have been handled:
// every event but its own and timers' asks for one call, posted behind the
// others at low priority. Nothing comes while the program waits, so an idle
// program does nothing.
class IdleWatcher : public QObject {
public:
    static const QEvent::Type Idle;
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!pending_ && type != Idle && type != QEvent::Timer && Application != nullptr &&
            Application->OnIdle) {
            pending_ = true;
            QCoreApplication::postEvent(this, new QEvent(Idle), Qt::LowEventPriority);
        }
        return false;
    }
    bool event(QEvent* event) override {
        if (event->type() != Idle)
            return QObject::event(event);
        pending_ = false;
        if (Application != nullptr && Application->OnIdle)
            vcl::Dispatch([] {
                bool done = true;
                Application->OnIdle(Application, done);
            });
        return true;
    }

private:
    bool pending_ = false;
};
const QEvent::Type IdleWatcher::Idle = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

void TApplication::WatchIdle() {
    if (watchingIdle_ || QCoreApplication::instance() == nullptr)
        return;
    watchingIdle_ = true;
    auto* watcher = new IdleWatcher();
    watcher->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

void TApplication::FormCreated(TForm* form) {
    form->DoCreate();
    if (mainForm_ == nullptr)
        mainForm_ = form;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::Run() {
    if (QCoreApplication::instance() == nullptr)
        return;
    if (mainForm_ != nullptr && !mainForm_->Visible())
        mainForm_->Show();
    while (!terminated_ && mainForm_ != nullptr) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        vcl::CheckSynchronize();
    }
    // The program ends after the loop: free the forms and the Qt application
    // while Qt is still whole.
    DestroyComponents();
    ownApp_.reset();
}

void TApplication::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance() != nullptr)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

AnsiString TApplication::ExeName() const {
    if (QCoreApplication::instance() == nullptr)
        return AnsiString();
    return vcl::FromNativePath(QCoreApplication::applicationFilePath().toStdString());
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    int result = IDCANCEL;
    vcl::RunOnMainThread([&] {
        if (g_messageBoxHook)
            result = g_messageBoxHook(text, caption, flags);
        else
            result = RealMessageBox(text, caption, flags);
    });
    return result;
}

void TApplication::ShowException(const std::exception& e) {
    AnsiString msg = e.what();
    if (!msg.IsEmpty() && static_cast<unsigned char>(msg[msg.Length()]) > '.')
        msg += ".";
    MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(TObject*) {
    if (!std::current_exception())
        return;
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ProcessMessages() {
    vcl::CheckSynchronize();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void ShowMessage(const AnsiString& msg) {
    Application->MessageBox(msg, Application->Title, MB_OK);
}

// ---------------------------------------------------------------------------
// Activation around modal windows

namespace {
struct MouseNote {
    bool valid = false;
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    quint64 time = 0;
    QPoint global;
};
MouseNote g_lastMouseButton;
// The window a closed modal window last gave the activation back to.
QPointer<QWidget> g_activatedAfterModal;

// Takes, while a modal window is open, the rest of the double click whose first
// click (or press) opened it: presses of the same button near the same point within
// the double-click time of that event, their double-click events and the releases
// of the presses taken. Anything else ends it. Event times are the window system's
// (or the test's), so a loaded machine changes nothing; events that a program
// sends itself are none of this.
class RestOfDoubleClick : public QObject {
public:
    explicit RestOfDoubleClick(const MouseNote& opener)
        : opener_(opener), held_(opener.type != QEvent::MouseButtonRelease) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // Only what the window system sends: a program's own events pass.
        if (done_ || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* me = static_cast<const QMouseEvent*>(event);
            if (me->button() == opener_.button && Near(me) && me->timestamp() >= opener_.time &&
                me->timestamp() - opener_.time <
                    static_cast<quint64>(
                        QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
                held_ = true;
                return true;
            }
            done_ = true;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<const QMouseEvent*>(event);
            if (!held_ || me->button() != opener_.button)
                return false;
            held_ = false;
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool Near(const QMouseEvent* me) const {
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        const QPoint d = me->globalPosition().toPoint() - opener_.global;
        return std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
    }

    MouseNote opener_;
    bool held_;
    bool done_ = false;
};
} // namespace

void vcl::NoteMouseButton(const QMouseEvent* e) {
    if (!e->spontaneous())
        return;
    g_lastMouseButton.valid = true;
    g_lastMouseButton.type = e->type();
    g_lastMouseButton.button = e->button();
    g_lastMouseButton.time = e->timestamp();
    g_lastMouseButton.global = e->globalPosition().toPoint();
}

vcl::ModalActivation::ModalActivation() : before_(QApplication::activeWindow()) {
    if (g_lastMouseButton.valid && QCoreApplication::instance() != nullptr)
        restOfClick_ = std::make_unique<RestOfDoubleClick>(g_lastMouseButton);
}

vcl::ModalActivation::~ModalActivation() {
    Restore();
}

void vcl::ModalActivation::Restore() {
    if (restored_ || QApplication::instance() == nullptr)
        return;
    restored_ = true;
    QWidget* target = before_.data();
    if (target == nullptr || !target->isVisible()) {
        TForm* main = Application->MainForm();
        target = main != nullptr && main->Visible() ? main->Widget()->window() : nullptr;
    }
    if (target == nullptr || !target->isVisible() ||
        (QApplication::activeModalWidget() != nullptr &&
         QApplication::activeModalWidget() != target))
        return;
    g_activatedAfterModal = target;
    target->activateWindow();
}

QWidget* vcl::ActivatedAfterModal() {
    QWidget* window = g_activatedAfterModal.data();
    return window != nullptr && window->isVisible() ? window : nullptr;
}
