// The movie names left on the command line once the switches are gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/command_text.h"

namespace orv::player {

struct MovieName {
  enum class Kind {
    kFile,          // a movie file
    kOwnFile,       // ":offset": the player program's own file, movie at offset
    kFileAtOffset,  // "file|offset": that file, movie at offset
  };
  Kind kind = Kind::kFile;
  std::string path;     // empty for kOwnFile
  uint64_t offset = 0;  // byte offset of the movie within the file

  bool operator==(const MovieName &) const = default;
};

// Splits the text into names: a double-quoted string (without its quotes), a name
// token as a whole, or a run of characters up to a blank or comma; blanks and one
// comma separate names. A name without an extension gets the default one.
std::vector<MovieName> SplitFileList(const CommandText &text, const FileExists &exists);

// The name as the player opens it: with ".Vxr" added when the last path component has
// no full stop. When that file is missing but one with ".vxr" exists, that one.
std::string WithDefaultExtension(const std::string &name, const FileExists &exists);

// ":123", "file|123" or a plain file name.
MovieName ClassifyName(const std::string &name, const FileExists &exists);

}  // namespace orv::player
