/*
 * Computes figures as masks, one byte of 0 or 1 for each pixel of a box, and puts them into 32-bit
 * images. The mask functions test pixels with exact integer arithmetic, without soft edges; masks
 * can be united, subtracted or reduced to their outline before Paint or PaintBlended colours the
 * covered pixels. The caller's limit keeps the work to the part that is needed. Blit copies
 * between images with scaling, a colour key and blending, and UnclearedImage provides large
 * pictures backed by huge pages.
 */
#include "Raster.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vcl::raster {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// What munmap needs later; it lives as long as the image that uses the memory.
struct Mapping {
    void* start;
    size_t length;
};

// Has the signature of QImage's cleanup function, which runs when the last image sharing the
// memory goes.
void ReleaseMapping(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// Whole huge pages aligned to their size, advised to be backed by huge pages.
Mapping* MapHugePages(size_t bytes) {
    // Rounded up to whole pages: 9 MiB become 10 MiB.
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One page more than needed, so that an aligned start with the full length after it lies
    // inside wherever the system puts the block.
    const size_t reserved = length + kHugePage;
    void* base =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    // Rounds up to a multiple of the page size, which must be a power of two for this mask. A 12
    // MiB block at 3 MiB starts at 4 MiB; 1 MiB is cut off before it and 1 MiB after its 10 MiB.
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    const size_t head = start - at, tail = reserved - head - length;
    // munmap refuses a length of zero.
    if (head != 0)
        munmap(base, head);
    if (tail != 0)
        munmap(reinterpret_cast<void*>(start + length), tail);
#ifdef MADV_HUGEPAGE
    // Only a hint: if it is refused, ordinary pages serve as well, so the result is not looked at.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
    // Without an exception the pages can still be given back when the record cannot be allocated.
    auto* mapping = new (std::nothrow) Mapping{reinterpret_cast<void*>(start), length};
    if (mapping == nullptr)
        munmap(reinterpret_cast<void*>(start), length);
    return mapping;
}

// The ellipse test multiplies four lengths: at 100000 by 100000 that is 10 to the power of 20,
// more than 64 bits hold.
typedef __int128 Wide;

// The box in which a figure is computed: its bounding box within the limit grown by one.
QRect WorkBox(int left, int top, int right, int bottom, const QRect& limit) {
    if (right <= left || bottom <= top)
        return QRect();
    // Right and bottom are exclusive, while QRect's corner belongs to the rectangle.
    QRect bounds(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Boundary counts pixels at the edge of the box as outline. The extra pixel moves that false
    // edge outside the limit, where it is not seen.
    return bounds.intersected(limit.adjusted(-1, -1, 1, 1));
}

// Doubled coordinates keep every centre and pixel centre on integers, so the tests
// below are exact and mirror images of each other.
struct EllipseTest {
    // For a width of 4 from 0 the doubled centre is 4; pixels 1 and 2 have doubled centres 3 and
    // 5, one on each side of it.
    int64_t cx2, cy2, w, h;
    EllipseTest(int left, int top, int right, int bottom)
        : cx2(2 * static_cast<int64_t>(left) + (right - left)),
          cy2(2 * static_cast<int64_t>(top) + (bottom - top)), w(right - left), h(bottom - top) {}
    bool Inside(int x, int y) const {
        Wide dx = 2 * static_cast<int64_t>(x) + 1 - cx2;
        Wide dy = 2 * static_cast<int64_t>(y) + 1 - cy2;
        Wide W = w, H = h;
        // The ellipse equation multiplied out, so nothing is divided or rounded. At 4 by 4, pixel
        // 0, 0 gives 144 + 144 = 288, above 256, and is outside; pixel 1, 0 gives 16 + 144 = 160
        // and is inside.
        return dx * dx * H * H + dy * dy * W * W <= W * W * H * H;
    }
};

} // namespace

Mask::Mask(const QRect& box) : box_(box) {
    // An invalid box becomes the null rectangle without any bytes, which the operations below take
    // as an empty mask.
    if (box_.isValid())
        bits_.assign(static_cast<size_t>(box_.width()) * box_.height(), 0);
    else
        box_ = QRect();
}

bool Mask::IsEmpty() const {
    // Looks for the value 1 exactly, as Count does: a covered pixel must not hold any other
    // nonzero value.
    return std::find(bits_.begin(), bits_.end(), uint8_t(1)) == bits_.end();
}

void Mask::Fill(bool on) {
    std::fill(bits_.begin(), bits_.end(), on ? uint8_t(1) : uint8_t(0));
}

int Mask::Count() const {
    return static_cast<int>(std::count(bits_.begin(), bits_.end(), uint8_t(1)));
}

Mask Mask::Boundary() const {
    Mask out(box_);
    if (!box_.isValid())
        return out;
    const int w = box_.width();
    for (int y = box_.top(); y <= box_.bottom(); ++y) {
        const uint8_t* row = Row(y);
        // Rows follow each other without padding, so the row above is w bytes back.
        const uint8_t* above = y > box_.top() ? row - w : nullptr;
        const uint8_t* below = y < box_.bottom() ? row + w : nullptr;
        uint8_t* dst = out.Row(y);
        for (int i = 0; i < w; ++i) {
            if (row[i] == 0)
                continue;
            // Inner pixels have all four direct neighbours covered; diagonal ones do not matter. A
            // full box of 3 by 3 keeps 8 pixels and loses its middle.
            const bool inner = i > 0 && row[i - 1] != 0 && i + 1 < w && row[i + 1] != 0 &&
                               above != nullptr && above[i] != 0 && below != nullptr &&
                               below[i] != 0;
            if (!inner)
                dst[i] = 1;
        }
    }
    return out;
}

void Mask::Subtract(const Mask& other) {
    // Pixels outside the other mask's box cannot be covered by it; this box keeps its size.
    QRect common = box_.intersected(other.box_);
    if (common.isEmpty())
        return;
    const int n = common.width();
    for (int y = common.top(); y <= common.bottom(); ++y) {
        uint8_t* dst = Row(y) + (common.left() - box_.left());
        const uint8_t* src = other.Row(y) + (common.left() - other.box_.left());
        for (int i = 0; i < n; ++i)
            if (src[i] != 0)
                dst[i] = 0;
    }
}

void Mask::Unite(const Mask& other) {
    if (!other.box_.isValid())
        return;
    if (!box_.contains(other.box_)) {
        // The new box encloses both, so that every row of the other mask has a place in it. Pixels
        // that lie in neither box stay uncovered.
        Mask grown(box_.isValid() ? box_.united(other.box_) : other.box_);
        if (box_.isValid())
            for (int y = box_.top(); y <= box_.bottom(); ++y)
                std::copy_n(Row(y), box_.width(), grown.Row(y) + (box_.left() - grown.box_.left()));
        *this = std::move(grown);
    }
    const int n = other.box_.width();
    for (int y = other.box_.top(); y <= other.box_.bottom(); ++y) {
        uint8_t* dst = Row(y) + (other.box_.left() - box_.left());
        const uint8_t* src = other.Row(y);
        for (int i = 0; i < n; ++i)
            if (src[i] != 0)
                dst[i] = 1;
    }
}

Mask RectMask(int left, int top, int right, int bottom, const QRect& limit) {
    Mask m(WorkBox(left, top, right, bottom, limit));
    m.Fill(true);
    return m;
}

Mask EllipseMask(int left, int top, int right, int bottom, const QRect& limit) {
    Mask m(WorkBox(left, top, right, bottom, limit));
    if (!m.Box().isValid())
        return m;
    EllipseTest e(left, top, right, bottom);
    const QRect& b = m.Box();
    for (int y = b.top(); y <= b.bottom(); ++y)
        for (int x = b.left(); x <= b.right(); ++x)
            if (e.Inside(x, y))
                m.Set(x, y);
    // The ellipse touches all four sides of its rectangle, also where the sides' middle
    // pixels lie just outside the curve (narrow ellipses).
    int w = right - left, h = bottom - top;
    // An even width has two middle columns, an odd one the same column twice. At 2 by 10, pixel 0,
    // 0 gives 100 + 324 = 424 against 400 and fails the test, so it is set here.
    for (int x : {left + (w - 1) / 2, left + w / 2}) {
        m.Set(x, top);
        m.Set(x, bottom - 1);
    }
    for (int y : {top + (h - 1) / 2, top + h / 2}) {
        m.Set(left, y);
        m.Set(right - 1, y);
    }
    return m;
}

Mask RoundRectMask(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight,
                   const QRect& limit) {
    Mask m(WorkBox(left, top, right, bottom, limit));
    if (!m.Box().isValid())
        return m;
    // A corner ellipse is at most as large as the rectangle; a width or height of 0 or 1 leaves
    // the corners square.
    int ew = std::clamp(ellipseWidth, 0, right - left);
    int eh = std::clamp(ellipseHeight, 0, bottom - top);
    EllipseTest corner(0, 0, ew, eh);
    const QRect& b = m.Box();
    for (int y = b.top(); y <= b.bottom(); ++y) {
        // The distance to the nearer edge folds the four corners onto the top-left one, so one
        // ellipse at 0, 0 serves them all. With a corner ellipse of 4 by 4, only the outermost
        // pixel of each corner is dropped.
        int ky = std::min(y - top, bottom - 1 - y);
        for (int x = b.left(); x <= b.right(); ++x) {
            int kx = std::min(x - left, right - 1 - x);
            // Each corner is the matching quarter of the corner ellipse, mirrored.
            bool in = kx >= ew / 2 || ky >= eh / 2 || corner.Inside(kx, ky);
            if (in)
                m.Set(x, y);
        }
    }
    return m;
}

Mask PieMask(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2,
             const QRect& limit) {
    // The pie is the ellipse without the pixels outside the sector that runs counter-clockwise
    // from the first point's ray to the second's.
    Mask m = EllipseMask(left, top, right, bottom, limit);
    if (!m.Box().isValid())
        return m;
    int64_t cx2 = 2 * static_cast<int64_t>(left) + (right - left);
    int64_t cy2 = 2 * static_cast<int64_t>(top) + (bottom - top);
    // Vectors from the centre with the y axis pointing up, so that a positive cross
    // product turns counter-clockwise on the screen.
    auto vec = [&](int64_t x2, int64_t y2) {
        return std::pair<int64_t, int64_t>(x2 - cx2, cy2 - y2);
    };
    auto cross = [](std::pair<int64_t, int64_t> a, std::pair<int64_t, int64_t> b) {
        return static_cast<Wide>(a.first) * b.second - static_cast<Wide>(a.second) * b.first;
    };
    auto s = vec(2 * static_cast<int64_t>(x1), 2 * static_cast<int64_t>(y1));
    auto e = vec(2 * static_cast<int64_t>(x2), 2 * static_cast<int64_t>(y2));
    // A point on the centre gives no direction, and the whole ellipse stays.
    if (s == std::pair<int64_t, int64_t>(0, 0) || e == std::pair<int64_t, int64_t>(0, 0))
        return m;
    Wide se = cross(s, e);
    Wide dot = static_cast<Wide>(s.first) * e.first + static_cast<Wide>(s.second) * e.second;
    // Both rays point the same way: this is the full turn, not an empty sector.
    if (se == 0 && dot > 0)
        return m;
    const QRect& b = m.Box();
    for (int y = b.top(); y <= b.bottom(); ++y)
        for (int x = b.left(); x <= b.right(); ++x) {
            if (!m.Get(x, y))
                continue;
            // The 1 takes the pixel's centre in doubled coordinates; the two end points are
            // doubled without it.
            auto v = vec(2 * static_cast<int64_t>(x) + 1, 2 * static_cast<int64_t>(y) + 1);
            if (v == std::pair<int64_t, int64_t>(0, 0))
                continue;
            bool in;
            // A positive product means less than half a turn, so the pixel must lie past the first
            // ray and before the second. With rays to the right and up, only the upper right
            // quarter stays. Swapped, the product is negative and the sector is what remains
            // outside that quarter; the strict comparisons keep pixels on the rays. Zero is here a
            // half turn, as equal directions have returned above.
            if (se > 0)
                in = cross(s, v) >= 0 && cross(v, e) >= 0;
            else if (se == 0)
                in = cross(s, v) >= 0;
            else
                in = !(cross(e, v) > 0 && cross(v, s) > 0);
            if (!in)
                m.Set(x, y, false);
        }
    return m;
}

std::vector<QPoint> LinePoints(int x0, int y0, int x1, int y1, const QRect& limit) {
    std::vector<QPoint> pts;
    int64_t dx = std::abs(static_cast<int64_t>(x1) - x0);
    int64_t dy = std::abs(static_cast<int64_t>(y1) - y0);
    bool xMajor = dx >= dy;
    int64_t steps = xMajor ? dx : dy;
    // A line that ends where it starts has no points, as the end point is not part of a line.
    if (steps == 0 || limit.isEmpty())
        return pts;
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // From here the longer direction is called m and the shorter n, so that one loop serves steep
    // and flat lines.
    int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    int sm = (xMajor ? x1 - static_cast<int64_t>(x0) : y1 - static_cast<int64_t>(y0)) < 0 ? -1 : 1;
    int sn = (xMajor ? y1 - static_cast<int64_t>(y0) : x1 - static_cast<int64_t>(x0)) < 0 ? -1 : 1;
    int64_t lo = xMajor ? limit.left() : limit.top(), hi = xMajor ? limit.right() : limit.bottom();
    // Only the steps whose major coordinate lies within the limit.
    int64_t first = sm > 0 ? lo - m0 : m0 - hi;
    // A line from x = -1000 to 1000 with a limit of 0..99 runs through steps 1000 to 1099 only.
    int64_t last = sm > 0 ? hi - m0 : m0 - lo;
    first = std::max<int64_t>(first, 0);
    // The last step is left out, so lines joined end to end do not draw the shared point twice.
    last = std::min<int64_t>(last, steps - 1);
    // Each offset is computed from the step number and not carried along, so a clipped line has
    // the same pixels as the whole one. From 0, 0 to 4, 2 the offsets are 0, 7 / 8 = 0, 11 / 8 = 1
    // and 15 / 8 = 1.
    for (int64_t i = first; i <= last; ++i) {
        // Bresenham's minor offset after i steps; halves round down.
        int64_t k = static_cast<int64_t>((2 * static_cast<Wide>(i) * minor + major - 1) /
                                         (2 * static_cast<Wide>(major)));
        int64_t m = m0 + sm * i, n = n0 + sn * k;
        QPoint p = xMajor ? QPoint(static_cast<int>(m), static_cast<int>(n))
                          : QPoint(static_cast<int>(n), static_cast<int>(m));
        // The steps were limited in the longer direction only; the shorter one is checked here.
        if (limit.contains(p))
            pts.push_back(p);
    }
    return pts;
}

void Paint(QImage& image, const Mask& mask, QRgb color) {
    QRect area = mask.Box().intersected(image.rect());
    // The top byte of this format is unused, and Qt expects it to be 0xFF.
    if (image.format() == QImage::Format_RGB32)
        color |= 0xFF000000u;
    if (area.isEmpty())
        return;
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The pixels are addressed as 32-bit values, so the image must have such a format.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left();
        const uint8_t* bits = mask.Row(y) + (area.left() - mask.Box().left());
        // Runs of covered pixels are filled at once.
        int x = 0;
        // For 0 1 1 0 1 the first run starts at 1 and ends at the gap at 3, the second goes from 4
        // to the end. After trailing zeros the run is empty and nothing is filled.
        while (x < width) {
            while (x < width && bits[x] == 0)
                ++x;
            const int start = x;
            const auto* gap = static_cast<const uint8_t*>(std::memchr(bits + x, 0, width - x));
            x = gap != nullptr ? static_cast<int>(gap - bits) : width;
            std::fill(line + start, line + x, color);
        }
    }
}

