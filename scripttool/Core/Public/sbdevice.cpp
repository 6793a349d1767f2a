// The simulated device: built-in functions, PRINT and GUITEXT. Each call that
// stands for hardware writes one line to the log.
#include "sbcode.h"
#include "sbkeywords.h"

#include "SysUtils.h"

#include <cstdio>
#include <cstring>
#include <mutex>

// The single simulated file: SYSFILEWRITE fills it and SYSFILEREAD copies from it, whichever file
// number the script passes.
uint8_t script_file_buffer[ScriptFileSize];
// Count of valid bytes from the last write that passed its address check. It is 0 until then, so
// an earlier read copies nothing.
uint8_t script_file_length = 0;

namespace {

// Guards both hooks below. It is held just long enough to store or copy a hook, not while one
// runs.
std::mutex hooks_mutex;
ScriptLogSink log_sink;
ScriptClock clock_source;

std::string dec(int32_t v) {
    return std::to_string(v);
}

// The pieces of a log line, appended in order.
template <typename... Parts> std::string join(const Parts&... parts) {
    // Each piece must be something std::string::append accepts, so numbers go through dec or hex
    // first.
    std::string line;
    (line.append(parts), ...);
    return line;
}

// digits is a minimum width, not a limit: hex(5, 2) gives "05", while hex(-1, 2) gives "FFFFFFFF"
// because the value is printed as unsigned.
std::string hex(int32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(v));
    return buf;
}

// " hh" for each byte, "----", then the bytes as characters (0 as a blank).
std::string dump(const uint8_t* bytes, size_t count) {
    // The bytes 41 00 become " 41 00----A ", the zero showing as the final blank.
    std::string line;
    for (size_t i = 0; i < count; ++i)
        line.append(" ").append(hex(bytes[i], 2));
    line += "----";
    for (size_t i = 0; i < count; ++i)
        line += bytes[i] == 0 ? ' ' : char(bytes[i]);
    return line;
}

// unit counts words, not bytes, with the low byte first: unit 3 joins bytes 6 and 7. The result is
// 0 to 65535 and is not sign-extended. The caller must check the range beforehand.
int32_t memory_word(int32_t unit) {
    return script_memory[2 * unit] | script_memory[2 * unit + 1] << 8;
}

// unit counts groups of four bytes, so unit 2 starts at byte 8. The bytes are joined as unsigned
// values because shifting a high byte into the sign bit of an int is best avoided; the result may
// be negative.
int32_t memory_dword(int32_t unit) {
    const uint8_t* p = script_memory + 4 * unit;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

// An argument: an expression that may not start at 0x14, 0x15 or 0x50.
bool read_argument(ScriptRunContext* c, int32_t& value) {
    uint8_t code = script_code_at(c, c->ip);
    if (code == CODE_EOC || code == CODE_LINE || code == CODE_SEP) {
        script_error_syntax(c);
        return false;
    }
    // script_eval stops in front of the separator or unmatched ')' that ends the argument, so IP
    // is then where read_comma or call_builtin expects it. An evaluation error shows only in
    // state, since value is written in that case too.
    script_eval(&value, c);
    return c->state == 0;
}

// A separator takes two bytes, the code and its character. Both are checked before IP moves, so on
// failure IP still points at the offending code.
bool read_comma(ScriptRunContext* c) {
    if (script_code_at(c, c->ip) != CODE_SEP) {
        script_error_syntax(c);
        return false;
    }
    if (script_code_at(c, c->ip + 1) != ',') {
        script_error_missing_separator(c, ',');
        return false;
    }
    c->ip += 2;
    return true;
}

// The ids whose third argument script_builtin_multiarg must read. This list has to match the cases
// there that use d; an id left out would run with d still 0 and its third argument unread.
bool three_arguments(int id) {
    switch (id) {
    case 646:
    case 656:
    case 658:
    case 659:
    case 660:
    case 666:
    case 667:
    case 668:
    case 672:
    case 673:
    case 674:
        return true;
    default:
        return false;
    }
}

int days_of_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Division by 4 is enough for the two-digit years of RTCSETDATE, which are logged as 20xx:
    // 2000 is a leap year, and 2100 is out of reach.
    if (month == 2 && year % 4 == 0)
        return 29;
    // month must be 1 to 12, as it indexes the table directly; the RTCSETDATE case tests b before
    // it calls here.
    return days[month - 1];
}

