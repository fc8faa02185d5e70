#include <SDL_syswm.h>

#include "platform/window_manager.h"

namespace platform {
namespace {

// Xlib is reached through the library SDL has already loaded, so the program needs no X11 link of its own.
struct Xlib {
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    using Sync = int (*)(Display*, Bool);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

    void* library = nullptr;
    InternAtom internAtom = nullptr;
    GetWindowProperty getWindowProperty = nullptr;
    Free free = nullptr;
    Sync sync = nullptr;
    SetErrorHandler setErrorHandler = nullptr;

    Xlib() {
        library = SDL_LoadObject("libX11.so.6");
        if (!library) return;
        internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(library, "XInternAtom"));
        getWindowProperty = reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(library, "XGetWindowProperty"));
        free = reinterpret_cast<Free>(SDL_LoadFunction(library, "XFree"));
        sync = reinterpret_cast<Sync>(SDL_LoadFunction(library, "XSync"));
        setErrorHandler = reinterpret_cast<SetErrorHandler>(SDL_LoadFunction(library, "XSetErrorHandler"));
    }
    ~Xlib() {
        if (library) SDL_UnloadObject(library);
    }
    Xlib(const Xlib&) = delete;
    Xlib& operator=(const Xlib&) = delete;
    bool Loaded() const { return internAtom && getWindowProperty && free && sync && setErrorHandler; }
};

bool g_xError = false;  // an X error handler gets no data of its own

int NoteError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

// The window a window-manager property of owner names, 0 when it has none or owner is gone.
::Window WindowProperty(const Xlib& x, Display* display, ::Window owner, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    if (x.getWindowProperty(display, owner, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) x.free(data);
    return found;
}

}  // namespace

// A running manager names a window of its own on the root window, and that window names itself; a
// name left behind by a manager that has gone names a window that no longer exists.
bool WindowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Xlib x;
    if (!x.Loaded()) return true;
    Display* display = info.info.x11.display;
    Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    ::Window manager = WindowProperty(x, display, DefaultRootWindow(display), check);
    if (!manager) return false;
    x.sync(display, False);
    g_xError = false;
    Xlib::ErrorHandler previous = x.setErrorHandler(NoteError);
    ::Window named = WindowProperty(x, display, manager, check);
    x.sync(display, False);
    x.setErrorHandler(previous);
    return !g_xError && named == manager;
}

}  // namespace platform
