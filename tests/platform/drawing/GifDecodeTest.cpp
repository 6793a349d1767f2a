// The GIF decoder against Qt's GIF reader: hand-made files for each part of the format
// and of its breakage, and thousands of generated ones (random screens, frames,
// colour tables, LZW streams from the encoder below, cut and damaged), compared in
// status, size, pixel format and every pixel. Where Qt's reader is wrong the expected
// picture is built another way, and those cases say so.
#include "GifReference.h"
#include "gdiplus/GdiPlusObjects.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace gif_decode_test {
using namespace Gdiplus;
using namespace gif_reference;

namespace {

// ---------------------------------------------------------------------------------
// Writing GIF files

// Codes packed the way a decoder reads them: the code width grows as the decoder's
// table does, and a clear code starts it again.
class CodeWriter {
public:
    explicit CodeWriter(int lzwSize) : lzw_(lzwSize), clear_(1 << lzwSize) { Reset(); }
    int Clear() const { return clear_; }
    // The width the next code is written in.
    int Width() const { return size_; }
    int End() const { return clear_ + 1; }
    void Put(int code) {
        acc_ |= static_cast<uint64_t>(code) << bits_;
        bits_ += size_;
        while (bits_ >= 8) {
            out_.append(static_cast<char>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
        if (code == clear_) {
            Reset();
            return;
        }
        if (code == clear_ + 1)
            return;
        if (first_) {
            first_ = false;
            return;
        }
        if (max_ < 4096) {
            ++max_;
            if (max_ >= maxSize_ && maxSize_ < 4096) {
                maxSize_ *= 2;
                ++size_;
            }
        }
    }
    QByteArray Finish() {
        if (bits_ > 0)
            out_.append(static_cast<char>(acc_ & 0xFF));
        bits_ = 0;
        acc_ = 0;
        return out_;
    }

private:
    void Reset() {
        size_ = lzw_ + 1;
        maxSize_ = 2 * clear_;
        max_ = clear_ + 2;
        first_ = true;
    }
    int lzw_, clear_;
    int size_ = 0, maxSize_ = 0, max_ = 0;
    bool first_ = true;
    uint64_t acc_ = 0;
    int bits_ = 0;
    QByteArray out_;
};

struct LzwOptions {
    bool clearFirst = true;
    int clearEvery = 0;        // a clear code after every n codes (0: never)
    bool clearWhenFull = true; // else the full table is kept and codes stay 12 bits
    bool endCode = true;
};

// An LZW stream of the indices (each below 1 << lzwSize).
QByteArray Lzw(const std::vector<int>& indices, int lzwSize, const LzwOptions& o = {}) {
    CodeWriter w(lzwSize);
    const int clear = w.Clear();
    std::map<std::pair<int, int>, int> dict;
    int next = clear + 2;
    int emitted = 0;
    if (o.clearFirst)
        w.Put(clear);
    auto restart = [&] {
        w.Put(clear);
        dict.clear();
        next = clear + 2;
    };
    int cur = -1;
    for (int k : indices) {
        if (cur < 0) {
            cur = k;
            continue;
        }
        // With code sizes below 2 the newest codes can be wider than the codes read
        // next; such a code is not used.
        auto it = dict.find({cur, k});
        if (it != dict.end() && it->second < (1 << w.Width())) {
            cur = it->second;
            continue;
        }
        w.Put(cur);
        ++emitted;
        if (next < 4096)
            dict[{cur, k}] = next++;
        else if (o.clearWhenFull && lzwSize < 12)
            restart();
        if (o.clearEvery > 0 && emitted % o.clearEvery == 0)
            restart();
        cur = k;
    }
    if (cur >= 0)
        w.Put(cur);
    if (o.endCode)
        w.Put(clear + 1);
    return w.Finish();
}

// Raw codes, for streams no encoder makes.
QByteArray Codes(int lzwSize, const std::vector<int>& codes) {
    CodeWriter w(lzwSize);
    for (int c : codes)
        w.Put(c);
    return w.Finish();
}

void Le16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

QByteArray Gce(bool transparent, int index, int blockSize = 4, int disposal = 0) {
    QByteArray b("\x21\xF9", 2);
    b.append(static_cast<char>(blockSize));
    const char fields[] = {static_cast<char>((transparent ? 0x01 : 0x00) | disposal << 2), 10, 0,
                           static_cast<char>(index)};
    for (int i = 0; i < blockSize; ++i)
        b.append(i < 4 ? fields[i] : '\x55');
    b.append('\0');
    return b;
}

// An extension of the label with one first block and further sub-blocks.
QByteArray Extension(int label, const QByteArray& first, const std::vector<QByteArray>& more = {}) {
    QByteArray b("\x21", 1);
    b.append(static_cast<char>(label));
    b.append(static_cast<char>(first.size()));
    b.append(first);
    for (const QByteArray& m : more) {
        b.append(static_cast<char>(m.size()));
        b.append(m);
    }
    b.append('\0');
    return b;
}

QByteArray Netscape(int loops) {
    QByteArray loop("\x01", 1);
    Le16(loop, loops);
    return Extension(0xFF, "NETSCAPE2.0", {loop});
}

struct Gif {
    QByteArray version = "GIF89a";
    int screenWidth = 4, screenHeight = 3;
    std::vector<QRgb> global; // written as a table of 2 << globalBits entries
    int globalBits = -1;      // -1: no global table
    int background = 0;
    QByteArray beforeFrame; // extensions
    int left = 0, top = 0, width = 4, height = 3;
    std::vector<QRgb> local;
    int localBits = -1;
    bool interlaced = false;
    int lzwSize = 2;
    QByteArray data;
    int blockSize = 255;
    bool terminator = true;
    bool trailer = true;

    QByteArray Bytes() const {
        QByteArray b = version;
        Le16(b, screenWidth);
        Le16(b, screenHeight);
        b.append(static_cast<char>(globalBits >= 0 ? 0x80 | globalBits : 0));
        b.append(static_cast<char>(background));
        b.append('\0');
        Table(b, global, globalBits);
        b.append(beforeFrame);
        b.append(',');
        Le16(b, left);
        Le16(b, top);
        Le16(b, width);
        Le16(b, height);
        b.append(
            static_cast<char>((localBits >= 0 ? 0x80 | localBits : 0) | (interlaced ? 0x40 : 0)));
        Table(b, local, localBits);
        b.append(static_cast<char>(lzwSize));
        for (qsizetype at = 0; at < data.size(); at += blockSize) {
            const qsizetype n = std::min<qsizetype>(blockSize, data.size() - at);
            b.append(static_cast<char>(n));
            b.append(data.mid(at, n));
        }
        if (terminator)
            b.append('\0');
        if (trailer)
            b.append(';');
        return b;
    }

    static void Table(QByteArray& b, const std::vector<QRgb>& colours, int bits) {
        if (bits < 0)
            return;
        for (int i = 0; i < (2 << bits); ++i) {
            const QRgb c =
                i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
            b.append(static_cast<char>(qRed(c)));
            b.append(static_cast<char>(qGreen(c)));
            b.append(static_cast<char>(qBlue(c)));
        }
    }
};

// The rows of an interlaced frame in the order its passes store them.
std::vector<int> PassOrder(int height) {
    std::vector<int> rows;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int r = starts[p]; r < height; r += steps[p])
            rows.push_back(r);
    return rows;
}

// The index stream of a picture given row by row.
std::vector<int> Stream(const std::vector<std::vector<int>>& rows, bool interlaced) {
    std::vector<int> out;
    const int h = static_cast<int>(rows.size());
    std::vector<int> order(static_cast<size_t>(h));
    for (int i = 0; i < h; ++i)
        order[static_cast<size_t>(i)] = i;
    if (interlaced)
        order = PassOrder(h);
    for (int r : order)
        out.insert(out.end(), rows[static_cast<size_t>(r)].begin(),
                   rows[static_cast<size_t>(r)].end());
    return out;
}

// ---------------------------------------------------------------------------------
// Decoding both ways

Decoded Ours(const QByteArray& gif) {
    Decoded d;
    d.status = DecodeGif(gif, d.image);
    return d;
}

::testing::AssertionResult Same(const Decoded& ours, const Decoded& expected,
                                bool comparePixels = true) {
    const std::string difference = Difference(ours, expected, comparePixels);
    if (difference.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

// The same picture through Qt with the frame stored row by row: the expected result of
// an interlaced frame Qt places wrongly.
Decoded QtDeinterlaced(Gif gif, const std::vector<std::vector<int>>& rows,
                       const LzwOptions& o = {}) {
    gif.interlaced = false;
    gif.data = Lzw(Stream(rows, false), gif.lzwSize, o);
    return QtReader(gif.Bytes());
}

std::vector<QRgb> Palette(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<QRgb> p;
    for (int i = 0; i < count; ++i)
        p.push_back(rng() | 0xFF000000u);
    return p;
}

std::vector<std::vector<int>> Picture(int w, int h, int colours, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<int>> rows(static_cast<size_t>(h));
    for (auto& row : rows)
        for (int x = 0; x < w; ++x)
            row.push_back(static_cast<int>(rng() % static_cast<uint32_t>(colours)));
    return rows;
}

// A picture in a few colours, with runs that make long LZW strings.
std::vector<std::vector<int>> Bands(int w, int h, int colours) {
    std::vector<std::vector<int>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[static_cast<size_t>(y)].push_back(((x / 3) + (y / 2)) % colours);
    return rows;
}

Gif Simple(int w, int h, int bits = 1, uint32_t seed = 1) {
    Gif g;
    g.screenWidth = g.width = w;
    g.screenHeight = g.height = h;
    g.globalBits = bits;
    g.global = Palette(2 << bits, seed);
    g.lzwSize = std::max(2, bits + 1);
    return g;
}

void Place(Gif& g, int left, int top, int width, int height) {
    g.left = left;
    g.top = top;
    g.width = width;
    g.height = height;
}

// ---------------------------------------------------------------------------------
// Hand-made files compared with Qt's reader

struct Case {
    std::string name;
    QByteArray bytes;
};

std::vector<Case> HandMadeCases() {
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const Gif& g) { cases.push_back({name, g.Bytes()}); };

    {
        Gif g = Simple(5, 4);
        g.data = Lzw(Stream(Picture(5, 4, 4, 1), false), 2);
        add("plain 89a", g);
        g.version = "GIF87a";
        add("plain 87a", g);
    }
    {
        // A local table that replaces the global one, then one without a global table.
        Gif g = Simple(6, 3);
        g.localBits = 2;
        g.local = Palette(8, 7);
        g.lzwSize = 3;
        g.data = Lzw(Stream(Picture(6, 3, 8, 2), false), 3);
        add("local table over global", g);
        g.globalBits = -1;
        add("local table only", g);
    }
    {
        // No table at all: indices up to the table size are black, beyond it white.
        Gif g = Simple(9, 2);
        g.globalBits = -1;
        g.global.clear();
        g.lzwSize = 3;
        std::vector<int> idx = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 3, 2};
        g.data = Lzw(idx, 3);
        add("no colour table", g);
    }
    {
        // Indices past a two-entry table: its size and beyond.
        Gif g = Simple(8, 1, 0);
        g.lzwSize = 3;
        g.data = Lzw({0, 1, 2, 3, 4, 5, 6, 7}, 3);
        add("indices past the table", g);
        g.beforeFrame = Gce(true, 1);
        add("indices past the table, transparent 1", g);
        g.beforeFrame = Gce(true, 5);
        add("transparent index past the table", g);
    }
    {
        Gif g = Simple(7, 5, 2);
        g.data = Lzw(Stream(Picture(7, 5, 8, 3), false), 3);
        g.lzwSize = 3;
        g.beforeFrame = Gce(true, 3);
        add("transparent colour", g);
        g.beforeFrame = Gce(false, 3);
        add("control block without transparency", g);
        g.beforeFrame = Gce(true, 3) + Gce(false, 3);
        add("second control block clears transparency", g);
        // Short and long control blocks: the fields they leave out are what earlier
        // blocks left there.
        for (int size : {0, 1, 2, 3, 5, 9}) {
            g.beforeFrame = Gce(true, 3, size);
            add("control block of " + std::to_string(size) + " bytes", g);
        }
        g.beforeFrame = Extension(0xFE, "a comment", {"and more"}) + Netscape(0) +
                        Extension(0x01, QByteArray(12, '\0'), {"text"}) +
                        Extension(0xFF, "XMP DataXMP", {QByteArray(200, 'x'), "y"}) +
                        Extension(0x42, "unknown") + Gce(true, 2);
        add("extensions to skip", g);
        g.beforeFrame = Extension(0xFF, "NETSC") + Gce(true, 2);
        add("short application block", g);
        g.beforeFrame = Extension(0xFF, "NETSCAPE2.0") + Gce(true, 2);
        add("looping block missing", g);
        g.beforeFrame = Extension(0xFF, "") + Gce(true, 2);
        add("empty application block", g);
    }
    {
        // Frames smaller than the screen: the rest takes the background or, with a
        // transparent colour, that colour.
        Gif g = Simple(10, 8, 2, 5);
        Place(g, 3, 2, 4, 3);
        g.background = 6;
        g.lzwSize = 3;
        g.data = Lzw(Stream(Picture(4, 3, 8, 4), false), 3);
        add("offset frame, background", g);
        g.background = 9;
        add("offset frame, background past the table", g);
        g.beforeFrame = Gce(true, 5);
        add("offset frame, transparent", g);
        g.beforeFrame.clear();
        g.globalBits = -1;
        g.localBits = 2;
        g.local = Palette(8, 11);
        add("offset frame with local table, no background", g);
        g.globalBits = 2;
        g.left = g.top = 0;
        g.width = 9;
        g.height = 8;
        g.data = Lzw(Stream(Picture(9, 8, 8, 4), false), 3);
        add("narrower frame with local table", g);
    }
    {
        // Frames reaching past the screen, lying outside it, of no width or height.
        Gif g = Simple(6, 5, 1);
        Place(g, 3, 2, 5, 6);
        g.data = Lzw(Stream(Picture(5, 6, 4, 5), false), 2);
        add("frame past right and bottom", g);
        g.left = 7;
        add("frame right of the screen", g);
        g.left = 0;
        g.top = 5;
        add("frame below the screen", g);
        g.left = 2;
        g.top = 1;
        g.width = 0;
        g.data = Lzw({1, 2, 3, 1, 2, 3}, 2);
        add("frame of no width", g);
        g.left = 0;
        add("frame of no width at the left edge", g);
        g.width = 3;
        g.height = 0;
        add("frame of no height", g);
        g.top = 0;
        g.interlaced = true;
        add("interlaced frame of no height", g);
    }
    {
        // Frames without pixels under a control block that asks for the screen to be
        // restored afterwards: Qt's reader gives no picture when one side is empty.
        Gif g = Simple(6, 5, 1);
        g.beforeFrame = Gce(false, 0, 4, 3);
        g.data = Lzw({1, 2}, 2);
        for (const auto& [l, t, w, h] :
             {std::tuple{2, 1, 0, 3}, std::tuple{0, 1, 0, 3}, std::tuple{2, 1, 3, 0},
              std::tuple{2, 6, 3, 0}, std::tuple{7, 6, 0, 0}, std::tuple{2, 1, 3, 2}}) {
            Place(g, l, t, w, h);
            add("restoring control block, frame " + std::to_string(w) + "x" + std::to_string(h) +
                    " at " + std::to_string(l) + "," + std::to_string(t),
                g);
        }
    }
    {
        // The size Qt's reader reports counts a screen side more than ten times the
        // frame's and over 2000 pixels as unset; a frame of no height or far to the
        // right on such a screen is refused.
        Gif g = Simple(3000, 5, 1);
        g.width = 299;
        g.height = 5;
        g.data = Lzw({1, 2, 3}, 2);
        add("wide screen, narrow frame", g);
        g.left = 40000;
        add("wide screen, frame far right", g);
        g.left = 0;
        g.screenWidth = 30;
        g.width = 3;
        g.screenHeight = 3000;
        g.height = 0;
        add("tall screen, frame of no height", g);
    }
    {
        // A screen side of 0 takes the frame's extent.
        Gif g = Simple(0, 0, 1);
        Place(g, 2, 1, 3, 4);
        g.data = Lzw(Stream(Picture(3, 4, 4, 6), false), 2);
        add("screen of 0 x 0", g);
        g.screenWidth = 9;
        add("screen of 9 x 0", g);
    }
    {
        // Interlaced frames of every height up to 18 rows where Qt places them right.
        for (int h : {1, 2, 5, 6, 7, 8, 9, 12, 17, 18}) {
            Gif g = Simple(3, h, 1, 9);
            g.interlaced = true;
            g.data = Lzw(Stream(Picture(3, h, 4, 10 + h), true), 2);
            add("interlaced " + std::to_string(h) + " rows", g);
        }
        // Cut short: pass rows repeat below themselves until later passes come;
        // with a transparent colour they do not.
        Gif g = Simple(4, 21, 1, 9);
        g.interlaced = true;
        const std::vector<int> stream = Stream(Picture(4, 21, 4, 30), true);
        for (int n : {4, 10, 14, 30, 43, 60}) {
            g.data = Lzw(std::vector<int>(stream.begin(), stream.begin() + n), 2);
            g.beforeFrame.clear();
            add("interlaced, " + std::to_string(n) + " pixels", g);
            g.beforeFrame = Gce(true, 0);
            add("interlaced, transparent, " + std::to_string(n) + " pixels", g);
        }
        g.beforeFrame.clear();
        g.left = 1;
        g.top = 2;
        g.screenWidth = 7;
        g.screenHeight = 30;
        g.data = Lzw(std::vector<int>(stream.begin(), stream.begin() + 37), 2);
        add("interlaced offset frame, cut short", g);
    }
    {
        // LZW: code widths up to 12 bits, a full table kept or cleared, clear codes
        // anywhere, the end code early, late or missing.
        Gif g = Simple(150, 90, 7, 12);
        g.lzwSize = 8;
        const std::vector<int> noise = Stream(Picture(150, 90, 256, 13), false);
        g.data = Lzw(noise, 8);
        add("12-bit codes, table cleared when full", g);
        LzwOptions keep;
        keep.clearWhenFull = false;
        g.data = Lzw(noise, 8, keep);
        add("12-bit codes, full table kept", g);
        LzwOptions often;
        often.clearEvery = 7;
        often.clearFirst = false;
        g.data = Lzw(noise, 8, often);
        add("clear codes every 7 codes, none first", g);
        const std::vector<int> bands = Stream(Bands(150, 90, 5), false);
        g.data = Lzw(bands, 8, keep);
        add("long strings", g);
        LzwOptions noEnd;
        noEnd.endCode = false;
        g.data = Lzw(bands, 8, noEnd);
        add("no end code", g);
        g.data = Lzw(std::vector<int>(bands.begin(), bands.begin() + 5000), 8);
        add("end code early", g);
        std::vector<int> more = bands;
        more.insert(more.end(), bands.begin(), bands.begin() + 700);
        g.data = Lzw(more, 8);
        add("data past the frame", g);
        g.screenHeight = 100;
        add("data past the frame, on the screen", g);
        g.interlaced = true;
        add("interlaced data past the frame, on the screen", g);
    }
    {
        // Code sizes 0, 1 and 12; 13 is refused.
        for (int lzw : {0, 1, 12, 13}) {
            Gif g = Simple(5, 3, 0, 14);
            g.lzwSize = lzw;
            std::vector<int> idx;
            for (int i = 0; i < 15; ++i)
                idx.push_back(lzw == 0 ? 0 : (i * 7 / 3) % 2);
            g.data = Lzw(idx, std::min(lzw, 12));
            add("code size " + std::to_string(lzw), g);
        }
    }
    {
        // Codes the table cannot give: the string before with its first pixel for the
        // next code, anything beyond that breaks the frame; first codes beyond the table
        // draw their low eight bits.
        Gif g = Simple(6, 2, 1, 15);
        g.lzwSize = 2;
        g.data = Codes(2, {4, 1, 6, 2, 5});
        add("next code used at once", g);
        g.data = Codes(2, {4, 1, 2, 0, 3, 7, 9, 1, 5});
        add("code beyond the table", g);
        g.data = Codes(2, {4, 1, 2, 0, 3, 1, 2, 3, 7, 2, 1, 4, 6, 7, 1, 0, 5});
        add("code beyond the table after several", g);
        g.data = Codes(2, {4, 7, 1, 2, 3, 0, 5});
        add("first code beyond the table", g);
        g.data = Codes(2, {4, 4, 4, 1, 4, 2, 4, 3, 5});
        add("clear codes in a row", g);
        g.data = Codes(2, {1, 2, 3, 6, 7, 5});
        add("no clear code first", g);
        g.data = Codes(2, {4, 1, 5, 2, 2, 2, 2});
        add("codes after the end code", g);
        g.data = Codes(8, {256, 300, 1, 2, 259, 258, 257});
        g.lzwSize = 8;
        add("first code past the colours", g);
    }
    {
        // Files that end early, in each part.
        Gif g = Simple(8, 6, 1, 16);
        g.beforeFrame = Gce(true, 1) + Extension(0xFE, "comment");
        g.localBits = 1;
        g.local = Palette(4, 17);
        g.data = Lzw(Stream(Picture(8, 6, 4, 18), false), 2);
        const QByteArray whole = g.Bytes();
        for (qsizetype n = 0; n < whole.size(); ++n)
            cases.push_back({"cut after " + std::to_string(n) + " bytes", whole.left(n)});
        g.blockSize = 5;
        g.terminator = false;
        g.trailer = false;
        QByteArray overlong = g.Bytes();
        overlong[overlong.size() - 2] = '\x60';
        cases.push_back({"sub-block longer than the file", overlong});
    }
    {
        // No frame: a trailer, an unknown block, nothing.
        Gif g = Simple(3, 3);
        g.data = Lzw(Stream(Picture(3, 3, 4, 19), false), 2);
        QByteArray b = g.Bytes();
        const qsizetype frame = b.indexOf(',', 13);
        cases.push_back({"trailer before the frame", b.left(frame) + ";" + b.mid(frame)});
        cases.push_back({"unknown block before the frame", b.left(frame) + "\x07" + b.mid(frame)});
        cases.push_back({"header only", b.left(13)});
    }
    return cases;
}

TEST(GifDecode, ScreenFromAFrameBeyondTheLimits) {
    // A screen of 0 x 13056 whose first frame is 10245 pixels wide: refused as too large,
    // where Qt's reader fails to make the picture.
    const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x00, 0x00, 0x00, 0x33,
                                   0x81, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x09, 0x00,
                                   0xFF, 0x00, 0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                   0x05, 0x28, 0xC4, 0x00, 0x02, 0x0C, 0x04, 0x43, 0x71, 0x04,
                                   0x43, 0x71, 0x04, 0x43, 0x71, 0x04, 0x43, 0x21, 0x00, 0x3B};
    const QByteArray gif(reinterpret_cast<const char*>(bytes), sizeof bytes);
    EXPECT_EQ(Ours(gif).status, OutOfMemory);
    EXPECT_EQ(QtReader(gif).status, GenericError);
    EXPECT_EQ(DifferenceFromQt(gif), "");
}

TEST(GifDecode, HandMadeFilesAsQtReadsThem) {
    for (const Case& c : HandMadeCases())
        EXPECT_TRUE(Same(Ours(c.bytes), QtReader(c.bytes))) << c.name;
}

// ---------------------------------------------------------------------------------
// Where Qt's reader is wrong

TEST(GifDecode, InterlacedFramesOfThreeAndFourRows) {
    // Qt's reader draws the second pass's row twice and leaves a row out.
    for (int h : {3, 4}) {
        Gif g = Simple(5, h, 1, 20);
        g.interlaced = true;
        const auto rows = Picture(5, h, 4, 21);
        g.data = Lzw(Stream(rows, true), 2);
        EXPECT_TRUE(Same(Ours(g.Bytes()), QtDeinterlaced(g, rows))) << h;
        EXPECT_FALSE(Same(QtReader(g.Bytes()), QtDeinterlaced(g, rows))) << h;
    }
}

TEST(GifDecode, InterlacedFramePastTheScreenBottom) {
    // The passes go by the frame's rows; those below the screen are left out.
    for (int screen : {5, 9, 14}) {
        Gif g = Simple(4, 16, 1, 22);
        g.screenHeight = screen;
        g.top = 1;
        g.interlaced = true;
        const auto rows = Picture(4, 16, 4, 23);
        g.data = Lzw(Stream(rows, true), 2);
        EXPECT_TRUE(Same(Ours(g.Bytes()), QtDeinterlaced(g, rows))) << screen;
    }
}

TEST(GifDecode, AroundAFrameWithItsOwnTable) {
    // The background colour is the global table's, the transparent colour the frame's
    // table's (with alpha 0); inside the frame everything is as Qt reads it.
    struct Fill {
        const char* name;
        int globalBits;
        int transparent; // -1: none
        int background;
        QRgb expect;
    };
    const std::vector<QRgb> global = Palette(8, 24), local = Palette(4, 25);
    const Fill fills[] = {
        {"background", 2, -1, 6, global[6] | 0xFF000000u},
        {"background past the global table", 2, -1, 9, 0xFFFFFFFFu},
        {"transparent", 2, 3, 6, local[3] & 0x00FFFFFFu},
        {"transparent without a global table", -1, 2, 0, local[2] & 0x00FFFFFFu},
        {"transparent past the frame's table", 2, 7, 6, 0x00FFFFFFu},
    };
    for (const Fill& f : fills) {
        Gif g = Simple(9, 7, 2, 24);
        g.globalBits = f.globalBits;
        g.global = global;
        g.background = f.background;
        g.localBits = 1;
        g.local = local;
        if (f.transparent >= 0)
            g.beforeFrame = Gce(true, f.transparent);
        Place(g, 2, 3, 5, 3);
        g.lzwSize = 2;
        g.data = Lzw(Stream(Picture(5, 3, 4, 26), false), 2);
        const QByteArray bytes = g.Bytes();
        Decoded ours = Ours(bytes);
        const Decoded qt = QtReader(bytes);
        ASSERT_EQ(ours.status, Ok) << f.name;
        ASSERT_EQ(qt.status, Ok) << f.name;
        Decoded expected = qt;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                if (x < 2 || x >= 7 || y < 3 || y >= 6)
                    expected.image.setPixel(x, y, f.expect);
        EXPECT_TRUE(Same(ours, expected)) << f.name;
    }
}

TEST(GifDecode, BrokenDataKeepsWhatCameBefore) {
    // A frame of more than 4 KB of data that breaks early: Qt's reader gives up
    // because more of the file follows; the decoder keeps the rows decoded, as it does
    // (and Qt does) when the break comes near the end.
    Gif g = Simple(200, 150, 7, 27);
    g.lzwSize = 8;
    const std::vector<int> noise = Stream(Picture(200, 150, 256, 28), false);
    QByteArray data = Lzw(noise, 8);
    ASSERT_GT(data.size(), 8192);
    // A code far beyond the table a little way in.
    data[600] = static_cast<char>(0xFF);
    data[601] = static_cast<char>(0xFF);
    g.data = data;
    const QByteArray bytes = g.Bytes();
    const Decoded ours = Ours(bytes);
    ASSERT_EQ(ours.status, Ok);
    EXPECT_EQ(QtReader(bytes, false).status, GenericError);
    EXPECT_TRUE(Same(ours, QtReader(bytes)));
    // Rows after the break are black.
    EXPECT_EQ(Shown(ours.image, 10, 140), 0xFF000000u);
    EXPECT_NE(Shown(ours.image, 10, 0), Shown(ours.image, 11, 0));
}

TEST(GifDecode, BreakInTheFirstDataByteIsNoPicture) {
    Gif g = Simple(6, 2, 1, 29);
    g.data = Codes(2, {7, 6, 1, 1, 1, 1});
    const Decoded ours = Ours(g.Bytes());
    EXPECT_EQ(ours.status, GenericError);
    EXPECT_TRUE(Same(ours, QtReader(g.Bytes())));
}

// ---------------------------------------------------------------------------------
// Generated files

struct Generated {
    Gif gif;
    std::vector<std::vector<int>> rows; // the frame's indices, row by row
    LzwOptions lzw;
    bool exact = true; // the stream holds the frame's pixels, no more, no fewer
};

Generated Generate(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    Generated gen;
    Gif& g = gen.gif;
    g.version = chance(20) ? "GIF87a" : "GIF89a";
    g.screenWidth = 1 + pick(40);
    g.screenHeight = 1 + pick(30);
    if (chance(60)) {
        g.width = g.screenWidth;
        g.height = g.screenHeight;
    } else {
        g.left = pick(g.screenWidth + 3);
        g.top = pick(g.screenHeight + 3);
        g.width = pick(g.screenWidth + 6);
        g.height = pick(g.screenHeight + 6);
    }
    if (chance(8))
        g.screenWidth = 0;
    if (chance(8))
        g.screenHeight = 0;
    const int tables = pick(4); // global, local, both, none
    const int bits = pick(8);
    if (tables == 0 || tables == 2) {
        g.globalBits = bits;
        g.global = Palette(2 << bits, rng());
        g.background = pick(256);
    }
    if (tables == 1 || tables == 2) {
        g.localBits = chance(50) ? bits : pick(8);
        g.local = Palette(2 << g.localBits, rng());
    }
    g.lzwSize = chance(85) ? std::max(2, bits + 1) : pick(13);
    if (chance(2))
        g.lzwSize = 13 + pick(3);
    g.interlaced = chance(30);
    int transparent = -1;
    if (chance(40))
        transparent = pick(chance(80) ? (2 << bits) : 256);
    const Layout l{g.screenWidth == 0 ? g.left + g.width : g.screenWidth,
                   g.screenHeight == 0 ? g.top + g.height : g.screenHeight,
                   g.left,
                   g.top,
                   g.width,
                   g.height,
                   g.localBits >= 0,
                   g.interlaced};
    // Qt fills around such a frame from memory it never wrote; without a colour to
    // fill with it leaves black.
    if (QtFillUnread(l)) {
        g.globalBits = -1;
        transparent = -1;
    }
    // Extensions to skip; control blocks of odd lengths, and other blocks before them,
    // leave fields that set a transparent colour of their own.
    QByteArray extensions[] = {Extension(0xFE, "c"), Netscape(pick(3)),
                               Extension(pick(256), QByteArray(pick(20), 'e')),
                               Gce(false, 0, pick(8))};
    const int kinds = QtFillUnread(l) ? 1 : 4;
    for (int i = 0; i < pick(3); ++i)
        g.beforeFrame += extensions[pick(kinds)];
    if (transparent >= 0)
        g.beforeFrame += Gce(true, transparent);
    if (chance(20))
        g.beforeFrame += extensions[pick(std::min(kinds, 3))];

    // The frame's indices: mostly within the table, some past it.
    const int lzw = std::min(g.lzwSize, 12);
    const int roots = std::min(1 << lzw, 256);
    const int colours = std::min(roots, chance(80) ? (2 << bits) : roots);
    const int style = pick(3);
    gen.rows.assign(static_cast<size_t>(g.height), {});
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int v = style == 0 ? pick(colours)
                               : (style == 1 ? ((x / 4 + y) % colours) : (x * y / 5) % colours);
            gen.rows[static_cast<size_t>(y)].push_back(v);
        }
    std::vector<int> stream = Stream(gen.rows, g.interlaced);
    if (chance(10)) {
        stream.resize(static_cast<size_t>(pick(static_cast<int>(stream.size()) + 1)));
        gen.exact = false;
    } else if (chance(10)) {
        for (int i = 0, n = 1 + pick(3 * std::max(g.width, 1)); i < n; ++i)
            stream.push_back(pick(colours));
        gen.exact = false;
    }
    LzwOptions& o = gen.lzw;
    o.clearFirst = chance(80);
    o.clearEvery = chance(20) ? 1 + pick(40) : 0;
    o.clearWhenFull = chance(70);
    o.endCode = chance(80);
    g.data = Lzw(stream, lzw, o);
    g.blockSize = chance(70) ? 255 : 1 + pick(255);
    g.terminator = chance(90);
    g.trailer = chance(80);
    return gen;
}

