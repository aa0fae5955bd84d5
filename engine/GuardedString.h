#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// A text that one thread may replace while another reads it: copied in and out whole under a
// spin lock held only for the copy. Not for the audio thread.
class GuardedString
{
public:
    GuardedString() = default;
    GuardedString (const GuardedString& other);
    GuardedString& operator= (const GuardedString& other);

    template <typename Text>
    GuardedString& operator= (Text&& text)
    {
        set (juce::String (std::forward<Text> (text)));
        return *this;
    }

    void set (const juce::String& text);
    juce::String get() const;
    operator juce::String() const { return get(); }

    bool isEmpty() const     { return get().isEmpty(); }
    bool isNotEmpty() const  { return get().isNotEmpty(); }

    friend bool operator== (const GuardedString& a, const juce::String& b) { return a.get() == b; }
    friend bool operator== (const juce::String& a, const GuardedString& b) { return a == b.get(); }
    friend bool operator!= (const GuardedString& a, const juce::String& b) { return a.get() != b; }
    friend bool operator!= (const juce::String& a, const GuardedString& b) { return a != b.get(); }
    friend std::ostream& operator<< (std::ostream& os, const GuardedString& s) { return os << s.get(); }

private:
    mutable juce::SpinLock lock;
    juce::String value;

    JUCE_LEAK_DETECTOR (GuardedString)
};
