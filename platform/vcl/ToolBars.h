// Tool bars, their buttons, and the control bar that holds tool bars in bands.
#pragma once

#include "Controls.h"

#include <vector>

class QToolButton;
class TImageList;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A button of a tool bar. A tbsCheck button stays down when clicked; Grouped
// check buttons next to each other release each other.
class TToolButton : public TControl {
public:
    explicit TToolButton(TComponent* AOwner);
    const char* ClassName() const override { return "TToolButton"; }

    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle v);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    bool Down() const { return down_; }
    void SetDown(bool v);
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool v) { grouped_ = v; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    // Position among the buttons of its tool bar, -1 when it has none.
    int Index() const;
    TToolBar* ToolBar() const;

    void SetParent(TWinControl* parent) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    friend class TToolBar;
    void UserClicked();
    void UpdateLook();
    QToolButton* button_;
    TToolButtonStyle style_ = tbsButton;
    int imageIndex_ = -1;
    qint64 iconKey_ = 0; // the picture the button's icon was made from; 0 none
    bool down_ = false;
    bool grouped_ = false;
    bool allowAllUp_ = false;
};

// Lays its controls out in a row in the order they were put on it: buttons of
// ButtonWidth x ButtonHeight, separators of their own width, other controls
// (a combo box) at their own size. Hidden controls take no room.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner);
    const char* ClassName() const override { return "TToolBar"; }

    int ButtonCount() const;
    TToolButton* Buttons(int index) const;
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int v);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int v);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    // With AutoSize the bar is as wide as its row of controls.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    // Places the controls again (done by itself when they change).
    void ArrangeControls();
    void AlignControls() override;

protected:
    bool ArrangesAllControls() const override { return true; }

private:
    friend class TToolButton;
    TImageList* images_ = nullptr;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool showCaptions_ = false;
    bool flat_ = true;
    bool autoSize_ = false;
    bool arranging_ = false;
};

// Holds tool bars in rows: each visible control follows the previous one and
// starts a new row when it would pass the right edge. With AutoSize the bar is
// as high as its rows.
class TControlBar : public TWinControl {
public:
    explicit TControlBar(TComponent* AOwner);
    const char* ClassName() const override { return "TControlBar"; }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    // Space left of each band for its grip.
    int GripWidth() const { return 11; }
    void ArrangeControls();
    void AlignControls() override;

protected:
    bool ArrangesAllControls() const override { return true; }
    void WidgetPainted(QPaintEvent* event) override;

private:
    bool autoSize_ = true;
    bool arranging_ = false;
};
