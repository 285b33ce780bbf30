// Per-pixel filters and blurs of the image library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "program/compositor/image_filters.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

TEST(ImageFilters, KernelRowsSumToPowersOfTwo) {
    for (int k = 0; k < 8; ++k) {
        int sum = 0;
        for (int j = 0; j < 16; ++j) sum += BlurKernelTable[k][j];
        EXPECT_EQ(sum, 2 << k) << k;
    }
}

TEST(ImageFilters, AlphaFromMaskRowsAreStrideApart) {
    // 4 x 3 image, region from (1, 1), two rows; the mask has the same
    // stride. Each row takes `stride` bytes, so the run reaches one pixel into
    // the next row, and consecutive rows are exactly one stride apart.
    Image img(4, 4, 0x00ABCDEFu);
    std::vector<uint8_t> mask(16);
    for (int i = 0; i < 16; ++i) mask[i] = uint8_t(100 + i);
    AlphaFromMask(img.px.data(), 1, 1, 4, 2, mask.data(), 0, 2);
    for (int i = 0; i < 16; ++i) {
        const int run = i - 5;  // pixel offset from (1, 1)
        const int want = run >= 0 && run < 8 ? 100 + 8 + run : 0;
        EXPECT_EQ(int(img.px[i] >> 24), want) << i;
        EXPECT_EQ(img.px[i] & 0xFFFFFFu, 0xABCDEFu);
    }
}

TEST(ImageFilters, ThresholdAlpha) {
    const struct {
        int threshold, v, alpha;
    } cases[] = {{100, 99, 255}, {100, 100, 248}, {100, 130, 8}, {100, 131, 0}, {100, 255, 0},
                 {240, 239, 255}, {240, 240, 120}, {240, 254, 8}, {240, 255, 0}, {0, 0, 248}};
    for (const auto& c : cases) {
        uint32_t src = Argb(9, 200, 201, c.v), dst = 0x00123456u;
        ThresholdAlpha(&dst, &src, 1, 1, uint8_t(c.threshold));
        EXPECT_EQ(dst, (uint32_t(c.alpha) << 24) | 0x123456u) << c.threshold << " " << c.v;
    }
}

TEST(ImageFilters, GrayToneMap) {
    uint32_t px[2] = {Argb(77, 200, 100, 50), Argb(3, 0, 255, 0)};
    GrayToneMap(px, 2, 1, nullptr);
    EXPECT_EQ(px[0], Argb(77, 125, 125, 125));
    EXPECT_EQ(px[1], Argb(3, 153, 153, 153));
    std::vector<uint8_t> table(1024);
    for (int g = 0; g < 256; ++g) {
        table[4 * g] = uint8_t(g);            // R
        table[4 * g + 1] = uint8_t(255 - g);  // G
        table[4 * g + 2] = uint8_t(g / 2);    // B
        table[4 * g + 3] = 0xEE;
    }
    uint32_t p = Argb(77, 200, 100, 50);
    GrayToneMap(&p, 1, 1, table.data());
    EXPECT_EQ(p, Argb(77, 125, 130, 62));
}

TEST(ImageFilters, InvertColorSkipsTransparentAndRespectsPitch) {
    Image img(2, 2, Argb(1, 10, 20, 30), 1);
    img.at(1, 0) = Argb(0, 10, 20, 30);
    InvertColor(img.px.data(), 2, 2, img.pitch);
    EXPECT_EQ(img.at(0, 0), Argb(1, 245, 235, 225));
    EXPECT_EQ(img.at(1, 0), Argb(0, 10, 20, 30));
    EXPECT_EQ(img.px[2], Argb(1, 10, 20, 30));  // the gap
    EXPECT_EQ(img.at(1, 1), Argb(1, 245, 235, 225));
}

TEST(ImageFilters, PremultiplyAndBack) {
    uint32_t p = Argb(128, 255, 128, 1);
    Premultiply(&p, 1, 1);
    EXPECT_EQ(p, Argb(128, 128, 64, 1));
    Unpremultiply(&p, 1, 1);
    EXPECT_EQ(p, Argb(128, 255, 128, 2));
    uint32_t clear[2] = {Argb(0, 9, 9, 9), Argb(0, 255, 1, 2)};
    Premultiply(clear, 2, 1);
    EXPECT_EQ(clear[0], 0u);
    clear[1] = Argb(0, 255, 1, 2);
    Unpremultiply(clear, 2, 1);
    EXPECT_EQ(clear[1], 0u);
}

