/*
 * Runs short scripts that call the device functions and compares the variables, the memory, the
 * file and the log with fixed expected values. Two tests walk through tables with one script per
 * row; the others look at single bytes or at the clock. Memory, file and clock are global and
 * outlast a script, so the table of functions clears memory and file length before each row, while
 * the file test relies on the file still being there after a second Load. The clock test replaces
 * the time source and takes its replacement back before it checks the results.
 */
#include "InterpreterTestSupport.h"

#include "SysUtils.h"

namespace {

using Lines = std::vector<std::string>;

struct BuiltinCase {
    const char* script; // A receives the result
    int32_t result;
    // The complete log in order, so an empty list demands that the script logs nothing.
    Lines log;
};

class DeviceBuiltins : public InterpreterTest {};

// Arguments are often cut to their low bits. Writing 321 returns 321 but stores 321 - 256 = 65,
// and port 258 is Com_2. IORELAY takes the low three bits plus one as the relay, so 8 is Relay_1,
// and the lowest bit as the state, so 3 and -1 are On and 4 is Off.
TEST_F(DeviceBuiltins, EveryBuiltin) {
    // Transfers are clipped: a file write of 200 gives 128, and a read to 4090 gives 4096 - 4090 =
    // 6. Word index 2048 is byte 4096, just past the memory, so it reads 0. Dates and times are
    // packed as high * 65536 + middle * 256 + low, with the year counted from 2000; 29 February is
    // accepted for 24 and refused for 23. NETOPEN prints its address from the lowest byte up, so
    // &HC0 comes first as 192.
    const BuiltinCase cases[] = {
        {"A = MEMWRITEBYTE(5, 321)", 321, {}},
        {"A = MEMWRITEBYTE(5, 321)\nA = MEMREADBYTE(5)", 65, {}},
        {"A = MEMREADBYTE(4096)", 0, {}},
        {"A = MEMREADBYTE(-1)", 0, {}},
        {"A = MEMWRITEBYTE(4096, 7)", 7, {}},
        {"A = MEMWRITEWORD(1, &H1234)\nA = MEMREADWORD(1)", 0x1234, {}},
        {"A = MEMREADWORD(2048)", 0, {}},
        {"A = MEMWRITEDWORD(0, -1)\nA = MEMREADDWORD(0)", -1, {}},
        {"A = MEMWRITEDWORD(1024, 5)\nA = MEMREADDWORD(1024)", 0, {}},
        {"A = UARTCOUNT(5)", 6, {}},
        {"A = UARTREAD(5)", 10, {}},
        {"A = MEMWRITEBYTE(10, 65) + MEMWRITEBYTE(12, 66)\nA = UARTSENDBUF(258, 3, 10)",
         3,
         {"uartSendBuf Com_2: 41 00 42----A B"}},
        {"A = UARTSENDBUF(2, 3, 4094)", 0, {}},
        {"A = UARTSENDBUF(2, -1, 0)", 0, {}},
        {"A = UARTSENDBUF(1, 0, 4096)", 0, {"uartSendBuf Com_1:----"}},
        {"A = SYSSETFEEDBACK(257, 258)", 1, {"sysSetFeedBack ID = 1 ,Data = 2"}},
        {"A = SYSSOFTBUTTON(65537, 258)", 1, {"sysSoftButton ID = 1 ,Type = 2"}},
        {"A = SYSGETFEEDBACK(10)", 0, {"sysGetFeedBack ID = 0x0A"}},
        {"A = SYSGETFEEDBACK(-1)", 0, {"sysGetFeedBack ID = 0xFFFFFFFF"}},
        {"A = IORELAY(8, 3)", 1, {"Relay_1 ,On"}},
        {"A = IORELAY(2, 4)", 1, {"Relay_3 ,Off"}},
        {"A = IORELAY(7, -1)", 1, {"Relay_8 ,On"}},
        {"A = GUIGETDEVICEID(1)", 0, {"guiGetDeviceID Flag = 0x01"}},
        {"A = GUIGETPAGEID(2)", 0, {"guiGetPageID Flag = 0x02"}},
        {"A = GUIPAGEFLIP(255)", 0, {"guiPageFlip Page_ID = 0xFF"}},
        {"A = GUIPAGEFLIP(256)", 0, {"guiPageFlip Page_ID = 0x100"}},
        {"A = RTCGETTIME()",
         13 * 65536 + 45 * 256 + 7,
         {"rtcGetTime Hour = 13 : Minute = 45 : Second = 7"}},
        {"A = RTCSETTIME(23, 59, 59)", 1, {"rtcSetTime Hour = 23 : Minute = 59 : Second = 59"}},
        {"A = RTCSETTIME(23, 59, 60)", 0, {"rtcSetTime Data Error !"}},
        {"A = RTCSETTIME(24, 0, 0)", 0, {"rtcSetTime Data Error !"}},
        {"A = RTCGETDATE()",
         24 * 65536 + 2 * 256 + 29,
         {"rtcGetDate Year = 2024 : Month = 2 : Date = 29"}},
        {"A = RTCSETDATE(24, 2, 29)", 1, {"rtcSetDate Year = 2024 : Month = 2 : Date = 29"}},
        {"A = RTCSETDATE(23, 2, 29)", 0, {"rtcSetDate Data Error !"}},
        {"A = RTCSETDATE(5, 1, 1)", 1, {"rtcSetDate Year = 2005 : Month = 1 : Date = 1"}},
        {"A = RTCSETDATE(10, 12, 31)", 1, {"rtcSetDate Year = 2010 : Month = 12 : Date = 31"}},
        {"A = RTCSETDATE(24, 13, 1)", 0, {"rtcSetDate Data Error !"}},
        {"A = RTCSETDATE(24, 0, 1)", 0, {"rtcSetDate Data Error !"}},
        {"A = RTCSETDATE(24, 4, 31)", 0, {"rtcSetDate Data Error !"}},
        {"A = RTCSETDATE(100, 1, 1)", 0, {"rtcSetDate Data Error !"}},
        {"A = SYSFILEREAD(0, 10, 0)", 0, {"sysFileRead Length = 0"}},
        {"A = SYSFILEWRITE(0, 200, 0)", 128, {"sysFileWrite Length = 128"}},
        {"A = SYSFILEWRITE(0, 200, 0)\nA = SYSFILEREAD(0, 10, 4090)",
         6,
         {"sysFileWrite Length = 128", "sysFileRead Length = 6"}},
        {"A = SYSFILEWRITE(0, 20, 4090)", 6, {"sysFileWrite Length = 6"}},
        {"A = SYSFILEWRITE(0, 20, 4096)", 0, {"sysFileWrite Length = 0"}},
        {"A = SYSFILEWRITE(0, 20, -1)", 0, {"sysFileWrite Length = 0"}},
        {"A = SYSFILEWRITE(0, 3, 0)\nA = SYSFILEREAD(0, -1, 100)",
         3,
         {"sysFileWrite Length = 3", "sysFileRead Length = 3"}},
        {"A = SYSWAKEUP()", 1, {"sysWakeUp"}},
        {"A = IOGETIOSTATUS()", 0, {"ioGetIOStatus"}},
        {"A = LEDFLASH(3)", 0, {"ledFlash Channel = 0x03"}},
        {"A = NETRESET(0)", 0, {"netReset"}},
        {"A = NETCLOSE(4)", 0, {"netClose ,Socket = 4"}},
        {"A = NETOPEN(1, &H0100A8C0, 80)",
         1,
         {"netOpen ,Socket Type = Udp ,IP = 192.168.0.1 ,Port = 80"}},
        {"A = NETOPEN(2, &HFFFFFFFF, -1)",
         1,
         {"netOpen ,Socket Type = Tcp ,IP = 255.255.255.255 ,Port = -1"}},
        {"A = NETWRITE(1, 10, 255)", 10, {"netWrite ,Socket = 1 ,Lenght = 10 ,Address = 00FF"}},
        {"A = NETREAD(1, 10, 255)",
         0,
         {"netRead ,Socket = 1 ,Buffer Lenght = 10 ,Address = 0x00FF"}},
        {"A = NETGETCRC(10, 255)", 0, {"netGetCrc ,Buffer Lenght = 10 ,Address = 0x00FF"}},
        {"A = SYSSETFONTSIZE(16, 1)", 1, {"sysSetFontSize ,Size = 16 ,Flag = 1"}},
        {"A = SYSSETBACKLIGHT(5)", 0, {"sysSetBackLight ,Level = 5"}},
        {"A = SYSDELAYBUTTON(65537, 258, 65538)",
         1,
         {"sysDelayButton ID = 1 ,Type = 2 ,Delay = 2"}},
        {"A = NVRAMREAD(4, 100, 200)", 4, {"nvRamRead ,Length = 4 : Address = 100 : Buffer = 200"}},
        {"A = NVRAMWRITE(4, 100, 200)",
         4,
         {"nvRamWrite ,Length = 4 : Address = 100 : Buffer = 200"}},
        {"A = SYSENABLESLEEP()", 1, {"sysEnableSleep"}},
        {"A = SYSDISABLESLEEP()", 1, {"sysDisableSleep"}},
    };
    for (const BuiltinCase& c : cases) {
        SCOPED_TRACE(c.script);
        std::memset(script_memory, 0, sizeof script_memory);
        // Reads end at the file length, so old bytes in the buffer do no harm once it is 0.
        script_file_length = 0;
        RunResult r = Run(c.script);
        // Refused arguments are no run-time errors: those rows must reach END as well.
        EXPECT_EQ(r.state, -1) << r.error_text;
        EXPECT_EQ(script_variables[VA], c.result);
        EXPECT_EQ(r.log, c.log);
    }
}

TEST_F(DeviceBuiltins, MemoryLayout) {
    // The index counts units of the access size: word 1 is bytes 2 and 3, and double word 2 is
    // bytes 8 to 11. The low byte comes first, so -2 is stored as FE FF FF FF. Index 4095 is the
    // last byte.
    Run("A = MEMWRITEWORD(1, &H1234)\nB = MEMWRITEDWORD(2, -2)\nC = MEMWRITEBYTE(4095, 9)");
    EXPECT_EQ(script_memory[2], 0x34);
    EXPECT_EQ(script_memory[3], 0x12);
    EXPECT_EQ(script_memory[8], 0xFE);
    EXPECT_EQ(script_memory[9], 0xFF);
    EXPECT_EQ(script_memory[10], 0xFF);
    EXPECT_EQ(script_memory[11], 0xFF);
    EXPECT_EQ(script_memory[4095], 9);
}

TEST_F(DeviceBuiltins, FileCopiesBytes) {
    // Each byte holds its index plus one, so a copy that is shifted by one place shows; the
    // largest value, 200, still fits a byte.
    for (int i = 0; i < 200; ++i)
        script_memory[i] = uint8_t(i + 1);
    // The memory is filled before Load and must come through it unchanged for the write to find
    // these bytes.
    Load("A = SYSFILEWRITE(0, 200, 0)\nB = SYSFILEREAD(0, 10, 4090)");
    while (script_get_error() == 0)
        script_step(1);
    EXPECT_EQ(script_variables[VA], 128);
    EXPECT_EQ(script_file_length, 128);
    // The last byte that fits: index 127 holds 127 + 1.
    EXPECT_EQ(script_file_buffer[127], 128);
    // Ten bytes were asked for, but only six fit between 4090 and the end of the memory.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(script_memory[4090 + i], i + 1);
    // A reset keeps the file.
    Load("A = SYSFILEREAD(0, 2, 300)");
    while (script_get_error() == 0)
        script_step(1);
    EXPECT_EQ(script_variables[VA], 2);
    // The second byte of the file, written by the previous script, lands at 300 + 1.
    EXPECT_EQ(script_memory[301], 2);
}

struct OutputCase {
    // A std::string and not a literal, because one script is put together at run time.
    std::string script;
    Lines log;
};

TEST_F(DeviceBuiltins, PrintAndGuiText) {
    // PRINT keeps 255 of these 300 characters. The expected line is built from 255 times 78, the
    // code of x in hexadecimal, followed by the 255 characters themselves.
    std::string x300(300, 'x');
    std::string expected_x = "Print Com_1:";
    for (int i = 0; i < 255; ++i)
        expected_x += " 78";
    expected_x += "----" + std::string(255, 'x');
    // The first byte of PRINT picks the port: 257 gives Com_1, and "AB" alone gives Com_65 and
    // leaves only B to print. A zero byte shows as a space in the text part, while a byte of 2 is
    // passed through. GUITEXT needs six numbers before its text; fewer, or a text among them,
    // gives the error line, and exactly six give an empty text.
    const OutputCase cases[] = {
        {"PRINT 1, \"AB\"", {"Print Com_1: 41 42----AB"}},
        {"PRINT", {"Print Com_0:----"}},
        {"PRINT 2, 0, 65", {"Print Com_2: 00 41---- A"}},
        {"PRINT 1, 321", {"Print Com_1: 41----A"}},
        {"PRINT 257", {"Print Com_1:----"}},
        {"PRINT \"AB\"", {"Print Com_65: 42----B"}},
        {"PRINT 1; \"a\" # 2", {"Print Com_1: 61 02----a\x02"}},
        {"PRINT 1, \"" + x300 + "\"", {expected_x}},
        {"PRINT (1, 2)", {"Print Com_1: 02----\x02"}},
        {"PRINT 1/0", {}},
        {"GUITEXT 1, 2, 3, 4, 5, 255, \"Hi\"",
         {"guiText , X = 1 , Y = 2 , Width = 3 , Height = 4 , Color = 5 , Flag = 00FF , 48 "
          "69----Hi"}},
        {"GUITEXT 1, \"Hi\"", {"guiText Error !"}},
        {"GUITEXT 1, 2, 3", {"guiText Error !"}},
        {"GUITEXT \"Hi\", 1, 2, 3, 4, 5, 6", {"guiText Error !"}},
        {"GUITEXT 1, 2, 3, 4, 5, 6",
         {"guiText , X = 1 , Y = 2 , Width = 3 , Height = 4 , Color = 5 , Flag = 0006 ,----"}},
        {"GUITEXT -1, 2, 3, 4, 5, -1, 65, \"B\"",
         {"guiText , X = -1 , Y = 2 , Width = 3 , Height = 4 , Color = 5 , Flag = FFFFFFFF , "
          "41 42----AB"}},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult r = Run(c.script);
        EXPECT_EQ(r.log, c.log);
    }
    // An empty log in the table cannot tell a failed script from a silent one, so the state and
    // message are checked here.
    RunResult r = Run("PRINT 1/0");
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.error_text, "Division by zero");
    r = Run("GUITEXT 1, \"Hi\"\nA = 1");
    EXPECT_EQ(r.state, -1); // not a run-time error
    EXPECT_EQ(script_variables[VA], 1);
}

TEST_F(DeviceBuiltins, ClockDefaultsToThePlatformClock) {
    // With no clock of its own the interpreter falls back to the platform clock, which the next
    // line fixes.
    script_set_clock(nullptr);
    // A date is a count of days and a time a fraction of a day, so their sum is one moment.
    vcl::SetClock([] { return EncodeDate(2031, 7, 4) + EncodeTime(8, 9, 10, 0); });
    RunResult r = Run("A = RTCGETDATE()\nB = RTCGETTIME()");
    // Put back right after the run, so no later test sees the fixed time.
    vcl::SetClock(nullptr);
    EXPECT_EQ(r.log, (Lines{"rtcGetDate Year = 2031 : Month = 7 : Date = 4",
                            "rtcGetTime Hour = 8 : Minute = 9 : Second = 10"}));
    // Packed as in the table above: the year 2031 counts as 31.
    EXPECT_EQ(script_variables[VA], 31 * 65536 + 7 * 256 + 4);
    EXPECT_EQ(script_variables[VB], 8 * 65536 + 9 * 256 + 10);
}

} // namespace
