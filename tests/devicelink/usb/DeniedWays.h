// Each way a user opens a panel whose node is denied (a window's button, --download
// with or without --device) says so in one line: the panel's id and node, and the udev
// rules file that tells what to add.
#pragma once

#include "DeniedNode.h"
#include "Gbk.h"
#include "UsbPanel.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace deniednode {

struct Way {
    const char* Name;
    // The lines the way showed.
    std::function<std::vector<std::string>()> Lines;
};

inline void ExpectEachWayNamesThePanel(usbpanel::Panel& panel, const std::vector<Way>& ways) {
    const Denial denial(panel.Spec().bus, panel.Spec().address);
    for (const Way& w : ways) {
        SCOPED_TRACE(w.Name);
        const int refused = Refusals();
        const std::vector<std::string> lines = w.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(vcl::GbkToUtf8("没有权限")), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("1A2B:3C4D " + panel.Node()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("/usr/lib/udev/rules.d/70-m63-panel.rules"), std::string::npos)
            << lines[0];
        EXPECT_GT(Refusals(), refused);
    }
}

} // namespace deniednode