TEST(ImageFilters, UnpremultiplyColourAboveAlphaSaturates) {
    uint32_t p = Argb(10, 200, 10, 5);
    Unpremultiply(&p, 1, 1);
    EXPECT_EQ(p, Argb(10, 255, 255, 128));
}

TEST(ImageFilters, StoreAveragePixel) {
    uint32_t out = 1;
    StoreAveragePixel(&out, 300, 600, 900, 1200, 10);
    EXPECT_EQ(out, Argb(120, 191, 128, 64));
    StoreAveragePixel(&out, 300, 600, 900, 0, 10);
    EXPECT_EQ(out, 0u);
    out = 1;
    StoreAveragePixel(&out, 300, 600, 900, 1200, 0);
    EXPECT_EQ(out, 0u);
    // Colour sums above the alpha sum saturate rather than wrap.
    StoreAveragePixel(&out, 2000, 100, 50, 500, 10);
    EXPECT_EQ(out, Argb(50, 26, 51, 255));
}

TEST(ImageFilters, WeightedAverage2x3) {
    Rng rng(3);
    Image src(5, 4);
    for (auto& v : src.px) v = rng.next();
    const float centre[7] = {0, 0, 0, 1, 0, 0, 0};
    Image dst(5, 4, 0xDEADBEEFu);
    WeightedAverage2x3(dst.px.data(), src.px.data(), 5, 4, 5, 0, centre);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.at(x, y), x == 4 ? 0u : src.at(x, y)) << x << "," << y;

    // One pixel wide: the only column is the last, so no tap is used.
    const float all[7] = {1, 1, 1, 1, 1, 1, 1};
    Image narrow(1, 3, 0xFFFFFFFFu), out(1, 3, 7);
    WeightedAverage2x3(out.px.data(), narrow.px.data(), 1, 3, 1, 0, all);
    for (uint32_t v : out.px) EXPECT_EQ(v, 0u);

    // Equal weights: pixel (1, 1) averages columns 0 and 1 of rows 0..2.
    Image flat(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) flat.at(x, y) = Argb(0, 0, 0, 10 * (3 * y + x));
    Image avg(3, 3);
    const float six[7] = {1, 1, 1, 1, 99, 1, 1};
    WeightedAverage2x3(avg.px.data(), flat.px.data(), 3, 3, 3, 0, six);
    EXPECT_EQ(avg.at(1, 1), uint32_t((0 + 10 + 30 + 40 + 60 + 70) / 6));
}

TEST(ImageFilters, WeightedAverageOutOfRangeWeightsSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t src[4] = {Argb(255, 255, 255, 255), Argb(0, 0, 0, 0), Argb(10, 10, 10, 10), 0};
    uint32_t dst[4];
    const float mixed[7] = {0, 0, 0, -1, 0, 0, 2};  // s/t far outside a byte
    WeightedAverage2x3(dst, src, 2, 2, 2, 0, mixed);
    EXPECT_EQ(dst[0], 0u);  // (-255 + 20) / 1: below 0
    const float bad[7] = {nan, nan, nan, nan, nan, nan, nan};
    WeightedAverage2x3(dst, src, 2, 2, 2, 0, bad);
    for (uint32_t v : dst) EXPECT_EQ(v, 0u);
    const float huge[7] = {0, 0, 1e30f, 1e30f, 0, 0, -1e30f};
    WeightedAverage2x3(dst, src, 2, 2, 2, 0, huge);
}

TEST(ImageFilters, BlurLevelZeroAveragesWithLeftNeighbour) {
    uint32_t src[2] = {Argb(255, 0, 0, 0), Argb(255, 255, 255, 255)};
    uint32_t dst[2];
    BlurSeparable16(dst, src, 2, 1, 2, 0, 0);
    EXPECT_EQ(dst[0], Argb(255, 0, 0, 0));
    EXPECT_EQ(dst[1], Argb(255, 127, 127, 127));
}

TEST(ImageFilters, BlurKeepsColourOfIsolatedPixelAndLeavesEmptyAreasEmpty) {
    for (int level = 0; level < 8; ++level) {
        Image img(24, 20, Argb(0, 0, 255, 0));  // transparent green must not bleed
        img.at(11, 9) = Argb(255, 255, 0, 0);
        Image out(24, 20, 0xDEADBEEFu);
        BlurSeparable16(out.px.data(), img.px.data(), 24, 20, 24, 0, level);
        int lit = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 24; ++x) {
                const uint32_t v = out.at(x, y);
                if (v >> 24) {
                    ++lit;
                    EXPECT_EQ(v & 0xFFFFFFu, 0xFF0000u) << level << " at " << x << "," << y;
                    // Taps reach -8..+7, so light lands at offsets -7..+8.
                    EXPECT_TRUE(x >= 11 - 7 && x <= 11 + 8 && y >= 9 - 7 && y <= 9 + 8);
                } else {
                    EXPECT_EQ(v, 0u);
                }
            }
        }
        EXPECT_GE(lit, 4) << level;
    }
}

