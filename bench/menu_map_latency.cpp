// How long a popup menu takes to come up, measured the same way for Kestavon and for a
// peer menu: a separate X client plays the user with XTest, takes the time when it sends
// the input that should open the menu, and waits for the first top-level window that is
// mapped after it (MapNotify on the root window) and for the first changed pixel at a
// probe point. Then it closes the menu and waits until it has gone before the next run.
//
//   menu_map_latency drag RUNS            Kestavon: middle press, drag steps below the
//                                         wake threshold, then the step that crosses it
//                                         (the clock starts at that step); release closes.
//   menu_map_latency key RUNS KEYS        a peer opened by a key chord such as
//                                         "ctrl+alt+w" (the clock starts at the key
//                                         press); Escape closes.
//   menu_map_latency both RUNS KEYS       both on one display, taking turns, so that
//                                         the machine's load falls on both alike.
//   menu_map_latency click RUNS HOLD_MS [PID [SLIP_PX]]
//                                         plain middle clicks that never become a wheel
//                                         (the button held HOLD_MS, 0 for press and release
//                                         at once; with SLIP_PX the pointer slips that far,
//                                         up to 23 px, in steps of 2 px while it is held,
//                                         before the hold) over a window of this client: how long
//                                         after the release the window gets its click
//                                         (Kestavon replays it), whether it gets each press
//                                         and release once, and with PID the program's
//                                         processor time per click (all its threads) and
//                                         its resident memory before and after.
//
// Prints median, 90th percentile and worst of both figures, and those of the series' first
// opening (the first after the program's start when the series is its first). Plain Xlib
// on purpose: it is a separate X client and includes no Qt header.
//
// MENU_LATENCY_SCALE (default 1) is the scale Kestavon runs at (its QT_SCALE_FACTOR): the
// drag's steps and the probe point above the press are that many device pixels a point.
#include "support/ProcessFigures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned long pixelAt(Display *d, Window root, int x, int y)
{
    XImage *image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

void motion(Display *d, int x, int y)
{
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

void drain(Display *d)
{
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

std::vector<KeyCode> chord(Display *d, const std::string &text)
{
    std::vector<KeyCode> codes;
    size_t from = 0;
    while (from <= text.size()) {
        size_t plus = text.find('+', from);
        if (plus == std::string::npos)
            plus = text.size();
        std::string name = text.substr(from, plus - from);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "alt")
            name = "Alt_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "super")
            name = "Super_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (!code) {
            std::fprintf(stderr, "unknown key \"%s\"\n", name.c_str());
            std::exit(1);
        }
        codes.push_back(code);
        from = plus + 1;
    }
    return codes;
}

struct Summary
{
    double median = 0, p90 = 0, worst = 0;
    size_t count = 0;
};

Summary summarise(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 9 / 10)], v.back(), v.size()};
}

// Waits until a window is mapped and the probe pixel differs from `background`, noting
// when each happened. Returns false when neither came within the bound.
bool waitForMenu(Display *d, Window root, int qx, int qy, unsigned long background, Clock::time_point start,
                 std::vector<double> &mapped, std::vector<double> &painted)
{
    bool gotMap = false, gotPaint = false;
    while (ms(start, Clock::now()) < 2000 && !(gotMap && gotPaint)) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !gotMap) {
                gotMap = true;
                mapped.push_back(ms(start, Clock::now()));
            }
        }
        if (!gotPaint && pixelAt(d, root, qx, qy) != background) {
            gotPaint = true;
            painted.push_back(ms(start, Clock::now()));
        }
    }
    return gotMap;
}

// Waits until a window was unmapped and the probe pixel is back, then lets things settle.
void waitForClose(Display *d, Window root, int qx, int qy, unsigned long background)
{
    const Clock::time_point start = Clock::now();
    bool unmapped = false;
    while (ms(start, Clock::now()) < 2000) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == UnmapNotify)
                unmapped = true;
        }
        if (unmapped && pixelAt(d, root, qx, qy) == background)
            break;
        pause(5);
    }
    pause(200);
}

struct Series
{
    std::vector<double> mapped, painted;
    int missed = 0;
};

struct Probe
{
    Display *d;
    Window root;
    int width, height;
    KeyCode escape;
    double scale; // device pixels a point of Kestavon's

    int points(double p) const { return int(std::lround(p * scale)); }

