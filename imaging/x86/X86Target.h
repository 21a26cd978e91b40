#pragma once

// Functions compiled for one instruction set above the x86-64 baseline. The rest of the
// program stays baseline code, so one binary runs on every x86-64 processor; these run only
// after SupportedSimdLevels said the processor has the instructions.
#define FLIPSIDE_SSSE3 __attribute__((target("ssse3")))
#define FLIPSIDE_AVX2 __attribute__((target("avx2")))
