/*
 * Turns the facts gathered about a movie into text, either labelled lines or a JSON object, and
 * returns strings without printing or reading anything. Both forms branch on the movie's kind,
 * because each kind fills in fields the other leaves at their defaults. The JSON side builds
 * nested values first and inserts them as finished text, so a rates object goes into a track, a
 * track into a movie, and movies into the closing array.
 */
#include "orvinfo/report.h"

#include <cstdio>

namespace orvinfo {
namespace {

// Formats with a fixed number of decimals, then drops trailing zeros. The search for a point
// protects whole numbers: with decimals 0, 100 would otherwise shrink to 1. The loop stops at the
// point at the latest, so 0.000 becomes "0." and then "0".
std::string Number(double v, int decimals = 3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // 15.000 reads better as 15, 29.970 as 29.97.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

std::string Size(uint32_t w, uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

std::string RatesLine(const DataRates &d, const char *unit) {
  std::string s = std::to_string(d.total) + " bytes";
  if (d.average) s += "; average " + std::to_string(*d.average) + " bytes/s";
  s += "; highest " + std::to_string(d.highest) + " bytes in one second from frame " +
       std::to_string(d.highest_start) + "; largest " + unit + " " + std::to_string(d.largest) + " bytes";
  return s;
}

std::string SoundLine(const TrackFacts &t) {
  std::string s = t.coding + ", " + std::to_string(t.sample_rate) + " Hz, " + std::to_string(t.bits) + " bits, " +
                  (t.channels == 2 ? "stereo" : "mono");
  if (t.id) s = "id " + std::to_string(*t.id) + ", " + s;
  s += " (" + Hex(t.format_word) + ")";
  if (t.largest_decoded) s += "; a packet decodes to at most " + std::to_string(*t.largest_decoded) + " bytes";
  return s;
}

// Pads the label to ten characters so that values line up in column 14; a longer label pushes its
// value right. The buffer cuts a label after 28 characters.
void Line(std::string &out, const char *label, const std::string &value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "  %-10s ", label);
  out += buf + value + "\n";
}

std::string JsonString(const std::string &s) {
  std::string out = "\"";
  // The unsigned type matters: as negative chars, bytes from 0x80 up would pass the
  // control-character test below. They are copied unchanged, so UTF-8 text stays intact.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Builds {"key": value, ...} in order.
class JsonFields {
 public:
  // The value goes in verbatim, so it must already be valid JSON; only the key is quoted here. An
  // empty out_ marks the first field, which gets the opening brace instead of a comma.
  JsonFields &Raw(const char *key, const std::string &value) {
    out_ += (out_.empty() ? "{" : ", ") + JsonString(key) + ": " + value;
    return *this;
  }
  JsonFields &Str(const char *key, const std::string &v) { return Raw(key, JsonString(v)); }
  JsonFields &Num(const char *key, uint64_t v) { return Raw(key, std::to_string(v)); }
  JsonFields &Real(const char *key, double v) { return Raw(key, Number(v, 6)); }
  JsonFields &Bool(const char *key, bool v) { return Raw(key, v ? "true" : "false"); }
  // Leaves out_ unclosed and returns a closed copy; with no fields the result is {}.
  std::string Done() const { return (out_.empty() ? "{" : out_) + "}"; }

 private:
  std::string out_;
};

std::string JsonRates(const DataRates &d) {
  JsonFields j;
  j.Num("total", d.total);
  if (d.average) j.Num("average_per_second", *d.average);
  else j.Raw("average_per_second", "null");
  return j.Num("highest_per_second", d.highest).Num("highest_start_frame", d.highest_start).Num("largest", d.largest)
      .Done();
}

}  // namespace

std::string TextReport(const std::string &path, const MovieFacts &f) {
  std::string out = path + "\n";
  const bool palette = f.kind == MovieKind::kPaletteVideo;
  // The revision is the magic from its fourth character on, "f" for "ZLMf"; substr throws if the
  // magic has fewer than three characters.
  Line(out, "format:", palette ? "palette video \"" + f.magic + "\""
                               : "compressed video \"" + f.magic + "\" (revision " + f.magic.substr(3) + ")");
  std::string size = Size(f.width, f.height);
  // The shown size appears only when it differs, as in "320x240 (shown 320x480)" for doubled
  // height.
  if (f.display_width != f.width || f.display_height != f.height)
    size += " (shown " + Size(f.display_width, f.display_height) + ")";
  if (!palette) size += ", scaling mode " + std::to_string(f.scaling_mode);
  Line(out, "size:", size);
  std::string frames = std::to_string(f.frames);
  if (palette && f.ring) frames += " and a ring frame";
  if (!palette)
    frames += ", " + std::to_string(f.key_frames) + " key frames, index room for " + std::to_string(f.index_capacity);
  Line(out, "frames:", frames);
  if (palette) {
    Line(out, "rate:", f.frame_time ? Number(f.frames_per_second) + " frames/s (frame time " +
                                          std::to_string(f.frame_time) + " x 10 us)"
                                    : std::string("untimed"));
  } else {
    Line(out, "rate:", Number(f.frames_per_second) + " frames/s (" + std::to_string(f.rate_num) + "/" +
                           std::to_string(f.rate_den) + ")");
  }
  Line(out, "duration:", f.seconds > 0 ? Number(f.seconds) + " s" : std::string("untimed"));
  std::string flags;
  // Joins the names with single spaces, in the order of the calls.
  auto add = [&](bool on, const char *name) {
    if (!on) return;
    if (!flags.empty()) flags += ' ';
    flags += name;
  };
  if (palette) {
    add(f.ring, "ring");
    add(f.interlaced, "interlaced");
    add(f.doubled, "doubled");
  } else {
    add(f.grey, "grey");
    add(f.alpha, "alpha");
  }
  Line(out, "flags:", flags.empty() ? "none" : flags);
  Line(out, "data:", RatesLine(f.data, "frame"));
  if (f.tracks.empty()) Line(out, "sound:", "none");
  for (const TrackFacts &t : f.tracks) {
    const std::string label = "track " + std::to_string(t.number) + ":";
    Line(out, label.c_str(), SoundLine(t));
    // The empty label indents the rates to sit under the track's sound line.
    Line(out, "", RatesLine(t.data, palette ? "chunk" : "packet"));
  }
  return out;
}

std::string JsonObject(const std::string &path, const MovieFacts &f) {
  const bool palette = f.kind == MovieKind::kPaletteVideo;
  JsonFields j;
  j.Str("file", path).Str("kind", palette ? "palette-video" : "compressed-video").Str("format", f.magic);
  j.Num("file_size", f.file_size).Num("width", f.width).Num("height", f.height);
  j.Num("display_width", f.display_width).Num("display_height", f.display_height).Num("frames", f.frames);
  // An untimed movie gets 0 for both values here, where the text report says "untimed".
  j.Real("frames_per_second", f.frames_per_second).Real("duration", f.seconds);
  if (palette) {
    j.Num("frame_time", f.frame_time).Bool("ring", f.ring).Bool("interlaced", f.interlaced).Bool("doubled", f.doubled);
  } else {
    j.Num("rate_numerator", f.rate_num).Num("rate_denominator", f.rate_den).Num("index_capacity", f.index_capacity);
    j.Num("key_frames", f.key_frames).Num("video_flags", f.video_flags).Num("scaling_mode", f.scaling_mode);
    j.Bool("grey", f.grey).Bool("alpha", f.alpha);
  }
  j.Raw("data", JsonRates(f.data));
  std::string tracks = "[";
  for (const TrackFacts &t : f.tracks) {
    JsonFields tj;
    tj.Num("track", t.number);
    // Unlike the null average, a missing id or largest_decoded leaves its key out.
    if (t.id) tj.Num("id", *t.id);
    tj.Str("coding", t.coding).Num("sample_rate", t.sample_rate).Num("bits", t.bits).Num("channels", t.channels);
    tj.Num("format_word", t.format_word);
    if (t.largest_decoded) tj.Num("largest_decoded", *t.largest_decoded);
    tj.Raw("data", JsonRates(t.data));
    // The string starts as "[", so a size above 1 means an earlier track needs a comma after it.
    tracks += (tracks.size() > 1 ? ", " : "") + tj.Done();
  }
  j.Raw("tracks", tracks + "]");
  return j.Done();
}

// Takes finished objects from JsonObject and inserts them unescaped. The space after each line
// break aligns later objects with the first, behind the bracket; an empty list gives [].
std::string JsonReport(const std::vector<std::string> &objects) {
  std::string out = "[";
  for (size_t i = 0; i < objects.size(); ++i) out += (i ? ",\n " : "") + objects[i];
  return out + "]\n";
}

}  // namespace orvinfo
