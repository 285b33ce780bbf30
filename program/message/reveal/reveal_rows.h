// The reveal's apply row: the alpha of one mask row written into one sprite
// row for a reveal position, in plain code (the reference) and in SSE2 and
// AVX2, chosen once at run time from the processor's features. Every vector
// row gives the plain row's bytes.
#pragma once
#include <cstdint>

// n pixels of row; t and a the mask's times and alphas; p > 0 the position,
// lead = max(0, p - 64); fade 0 writes the full alpha inside the ramp.
using RevealApplyRow = void (*)(uint32_t* row, const uint32_t* t, const uint8_t* a, int32_t n, uint32_t p,
                                uint32_t lead, bool fade);

enum class RevealIsa : int { Plain = 0, Sse2 = 1, Avx2 = 2 };

// The row of one set; null for a set this build or processor lacks.
RevealApplyRow AdvRevealRowOf(RevealIsa isa);
// The row in use: the best the processor offers.
RevealApplyRow AdvRevealRow();

// The plain row; the vector sets, null where the build has none.
RevealApplyRow AdvRevealPlainRow();
RevealApplyRow AdvRevealSse2Row();
RevealApplyRow AdvRevealAvx2Row();