    // One opening by a middle-button drag (drag) or by a key chord; waits until it closed.
    void run(int k, bool drag, const std::vector<KeyCode> &keys, Series &series) const
    {
        const int x = width / 2 + ((k * 37) % 200) - 100;
        const int y = height / 2 + ((k * 53) % 160) - 80;
        motion(d, x, y);
        pause(30);
        // Kestavon's ring band lies 100 px above the press point; a peer centres its menu
        // on the pointer.
        const int qx = x, qy = drag ? y - points(100) : y;
        const unsigned long background = pixelAt(d, root, qx, qy);
        Clock::time_point start;
        if (drag) {
            XTestFakeButtonEvent(d, 2, True, CurrentTime);
            XSync(d, False);
            pause(15);
            for (int dy : {6, 12, 18, 23}) {
                motion(d, x, y - points(dy));
                pause(4);
            }
            drain(d);
            start = Clock::now();
            XTestFakeMotionEvent(d, -1, x, y - points(30), CurrentTime);
            XFlush(d);
        } else {
            for (size_t i = 0; i + 1 < keys.size(); ++i)
                XTestFakeKeyEvent(d, keys[i], True, CurrentTime);
            XSync(d, False);
            pause(15);
            drain(d);
            start = Clock::now();
            XTestFakeKeyEvent(d, keys.back(), True, CurrentTime);
            XFlush(d);
        }
        if (!waitForMenu(d, root, qx, qy, background, start, series.mapped, series.painted))
            ++series.missed;
        else if (std::getenv("MENU_LATENCY_EACH"))
            std::printf("  %s %d: mapped %.1f ms\n", drag ? "drag" : "key", k, series.mapped.back());
        if (drag) {
            XTestFakeButtonEvent(d, 2, False, CurrentTime);
        } else {
            for (auto it = keys.rbegin(); it != keys.rend(); ++it)
                XTestFakeKeyEvent(d, *it, False, CurrentTime);
            XSync(d, False);
            pause(30);
            XTestFakeKeyEvent(d, escape, True, CurrentTime);
            XTestFakeKeyEvent(d, escape, False, CurrentTime);
        }
        XSync(d, False);
        waitForClose(d, root, qx, qy, background);
        // A user's gestures come seconds apart; MENU_LATENCY_GAP_MS lets the program go
        // idle between openings as it would then.
        if (const char *gap = std::getenv("MENU_LATENCY_GAP_MS"))
            pause(std::atoi(gap));
    }
};

void report(const std::string &what, int runs, const Series &series)
{
    const Summary m = summarise(series.mapped), p = summarise(series.painted);
    std::printf("%s to the menu on screen, %d runs\n", what.c_str(), runs);
    std::printf("  window mapped:       median %6.1f ms, p90 %6.1f ms, worst %6.1f ms (%zu seen, %d missed)\n",
                m.median, m.p90, m.worst, m.count, series.missed);
    std::printf("  first changed pixel: median %6.1f ms, p90 %6.1f ms, worst %6.1f ms (%zu seen)\n", p.median,
                p.p90, p.worst, p.count);
    if (!series.mapped.empty() && !series.painted.empty())
        std::printf("  first opening:       mapped %6.1f ms, first changed pixel %6.1f ms\n", series.mapped.front(),
                    series.painted.front());
}

