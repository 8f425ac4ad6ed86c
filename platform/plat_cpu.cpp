// Processor features by CPUID; the same code serves both builds (gcc and clang on x86).
#include <cpuid.h>

#include "platform/plat.h"

uint32_t PlatCpuFeatures() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  uint32_t f = 0;
  if (d & (1u << 23)) f |= PlatCpuMmx;
  if (d & (1u << 4)) f |= PlatCpuTsc;
  if (d & (1u << 26)) f |= PlatCpuSse2;
  return f;
}
