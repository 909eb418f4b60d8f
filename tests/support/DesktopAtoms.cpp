// A display without a window manager lacks the atoms one would have made ("WM_PROTOCOLS" and
// the like), which the framework looks up without creating them and then sets on every new
// window; the X library's default error handler ends the process at the first such window.
// Making them first gives the tests the display a desktop has.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
    class DesktopAtoms : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr) << "no display: run under xvfb-run";

            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                      "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE_NORMAL" })
                XInternAtom (display, name, False);

            XSync (display, False);
        }

        // The connection stays open: a display forgets its atoms when its last client leaves.
        void TearDown() override
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

    private:
        Display* display = nullptr;
    };

    // Registered before main's framework environment, so it is set up first.
    const auto* const environment = ::testing::AddGlobalTestEnvironment (new DesktopAtoms());
}
