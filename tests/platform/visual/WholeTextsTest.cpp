// Texts the controls cut: a drop-down list is as wide as its longest item; a grid
// cell and a tree node that the width of their column cuts show the whole text in
// the tooltip that hovering over them brings.
#include "ComCtrls.h"
#include "ControlHost.h"
#include "Gbk.h"
#include "Grids.h"
#include "RealEvents.h"
#include "StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Has to stay wider than the 90-pixel combo box and the 60-pixel grid column, yet fit the
// 200-pixel column, for the tests below to tell cut from whole.
const char* const Long = "Power On Reset Handler";

// The tooltip that hovering at the point of the widget shows, or empty.
QString HoverTip(QWidget* widget, QPoint at) {
    // Hiding may take effect a little later, so the wait keeps an earlier tooltip from being taken
    // for this one.
    QToolTip::hideText();
    real::WaitUntil([] { return !QToolTip::isVisible(); }, 2000);
    // Sent straight to the widget, which spares the test the hover delay. The event needs the
    // point both in the widget and on the screen.
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &hover);
    real::Process();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
} // namespace

TEST(WholeTexts, ADropDownListIsAsWideAsItsLongestItem) {
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        ControlHost h;
        auto* combo = h.Add<TComboBox>();
        combo->SetStyle(style);
        combo->SetBounds(8, 8, 90, 22);
        for (const char* item : {"Key", Long, "Enter Sleep Handler"})
            combo->Items()->Add(item);
        h.form.Show();
        auto* widget = qobject_cast<QComboBox*>(combo->Widget());
        ASSERT_NE(widget, nullptr);
        // Eight pixels from the right edge, x = 82, is on the arrow; in the editable style a click
        // on the text would not open the list.
        real::Click(combo, QPoint(combo->Width() - 8, combo->Height() / 2));
        QAbstractItemView* list = widget->view();
        ASSERT_TRUE(real::WaitUntil([list] { return list->isVisible(); }));
        // The viewport is measured, not the list, so a frame or scroll bar cannot make up for a
        // width too small for the text.
        EXPECT_GE(list->viewport()->width(),
                  QFontMetrics(list->font()).horizontalAdvance(vcl::ToQString(Long)));
        // Closes the open list before the host goes and the next style is tried.
        real::Key(Qt::Key_Escape);
    }
}

TEST(WholeTexts, ACutGridCellShowsItsTextInATooltip) {
    ControlHost h;
    auto* grid = h.Add<TStringGrid>();
    grid->SetBounds(0, 0, 300, 120);
    grid->SetColCount(2);
    grid->SetRowCount(3);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetColWidths(0, 60);
    grid->SetColWidths(1, 200);
    // Cells are given as column, then row. The same text stands in both columns of row 1, so the
    // column's width alone decides about the tooltip.
    grid->SetCells(0, 1, Long);
    grid->SetCells(1, 1, Long);
    grid->SetCells(0, 2, "Key");
    h.form.Show();
    ASSERT_TRUE(real::Activate(h.form.Widget()));
    // Aims at the middle of a cell, so the shift of 2 stays inside it: about x = 32 in the
    // 60-pixel column.
    auto centre = [&](int col, int row) {
        const TRect r = grid->CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    };
    EXPECT_EQ(HoverTip(grid->Widget(), centre(0, 1)), vcl::ToQString(Long));
    // Whole texts need no tooltip.
    EXPECT_EQ(HoverTip(grid->Widget(), centre(1, 1)), QString());
    EXPECT_EQ(HoverTip(grid->Widget(), centre(0, 2)), QString());
}

TEST(WholeTexts, ACutTreeNodeShowsItsTextInATooltip) {
    ControlHost h;
    auto* tree = h.Add<TTreeView>();
    tree->SetBounds(0, 0, 120, 100);
    const AnsiString path = AnsiString("新建宏001--") + "/home/user/projects/macros/新建宏001.PRT";
    TTreeNode* root = tree->Items()->Add(nullptr, "宏");
    tree->Items()->AddChild(root, path);
    tree->Items()->AddChild(root, "短");
    // The children need an open parent, since an item under a closed one has no visible rectangle
    // to hover over.
    root->Expand(false);
    h.form.Show();
    ASSERT_TRUE(real::Activate(h.form.Widget()));
    auto* widget = qobject_cast<QTreeWidget*>(tree->Widget());
    ASSERT_NE(widget, nullptr);
    QTreeWidgetItem* top = widget->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    // Checked before child(0) and child(1) are used, as a missing child comes back null.
    ASSERT_EQ(top->childCount(), 2);
    // visualItemRect gives viewport coordinates, so the hover is sent to the viewport and not to
    // the tree widget.
    QWidget* viewport = widget->viewport();
    EXPECT_EQ(HoverTip(viewport, widget->visualItemRect(top->child(0)).center()),
              vcl::ToQString(path));
    EXPECT_EQ(HoverTip(viewport, widget->visualItemRect(top->child(1)).center()), QString());
}
