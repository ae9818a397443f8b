/*
 * Wraps one Xlib connection for the end-to-end driver: it finds windows by UTF-8 title, reports
 * where they sit, grabs screen pixels, paints the root, and fakes pointer and key input through
 * XTest. Every call that sends a request ends with XSync, so the server has handled it before the
 * call returns. The constructor installs an error handler that drops X errors, so a call about a
 * window that has just gone returns false or nullopt instead of ending the process. move_requests
 * starts watching the root on its first call, and each later call counts what arrived since the
 * one before, so a first call serves as a reset.
 */
#include "x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <stdexcept>

namespace e2e {
namespace {

// Windows come and go while the driver looks at them; an error about a window that has just
// gone must not end the test (Xlib's default handler calls exit()).
int ignore_x_error(Display*, XErrorEvent*) {
  // Returning 0 drops the error; the failing Xlib call then reports failure through its own
  // result, such as XGetWindowAttributes returning 0.
  return 0;
}

// Property and tree queries hand back buffers that Xlib allocated and that must go back through
// XFree; a null buffer, as when a window has no children, is skipped.
template <class T>
struct XFreeDeleter {
  void operator()(T* p) const {
    if (p) XFree(p);
  }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreeDeleter<T>>;

// XDestroyImage frees both the XImage and its pixel data.
struct ImageDeleter {
  void operator()(XImage* p) const {
    if (p) XDestroyImage(p);
  }
};

// The title as _NET_WM_NAME of type UTF8_STRING; nullopt when the window has no such property, one
// of another type, or on an X error. WM_NAME is not read.
std::optional<std::string> utf8_name(Display* d, Window w) {
  const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* raw = nullptr;
  // The length argument counts 32-bit units, so this reads at most 4096 bytes of title.
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &rest,
                         &raw) != Success) {
    return std::nullopt;
  }
  XPtr<unsigned char> data(raw);
  // With format 8, count is a byte count, so the string holds exactly the title bytes.
  if (type != utf8 || format != 8 || !data) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data.get()), count);
}

// A depth-first walk under `w`, because under a window manager a client window sits inside a frame
// window rather than on the root. Only viewable windows count, children are searched even below a
// match, and a window that vanishes mid-walk ends only its own branch when XQueryTree fails.
void collect(Display* d, Window w, const std::string& title, std::vector<WindowId>& found) {
  if (utf8_name(d, w) == title) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) found.push_back(w);
  }
  Window root = 0;
  Window parent = 0;
  Window* raw = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &raw, &n)) return;
  XPtr<Window> children(raw);
  for (unsigned int i = 0; i < n; ++i) collect(d, children.get()[i], title, found);
}

}  // namespace

std::string to_string(const CursorImage& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " hot spot (" +
         std::to_string(c.hot_x) + "," + std::to_string(c.hot_y) + "), " +
         std::to_string(c.opaque_pixels) + " opaque pixels";
}

void XDisplay::Closer::operator()(Display* d) const {
  XCloseDisplay(d);
}

XDisplay::XDisplay() : connection_(XOpenDisplay(nullptr)), display_(connection_.get()) {
  // The null check comes after both members are set; on failure the throw leaves connection_
  // empty, so nothing is closed.
  if (!display_) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
  XSetErrorHandler(ignore_x_error);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server has no XTest extension");
  }
  if (!XFixesQueryExtension(display_, &event_base, &error_base)) {
    throw std::runtime_error("the X server has no XFixes extension");
  }
}

Rect XDisplay::screen() const {
  const int s = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, s), DisplayHeight(display_, s)};
}

std::vector<WindowId> XDisplay::find_windows(const std::string& title) {
  std::vector<WindowId> found;
  collect(display_, DefaultRootWindow(display_), title, found);
  return found;
}

// The window's own area, without any frame, in root coordinates; an unmapped or iconified window
// has no place.
std::optional<Rect> XDisplay::geometry(WindowId w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return Rect{x, y, a.width, a.height};
}

// Climbs to the ancestor whose parent is the root. Under openbox, client, then frame, then root
// yields the decorated frame; with no window manager it is the window itself.
std::optional<Rect> XDisplay::frame_geometry(WindowId w) {
  const Window root = DefaultRootWindow(display_);
  Window top = w;
  for (;;) {
    Window r = 0;
    Window parent = 0;
    Window* raw = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display_, top, &r, &parent, &raw, &n)) return std::nullopt;
    XPtr<Window> children(raw);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  return geometry(top);
}