// Plain middle clicks over a window of ours, which Kestavon must hand on as they are.
int clicks(Display *d, int runs, int holdMs, long pid, int slip)
{
    const Window root = DefaultRootWindow(d);
    const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const Window target = XCreateWindow(d, root, width / 2 - 300, height / 2 - 200, 600, 400, 0, CopyFromParent,
                                        InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(d, target);
    XSync(d, False);
    for (bool mapped = false; !mapped;) {
        XEvent e;
        XNextEvent(d, &e);
        mapped = e.type == MapNotify && e.xmap.window == target;
    }
    std::vector<double> delays;
    int wrong = 0;
    pause(300);
    const long rssBefore = benchfigures::residentKiB(pid);
    const long long cpuBefore = benchfigures::processorNs(pid);
    for (int k = 0; k < runs; ++k) {
        const int x = width / 2 + ((k * 37) % 200) - 100;
        const int y = height / 2 + ((k * 53) % 160) - 80;
        motion(d, x, y);
        pause(30);
        drain(d);
        XTestFakeButtonEvent(d, 2, True, CurrentTime);
        // A hand that slips while it clicks, never as far as the wheel's threshold.
        for (int step = 2; slip > 0 && step <= slip + 1; step += 2) {
            XSync(d, False);
            pause(4);
            XTestFakeMotionEvent(d, -1, x + std::min(step, slip), y, CurrentTime);
        }
        if (holdMs > 0) {
            XSync(d, False);
            pause(holdMs);
        }
        const Clock::time_point released = Clock::now();
        XTestFakeButtonEvent(d, 2, False, CurrentTime);
        XFlush(d);
        int presses = 0, releases = 0;
        while (ms(released, Clock::now()) < 2000 && releases == 0) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == ButtonPress && e.xbutton.window == target && e.xbutton.button == 2)
                    ++presses;
                if (e.type == ButtonRelease && e.xbutton.window == target && e.xbutton.button == 2) {
                    ++releases;
                    delays.push_back(ms(released, Clock::now()));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        pause(60); // a second press or release would come by now
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            presses += e.type == ButtonPress && e.xbutton.window == target;
            releases += e.type == ButtonRelease && e.xbutton.window == target;
        }
        if (presses != 1 || releases != 1)
            ++wrong;
        // A user's clicks come apart; MENU_LATENCY_GAP_MS lets the program go idle between them.
        pause(std::getenv("MENU_LATENCY_GAP_MS") ? std::atoi(std::getenv("MENU_LATENCY_GAP_MS")) : 100);
    }
    const long long cpuAfter = benchfigures::processorNs(pid);
    const long rssAfter = benchfigures::residentKiB(pid);
    XDestroyWindow(d, target);
    XSync(d, False);
    const Summary delay = summarise(delays);
    std::printf("plain middle click (held %d ms, slipping %d px) to the click at the window under it, %d runs\n",
                holdMs, slip, runs);
    std::printf("  click arrived after the release: median %5.2f ms, p90 %5.2f ms, worst %5.2f ms (%zu seen, %d not "
                "one press and one release)\n",
                delay.median, delay.p90, delay.worst, delay.count, wrong);
    if (pid > 0 && cpuBefore >= 0 && cpuAfter >= 0)
        std::printf("  program: %.2f ms on the processor per click (all threads, the %d ms waits included); "
                    "resident memory %ld KiB before, %ld KiB after\n",
                    double(cpuAfter - cpuBefore) / 1e6 / runs, holdMs, rssBefore, rssAfter);
    return wrong == 0 && delay.count == size_t(runs) ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "drag" && mode != "key" && mode != "both" && mode != "click")
        || (mode != "drag" && argc < 4)) {
        std::fprintf(stderr,
                     "usage: %s drag RUNS | key RUNS ctrl+alt+w | both RUNS ctrl+alt+w | click RUNS HOLD_MS [PID [SLIP_PX]]\n",
                     argv[0]);
        return 1;
    }
    const int runs = std::max(1, std::atoi(argv[2]));
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "the display has no XTest\n");
        return 1;
    }
    if (mode == "click") {
        const int result = clicks(d, runs, std::max(0, std::atoi(argv[3])), argc > 4 ? std::atol(argv[4]) : 0,
                                  argc > 5 ? std::clamp(std::atoi(argv[5]), 0, 23) : 0);
        XCloseDisplay(d);
        return result;
    }
    const std::vector<KeyCode> keys = mode == "drag" ? std::vector<KeyCode>{} : chord(d, argv[3]);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    const char *scale = std::getenv("MENU_LATENCY_SCALE");
    const Probe probe{d, root, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)),
                      XKeysymToKeycode(d, XK_Escape), scale && std::atof(scale) > 0 ? std::atof(scale) : 1.0};

    Series dragged, keyed;
    for (int k = 0; k < runs; ++k) {
        if (mode != "key")
            probe.run(k, true, keys, dragged);
        if (mode != "drag")
            probe.run(k, false, keys, keyed);
    }
    if (mode != "key")
        report("Kestavon: threshold-crossing drag step", runs, dragged);
    if (mode != "drag")
        report(std::string("peer: key press of ") + argv[3], runs, keyed);
    if (mode == "both" && !dragged.mapped.empty() && !keyed.mapped.empty()) {
        std::printf("  median mapped, Kestavon / peer: %.2f\n",
                    summarise(dragged.mapped).median / summarise(keyed.mapped).median);
        if (!dragged.painted.empty() && !keyed.painted.empty())
            std::printf("  first changed pixel p90, Kestavon / peer: %.2f\n",
                        summarise(dragged.painted).p90 / summarise(keyed.painted).p90);
    }
    XCloseDisplay(d);
    return dragged.missed + keyed.missed == 0 ? 0 : 2;
}