QRgb BlendOver(QRgb dst, QRgb src, bool dstHasAlpha) {
    unsigned sa = qAlpha(src);
    if (sa == 255)
        return src;
    // A fully transparent source changes nothing; it also keeps den above zero below.
    if (sa == 0)
        return dstHasAlpha ? dst : (dst | 0xFF000000u);
    unsigned da = dstHasAlpha ? qAlpha(dst) : 255;
    if (da == 0)
        return src;
    // Non-premultiplied source-over: out = (s*sa + d*da*(1-sa)) / outAlpha.
    unsigned dw = da * (255 - sa); // destination weight, scaled by 255
    unsigned den = sa * 255 + dw;  // outAlpha * 255
    // Half of den rounds to the nearest value. White with alpha 128 over opaque black: dw is
    // 32385, den 65025, and (8323200 + 32512) / 65025 gives 128.
    auto ch = [&](unsigned s, unsigned d) { return (s * sa * 255 + d * dw + den / 2) / den; };
    unsigned r = ch(qRed(src), qRed(dst));
    unsigned g = ch(qGreen(src), qGreen(dst));
    unsigned b = ch(qBlue(src), qBlue(dst));
    unsigned a = dstHasAlpha ? (den + 127) / 255 : 255;
    return qRgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b),
                 static_cast<int>(a));
}

