# cmake -DINPUT=movie.vxr -DOUTPUT=image.cpp -P embed.cmake
# Writes the bytes of INPUT as the body of BuiltInClosingImage().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from the closing movie; do not edit.
#include \"player/closing/built_in_closing.h\"

namespace orv::player {
namespace {

alignas(16) constexpr uint8_t kImage[] = {
${bytes}
};

}  // namespace

std::span<const uint8_t> BuiltInClosingImage() { return kImage; }

}  // namespace orv::player
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
