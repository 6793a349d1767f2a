/*
 * Checks that text going from AnsiString to QString and back keeps its bytes, even those that form
 * no whole GBK character, both through the conversion functions and through an edit.
 */
#include "Forms.h"
#include "Gbk.h"
#include "StdCtrls.h"

#include <QString>
#include <gtest/gtest.h>

TEST(GbkCrossing, EveryByteComesBackAsItself) {
    // Some literals are split because a hex escape would otherwise swallow the digit that follows
    // it.
    const char* const cases[] = {"\xA1",
                                 "\xA1"
                                 "1xy",
                                 "\x80",
                                 "\xFF",
                                 "a\xA1\xA1z",
                                 "开灯\xFE",
                                 "\x81",
                                 "中\x7F文"};
    for (const char* c : cases) {
        const AnsiString s(c);
        EXPECT_EQ(vcl::FromQString(vcl::ToQString(s)), s) << c;
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
        const AnsiString s(std::string(1, static_cast<char>(b)));
        const QString q = vcl::ToQString(s);
        ASSERT_EQ(q.size(), 1) << b;
        EXPECT_EQ(vcl::FromQString(q), s) << b;
    }
    // Characters stay characters.
    EXPECT_EQ(vcl::ToQString("中"), QString(QChar(0x4E2D)));
}

TEST(GbkCrossing, AnEditKeepsASingleByte) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetText("\xA1"
                  "1");
    EXPECT_EQ(edit->Text(), AnsiString("\xA1"
                                       "1"));
}
