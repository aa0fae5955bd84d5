#pragma once

#include <cstddef>
#include <new>
#include <vector>

// A standard allocator whose blocks start on a boundary of Alignment bytes (a cache line by
// default), so that vectors of that size never straddle two lines. Spectra and buffers that the
// vector paths load whole use it.
template <typename T, std::size_t Alignment = 64>
class AlignedAllocator
{
public:
    using value_type = T;

    template <typename U>
    struct rebind
    {
        using other = AlignedAllocator<U, Alignment>;
    };

    AlignedAllocator() noexcept = default;

    template <typename U>
    AlignedAllocator (const AlignedAllocator<U, Alignment>&) noexcept {}

    T* allocate (std::size_t count)
    {
        return static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t (Alignment)));
    }

    void deallocate (T* pointer, std::size_t) noexcept
    {
        ::operator delete (pointer, std::align_val_t (Alignment));
    }

    template <typename U>
    bool operator== (const AlignedAllocator<U, Alignment>&) const noexcept { return true; }

    template <typename U>
    bool operator!= (const AlignedAllocator<U, Alignment>&) const noexcept { return false; }
};

// Floats on cache-line boundaries.
using AlignedFloats = std::vector<float, AlignedAllocator<float>>;
