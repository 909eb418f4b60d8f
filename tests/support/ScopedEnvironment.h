#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with a null value, unsets) one environment variable for the lifetime of the
// object, then puts back what was there before.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToUse, const char* value) : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        assign (value);
    }

    ~ScopedEnvironment() { assign (previous.has_value() ? previous->c_str() : nullptr); }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    void assign (const char* value) const
    {
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};
