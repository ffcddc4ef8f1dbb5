/*
 * Fills a ClosingMovie with the built-in image and address, and a callback that opens an address
 * through the desktop's launcher.
 */
#include "player/closing/built_in_closing.h"

#include "platform/web_launcher.h"

namespace orv::player {

ClosingMovie BuiltInClosingMovie() {
  ClosingMovie closing;
  closing.image = BuiltInClosingImage();
  closing.address = std::string(BuiltInClosingAddress());
  closing.open_address = [](const std::string &address) { platform::OpenWebAddress(address); };
  return closing;
}

}  // namespace orv::player
