// Points, sizes and rectangles of the class library. A rectangle's right and bottom
// lie just outside it: its width is Right - Left.
#pragma once

struct TPoint {
    int x = 0;
    int y = 0;
    TPoint() = default;
    TPoint(int ax, int ay) : x(ax), y(ay) {}
    friend bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
};

struct TSize {
    int cx = 0;
    int cy = 0;
    TSize() = default;
    TSize(int w, int h) : cx(w), cy(h) {}
    friend bool operator==(const TSize& a, const TSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    TRect() = default;
    TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect& a, const TRect& b) {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
};

inline TPoint Point(int x, int y) {
    return TPoint(x, y);
}
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect(left, top, right, bottom);
}
