// From the drag step that crosses the wake threshold to the wheel's first painted frame,
// measured from a second X client: this program plays the user with XTest (middle press,
// drag steps below the threshold, then the step that crosses it) and watches the screen
// under the coming ring until its pixels change; it also notes when the overlay window is
// mapped. Then it releases and waits for the wheel to go. Prints median, 90th percentile
// and worst over the openings, the first opening on its own, and the program's resident
// memory before, after 10 and after all openings.
//
// Needs a display where Kestavon runs (bench/run_wheel_benchmarks.sh sets one up):
//   wheel_open_latency_bench [openings=50] [kestavon-pid]
//
// Plain Xlib on purpose: it is a separate X client and includes no Qt header.
#include "support/ProcessFigures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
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

} // namespace

int main(int argc, char **argv)
{
    const int openings = argc > 1 ? std::atoi(argv[1]) : 50;
    const long pid = argc > 2 ? std::atol(argv[2]) : 0;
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
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    const int width = DisplayWidth(d, DefaultScreen(d));
    const int height = DisplayHeight(d, DefaultScreen(d));

    const long rssBefore = benchfigures::residentKiB(pid);
    long rssAfter10 = -1;
    std::vector<double> painted, mapped;
    int missed = 0;
    for (int k = 0; k < openings; ++k) {
        // A different press point each time, well inside the screen.
        const int x = width / 2 + ((k * 37) % 200) - 100;
        const int y = height / 2 + ((k * 53) % 160) - 80;
        motion(d, x, y);
        // The ring's band straight above the press point, where the first sector lies.
        const int qx = x, qy = y - 100;
        const unsigned long background = pixelAt(d, root, qx, qy);
        XTestFakeButtonEvent(d, 2, True, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        for (int dy : {6, 12, 18, 23}) {
            motion(d, x, y - dy);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
        // The step that crosses the threshold.
        const Clock::time_point start = Clock::now();
        XTestFakeMotionEvent(d, -1, x, y - 30, CurrentTime);
        XFlush(d);
        bool gotMap = false, gotPaint = false;
        while (ms(start, Clock::now()) < 1000 && !gotPaint) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == MapNotify && !gotMap) {
                    gotMap = true;
                    mapped.push_back(ms(start, Clock::now()));
                }
            }
            if (pixelAt(d, root, qx, qy) != background) {
                gotPaint = true;
                painted.push_back(ms(start, Clock::now()));
            }
        }
        if (!gotPaint)
            ++missed;
        XTestFakeButtonEvent(d, 2, False, CurrentTime);
        XSync(d, False);
        // Wait until the wheel has gone before the next opening.
        const Clock::time_point hideStart = Clock::now();
        while (ms(hideStart, Clock::now()) < 1500 && pixelAt(d, root, qx, qy) != background)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (k == 9)
            rssAfter10 = benchfigures::residentKiB(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssAfter = benchfigures::residentKiB(pid);

    const Summary p = summarise(painted), m = summarise(mapped);
    std::printf("wheel opening, threshold-crossing drag step to the overlay on screen (%d openings)\n", openings);
    std::printf("  first painted frame: median %.1f ms, p90 %.1f ms, worst %.1f ms (%zu seen, %d missed)\n", p.median,
                p.p90, p.worst, p.count, missed);
    std::printf("  window mapped:       median %.1f ms, p90 %.1f ms, worst %.1f ms (%zu seen)\n", m.median, m.p90,
                m.worst, m.count);
    if (!painted.empty() && !mapped.empty())
        std::printf("  first opening:       painted %.1f ms, mapped %.1f ms\n", painted.front(), mapped.front());
    if (pid > 0)
        std::printf("  resident memory: %ld KiB before, %ld KiB after 10 openings, %ld KiB after %d\n", rssBefore,
                    rssAfter10, rssAfter, openings);
    XCloseDisplay(d);
    return missed == 0 ? 0 : 2;
}
