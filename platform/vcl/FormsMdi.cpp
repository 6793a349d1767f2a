// The form's main menu and the MDI frame: the client area of an MDI form and
// the sub-windows of its children.
#include "Forms.h"
#include "MdiClient.h"
#include "Menus.h"
#include "WidgetHost.h"

#include <QEvent>
#include <QMdiArea>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
// The MDI forms that hold a client area, in the order they got it.
std::vector<TForm*>& MdiForms() {
    static std::vector<TForm*> forms;
    return forms;
}

// The frame a new child window goes into: the main form when it is an MDI form,
// else the last MDI form made.
TForm* MdiFrame() {
    TForm* main = Application->MainForm();
    if (main != nullptr && main->MDIClient() != nullptr)
        return main;
    return MdiForms().empty() ? nullptr : MdiForms().back();
}

// The forms of the area's sub-windows: the shown ones topmost first, then the
// ones not shown yet in the order they came.
std::vector<TForm*> ChildForms(QMdiArea* area) {
    std::vector<TForm*> forms;
    if (area == nullptr)
        return forms;
    auto add = [&forms](QMdiSubWindow* sub) {
        if (QWidget* w = sub->widget())
            if (auto* form = dynamic_cast<TForm*>(vcl::ControlOfWidget(w)))
                forms.push_back(form);
    };
    QList<QMdiSubWindow*> stacked = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        if (!(*it)->isHidden())
            add(*it);
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->isHidden())
            add(sub);
    return forms;
}
} // namespace

// ---------------------------------------------------------------------------
// TMDIClient

TMDIClient::TMDIClient(TForm* form) : TWinControl(form, new QMdiArea), form_(form) {
    QMdiArea* area = Area();
    area->setFrameShape(QFrame::NoFrame);
    area->setBackground(QBrush(vcl::detail::ColorToQColor(clAppWorkSpace)));
    area->setActivationOrder(QMdiArea::StackingOrder);
    // Child windows that reach past the area are scrolled into view.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow* sub) {
        if (sub != nullptr)
            ChildActivated(sub->widget());
    });
    WatchWidget(area->viewport());
    SetTabStop(false);
    SetParent(form);
    SetAlign(alClient);
}

TMDIClient::~TMDIClient() {
    if (form_ != nullptr)
        form_->ReleaseMDIClient();
}

QMdiArea* TMDIClient::Area() const {
    return static_cast<QMdiArea*>(Widget());
}

namespace {
// The form of a child window while it is whole: none once its destruction has begun.
TForm* LiveForm(QWidget* widget) {
    auto* form = widget != nullptr ? dynamic_cast<TForm*>(vcl::ControlOfWidget(widget)) : nullptr;
    return form != nullptr && form->Alive() ? form : nullptr;
}
} // namespace

void TMDIClient::ChildActivated(QWidget* child) {
    if (child == nullptr || child == activeChild_.data() || InDestroy())
        return;
    QPointer<QWidget> left = activeChild_;
    activeChild_ = child;
    // A handler may free either form: each is looked up again before its event.
    if (TForm* form = LiveForm(left.data()); form != nullptr && form->OnDeactivate)
        vcl::Dispatch([form] { form->OnDeactivate(form); });
    if (TForm* form = LiveForm(child))
        form->FocusWhenNothingFocused();
    if (TForm* form = LiveForm(child); form != nullptr && form->OnActivate)
        vcl::Dispatch([form] { form->OnActivate(form); });
}

void TMDIClient::ChildLeaving(QWidget* child) {
    if (child != nullptr && activeChild_.data() == child)
        activeChild_ = nullptr;
}

// The client area leaves out the scroll bars shown.
int TMDIClient::ClientWidth() const {
    QMdiArea* area = Area();
    if (area->verticalScrollBar()->isVisible())
        return std::max(0, area->width() - area->verticalScrollBar()->width());
    return area->width();
}

int TMDIClient::ClientHeight() const {
    QMdiArea* area = Area();
    if (area->horizontalScrollBar()->isVisible())
        return std::max(0, area->height() - area->horizontalScrollBar()->height());
    return area->height();
}

void TMDIClient::InvalidateClient() {
    Area()->viewport()->update();
}

bool TMDIClient::WidgetEvent(QObject* watched, QEvent* event) {
    QWidget* viewport = Area()->viewport();
    if (watched == viewport && !InDestroy()) {
        if (event->type() == QEvent::Paint && OnPaint) {
            canvas_.BeginPaint(viewport->width(), viewport->height(), clAppWorkSpace);
            vcl::Dispatch([this] { OnPaint(this); });
            if (!canvas_.Image().isNull()) {
                QPainter p(viewport);
                p.drawImage(0, 0, canvas_.Image());
            }
            return true;
        }
        if (event->type() == QEvent::Resize)
            viewport->update();
    }
    return TWinControl::WidgetEvent(watched, event);
}

// ---------------------------------------------------------------------------
// TForm: main menu

void TForm::SetMenu(TMainMenu* menu) {
    if (menu == menu_)
        return;
    if (menu_ != nullptr)
        menu_->ShowOn(nullptr);
    menu_ = menu;
    if (menu_ != nullptr)
        menu_->ShowOn(Widget());
    AlignControls();
}

void TForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == menu_) {
        menu_ = nullptr;
        AlignControls();
    }
}

void TForm::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
    TWinControl::AdjustClientRect(left, top, right, bottom);
    if (menu_ != nullptr)
        top += menu_->BarHeight();
}

// ---------------------------------------------------------------------------
// TForm: MDI

int TForm::MDIChildCount() const {
    return mdiClient_ != nullptr ? static_cast<int>(ChildForms(mdiClient_->Area()).size()) : 0;
}

TForm* TForm::MDIChildren(int index) const {
    std::vector<TForm*> forms = ChildForms(mdiClient_ != nullptr ? mdiClient_->Area() : nullptr);
    if (index < 0 || index >= static_cast<int>(forms.size()))
        throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
    return forms[static_cast<size_t>(index)];
}

TForm* TForm::ActiveMDIChild() const {
    if (mdiClient_ == nullptr)
        return nullptr;
    // A window not shown yet is never the active one, even when the area, itself
    // inactive, names the last one added as current.
    if (QMdiSubWindow* current = mdiClient_->Area()->currentSubWindow())
        if (!current->isHidden())
            if (QWidget* w = current->widget())
                if (auto* form = dynamic_cast<TForm*>(vcl::ControlOfWidget(w)))
                    return form;
    for (TForm* f : ChildForms(mdiClient_->Area()))
        if (f->Visible() && !f->WindowWidget()->isHidden())
            return f;
    return nullptr;
}

QWidget* TForm::WindowWidget() const {
    return mdiWindow_ != nullptr ? static_cast<QWidget*>(mdiWindow_) : Widget();
}

void TForm::AttachToMDIClient() {
    if (formStyle_ == fsMDIForm) {
        if (mdiClient_ == nullptr) {
            mdiClient_ = new TMDIClient(this);
            MdiForms().push_back(this);
        }
        return;
    }
    if (formStyle_ != fsMDIChild || mdiWindow_ != nullptr)
        return;
    TForm* main = MdiFrame();
    if (main == nullptr || main->mdiClient_ == nullptr)
        throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    QWidget* w = Widget();
    QSize size = w->size();
    bool shown = formVisible_;
    w->setWindowFlags(Qt::Widget);
    // A click in the window focuses it (or the control clicked), and the
    // sub-window gives the focus back to it when it is activated again.
    w->setFocusPolicy(Qt::ClickFocus);
    auto* sub = new QMdiSubWindow();
    sub->setWidget(w);
    // Without an icon of its own the frame shows none, not the style's logo.
    if (w->testAttribute(Qt::WA_SetWindowIcon)) {
        sub->setWindowIcon(w->windowIcon());
    } else {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        sub->setWindowIcon(QIcon(blank));
    }
    main->mdiClient_->Area()->addSubWindow(sub);
    mdiWindow_ = sub;
    ApplyWindowFlags();
    QMargins m = sub->contentsMargins();
    sub->resize(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom());
    w->resize(size);
    if (shown) {
        w->show();
        sub->show();
    } else {
        sub->hide();
    }
}

void TForm::DetachFromMDIClient() {
    if (mdiWindow_ == nullptr)
        return;
    QMdiSubWindow* sub = mdiWindow_;
    mdiWindow_ = nullptr;
    // The area forgets the window before it goes, so that the activation of the
    // next window tells this one nothing.
    if (QMdiArea* area = sub->mdiArea())
        if (auto* client = dynamic_cast<TMDIClient*>(vcl::ControlOfWidget(area)))
            client->ChildLeaving(Widget());
    sub->setWidget(nullptr);
    delete sub;
    Widget()->hide();
}

void TForm::ReleaseMDIClient() {
    if (mdiClient_ == nullptr)
        return;
    for (TForm* child : ChildForms(mdiClient_->Area()))
        child->DetachFromMDIClient();
    mdiClient_->form_ = nullptr;
    mdiClient_ = nullptr;
    auto& forms = MdiForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TForm::ApplyMDIWindowFlags(int flags) {
    Qt::WindowFlags f = Qt::WindowFlags(flags) & ~Qt::WindowType_Mask;
    bool shown = mdiWindow_->isVisible();
    mdiWindow_->setWindowFlags(f | Qt::SubWindow);
    if (shown)
        mdiWindow_->show();
}

void TForm::ActivateMDIWindow() {
    if (mdiWindow_ == nullptr)
        return;
    if (auto* area = mdiWindow_->mdiArea())
        area->setActiveSubWindow(mdiWindow_);
}

void TForm::SetFocus() {
    if (!Visible() || !Enabled())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (mdiWindow_ != nullptr) {
        ActivateMDIWindow();
        FocusWhenNothingFocused();
        return;
    }
    Widget()->activateWindow();
    if (activeControl_ != nullptr && activeControl_->CanFocus())
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
}

int TForm::MDIFrameWidth() const {
    QMargins m = mdiWindow_->contentsMargins();
    return m.left() + m.right();
}

int TForm::MDIFrameHeight() const {
    QMargins m = mdiWindow_->contentsMargins();
    return m.top() + m.bottom();
}