// The image is only as large as the part of `r` on the screen, and empty when none of it is.
Image XDisplay::grab(const Rect& r) {
  const Rect c = intersection(r, screen());
  Image out{c.width, c.height, {}};
  if (c.width <= 0 || c.height <= 0) return out;
  std::unique_ptr<XImage, ImageDeleter> img(XGetImage(
      display_, DefaultRootWindow(display_), c.left, c.top, static_cast<unsigned>(c.width),
      static_cast<unsigned>(c.height), AllPlanes, ZPixmap));
  if (!img) throw std::runtime_error("XGetImage failed for " + to_string(c));
  out.pixels.resize(static_cast<std::size_t>(c.width) * c.height);
  // A fast path for 32-bit little-endian pixels: bytes blue, green, red at each pixel combine into
  // 0xRRGGBB. Rows step by bytes_per_line because they may be padded; any other layout goes
  // through XGetPixel.
  const bool plain = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 &&
                     img->green_mask == 0xff00 && img->blue_mask == 0xff &&
                     img->byte_order == LSBFirst;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      unsigned long p = 0;
      if (plain) {
        const auto* row = reinterpret_cast<const unsigned char*>(img->data) +
                          static_cast<std::ptrdiff_t>(y) * img->bytes_per_line;
        const unsigned char* q = row + static_cast<std::ptrdiff_t>(x) * 4;
        p = static_cast<unsigned long>(q[0]) | static_cast<unsigned long>(q[1]) << 8 |
            static_cast<unsigned long>(q[2]) << 16;
      } else {
        p = XGetPixel(img.get(), x, y) & 0xffffff;
      }
      out.pixels[static_cast<std::size_t>(y) * c.width + x] = static_cast<Rgb>(p);
    }
  }
  return out;
}

// Channels scale from 8 to 16 bits by 257, so 255 becomes 65535 and 128 becomes 32896.
// XClearWindow repaints the uncovered root at once.
void XDisplay::paint_root(Rgb colour) {
  XColor c{};
  c.red = static_cast<unsigned short>(red(colour) * 257);
  c.green = static_cast<unsigned short>(green(colour) * 257);
  c.blue = static_cast<unsigned short>(blue(colour) * 257);
  if (!XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &c))
    throw std::runtime_error("cannot allocate the colour " + to_string(colour));
  const Window root = DefaultRootWindow(display_);
  XSetWindowBackground(display_, root, c.pixel);
  XClearWindow(display_, root);
  XSync(display_, False);
}

// All zeros when XFixes returns no image. Each pixel's top byte is its alpha, so a non-zero one
// counts as opaque.
CursorImage XDisplay::cursor() {
  XPtr<XFixesCursorImage> c(XFixesGetCursorImage(display_));
  if (!c) return {};
  CursorImage out{c->width, c->height, c->xhot, c->yhot, 0};
  const std::size_t n = static_cast<std::size_t>(c->width) * c->height;
  for (std::size_t i = 0; i < n; ++i) {
    if ((c->pixels[i] >> 24 & 0xff) != 0) ++out.opaque_pixels;
  }
  return out;
}

// Root coordinates. The XSync makes the server handle the motion before the next step.
void XDisplay::move_pointer(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void XDisplay::button(bool down) {
  // Button 1, the left button.
  XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
  XSync(display_, False);
}

void XDisplay::click(int x, int y) {
  move_pointer(x, y);
  button(true);
  button(false);
}

void XDisplay::key(unsigned long keysym) {
  hold_key(keysym, true);
  hold_key(keysym, false);
}

// Throws when the keyboard map has no key for `keysym`.
void XDisplay::hold_key(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) throw std::runtime_error("no key code for key sym " + std::to_string(keysym));
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  XSync(display_, False);
}

// `delay` and `interval` are in milliseconds, as XKB takes them.
void XDisplay::auto_repeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval) {
  XAutoRepeatOn(display_);
  if (!XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                            static_cast<unsigned>(interval.count()))) {
    throw std::runtime_error("the X server takes no auto-repeat rate");
  }
  XSync(display_, False);
}

void XDisplay::focus(WindowId w) {
  // If `w` goes away, focus falls back to the pointer's root.
  XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void XDisplay::destroy(WindowId w) {
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

void XDisplay::unmap(WindowId w) {
  XUnmapWindow(display_, w);
  XSync(display_, False);
}

void XDisplay::iconify(WindowId w) {
  XIconifyWindow(display_, w, DefaultScreen(display_));
  XSync(display_, False);
}

void XDisplay::activate(WindowId w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  // Source indication 2 marks the request as coming from a pager or task bar.
  e.xclient.data.l[0] = 2;  // from a pager or task bar
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(display_, False);
}

bool XDisplay::viewable(WindowId w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

// ClientMessages sent to the root with SubstructureNotifyMask reach this client once it selects
// that mask. The loop drains every queued event and counts only _NET_WM_MOVERESIZE, so each call
// counts the requests since the previous call.
int XDisplay::move_requests() {
  const Window root = DefaultRootWindow(display_);
  if (!watching_root_) {
    XSelectInput(display_, root, SubstructureNotifyMask);
    watching_root_ = true;
  }
  XSync(display_, False);
  const Atom moveresize = XInternAtom(display_, "_NET_WM_MOVERESIZE", False);
  int n = 0;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type == ClientMessage && e.xclient.message_type == moveresize) ++n;
  }
  return n;
}

// Tries to grab the pointer itself: AlreadyGrabbed means another client, such as a window manager
// in its move loop, holds it. A grab that succeeds is released at once, and other refusals count
// as not grabbed.
bool XDisplay::pointer_grabbed() {
  const int r = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime);
  if (r == GrabSuccess) XUngrabPointer(display_, CurrentTime);
  XSync(display_, False);
  return r == AlreadyGrabbed;
}

// A running window manager owns the WM_S0 selection for screen 0.
bool XDisplay::window_manager_running() {
  const Atom selection = XInternAtom(display_, "WM_S0", False);
  const bool owned = XGetSelectionOwner(display_, selection) != None;
  XSync(display_, False);
  return owned;
}

}  // namespace e2e
