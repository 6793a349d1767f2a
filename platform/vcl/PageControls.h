// Page controls: a row of tabs over a stack of tab sheets.
#pragma once

#include "ControlCanvas.h"
#include "Controls.h"

#include <memory>
#include <vector>

class QTabBar;
class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    const char* ClassName() const override { return "TTabSheet"; }

    TPageControl* PageControl() const { return pageControl_; }
    // Puts the sheet last into the page control (and takes it out of its old one).
    void SetPageControl(TPageControl* pageControl);
    int PageIndex() const;
    int TabIndex() const { return PageIndex(); }

protected:
    void SetTextRaw(const AnsiString& s) override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

typedef std::function<void(TObject* Control, int TabIndex, const TRect& Rect, bool Active)>
    TDrawTabEvent;
typedef std::function<void(TObject* Sender, bool& AllowChange)> TTabChangingEvent;

// The sheet of the active tab fills the area below the tabs; the others are hidden.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    const char* ClassName() const override { return "TPageControl"; }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return active_; }
    // Fires neither OnChanging nor OnChange, as in the library.
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);

    // With OwnerDraw, OnDrawTab draws the inside of every tab on Canvas (which
    // starts with the control's font and colour).
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool v);
    TCanvas* Canvas() { return &canvas_; }
    // The inside of a tab, in the control's coordinates.
    TRect TabRect(int index) const;

    // A choice of the user: OnChanging may refuse it; OnChange follows.
    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;
    TDrawTabEvent OnDrawTab;

    // A tab chosen as by the user.
    void SelectTab(int index);

protected:
    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TTabSheet;
    class TabBar;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void ShowActive();
    void PaintTabs();
    void UserChose(int index);

    TabBar* bar_;
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    bool ownerDraw_ = false;
    bool updating_ = false;
    TControlCanvas canvas_;
};
