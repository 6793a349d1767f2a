// Region fill on a canvas, column by column, with an explicit work list.
#include "VisibleObjectBaseClassV0100.h"

#include "Graphics.h"

#include <utility>
#include <vector>

// Works with its own seed list instead of recursion, so a large region cannot exhaust the call
// stack. Pixels outside width and height are neither read nor painted.
void VisibleObjectBaseClassV0100::FloodFill(int x, int y, uint32_t fill, uint32_t target,
                                            TCanvas* canvas, int width, int height) {
    // With fill equal to target, painted pixels would still match and be seeded again without end.
    if (canvas == nullptr || fill == target || x < 0 || y < 0 || x >= width || y >= height)
        return;
    auto colour = [canvas](int px, int py) {
        return static_cast<uint32_t>(static_cast<TColor>(canvas->Pixels[px][py]));
    };
    if (colour(x, y) != target)
        return;
    std::vector<std::pair<int, int>> seeds{{x, y}};
    while (!seeds.empty()) {
        const auto [cx, cy] = seeds.back();
        seeds.pop_back();
        // A pixel can be seeded from both sides, or painted as part of another seed's run while it
        // waits, so it is tested again here.
        if (colour(cx, cy) != target)
            continue;
        // The run of the target colour through the seed in its column.
        int top = cy;
        while (top - 1 >= 0 && colour(cx, top - 1) == target)
            --top;
        int bottom = cy;
        while (bottom + 1 < height && colour(cx, bottom + 1) == target)
            ++bottom;
        for (int row = top; row <= bottom; ++row)
            canvas->Pixels[cx][row] = static_cast<TColor>(fill);
        // Neighbours are seeded pixel by pixel: a run of 10 rows with matching columns on both
        // sides adds 20 seeds.
        for (int row = top; row <= bottom; ++row) {
            if (cx > 0 && colour(cx - 1, row) == target)
                seeds.emplace_back(cx - 1, row);
            if (cx < width - 1 && colour(cx + 1, row) == target)
                seeds.emplace_back(cx + 1, row);
        }
    }
}
