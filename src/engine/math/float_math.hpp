#pragma once
#include <cfloat>

// Every float operation of the game must round to float at once, as IEEE single precision
// does: a platform that keeps floats in wider registers (32-bit x86's x87 unit, whose
// FLT_EVAL_METHOD is 2) plays another game from the first steps. There, build with SSE2
// (-msse2 -mfpmath=sse, which the build adds for 32-bit x86).
static_assert(FLT_EVAL_METHOD == 0, "floats must be evaluated as floats (FLT_EVAL_METHOD 0)");

namespace pyrelle::fmath {

// Float sine, cosine, power and exponentials, correctly rounded (the exact value rounded to the
// nearest float, ties to even) for every argument, from IEEE basic operations only: every
// compiler and every C library, the browser's included, give the same bits, so the game's
// pictures and sound do not depend on the platform's libm. NaN in gives NaN out (pow(x, ±0)
// and pow(1, y) are 1 even then); the special cases of pow are C99 Annex F's.
float sin(float x);
float cos(float x);
float exp(float x);
float exp2(float x);
float pow(float x, float y);

}  // namespace pyrelle::fmath
