// Starts a program and tells, from the X server's side, when its window of the given title is
// mapped and when the given background colour first shows in it:
//   paint_watch TITLE RRGGBB PROGRAM [ARGS...]
// Prints "pid PID mapped MS painted MS" and leaves the program running.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Windows come and go while the program starts; a request on one that is gone is no error here.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

bool titled(Display* display, Window window, const char* title) {
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return same;
}

// At least two of a few points away from the controls show the colour.
bool shows_colour(Display* display, Window window, unsigned long colour) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    const int w = attributes.width, h = attributes.height;
    const int points[4][2] = {{3, h / 2}, {w / 2, h - 4}, {w - 4, h / 3}, {3, h - 30}};
    int hits = 0;
    for (const auto& point : points) {
        if (XImage* image =
                XGetImage(display, window, point[0], point[1], 1, 1, AllPlanes, ZPixmap)) {
            hits += (XGetPixel(image, 0, 0) & 0xFFFFFF) == colour;
            XDestroyImage(image);
        }
    }
    return hits >= 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: paint_watch TITLE RRGGBB PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* title = argv[1];
    const unsigned long colour = std::strtoul(argv[2], nullptr, 16);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    XSetErrorHandler(ignore_errors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    Window window = 0;
    double mapped = 0;
    while (!window) {
        XEvent event;
        XNextEvent(display, &event);
        // The program's windows are its own children of the root until a window manager
        // takes them in: their own map events are asked for as they are made.
        if (event.type == CreateNotify) {
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            XSync(display, False);
        } else if (event.type == MapNotify && titled(display, event.xmap.window, title)) {
            window = event.xmap.window;
            mapped = now_ms();
        }
        if (now_ms() - start > 30000)
            return 4;
    }
    double painted = 0;
    while (!painted && now_ms() - start < 30000) {
        if (shows_colour(display, window, colour))
            painted = now_ms();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("pid %d mapped %.1f painted %.1f\n", int(pid), mapped - start, painted - start);
    return painted ? 0 : 5;
}
