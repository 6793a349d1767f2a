// The client area of an MDI form, over Qt's MDI area. The child windows live
// in it; a paint handler may draw its background.
#pragma once

#include "ControlCanvas.h"
#include "Controls.h"

#include <memory>

#include <QPointer>

class QMdiArea;
class TForm;

class TMDIClient : public TWinControl {
public:
    explicit TMDIClient(TForm* form);
    // The child windows leave the area first; they are windows of their own then.
    ~TMDIClient() override;
    const char* ClassName() const override { return "TMDIClient"; }

    QMdiArea* Area() const;
    int ClientWidth() const override;
    int ClientHeight() const override;
    // Repaints the whole area, background first.
    void InvalidateClient();
    // While OnPaint runs: the canvas over the whole area, filled with the
    // application work-space colour.
    TCanvas* Canvas() { return &canvas_; }
    // Draws the background in place of the area's own. The area is repainted
    // whole after every change of its size.
    TNotifyEvent OnPaint;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TForm;
    // A child window became the active one: the one left gets OnDeactivate, the new
    // one OnActivate, only when the active child really changed.
    void ChildActivated(QWidget* child);
    // The child window is leaving the area: it is no longer the active one.
    void ChildLeaving(QWidget* child);
    TForm* form_;
    QPointer<QWidget> activeChild_;
    TControlCanvas canvas_;
};