void PaintBlended(QImage& image, const Mask& mask, QRgb argb) {
    // In other formats the destination counts as opaque and stays so.
    bool hasAlpha = image.format() == QImage::Format_ARGB32;
    QRect area = mask.Box().intersected(image.rect());
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* bits = mask.Row(y) + (area.left() - mask.Box().left());
        for (int x = area.left(); x <= area.right(); ++x)
            if (bits[x - area.left()] != 0)
                line[x] = BlendOver(line[x], argb, hasAlpha);
    }
}

QImage UnclearedImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32))
        return QImage();
    // Keeps the byte count below from overflowing.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > SIZE_MAX / 8)
        return QImage();
    // At 1920 by 1080 these are 8294400 bytes, just under the threshold of 8388608; 2560 by 1440
    // needs 14745600 and gets eight huge pages.
    const size_t bytes = size_t{4} * static_cast<size_t>(width) * static_cast<size_t>(height);
    // Small pictures come from the heap, which has their pages at hand already.
    if (bytes < 4 * kHugePage)
        return QImage(width, height, format);
    Mapping* mapping = MapHugePages(bytes);
    if (mapping == nullptr)
        return QImage(width, height, format);
    // The image takes over the mapping and releases it through the cleanup function. The contents
    // are not promised on either path, so the caller must write the pixels before using them.
    QImage image(static_cast<uchar*>(mapping->start), width, height, 4 * qsizetype{width}, format,
                 ReleaseMapping, mapping);
    if (image.isNull()) {
        // A null image has not taken the mapping over.
        ReleaseMapping(mapping);
        return QImage(width, height, format);
    }
    return image;
}

