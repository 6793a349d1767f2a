// Helpers for the picker forms' trees and screenshots.
#pragma once

#include "ComCtrls.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The texts of the tree's nodes in item order, with their picture.
inline std::vector<std::pair<std::string, int>> TreeNodes(TTreeView* tree) {
    std::vector<std::pair<std::string, int>> nodes;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        TTreeNode* n = tree->Items()->Item(i);
        nodes.push_back({n->Text().str(), n->ImageIndex()});
    }
    return nodes;
}

// A point on the text of the tree's node at item position i (control coordinates).
inline QPoint NodeTextPoint(TTreeView* tree, int i) {
    auto* w = static_cast<QTreeWidget*>(tree->Widget());
    QTreeWidgetItem* item = i == 0 ? w->topLevelItem(0) : w->topLevelItem(0)->child(i - 1);
    QRect r = w->visualItemRect(item);
    return w->viewport()->mapTo(w, QPoint(r.left() + 16 + 4 + 3, r.center().y()));
}

inline void SaveScreenshot(QWidget* widget, const char* name) {
    QCoreApplication::processEvents();
    QImage shot = widget->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath(name)));
}