// The items of PRINT and GUITEXT up to the end of the statement. numbers
// takes the leading expressions (GUITEXT); text the rest, cut at 256 bytes.
struct Gathered {
    // Not initialised: only the first length bytes hold data.
    uint8_t text[256];
    size_t length = 0;
    // Sized for GUITEXT's six values, so wanted_numbers must not exceed 6.
    int32_t numbers[6] = {};
    int count = 0;
    // Set when a string turns up before all the wanted numbers have been read.
    bool spoiled = false;
};

// Works through the items at IP and stops in front of the end-of-statement code, which is left for
// the caller. On an error it returns with state set and g partly filled, so callers test state
// before using g.
void gather(ScriptRunContext* c, Gathered& g, int wanted_numbers) {
    while (c->state == 0) {
        uint8_t code = script_code_at(c, c->ip);
        if (code == CODE_EOC || code == CODE_LINE)
            return;
        if (code == CODE_STR) {
            // A string is its code, a 16-bit length and then the characters.
            uint32_t n = script_word_at(c, c->ip + 1);
            if (g.count < wanted_numbers) {
                g.spoiled = true;
            } else {
                for (uint32_t i = 0; i < n && g.length < sizeof g.text; ++i)
                    g.text[g.length++] = script_code_at(c, c->ip + 3 + i);
            }
            // IP passes the whole string even if the text was cut at 256 bytes or the string was
            // refused; otherwise its characters would be read as codes.
            c->ip += 3 + n;
            continue;
        }
        // This separator carries a character behind its code, so it needs two steps, and it must
        // be tested before the one-byte separators below.
        if (code == CODE_SEP) {
            c->ip += 2;
            continue;
        }
        if (is_separator_code(code)) {
            ++c->ip;
            continue;
        }
        uint32_t before = c->ip;
        int32_t v = 0;
        script_eval(&v, c);
        if (c->state != 0)
            return;
        // script_eval puts IP back on an unmatched ')'. Without this step the loop would meet the
        // same code again for ever.
        if (c->ip == before) { // a ')' of its own: nothing to take
            ++c->ip;
            continue;
        }
        // Once the wanted numbers are full, an expression adds one character, the low byte of its
        // value: 321 is 0x141 and adds 0x41, 'A'.
        if (g.count < wanted_numbers)
            g.numbers[g.count++] = v;
        else if (g.length < sizeof g.text)
            g.text[g.length++] = uint8_t(v);
    }
}

} // namespace

void script_set_log_sink(ScriptLogSink sink) {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    log_sink = std::move(sink);
}

void script_log(const std::string& line) {
    // The sink is copied under the lock and called after it is released. A sink that itself logs
    // or replaces the sink would otherwise lock a non-recursive mutex twice. With no sink set, the
    // line is dropped.
    ScriptLogSink sink;
    {
        std::lock_guard<std::mutex> lock(hooks_mutex);
        sink = log_sink;
    }
    if (sink)
        sink(line.c_str());
}

void script_set_clock(ScriptClock clock) {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    clock_source = std::move(clock);
}

ScriptClockTime script_clock_now() {
    // Copied and called outside the lock for the same reason as the log sink. With no clock set,
    // the system time is used.
    ScriptClock clock;
    {
        std::lock_guard<std::mutex> lock(hooks_mutex);
        clock = clock_source;
    }
    if (clock)
        return clock();
    TDateTime now = Now();
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    return ScriptClockTime{year, month, day, hour, minute, second};
}