// Cut the file, change a few of its bytes after the signature, or both.
QByteArray Damage(QByteArray b, std::mt19937& rng) {
    auto pick = [&](qsizetype n) {
        return static_cast<qsizetype>(rng() % static_cast<uint32_t>(std::max<qsizetype>(n, 1)));
    };
    const int kind = static_cast<int>(rng() % 3);
    if (kind != 1 && b.size() > 6)
        b.truncate(6 + pick(b.size() - 6));
    if (kind != 0 && b.size() > 6)
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i)
            b[6 + pick(b.size() - 6)] = static_cast<char>(rng());
    return b;
}

TEST(GifDecode, GeneratedFilesAsQtReadsThem) {
    std::mt19937 rng(20240501);
    int compared = 0, damaged = 0, deinterlaced = 0, pixelsSkipped = 0;
    for (int i = 0; i < 4000; ++i) {
        const Generated gen = Generate(rng);
        const bool damage = rng() % 100 < 40;
        const QByteArray bytes = damage ? Damage(gen.gif.Bytes(), rng) : gen.gif.Bytes();
        const Decoded ours = Ours(bytes);
        const std::optional<Layout> layout = FirstFrame(bytes);
        const bool qtWrong = layout && QtInterlaceWrong(*layout);
        if (!damage && qtWrong && gen.exact && gen.lzw.endCode && gen.gif.lzwSize <= 12) {
            ++deinterlaced;
            EXPECT_TRUE(Same(ours, QtDeinterlaced(gen.gif, gen.rows, gen.lzw))) << "case " << i;
            continue;
        }
        // Damaged files that fall into Qt's faults are compared in all but the pixels.
        const bool skip = qtWrong || (damage && layout && QtFillUnread(*layout));
        pixelsSkipped += skip ? 1 : 0;
        damaged += damage ? 1 : 0;
        ++compared;
        EXPECT_TRUE(Same(ours, QtReader(bytes), !skip))
            << "case " << i << (damage ? " (damaged)" : "");
    }
    RecordProperty("compared", compared);
    RecordProperty("damaged", damaged);
    RecordProperty("deinterlaced", deinterlaced);
    RecordProperty("pixels_skipped", pixelsSkipped);
    EXPECT_GT(deinterlaced, 20);
    EXPECT_LT(pixelsSkipped, compared / 5);
}

