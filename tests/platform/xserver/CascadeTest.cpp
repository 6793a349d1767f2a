// Where a new instance's main window goes beside the windows of instances shown.
#include "ProgramWindows.h"

#include <gtest/gtest.h>

TEST(Cascade, ANewWindowStepsOffTheOthers) {
    const QRect area(0, 0, 1600, 1000);
    const QSize size(900, 640);
    struct Case {
        const char* name;
        QPoint wanted;
        std::vector<QRect> others;
        QPoint place;
    };
    const Case cases[] = {
        {"no other", {100, 80}, {}, {100, 80}},
        {"another elsewhere", {100, 80}, {{500, 300, 900, 640}}, {100, 80}},
        {"another at the place", {100, 80}, {{100, 80, 900, 640}}, {130, 110}},
        {"another moved a little", {100, 80}, {{110, 75, 900, 640}}, {130, 110}},
        {"two cascaded", {100, 80}, {{100, 80, 900, 640}, {130, 110, 900, 640}}, {160, 140}},
        {"at the right edge", {700, 80}, {{700, 80, 900, 640}}, {670, 110}},
        {"at the bottom right", {700, 360}, {{700, 360, 900, 640}}, {670, 330}},
        {"wanted off the area", {1200, 900}, {{700, 360, 900, 640}}, {670, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vcl::CascadePlace(c.wanted, size, c.others, area, 30), c.place);
    }
}

TEST(Cascade, AFullAreaEndsAtAPlaceOnIt) {
    const QRect area(0, 0, 400, 300);
    std::vector<QRect> others;
    for (int x = 0; x < 400; x += 10)
        for (int y = 0; y < 300; y += 10)
            others.emplace_back(x, y, 200, 150);
    const QPoint p = vcl::CascadePlace({50, 50}, {200, 150}, others, area, 30);
    EXPECT_TRUE(area.contains(QRect(p, QSize(200, 150))));
}
