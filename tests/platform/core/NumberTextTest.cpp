// Numbers become texts and texts numbers with a decimal point whatever the machine's
// locale: the process's C library keeps the "C" numbers after the application starts.
#include "AnsiString.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

TEST(NumberText, DecimalPointWhateverTheLocale) {
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
    EXPECT_EQ(AnsiString(0.1), AnsiString("0.1"));
    EXPECT_EQ(AnsiString(-2.5), AnsiString("-2.5"));
    EXPECT_DOUBLE_EQ(AnsiString("0.25").ToDouble(), 0.25);
}
