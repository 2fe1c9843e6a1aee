// Whether the reader's SSE2 paths are compiled: where the compiler targets
// SSE2, unless the build asks for the portable paths alone
// (KAVRIN_NO_SSE2), which are all a machine without SSE2 runs.
#pragma once

#if defined(__SSE2__) && !defined(KAVRIN_NO_SSE2)
#define KAVRIN_USE_SSE2 1
#include <emmintrin.h>
#endif
