// Exact pixel work under the canvas and the GDI+ layer: the pixel sets of GDI's
// figures, one-pixel lines, copies with colour keys, nearest-neighbour scaling and
// alpha blending. Surfaces are QImage::Format_RGB32 or Format_ARGB32 (not
// premultiplied), so every written pixel has exactly the colour asked for.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace vcl::raster {

// A picture of the size in a 32-bit format (Format_RGB32 or Format_ARGB32) whose
// pixels are left as they come, for callers that write every one of them. Large
// pictures get memory of their own in huge pages where the system has them, so that
// their first writes cost few page faults. Null when the memory cannot be had.
QImage UnclearedImage(int width, int height, QImage::Format format);

// A set of pixels inside a bounding box (page coordinates).
class Mask {
public:
    Mask() = default;
    Mask(const QRect& box);

    const QRect& Box() const { return box_; }
    bool IsEmpty() const;
    bool Get(int x, int y) const {
        const int64_t i = Index(x, y);
        return i >= 0 && bits_[static_cast<size_t>(i)] != 0;
    }
    void Set(int x, int y, bool on = true) {
        const int64_t i = Index(x, y);
        if (i >= 0)
            bits_[static_cast<size_t>(i)] = on ? 1 : 0;
    }
    // The cells of row y of the box, one byte (0 or 1) per pixel from Box().left().
    const uint8_t* Row(int y) const {
        return bits_.data() + static_cast<size_t>(y - box_.top()) * box_.width();
    }
    uint8_t* Row(int y) {
        return bits_.data() + static_cast<size_t>(y - box_.top()) * box_.width();
    }
    // Every pixel of the box in or out of the set.
    void Fill(bool on);
    // The pixels of the set that have a 4-neighbour outside it: a one-pixel,
    // 8-connected outline of the figure.
    Mask Boundary() const;
    void Subtract(const Mask& other);
    void Unite(const Mask& other);
    int Count() const;

private:
    // The cell of (x, y), or -1 outside the box.
    int64_t Index(int x, int y) const {
        const int64_t dx = static_cast<int64_t>(x) - box_.left();
        const int64_t dy = static_cast<int64_t>(y) - box_.top();
        if (dx < 0 || dy < 0 || dx >= box_.width() || dy >= box_.height())
            return -1;
        return dy * box_.width() + dx;
    }

    QRect box_;
    std::vector<uint8_t> bits_;
};

// Figures in GDI's sense: the bounding rectangle excludes its right and bottom edge.
// Only pixels within `limit` (grown by one pixel, so that outlines at its edge come
// out right) are computed.
Mask RectMask(int left, int top, int right, int bottom, const QRect& limit);
Mask EllipseMask(int left, int top, int right, int bottom, const QRect& limit);
Mask RoundRectMask(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight,
                   const QRect& limit);
// The slice of the ellipse from the ray through (x1, y1) counter-clockwise to the ray
// through (x2, y2); coinciding rays give the whole ellipse.
Mask PieMask(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2,
             const QRect& limit);

// The pixels of a one-pixel line from (x0, y0) to (x1, y1) that lie within `limit`,
// the end point left out.
std::vector<QPoint> LinePoints(int x0, int y0, int x1, int y1, const QRect& limit);

// Writes the colour (0xAARRGGBB) into every pixel of the mask that lies in the image.
void Paint(QImage& image, const Mask& mask, QRgb color);
// The same, blending the colour over the pixels by its alpha.
void PaintBlended(QImage& image, const Mask& mask, QRgb argb);
// Source-over of one non-premultiplied ARGB pixel onto another.
QRgb BlendOver(QRgb dst, QRgb src, bool dstHasAlpha);

// Red, green and blue each within [low, high]; alpha plays no part.
struct ColorKey {
    QRgb low = 0;
    QRgb high = 0;
    bool Matches(QRgb p) const {
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        return r >= qRed(low) && r <= qRed(high) && g >= qGreen(low) && g <= qGreen(high) &&
               b >= qBlue(low) && b <= qBlue(high);
    }
};

struct BlitOptions {
    bool blend = false;  // source-over by the source's alpha; else the pixel is copied
    bool smooth = false; // smooth scaling when the sizes differ; else nearest neighbour
    const ColorKey* key = nullptr;
};

// Draws the source rectangle into the destination rectangle of `dst`, scaled. Source
// pixels outside the source image are not drawn; nor are destination pixels outside
// `dst` or outside `clip` (when given). `dst` and `src` may be the same image.
void Blit(QImage& dst, const QRect& dstRect, const QImage& src, const QRect& srcRect,
          const BlitOptions& options, const QRect* clip = nullptr);

// The source pixel that the destination offset `i` samples when `srcLen` pixels are
// scaled to `dstLen`: the one under the destination pixel's centre.
inline int NearestIndex(int i, int dstLen, int srcLen) {
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * srcLen /
                            (2 * static_cast<int64_t>(dstLen)));
}

} // namespace vcl::raster