int32_t script_builtin_noarg(ScriptRunContext* c, int id) {
    switch (id) {
    case 655: { // RTCGETTIME
        ScriptClockTime t = script_clock_now();
        script_log(join("rtcGetTime Hour = ", dec(t.hour), " : Minute = ", dec(t.minute),
                        " : Second = ", dec(t.second)));
        // One byte per field, hour highest: 13:05:09 gives 0x0D0509, or 853257.
        return t.hour * 65536 + t.minute * 256 + t.second;
    }
    case 657: { // RTCGETDATE
        ScriptClockTime t = script_clock_now();
        script_log(join("rtcGetDate Year = ", dec(t.year), " : Month = ", dec(t.month),
                        " : Date = ", dec(t.day)));
        // Packed like the time, with a two-digit year: 15 March 2024 gives 0x18030F, or 1573647.
        return (t.year % 100) * 65536 + t.month * 256 + t.day;
    }
    case 661:
        script_log("sysWakeUp");
        return 1;
    case 662:
        script_log("ioGetIOStatus");
        return 0;
    case 675:
        script_log("sysEnableSleep");
        return 1;
    case 676:
        script_log("sysDisableSleep");
        return 1;
    default:
        script_report_error(c, "Unsupported buildin function call %ld, please report this bug (2)",
                            long(id));
        return 0;
    }
}

// Takes an argument that call_builtin has already evaluated. The cases must match one_argument in
// the evaluator, which decides what is sent here.
int32_t script_builtin_onearg(ScriptRunContext* c, int id, int32_t a) {
    switch (id) {
    case 638: // MEMREADBYTE
        // An address out of range reads as 0 and raises no error. The word and dword cases compare
        // with a half and a quarter of the memory size because a counts units there.
        return a >= 0 && a < ScriptMemorySize ? script_memory[a] : 0;
    case 639: // MEMREADWORD
        return a >= 0 && a < ScriptMemorySize / 2 ? memory_word(a) : 0;
    case 640: // MEMREADDWORD
        return a >= 0 && a < ScriptMemorySize / 4 ? memory_dword(a) : 0;
    case 644: // UARTCOUNT
        // Computed unsigned so that the largest value wraps round instead of overflowing a signed
        // int.
        return int32_t(uint32_t(a) + 1);
    case 645: // UARTREAD
        return int32_t(uint32_t(a) * 2);
    case 650:
        script_log(join("sysGetFeedBack ID = 0x", hex(a, 2)));
        return 0;
    case 652:
        script_log(join("guiGetDeviceID Flag = 0x", hex(a, 2)));
        return 0;
    case 653:
        script_log(join("guiGetPageID Flag = 0x", hex(a, 2)));
        return 0;
    case 654:
        script_log(join("guiPageFlip Page_ID = 0x", hex(a, 2)));
        return 0;
    case 663:
        script_log(join("ledFlash Channel = 0x", hex(a, 2)));
        return 0;
    case 664:
        script_log("netReset");
        return 0;
    case 665:
        script_log(join("netClose ,Socket = ", dec(a)));
        return 0;
    case 671:
        script_log(join("sysSetBackLight ,Level = ", dec(a)));
        return 0;
    default:
        script_report_error(c, "Unsupported buildin function call %ld, please report this bug (2)",
                            long(id));
        return 0;
    }
}

