// Qt side of the controls: widgets that call their control back after painting,
// and the colour conversion at the Qt edge.
#pragma once

#include "Controls.h"
#include "Dispatch.h"

#include <QColor>
#include <QPaintEvent>
#include <QWidget>

struct vcl_HostAccess {
    static void Painted(TControl* control, QPaintEvent* e) { control->WidgetPainted(e); }
    static bool Alive(const TControl* control) { return !control->InDestroy(); }
};

namespace vcl {
// Mixed into a widget whose control wants to paint after the widget has painted.
class HostedWidget {
public:
    virtual ~HostedWidget() = default;
    TControl* HostControl = nullptr;
};

template <class W> class PaintHost : public W, public HostedWidget {
public:
    using W::W;

protected:
    void paintEvent(QPaintEvent* e) override {
        W::paintEvent(e);
        TControl* c = HostControl;
        if (c != nullptr && vcl_HostAccess::Alive(c))
            Dispatch([c, e] { vcl_HostAccess::Painted(c, e); });
    }
};

namespace detail {
inline QColor ColorToQColor(TColor color) {
    int32_t rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
inline TColor QColorToColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
} // namespace detail
} // namespace vcl
