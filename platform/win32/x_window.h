// Private to the platform: an existing X window we draw into but do not own (a screen-saver
// daemon's, or the root), checked before SDL sees it and watched for its size and its end.
#pragma once

#include <memory>
#include <string>

namespace zelo {

class XWindowWatch {
 public:
  // Opens a connection of its own to $DISPLAY and checks that `id` (0: the root window) is a
  // window; null, with the reason in `error`, when there is no display or no such window.
  static std::unique_ptr<XWindowWatch> open(unsigned long id, std::string* error);
  ~XWindowWatch();
  XWindowWatch(const XWindowWatch&) = delete;
  XWindowWatch& operator=(const XWindowWatch&) = delete;

  unsigned long id() const { return id_; }
  // The window's size as of the last poll; its owner may change it at any time.
  int width() const { return width_; }
  int height() const { return height_; }
  // True once the owner has destroyed the window: nothing can be drawn into it any more.
  bool gone() const { return gone_; }
  // Takes the size changes and the destruction the server has reported since the last call,
  // without waiting. X errors naming the window, from any connection in the process, are held
  // until then: dropped when the window is gone, handed to the error handler before ours when
  // it is not.
  void poll();

 private:
  struct Connection;
  XWindowWatch(std::unique_ptr<Connection> connection, unsigned long id, int width, int height);
  void settle_held_error();

  std::unique_ptr<Connection> connection_;
  unsigned long id_;
  int width_, height_;
  bool gone_ = false;
};

}  // namespace zelo
