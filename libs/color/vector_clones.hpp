// Marks a pixel loop to be compiled once per vector width the processor may offer; the widest the
// running processor supports is picked once, when the program loads. The clones compute the same
// values: only the number of lanes differs (no fused multiply-add, no approximate instructions).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define OSTREL_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define OSTREL_VECTOR_CLONES
#endif
