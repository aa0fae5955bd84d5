#pragma once

#include "SimdSwitches.h"

#include <cstring>

#if TORVO_VECTOR_TYPES
// Four, eight and sixteen floats in one vector register (GCC's and Clang's vector types), loaded and
// stored at any alignment. By reference: 32-byte vectors passed by value would change the ABI of
// a function without AVX.
namespace VectorLanes
{
    typedef float Lanes4 __attribute__ ((vector_size (16)));
    typedef float Lanes8 __attribute__ ((vector_size (32)));
    typedef float Lanes16 __attribute__ ((vector_size (64)));

    template <typename Lanes>
    __attribute__ ((always_inline)) inline void loadLanes (Lanes& v, const float* data) noexcept
    {
        std::memcpy (&v, data, sizeof (v));
    }

    template <typename Lanes>
    __attribute__ ((always_inline)) inline void storeLanes (float* data, const Lanes& v) noexcept
    {
        std::memcpy (data, &v, sizeof (v));
    }
}
#endif