TEST(ImageFilters, BlurInPlaceWideImagesAndThreads) {
    // Wider than any fixed row buffer; in place; concurrent calls on their
    // own buffers must not share scratch.
    auto run = [](int seed, std::vector<uint32_t>* result) {
        Rng rng(seed);
        Image img(5000, 3);
        for (auto& v : img.px) v = rng.pixel();
        Image copy = img;
        BlurSeparable16(img.px.data(), img.px.data(), 5000, 3, 5000, 0, 5);
        Image separate(5000, 3);
        BlurSeparable16(separate.px.data(), copy.px.data(), 5000, 3, 5000, 0, 5);
        EXPECT_EQ(img.px, separate.px);
        *result = img.px;
    };
    std::vector<uint32_t> a, b, a2;
    std::thread t1(run, 1, &a), t2(run, 2, &b);
    t1.join();
    t2.join();
    run(1, &a2);
    EXPECT_EQ(a, a2);
}

TEST(ImageFilters, BlurBadLevelDoesNothing) {
    uint32_t src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    BlurSeparable16(dst, src, 2, 2, 2, 0, 8);
    BlurSeparable16(dst, src, 2, 2, 2, 0, -1);
    for (uint32_t v : dst) EXPECT_EQ(v, 9u);
}

TEST(ImageFilters, BlurCross5ThreeByThree) {
    Image src(3, 3);
    for (int i = 0; i < 9; ++i) src.px[i] = Argb(10 + i, 8 * i, 16 * i, 24 * i);
    Image dst(3, 3, 0);
    dst.at(0, 1) = 0xCAFEBABEu;
    BlurCross5(dst.px.data(), src.px.data(), 3, 3, 3);
    // Centre: (4 * c + l + r + u + d) / 8 per colour byte, alpha kept.
    const uint32_t c = src.at(1, 1);
    uint32_t centre = c & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        auto b = [&](int x, int y) { return (src.at(x, y) >> sh) & 255u; };
        centre |= ((4 * b(1, 1) + b(0, 1) + b(2, 1) + b(1, 0) + b(1, 2)) / 8) << sh;
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.at(x, y), (x == 0 && y == 0) ? 0xCAFEBABEu : centre) << x << "," << y;
}

TEST(ImageFilters, BlurCross5InPlaceSeesBlurredNeighbours) {
    Image img(4, 3);
    for (int i = 0; i < 12; ++i) img.px[i] = Argb(255, 0, 0, 40 * (i % 5));
    Image separate(4, 3);
    BlurCross5(separate.px.data(), img.px.data(), 4, 3, 4);
    const uint32_t firstBlurred = separate.at(1, 1);
    BlurCross5(img.px.data(), img.px.data(), 4, 3, 4);
    EXPECT_EQ(img.at(1, 1), firstBlurred);
    // Pixel (2, 1) reads the already blurred (1, 1) as its left neighbour.
    Image orig(4, 3);
    for (int i = 0; i < 12; ++i) orig.px[i] = Argb(255, 0, 0, 40 * (i % 5));
    const uint32_t want =
        (4 * (orig.at(2, 1) & 255) + (firstBlurred & 255) + (orig.at(3, 1) & 255) + (orig.at(2, 0) & 255) +
         (orig.at(2, 2) & 255)) / 8;
    EXPECT_EQ(img.at(2, 1) & 255u, want);
}

TEST(ImageFilters, BlurCross5WithoutInterior) {
    // Two wide: only the border copies run, on the destination's own pixels.
    Image src(2, 3, 0x12345678u);
    Image dst(2, 3);
    for (int i = 0; i < 6; ++i) dst.px[i] = uint32_t(i + 1);
    BlurCross5(dst.px.data(), src.px.data(), 2, 3, 2);
    for (uint32_t v : dst.px) EXPECT_NE(v, 0x12345678u);
    // One wide or one high: no neighbour to copy from, nothing changes.
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
        std::vector<uint32_t> px(size_t(w * h));
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 3 + 1);
        const auto before = px;
        BlurCross5(px.data(), px.data(), w, h, w);
        EXPECT_EQ(px, before) << w << "x" << h;
    }
}

}  // namespace
