#include "vectorstate.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZENDREL_X86 1
#endif

namespace {

#ifdef ZENDREL_X86
// Asked once, on first use (a static's initializer may run before the compiler's own
// processor check has, hence __builtin_cpu_init). __builtin_cpu_supports (GCC and Clang)
// also checks that the system saves the YMM state.
bool hasAvx()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}

// CPUID leaf 0xD, sub-leaf 1, EAX bit 2: XGETBV with ECX = 1 reports the state in use.
bool hasXgetbv1()
{
    if (!hasAvx())
        return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d))
        return false;
    return (a >> 2) & 1;
}
#endif

} // namespace

void VectorState::clearUpper()
{
#ifdef ZENDREL_X86
    // The assembler takes the instruction whatever the compiler's target; it runs only
    // where the processor has AVX.
    if (hasAvx())
        asm volatile("vzeroupper");
#endif
}

bool VectorState::canTell()
{
#ifdef ZENDREL_X86
    static const bool can = hasXgetbv1();
    return can;
#else
    return false;
#endif
}

bool VectorState::upperDirty()
{
#ifdef ZENDREL_X86
    if (!canTell())
        return false;
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    // Bit 2 of XINUSE: the upper halves of YMM0-15 are not in their initial (zero) state.
    return (lo >> 2) & 1;
#else
    return false;
#endif
}
