// The splitter: a bar that the user drags to resize the control aligned next to it.
#pragma once

#include "Controls.h"

#include <QPointer>

class QWidget;

class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* AOwner);
    ~TSplitter() override;
    const char* ClassName() const override { return "TSplitter"; }

    // The smallest size the resized control keeps.
    int MinSize() const { return minSize_; }
    void SetMinSize(int v) { minSize_ = v; }
    // Moves the splitter by dx (or dy) pixels, as a drag of the user does.
    void MoveBy(int delta);

    // After every move of the user.
    TNotifyEvent OnMoved;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    class Grip;
    // The control aligned on the same side that touches the splitter.
    TControl* FindControl() const;
    // Keeps the grip over the splitter and the pixels beside it.
    void PlaceGrip();
    QPointer<QWidget> grip_;
    int minSize_ = 30;
    bool dragging_ = false;
    int dragStart_ = 0;
};
