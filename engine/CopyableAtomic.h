#pragma once

#include <atomic>

// An atomic value that can be copied with the record holding it: a copy takes the value
// loaded at that moment. Reads and writes are plain atomic loads and stores.
template <typename Type>
class CopyableAtomic
{
public:
    CopyableAtomic() noexcept = default;
    explicit CopyableAtomic (Type initial) noexcept : value (initial) {}
    CopyableAtomic (const CopyableAtomic& other) noexcept : value (other.load()) {}

    CopyableAtomic& operator= (const CopyableAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    CopyableAtomic& operator= (Type newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator Type() const noexcept                  { return load(); }
    Type load() const noexcept                      { return value.load(); }
    void store (Type newValue) noexcept             { value.store (newValue); }

private:
    std::atomic<Type> value {};
};
