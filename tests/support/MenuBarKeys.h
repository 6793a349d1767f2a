// The main menu bar that holds the keys after Alt+F and Escape: its title is drawn as
// chosen until the next Escape gives the keys back. Used by both programs' real-event
// tests.
#pragma once

#include "RealEvents.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <gtest/gtest.h>

namespace menukeys {
// Alt+F, Escape, then whileHeld (keys the bar keeps), then Escape: the title of file is
// drawn as while its menu was down as long as the bar holds the keys, and as before after.
inline void HoldAndLetGo(QMenuBar* bar, QAction* file, const std::function<void()>& whileHeld) {
    ASSERT_NE(bar, nullptr);
    auto title = [bar, file] { return bar->grab(bar->actionGeometry(file)).toImage(); };
    const QImage normal = title();
    real::Key(Qt::Key_F, Qt::AltModifier);
    QMenu* popup = file->menu();
    ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
    const QImage down = title();
    ASSERT_FALSE(down == normal);
    real::Key(Qt::Key_Escape);
    ASSERT_TRUE(real::WaitUntil([popup] { return !popup->isVisible(); }));
    EXPECT_EQ(bar->activeAction(), file);
    EXPECT_TRUE(title() == down) << "the title held is drawn as any other";
    whileHeld();
    EXPECT_TRUE(title() == down) << "the title held is drawn as any other";
    real::Key(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_TRUE(title() == normal) << "the title let go is still drawn as chosen";
}
} // namespace menukeys