// ---------------------------------------------------------------------------------
// Through the picture layer

TEST(GifDecode, FileThroughTheLayer) {
    Gif g = Simple(11, 7, 2, 31);
    g.beforeFrame = Gce(true, 4);
    g.left = 1;
    g.width = 9;
    g.data = Lzw(Stream(Picture(9, 7, 8, 32), false), 3);
    g.lzwSize = 3;
    QTemporaryDir dir;
    const QString path = dir.filePath("p.gif");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(g.Bytes());
    f.close();
    const std::u16string wide = path.toStdU16String();
    GpBitmap* b = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(wide.c_str(), &b), Ok);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(b, &format);
    EXPECT_EQ(format, PixelFormat8bppIndexed);
    GUID raw{};
    GdipGetImageRawFormat(b, &raw);
    EXPECT_TRUE(IsEqualGUID(raw, ImageFormatGIF));
    const Decoded qt = QtReader(g.Bytes());
    ASSERT_EQ(qt.status, Ok);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x) {
            ARGB c = 0;
            ASSERT_EQ(GdipBitmapGetPixel(b, x, y, &c), Ok);
            EXPECT_EQ(c, Shown(qt.image, x, y)) << x << "," << y;
        }
    GdipDisposeImage(b);
}

} // namespace
} // namespace gif_decode_test
