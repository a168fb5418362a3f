// Putting a top-level's pixels on the screen: changed rectangles reach the server through a
// shared-memory picture (MIT-SHM) where the server offers one and attaching works, else as plain
// images made over the surface's own rows.
#include "platform/x11/X11Display.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/graphics/Surface.h"
#include "platform/windowing/LayeredWindow.h"
#include "platform/windowing/WindowNode.h"
#include "platform/x11/X11DisplayState.h"

using namespace x11_detail;

namespace {

// A failed shared-memory attach is reported through the X error handler, on whatever thread
// reads the connection: noted here, so painting falls back to plain images.
std::atomic<int> g_shm_major{-1};
std::atomic<bool> g_shm_failed{false};

Visual* VisualOf(const TDisplayState& m, const TXTop& t) {
  return t.argb ? m.argb_visual.visual : DefaultVisual(m.dpy, m.screen);
}

int DepthOf(const TDisplayState& m, const TXTop& t) { return t.argb ? 32 : DefaultDepth(m.dpy, m.screen); }

// Gives the segment of a new shared image to the server; false (the image freed) when the
// server cannot attach it, and shared memory is given up then.
bool AttachShm(TDisplayState& m, TXTop& t, XImage* image, int height) {
  t.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height),
                       IPC_CREAT | 0600);
  if (t.shm.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  t.shm.shmaddr = image->data = static_cast<char*>(shmat(t.shm.shmid, nullptr, 0));
  if (t.shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(t.shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  t.shm.readOnly = True;
  g_shm_failed = false;
  XShmAttach(m.dpy, &t.shm);
  XSync(m.dpy, False);
  shmctl(t.shm.shmid, IPC_RMID, nullptr);  // goes when both sides let go
  if (g_shm_failed) {
    // A server on another machine, or one that refuses: plain images from now on.
    shmdt(t.shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    m.shm_wanted = false;
    return false;
  }
  return true;
}

// A shared picture of the window's size; nullptr (and shared memory given up) when the server
// cannot attach one.
XImage* ShmImageFor(TDisplayState& m, TXTop& t, int width, int height) {
  if (!m.shm_offered || !m.shm_wanted) return nullptr;
  if (t.shm_image && t.shm_image->width == width && t.shm_image->height == height) {
    if (t.shm_busy) {
      XSync(m.dpy, False);  // the server has read the last picture once it answered
      t.shm_busy = false;
    }
    return t.shm_image;
  }
  ReleaseShm(m, t);
  XImage* image = XShmCreateImage(m.dpy, VisualOf(m, t), static_cast<unsigned>(DepthOf(m, t)), ZPixmap, nullptr,
                                  &t.shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return nullptr;
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    m.shm_wanted = false;
    return nullptr;
  }
  if (!AttachShm(m, t, image, height)) return nullptr;
  t.shm_image = image;
  return image;
}

GC GcFor(TDisplayState& m, const TXTop& t) {
  GC& gc = t.argb ? m.gc32 : m.gc24;
  if (!gc) gc = XCreateGC(m.dpy, t.window, 0, nullptr);
  return gc;
}

// The parts kept inside the picture, empty ones dropped.
std::vector<TRect> ClipParts(const PixelSurface& pixels, const std::vector<TRect>& parts) {
  std::vector<TRect> rects;
  for (const TRect& part : parts) {
    TRect r{std::max(0, part.Left), std::max(0, part.Top), std::min(pixels.Width(), part.Right),
            std::min(pixels.Height(), part.Bottom)};
    if (!r.IsEmpty()) rects.push_back(r);
  }
  return rects;
}

void PutShared(TDisplayState& m, TXTop& t, GC gc, XImage* image, const PixelSurface& pixels,
               const std::vector<TRect>& rects) {
  for (const TRect& r : rects) {
    const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 4;
    for (int y = r.Top; y < r.Bottom; ++y) {
      std::memcpy(image->data + static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(y) +
                      static_cast<std::size_t>(r.Left) * 4,
                  pixels.Row(y) + static_cast<std::size_t>(r.Left) * 4, bytes);
    }
  }
  for (const TRect& r : rects) {
    XShmPutImage(m.dpy, t.window, gc, image, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                 static_cast<unsigned>(r.Height()), False);
  }
  t.shm_busy = true;
}

void PutPlain(TDisplayState& m, const TXTop& t, GC gc, const PixelSurface& pixels, const std::vector<TRect>& rects) {
  for (const TRect& r : rects) {
    XImage* image = XCreateImage(m.dpy, VisualOf(m, t), static_cast<unsigned>(DepthOf(m, t)), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.Row(r.Top) + static_cast<std::size_t>(r.Left) * 4),
                                 static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), 32,
                                 static_cast<int>(pixels.Stride()));
    if (!image) continue;
    XPutImage(m.dpy, t.window, gc, image, 0, 0, r.Left, r.Top, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()));
    image->data = nullptr;  // the pixels belong to the surface
    XDestroyImage(image);
  }
}

