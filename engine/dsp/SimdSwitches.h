#pragma once

// The vector-instruction switches of every SIMD path in the project. A build with TORVO_SIMD_OFF
// defined (CMake option TORVO_SIMD=OFF) turns all of them off, so the plain C++ forms are
// compiled and tested on x86-64 too.

// SSE2 intrinsics.
#if ! defined (TORVO_SIMD_OFF) && (defined (__SSE2__) || defined (_M_X64) || defined (_M_AMD64))
 #define TORVO_SSE2 1
#else
 #define TORVO_SSE2 0
#endif

// GCC's and Clang's vector types, which the compiler maps onto the target's vector registers.
#if ! defined (TORVO_SIMD_OFF) && defined (__GNUC__)
 #define TORVO_VECTOR_TYPES 1
#else
 #define TORVO_VECTOR_TYPES 0
#endif

// AVX code chosen at run time where the processor has it.
#if TORVO_VECTOR_TYPES && (defined (__x86_64__) || defined (__i386__))
 #define TORVO_AVX_DISPATCH 1
#else
 #define TORVO_AVX_DISPATCH 0
#endif

// Whether the processor runs AVX code (read at load time, so the audio thread never meets a
// guarded static); false where there is no AVX path.
namespace TorvoSimd
{
#if TORVO_AVX_DISPATCH
    inline const bool hasAvx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    // AVX2 with fused multiply-adds.
    inline const bool hasAvx2Fma = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
    }();
    // AVX-512 with its 256-bit forms (32 vector registers for AVX's operations).
    inline const bool hasAvx512 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
    }();
#else
    inline constexpr bool hasAvx = false;
    inline constexpr bool hasAvx2Fma = false;
    inline constexpr bool hasAvx512 = false;
#endif
}
