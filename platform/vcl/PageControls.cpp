/*
 * Keeps a list of sheets, the active one and a Qt tab bar in step: a sheet's place in the list is
 * also the index of its tab. Inserting, removing or choosing a sheet ends in ShowActive, which
 * lays out the sheets, shows the active one and moves the bar to it. A click reaches UserChose
 * through the bar's currentChanged signal and there asks OnChanging first; changes made by code
 * set the active sheet directly and fire no event. While the code itself changes the bar,
 * updating_ holds that signal back.
 */
#include "PageControls.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QEvent>
#include <QPainter>
#include <QTabBar>
#include <algorithm>

// The tab row; with owner drawing the control paints the inside of every tab.
class TPageControl::TabBar : public QTabBar {
public:
    TabBar(TPageControl* owner, QWidget* parent) : QTabBar(parent), owner_(owner) {
        setDrawBase(false);
        setExpanding(false);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QTabBar::paintEvent(e);
        // The base has drawn the tabs by now, so the owner paints over their insides only. The
        // owner is null once its destructor has run.
        if (owner_ != nullptr && owner_->ownerDraw_)
            owner_->PaintTabs();
    }

private:
    friend class TPageControl;
    TPageControl* owner_;
};

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetTabStop(false);
    ApplyFont();
}

TTabSheet::~TTabSheet() {
    // Without this the page control would keep a pointer to a dead sheet.
    if (pageControl_ != nullptr)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (pageControl == pageControl_)
        return;
    // The old control lets go first, since RemovePage clears pageControl_ and the parent that
    // InsertPage then sets.
    if (pageControl_ != nullptr)
        pageControl_->RemovePage(this);
    if (pageControl != nullptr)
        pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    if (pageControl_ == nullptr)
        return -1;
    const auto& pages = pageControl_->pages_;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetTextRaw(const AnsiString& s) {
    TWinControl::SetTextRaw(s);
    int i = PageIndex();
    // The bar holds its own copy of the caption, so it is renamed along with the sheet.
    if (i >= 0)
        pageControl_->bar_->setTabText(i, vcl::ToQString(s));
}

// ---------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* AOwner)
    : TWinControl(AOwner, new vcl::PaintHost<QWidget>), bar_(new TabBar(this, Widget())) {
    SetBounds(0, 0, 289, 193);
    ApplyFont();
    bar_->show();
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int index) {
        if (!updating_ && !InDestroy())
            vcl::Dispatch([this, index] { UserChose(index); });
    });
}

TPageControl::~TPageControl() {
    // From here on InDestroy stops ShowActive, PaintTabs and the signal handler. The sheets are
    // then cut loose, so that one destroyed later does not call RemovePage on this object.
    BeginDestroy();
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
    bar_->owner_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount())
        throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
    return pages_[static_cast<size_t>(index)];
}

int TPageControl::ActivePageIndex() const {
    return active_ != nullptr ? active_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
    // An index out of range is no error here, unlike in Pages: no sheet is active and all are
    // hidden.
    SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page != nullptr && page->pageControl_ != this)
        return;
    active_ = page;
    ShowActive();
}

void TPageControl::SetOwnerDraw(bool v) {
    ownerDraw_ = v;
    bar_->update();
}

void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    page->SetParent(this);
    // The first tab added to a QTabBar becomes current and is signalled, which would otherwise
    // pass for a choice of the user.
    updating_ = true;
    bar_->addTab(vcl::ToQString(page->Caption()));
    updating_ = false;
    if (active_ == nullptr)
        active_ = page;
    ShowActive();
}

void TPageControl::RemovePage(TTabSheet* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end())
        return;
    int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    page->pageControl_ = nullptr;
    updating_ = true;
    bar_->removeTab(index);
    updating_ = false;
    // The sheet that moved into the gap becomes active, or the new last one. Of three sheets,
    // removing active sheet 1 gives min(1, 1) = 1, the former sheet 2; removing active sheet 2
    // gives min(2, 1) = 1.
    if (active_ == page)
        active_ = pages_.empty() ? nullptr
                                 : pages_[static_cast<size_t>(std::min(index, PageCount() - 1))];
    if (page->Parent() == this)
        page->SetParent(nullptr);
    ShowActive();
}

void TPageControl::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
    // With a tab row 25 high, a client area of 289 by 193 leaves 2, 27, 287, 191 for the sheet.
    top += bar_->sizeHint().height();
    left += 2;
    top += 2;
    right -= 2;
    bottom -= 2;
}

void TPageControl::ShowActive() {
    if (InDestroy())
        return;
    bar_->setGeometry(0, 0, ClientWidth(), bar_->sizeHint().height());
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    AdjustClientRect(l, t, r, b);
    for (TTabSheet* page : pages_) {
        // A control smaller than its tab row gives sheets of size zero, not a negative one.
        page->SetBounds(l, t, std::max(0, r - l), std::max(0, b - t));
        page->SetVisible(page == active_);
    }
    updating_ = true;
    bar_->setCurrentIndex(ActivePageIndex());
    updating_ = false;
}

void TPageControl::SelectTab(int index) {
    if (index < 0 || index >= PageCount())
        return;
    // The tab moves silently first, as after a click; if OnChanging refuses, UserChose moves it
    // back.
    updating_ = true;
    bar_->setCurrentIndex(index);
    updating_ = false;
    UserChose(index);
}

void TPageControl::UserChose(int index) {
    if (index < 0 || index >= PageCount() || pages_[static_cast<size_t>(index)] == active_)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow) {
        // The bar already shows the refused tab, while active_ is still the old sheet: this
        // returns the bar to it.
        ShowActive();
        return;
    }
    active_ = pages_[static_cast<size_t>(index)];
    ShowActive();
    if (OnChange)
        OnChange(this);
}

TRect TPageControl::TabRect(int index) const {
    // A tab at 0, 0 of 60 by 22 gives 2, 2, 58, 21; right and bottom are exclusive.
    QRect r = bar_->tabRect(index).adjusted(2, 2, -2, -1);
    return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void TPageControl::PaintTabs() {
    if (!OnDrawTab || InDestroy())
        return;
    // The handler draws on an image as large as the bar, so one rectangle serves as source and
    // target below, and whatever it draws outside the tabs' insides is not copied.
    canvas_.BeginPaint(bar_->width(), bar_->height(), Color());
    canvas_.Font()->Assign(*Font());
    canvas_.Brush()->SetColor(Color());
    int current = bar_->currentIndex();
    for (int i = 0; i < bar_->count(); ++i) {
        TRect r = TabRect(i);
        vcl::Dispatch([&] { OnDrawTab(this, i, r, i == current); });
    }
    if (canvas_.Image().isNull())
        return;
    QPainter p(bar_);
    for (int i = 0; i < bar_->count(); ++i) {
        TRect r = TabRect(i);
        QRect q(r.Left, r.Top, r.Width(), r.Height());
        p.drawImage(q, canvas_.Image(), q);
    }
}

bool TPageControl::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Resize && !InDestroy())
        ShowActive();
    return TWinControl::WidgetEvent(watched, event);
}
