/*
 * Cuts UTF-8 text by bytes or by characters; both cuts rest on one test that tells continuation
 * bytes from bytes that begin a character.
 */
#include "orvutil/status/text_fit.h"

namespace orv::status {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string FitText(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // In bytes 61 C3 A9 with max_bytes 2, text[2] is a continuation byte, so end drops to 1 and only
  // 61 stays.
  size_t end = max_bytes;
  // Step back over continuation bytes so the cut falls before a lead byte.
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return std::string(text.substr(0, end));
}

size_t CountCharacters(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += IsContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return count;
}

std::string FitCharacters(std::string_view text, size_t max_chars) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    // Stopping at the next lead byte keeps the last character's continuation bytes.
    if (seen == max_chars) return std::string(text.substr(0, i));
    ++seen;
  }
  return std::string(text);
}

}  // namespace orv::status
