#include "GuardedString.h"

GuardedString::GuardedString (const GuardedString& other)
    : value (other.get())
{
}

GuardedString& GuardedString::operator= (const GuardedString& other)
{
    if (this != &other)
        set (other.get());

    return *this;
}

void GuardedString::set (const juce::String& text)
{
    // The old text is released after the lock, on this thread.
    juce::String old (text);
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (value, old);
    }
}

juce::String GuardedString::get() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return value;
}