// Starts with IP behind the '(' and reads its own arguments. The closing ')' is left for
// call_builtin to check.
int32_t script_builtin_multiarg(ScriptRunContext* c, int id) {
    int32_t a = 0, b = 0, d = 0;
    // The chain stops at the first failure, which has already set state, so the 0 returned is no
    // usable value.
    if (!read_argument(c, a) || !read_comma(c) || !read_argument(c, b))
        return 0;
    if (three_arguments(id) && (!read_comma(c) || !read_argument(c, d)))
        return 0;
    // The memory writes return the value written, and do so even when the address is out of range
    // and nothing is stored.
    int32_t result = b;
    switch (id) {
    case 641: // MEMWRITEBYTE
        if (a >= 0 && a < ScriptMemorySize)
            script_memory[a] = uint8_t(b);
        break;
    case 642: // MEMWRITEWORD
        if (a >= 0 && a < ScriptMemorySize / 2) {
            // Low byte first, matching memory_word: a = 5 and b = 0x1234 put 34 in byte 10 and 12
            // in byte 11.
            script_memory[2 * a] = uint8_t(b);
            script_memory[2 * a + 1] = uint8_t(b >> 8);
        }
        break;
    case 643: // MEMWRITEDWORD
        if (a >= 0 && a < ScriptMemorySize / 4) {
            for (int i = 0; i < 4; ++i)
                script_memory[4 * a + i] = uint8_t(uint32_t(b) >> (8 * i));
        }
        break;
    case 646: // UARTSENDBUF a port, b length, d address
        // The sum is taken in 64 bits so that a large address plus a large length cannot wrap and
        // pass the test. A refused range logs nothing and returns 0.
        if (d >= 0 && b >= 0 && int64_t(d) + b <= ScriptMemorySize) {
            script_log(join("uartSendBuf Com_", dec(a & 0xFF), ":", dump(script_memory + d, b)));
            result = b;
        } else {
            result = 0;
        }
        break;
    case 648:
        script_log(join("sysSetFeedBack ID = ", dec(a & 0xFF), " ,Data = ", dec(b & 0xFF)));
        result = 1;
        break;
    case 649:
        script_log(join("sysSoftButton ID = ", dec(a & 0xFFFF), " ,Type = ", dec(b & 0xFF)));
        result = 1;
        break;
    case 651:
        // Only the low three bits choose the relay, numbered from 1: a = 3 names Relay_4 and a = 8
        // names Relay_1 again.
        script_log(join("Relay_", hex((a & 7) + 1, 1), ((b & 1) ? " ,On" : " ,Off")));
        result = 1;
        break;
    case 656: // RTCSETTIME
        // A refused time is logged and returns 0 but does not stop the script. An accepted one is
        // logged too; the clock that RTCGETTIME reads is not changed.
        if (a <= 23 && b <= 59 && d <= 59) {
            script_log(
                join("rtcSetTime Hour = ", dec(a), " : Minute = ", dec(b), " : Second = ", dec(d)));
            result = 1;
        } else {
            script_log("rtcSetTime Data Error !");
            result = 0;
        }
        break;
    case 658: // RTCSETDATE a year (two digits), b month, d date
        if (a < 100 && b >= 1 && b <= 12 && d <= days_of_month(a, b)) {
            // The prefix supplies the missing zero for one-digit years: 7 gives 2007 and 24 gives
            // 2024.
            script_log(join(a > 9 ? "rtcSetDate Year = 20" : "rtcSetDate Year = 200", dec(a),
                            " : Month = ", dec(b), " : Date = ", dec(d)));
            result = 1;
        } else {
            script_log("rtcSetDate Data Error !");
            result = 0;
        }
        break;
    case 659: { // SYSFILEREAD a file, b length, d address
        uint32_t n = 0;
        // The unsigned view turns a negative address into a huge one, which fails here; the length
        // stays 0 and is still logged.
        if (uint32_t(d) <= 4095) {
            // n is cut to the file size, to the room up to address 4096 and to the bytes stored.
            // For d = 4090 that room is 6 bytes. A negative length becomes huge and is cut by the
            // same limits.
            n = uint32_t(b);
            n = n < ScriptFileSize ? n : ScriptFileSize;
            n = n < 4096u - uint32_t(d) ? n : 4096u - uint32_t(d);
            n = n < script_file_length ? n : script_file_length;
            std::memcpy(script_memory + d, script_file_buffer, n);
        }
        script_log(join("sysFileRead Length = ", dec(int32_t(n))));
        result = int32_t(n);
        break;
    }
    case 660: { // SYSFILEWRITE a file, b length, d address
        uint32_t n = 0;
        if (uint32_t(d) <= 4095) {
            n = uint32_t(b);
            n = n < ScriptFileSize ? n : ScriptFileSize;
            n = n < 4096u - uint32_t(d) ? n : 4096u - uint32_t(d);
            std::memcpy(script_file_buffer, script_memory + d, n);
            // Replaces the previous length, so a shorter write also shortens what later reads can
            // return.
            script_file_length = uint8_t(n);
        }
        script_log(join("sysFileWrite Length = ", dec(int32_t(n))));
        result = int32_t(n);
        break;
    }
    case 666: { // NETOPEN a type, b address, d port
        // The low byte is logged first: 0x04030201 prints as the numbers 1, 2, 3, 4.
        uint32_t ip = uint32_t(b);
        script_log(join("netOpen ,Socket Type = ", ((a & 1) ? "Udp" : "Tcp"),
                        " ,IP = ", dec(ip & 0xFF), ".", dec((ip >> 8) & 0xFF), ".",
                        dec((ip >> 16) & 0xFF), ".", dec(ip >> 24), " ,Port = ", dec(d)));
        result = 1;
        break;
    }
    case 667:
        script_log(
            join("netWrite ,Socket = ", dec(a), " ,Lenght = ", dec(b), " ,Address = ", hex(d, 4)));
        // Reports the full requested length as written.
        result = b;
        break;
    case 668:
        script_log(join("netRead ,Socket = ", dec(a), " ,Buffer Lenght = ", dec(b),
                        " ,Address = 0x", hex(d, 4)));
        result = 0;
        break;
    case 669:
        script_log(join("netGetCrc ,Buffer Lenght = ", dec(a), " ,Address = 0x", hex(b, 4)));
        result = 0;
        break;
    case 670:
        script_log(join("sysSetFontSize ,Size = ", dec(a), " ,Flag = ", dec(b)));
        result = 1;
        break;
    case 672:
        script_log(join("sysDelayButton ID = ", dec(a & 0xFFFF), " ,Type = ", dec(b & 0xFF),
                        " ,Delay = ", dec(d & 0xFFFF)));
        result = 1;
        break;
    case 673:
        script_log(
            join("nvRamRead ,Length = ", dec(a), " : Address = ", dec(b), " : Buffer = ", dec(d)));
        result = a;
        break;
    case 674:
        script_log(
            join("nvRamWrite ,Length = ", dec(a), " : Address = ", dec(b), " : Buffer = ", dec(d)));
        result = a;
        break;
    default:
        script_report_error(c, "Unsupported buildin function call %ld, please report this bug (10)",
                            long(id));
        return 0;
    }
    return result;
}