void Blit(QImage& dst, const QRect& dstRect, const QImage& srcImage, const QRect& srcRect,
          const BlitOptions& options, const QRect* clip) {
    if (dstRect.width() <= 0 || dstRect.height() <= 0 || srcRect.width() <= 0 ||
        srcRect.height() <= 0 || dst.isNull() || srcImage.isNull())
        return;
    // Only the visible part is visited, but source positions are still counted from dstRect, so
    // clipping does not shift or rescale the picture.
    QRect area = dstRect.intersected(dst.rect());
    if (clip != nullptr)
        area = area.intersected(*clip);
    if (area.isEmpty())
        return;

    // A copy within one image reads from a snapshot of the source.
    QImage snapshot;
    const QImage* src = &srcImage;
    // Otherwise, where the rectangles overlap, pixels already written would be read as source.
    if (src->cacheKey() == dst.cacheKey() || src->constBits() == dst.constBits()) {
        snapshot = srcImage.copy();
        src = &snapshot;
    }
    bool srcHasAlpha = src->format() == QImage::Format_ARGB32;
    bool dstHasAlpha = dst.format() == QImage::Format_ARGB32;
    bool scaled = dstRect.size() != srcRect.size();

    QImage smoothed;
    // The scaled copy covers all of dstRect, even what is clipped away; above 16777216 pixels the
    // nearest source pixel is taken instead.
    if (scaled && options.smooth &&
        static_cast<int64_t>(dstRect.width()) * dstRect.height() <= (int64_t(1) << 24)) {
        // Smooth scaling mixes neighbours: key first (keyed pixels become transparent),
        // scale, then draw the result unscaled.
        QImage part = src->copy(srcRect).convertToFormat(QImage::Format_ARGB32);
        // Keyed after scaling, the key colour would already have mixed into its neighbours and no
        // longer match.
        if (options.key != nullptr)
            for (int y = 0; y < part.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int x = 0; x < part.width(); ++x)
                    if (options.key->Matches(line[x]))
                        line[x] = 0;
            }
        smoothed = part.scaled(dstRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
        BlitOptions plain = options;
        plain.key = nullptr;
        plain.smooth = false;
        // The sizes are equal now, so this call goes no deeper.
        Blit(dst, dstRect, smoothed, smoothed.rect(), plain, clip);
        return;
    }

    // The source column of each destination column; narrow areas need no allocation.
    constexpr int StackColumns = 1024;
    int stackColumns[StackColumns];
    std::vector<int> heapColumns;
    int* columns = stackColumns;
    if (area.width() > StackColumns) {
        heapColumns.resize(static_cast<size_t>(area.width()));
        columns = heapColumns.data();
    }
    // Unscaled, with srcRect starting at 10, dstRect at 100 and the area at 105, the first column
    // is 15.
    for (int x = area.left(); x <= area.right(); ++x) {
        int i = x - dstRect.left();
        columns[x - area.left()] =
            srcRect.left() + (scaled ? NearestIndex(i, dstRect.width(), srcRect.width()) : i);
    }
    const int srcWidth = src->width(), srcHeight = src->height();
    const ColorKey* key = options.key;
    // A key of one colour is one comparison of red, green and blue.
    const bool exactKey = key != nullptr && ((key->low ^ key->high) & 0x00FFFFFFu) == 0;
    // The alpha byte does not take part in the comparison.
    const QRgb keyColor = key != nullptr ? key->low & 0x00FFFFFFu : 0;
    const bool blend = options.blend;
    // Sets the unused top byte of a source without alpha, so that its pixels count as opaque
    // below.
    const QRgb opaque = srcHasAlpha ? 0 : 0xFF000000u;
    // Columns never decrease: those that sample inside the source form one run.
    int first = 0, end = area.width();
    // Destination pixels whose source column lies outside the image stay untouched. For columns -2
    // to 12 and a source 10 wide, first is 2 and end is 12.
    while (first < end && columns[first] < 0)
        ++first;
    while (end > first && columns[end - 1] >= srcWidth)
        --end;
    const int* column = columns;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int j = y - dstRect.top();
        int sy = srcRect.top() + (scaled ? NearestIndex(j, dstRect.height(), srcRect.height()) : j);
        // Rows outside the source leave the destination alone too.
        if (sy < 0 || sy >= srcHeight)
            continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(src->constScanLine(sy));
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y)) + area.left();
        if (!scaled && !srcHasAlpha && (key == nullptr || exactKey)) {
            // Opaque pixels one to one: each is copied unless it has the key colour.
            const int offset = column[0];
            // Unscaled columns are consecutive, so the first one gives them all. It may be
            // negative, but offset + i is inside the source from first on.
            for (int i = first; i < end; ++i) {
                const QRgb p = in[offset + i] | 0xFF000000u;
                if (key == nullptr || (p & 0x00FFFFFFu) != keyColor)
                    out[i] = p;
            }
            continue;
        }
        for (int i = first; i < end; ++i) {
            const QRgb p = in[column[i]] | opaque;
            // The key is tested before blending, on the source pixel as it was read.
            if (exactKey) {
                if ((p & 0x00FFFFFFu) == keyColor)
                    continue;
            } else if (key != nullptr && key->Matches(p)) {
                continue;
            }
            if (blend && qAlpha(p) != 255)
                out[i] = BlendOver(out[i], p, dstHasAlpha);
            else
                out[i] = dstHasAlpha ? p : (p | 0xFF000000u);
        }
    }
}

} // namespace vcl::raster
