#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

// A plug-in's host, not the plug-in, handles X errors; JUCE installs its own handler only in
// a standalone program. Without one, Xlib's default handler ends the test program on the first
// harmless error (a virtual X server without a window manager lacks atoms JUCE asks for).
// Register with ::testing::AddGlobalTestEnvironment in a test program that opens windows.
class TolerantXErrors : public ::testing::Environment
{
public:
    void SetUp() override
    {
        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (library == nullptr)
            return;

        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* set = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    }

private:
    void* library = nullptr; // never closed: the framework uses the library until the program ends
};
