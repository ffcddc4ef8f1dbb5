/*
 * Builds a self-playing program by copying a player, filling two marked areas inside the copy and
 * appending the movie. Pack drives the work: it reads the player, checks and reads the movie, has
 * PackedProgram build the result in memory, and passes that to WriteReplacing. FindAreas locates
 * the areas by their marker texts, and PackedProgram writes the movie's offset into one and the
 * default switches into the other. The output path is touched only by the final rename, after both
 * inputs are fully in memory.
 */
#include "vexpack/pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/self_play_areas.h"
#include "vexor.h"
#include "zelmdec.h"

namespace vexpack {
namespace {

using orv::player::kDefaultArgumentAreaSize;
using orv::player::kMarkerLength;
using orv::player::kStringAreaSize;

constexpr char kStringAreaFill = '~';
constexpr char kOwnMovieSign = ':';

// Offsets of every copy of marker in bytes.
std::vector<size_t> FindAll(std::span<const uint8_t> bytes, std::string_view marker) {
  std::vector<size_t> found;
  auto at = bytes.begin();
  for (;;) {
    at = std::search(at, bytes.end(), marker.begin(), marker.end(),
                     [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (at == bytes.end()) return found;
    found.push_back(static_cast<size_t>(at - bytes.begin()));
    // Moves on by one byte rather than by the marker's length, so overlapping copies are found
    // too.
    ++at;
  }
}

// Returns the offset of the first byte after the marker. The marker must occur exactly once, since
// with two copies there is no telling which area the player reads. kMarkerLength has to match the
// length of the marker passed in.
std::optional<size_t> FindArea(std::span<const uint8_t> program, std::string_view marker, size_t size,
                               std::string &error) {
  const std::vector<size_t> found = FindAll(program, marker);
  if (found.empty()) {
    error = "no self-play area marked \"" + std::string(marker) + "\": not a VexPly program";
    return std::nullopt;
  }
  if (found.size() > 1) {
    error = "more than one area marked \"" + std::string(marker) + "\"";
    return std::nullopt;
  }
  const size_t text = found[0] + kMarkerLength;
  // Compares the bytes left after the marker with the area size, which avoids a sum that could
  // wrap.
  if (program.size() - text < size) {
    error = "the area marked \"" + std::string(marker) + "\" runs past the end of the file";
    return std::nullopt;
  }
  return text;
}

// Reads errno, so it must be called before any other call that may change it, such as close.
std::string Reason(const std::string &what, const std::string &name) {
  return what + " " + name + ": " + std::strerror(errno);
}

// Reads the size reported by fstat, in as many pieces as read delivers. An empty file succeeds
// with no bytes, while one that shrinks during reading fails, because read then returns 0. mode
// may be null when the permissions are not wanted.
bool ReadFile(const std::string &path, std::vector<uint8_t> &bytes, mode_t *mode, std::string &error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot open", path);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + " is not a regular file";
    close(fd);
    return false;
  }
  if (mode) *mode = st.st_mode & 07777;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) error = Reason("cannot read", path);
  close(fd);
  return ok;
}

// write may take only part of the bytes, so the loop continues from where it stopped and repeats a
// call interrupted by a signal.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the bytes under a temporary name beside path, then renames it into place.
bool WriteReplacing(const std::string &path, std::span<const uint8_t> bytes, mode_t mode, std::string &error) {
  // mkstemp replaces the six X characters in place. Being in the same directory keeps the
  // temporary file on the same file system as path, which rename needs.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = Reason("cannot create a temporary file for", path);
    return false;
  }
  // mkstemp creates the file for its owner alone, so the wanted mode is set explicitly. fsync
  // comes before the rename, so that the new name does not point to data still unwritten after a
  // crash.
  bool ok = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (!ok) error = Reason("cannot write", temp);
  // close runs even after a failure, to release the descriptor, but its error is reported only if
  // there was none before.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = Reason("cannot write", temp);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = Reason("cannot rename the temporary file to", path);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

std::optional<AreaPlaces> FindAreas(std::span<const uint8_t> program, std::string &error) {
  auto defaults = FindArea(program, orv::player::kDefaultArgumentMarker, kDefaultArgumentAreaSize, error);
  if (!defaults) return std::nullopt;
  auto strings = FindArea(program, orv::player::kStringAreaMarker, kStringAreaSize, error);
  if (!strings) return std::nullopt;
  // Writing one area must never change the other (or its marker).
  const size_t defaults_end = *defaults + kDefaultArgumentAreaSize;
  const size_t strings_end = *strings + kStringAreaSize;
  // Each range runs from the start of its marker to the end of its area, end excluded, so areas
  // that merely touch are accepted.
  if (*defaults - kMarkerLength < strings_end && *strings - kMarkerLength < defaults_end) {
    error = "the self-play areas overlap: not a VexPly program";
    return std::nullopt;
  }
  return AreaPlaces{*defaults, *strings};
}

// The player keeps the last byte of each area zero, so a text has one byte less.
size_t MaxSwitchesLength() { return kDefaultArgumentAreaSize - 1; }

// An empty result means failure with error set; a successful one contains at least the player and
// so is not empty.
std::vector<uint8_t> PackedProgram(std::span<const uint8_t> player, std::span<const uint8_t> movie,
                                   std::string_view switches, std::string &error) {
  const auto places = FindAreas(player, error);
  if (!places) return {};
  const auto string_area = player.subspan(places->string_area, kStringAreaSize);
  // An unused string area starts with a tilde. A packed player has a colon there, so packing it
  // again is refused.
  if (string_area[0] != static_cast<uint8_t>(kStringAreaFill)) {
    error = "the player already carries a movie or a name in its string area";
    return {};
  }
  // A marker in the switches would be a second copy in the program, and the areas
  // could no longer be found.
  if (switches.find(orv::player::kDefaultArgumentMarker) != std::string_view::npos ||
      switches.find(orv::player::kStringAreaMarker) != std::string_view::npos) {
    error = "the switches hold the text of a self-play marker";
    return {};
  }
  // A zero byte inside the switches would end the text early, so it is refused as well.
  if (switches.size() > MaxSwitchesLength() || switches.find('\0') != std::string_view::npos) {
    error = "the switches do not fit in the default-argument area";
    return {};
  }
  // The movie is appended directly after the player, so the player's size is the movie's offset: a
  // player of 500000 bytes gets ":500000".
  const std::string reference = kOwnMovieSign + std::to_string(player.size());
  std::vector<uint8_t> out(player.begin(), player.end());
  // The area is laid out afresh (tildes, a closing zero), so that the player reads
  // the reference and nothing after it whatever the area held.
  uint8_t *strings = out.data() + places->string_area;
  std::fill(strings, strings + kStringAreaSize - 1, static_cast<uint8_t>(kStringAreaFill));
  strings[kStringAreaSize - 1] = 0;
  std::copy(reference.begin(), reference.end(), strings);
  uint8_t *defaults = out.data() + places->default_arguments;
  // Clearing the whole area first removes any older switches and leaves at least one zero after
  // the new text.
  std::fill(defaults, defaults + kDefaultArgumentAreaSize, uint8_t{0});
  std::copy(switches.begin(), switches.end(), defaults);
  out.insert(out.end(), movie.begin(), movie.end());
  return out;
}

// Judges by content, not by file extension: whichever decoder can open the file decides, palette
// video first. The handle is closed at once, as only the answer is needed.
bool IsMovie(const std::string &path) {
  if (Vex *vex = VexOpen(path.c_str(), 0, -1)) {
    VexClose(vex);
    return true;
  }
  if (CVReader *reader = CVOpen(path.c_str(), CV_OPEN_FOREGROUND)) {
    CVClose(reader);
    return true;
  }
  return false;
}

bool Pack(const Request &request, std::string &error) {
  std::vector<uint8_t> player, movie;
  mode_t mode = 0755;
  if (!ReadFile(request.player, player, &mode, error)) return false;
  if (!IsMovie(request.movie)) {
    error = request.movie + " is not a palette-video or compressed-video movie";
    return false;
  }
  if (!ReadFile(request.movie, movie, nullptr, error)) return false;
  // PackedProgram checks the length too, but this earlier test can give the actual size and the
  // limit in its message.
  if (request.switches.size() > MaxSwitchesLength()) {
    error = "the switches take " + std::to_string(request.switches.size()) + " bytes; the player holds at most " +
            std::to_string(MaxSwitchesLength());
    return false;
  }
  std::vector<uint8_t> out = PackedProgram(player, movie, request.switches, error);
  if (out.empty()) {
    error = request.player + ": " + error;
    return false;
  }
  return WriteReplacing(request.output, out, mode, error);
}

}  // namespace vexpack
