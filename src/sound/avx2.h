// Whether the processor running the program has AVX2, for the loops built
// twice, once for it and once for the baseline the binary targets. Both
// builds give the same samples; only their speed differs.
#pragma once

inline bool has_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
