// Cutting texts to a field without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::status {

// The longest prefix of text of at most max_bytes bytes that ends on a UTF-8
// character boundary.
std::string FitText(std::string_view text, size_t max_bytes);

// Number of characters (UTF-8 sequences) in text; for cutting to a terminal width.
size_t CountCharacters(std::string_view text);

// The longest prefix of text holding at most max_chars characters.
std::string FitCharacters(std::string_view text, size_t max_chars);

}  // namespace orv::status