void script_print(ScriptRunContext* c) {
    Gathered g;
    // No leading numbers are wanted, so each expression becomes one byte of text.
    gather(c, g, 0);
    if (c->state != 0)
        return;
    // The first byte gathered is the port and the rest is the data. The items 1 and "AB" log
    // "Print Com_1: 41 42----AB"; an empty PRINT logs port 0 and no data.
    int port = g.length > 0 ? g.text[0] : 0;
    const uint8_t* data = g.length > 0 ? g.text + 1 : g.text;
    size_t count = g.length > 0 ? g.length - 1 : 0;
    script_log(join("Print Com_", dec(port), ":", dump(data, count)));
}

void script_guitext(ScriptRunContext* c) {
    Gathered g;
    gather(c, g, 6);
    if (c->state != 0)
        return;
    // Too few numbers, or a string among them, gives a log line and the script goes on; errors in
    // the code itself have already returned above.
    if (g.spoiled || g.count != 6) {
        script_log("guiText Error !");
        return;
    }
    script_log(join("guiText , X = ", dec(g.numbers[0]), " , Y = ", dec(g.numbers[1]),
                    " , Width = ", dec(g.numbers[2]), " , Height = ", dec(g.numbers[3]),
                    " , Color = ", dec(g.numbers[4]), " , Flag = ", hex(g.numbers[5], 4), " ,",
                    dump(g.text, g.length)));
}