// Shows the parts of a picture of the whole window.
void PutPixels(TDisplayState& m, TXTop& t, const PixelSurface& pixels, const std::vector<TRect>& parts) {
  const std::vector<TRect> rects = ClipParts(pixels, parts);
  if (rects.empty()) return;
  GC gc = GcFor(m, t);
  if (XImage* image = ShmImageFor(m, t, pixels.Width(), pixels.Height())) {
    PutShared(m, t, gc, image, pixels, rects);
  } else {
    PutPlain(m, t, gc, pixels, rects);
  }
}

}  // namespace

namespace x11_detail {

void NoteShmExtension(int majorOpcode) { g_shm_major = majorOpcode; }

bool TakeShmError(const XErrorEvent& e) {
  if (g_shm_major.load() < 0 || e.request_code != g_shm_major.load()) return false;
  g_shm_failed = true;
  return true;
}

void ReleaseShm(TDisplayState& m, TXTop& t) {
  if (!t.shm_image) return;
  if (t.shm_busy) XSync(m.dpy, False);
  XShmDetach(m.dpy, &t.shm);
  XDestroyImage(t.shm_image);  // frees the XImage, not the segment
  shmdt(t.shm.shmaddr);
  t.shm_image = nullptr;
  t.shm_busy = false;
}

}  // namespace x11_detail

void TX11Display::Present(HWND hTop, const Region& Dirty) {
  std::shared_ptr<PixelSurface> pixels;
  {
    std::lock_guard tree(wnd_detail::TreeLock());
    wnd_detail::TWindowNode* n = wnd_detail::Node(hTop);
    if (!n || n->parent) return;
    pixels = n->back;
  }
  bool argb;
  {
    std::lock_guard lock(impl_->lock);
    auto it = impl_->tops.find(hTop);
    if (it == impl_->tops.end() || !it->second.mapped || it->second.iconic) return;
    argb = it->second.argb;
  }
  if (argb) pixels = ComposeTopLevel(hTop);  // premultiplied, alpha included
  if (!pixels) return;
  std::vector<TRect> rects = Dirty.Rects();
  // Many small pieces cost more in requests than their surroundings in pixels.
  if (rects.size() > 16) rects = {Dirty.Bounds()};
  std::lock_guard lock(impl_->lock);
  auto it = impl_->tops.find(hTop);
  if (it == impl_->tops.end() || !it->second.mapped) return;
  PutPixels(*impl_, it->second, *pixels, rects);
  XFlush(impl_->dpy);
}

void TX11Display::UseSharedMemory(bool Use) {
  std::lock_guard lock(impl_->lock);
  impl_->shm_wanted = Use;
  if (!Use) {
    for (auto& [h, t] : impl_->tops) ReleaseShm(*impl_, t);
  }
}

bool TX11Display::SharedMemoryInUse() const {
  std::lock_guard lock(impl_->lock);
  return impl_->shm_offered && impl_->shm_wanted;
}
