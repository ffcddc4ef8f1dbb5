// List files and numbered sequences: every entry is an input of its own, read through
// a graphics input record of its own, one after the other.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "orvutil/input/gfile_reader.h"
#include "orvutil/input/gfile_texts.h"
#include "orvutil/input/list_lines.h"

namespace orv::gfile {
namespace {

constexpr uint32_t kListLineBytes = 128;  // 127 characters and the terminator
constexpr uint32_t kListBufferBytes = 4096;
// Stands in for the end of a sequence whose line gives none. ExpandSequence then runs until
// kMaxListItems, unless a range after the star ends it sooner.
constexpr uint32_t kNoLastNumber = 1073741823;
// A list names inputs one after another; more than this is not a list anyone means.
constexpr size_t kMaxListItems = 65536;

struct ListItem {
  std::string name;
  uint32_t first = 0, last = 0;  // frame range of the entry (0: all)
  // Stays 0 until OpenList has opened the entry once; ListSource::Position finds frames by it.
  uint32_t output_frames = 0;
};

struct FileCloser {
  void operator()(ORVFile *f) const { ORVFileClose(f); }
};

// The numbers of a sequence line: each '?' takes one digit, the last '?' the units.
void ExpandSequence(const std::string &line, uint32_t start, uint32_t end, std::vector<ListItem> &items) {
  const size_t first_mark = line.find('?');
  // The star is looked for after the first mark, so one earlier in the name stays part of the
  // pattern. The caller has made sure that a mark exists.
  const size_t star = line.find('*', first_mark);
  const std::string pattern = star == std::string::npos ? line : line.substr(0, star);
  uint64_t first = start ? start : 1;
  uint64_t last = end ? end : kNoLastNumber;
  if (star != std::string::npos) {
    const char *p = line.c_str() + star + 1;
    char *rest = nullptr;
    const uint64_t b = std::strtoul(p, &rest, 10);
    first = b + (first - 1);
    last = last + b - 1;
    if (*rest == '-') {
      const uint64_t c = std::strtoul(rest + 1, nullptr, 10);
      // A range can lower the end but not raise it: with *10-12, a last of 14 becomes 12.
      if (c < last) last = c;
    }
  }
  for (uint64_t n = first; n <= last && items.size() < kMaxListItems; ++n) {
    std::string name = pattern;
    uint64_t v = n;
    for (size_t i = name.size(); i-- > 0;) {
      if (name[i] != '?') continue;
      name[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    items.push_back(ListItem{name, 0, 0, 0});
  }
}

bool AddLine(const std::string &text, std::vector<ListItem> &items) {
  const auto line = input::ParseListLine(text);
  if (!line) return true;
  // The parsed bounds carry the opposite sign: -5 becomes frame 5, and 0 stays 0, which leaves
  // that side of the range open.
  const uint32_t start = static_cast<uint32_t>(-line->start), end = static_cast<uint32_t>(-line->end);
  if (line->name.find('?') != std::string::npos) {
    ExpandSequence(line->name, start, end, items);
  } else {
    // A repeated line becomes separate entries with the same range, so ListSource needs no notion
    // of repeats.
    for (uint32_t r = 0; r < line->repeat && items.size() < kMaxListItems; ++r) {
      items.push_back(ListItem{line->name, start, end, 0});
    }
  }
  return true;
}

// The arguments every entry is opened with.
OpenArguments EntryArguments(const OpenArguments &list, uint32_t effective_flags, const ListItem &item) {
  OpenArguments a;
  a.name = item.name;
  // The entries do the list's halving: the list itself does not scale.
  a.flags = effective_flags | (list.flags & (GFILE_HALF_HEIGHT | GFILE_HALF_WIDTH));
  // Rates and size are handed to the entries because Lay disregards both for the list itself.
  std::copy(std::begin(list.input_rate), std::end(list.input_rate), a.input_rate);
  std::copy(std::begin(list.output_rate), std::end(list.output_rate), a.output_rate);
  a.width = list.width;
  a.height = list.height;
  a.first_frame = item.first;
  a.last_frame = item.last;
  a.frames_per_palette = kFramesPerPaletteDefault;
  a.first_index = 0;
  a.entries = 256;
  a.conversion_24 = 2;
  a.title = "";
  a.callback = list.callback;
  return a;
}

GFile *OpenEntry(const OpenArguments &list, uint32_t effective_flags, const ListItem &item) {
  if (list.callback) {
    char text[kListLineBytes + 32];
    // A sequence name can come from the caller's argument and be longer than a list line; snprintf
    // cuts it to the buffer.
    std::snprintf(text, sizeof text, kOpeningEntry, item.name.c_str());
    list.callback(text, kMessageProgress);
  }
  return OpenRecord(EntryArguments(list, effective_flags, item));
}

class ListSource final : public FrameSource {
 public:
  ListSource(std::vector<ListItem> items, OpenArguments list, uint32_t flags)
      : items_(std::move(items)), list_(std::move(list)), flags_(flags) {}
  ~ListSource() override { CloseRecord(entry_); }

  bool Position(uint32_t first, const SkipReport &) override {
    // Kept before the loop uses first up. Next would go on reading an entry that is still open, so
    // it has to be closed before this call, as Skip does.
    at_ = first;
    next_item_ = 0;
    // With entries of 10, 5 and 8 frames, frame 12 leaves 2 after the first entry, so Next opens
    // the second and drops 2 frames. A position past the end leaves no entry to open.
    while (next_item_ < items_.size() && first >= items_[next_item_].output_frames) {
      first -= items_[next_item_].output_frames;
      ++next_item_;
    }
    skip_in_entry_ = first;
    return true;
  }

  bool Next(SourceFrame &frame, std::string &error) override {
    // A finished entry is closed on the following call, not when its last frame is handed out, so
    // the view of that frame stays usable until then.
    if (!entry_ || entry_->end_reached) {
      CloseRecord(entry_);
      // Cleared at once: the returns below can leave without a new entry, and the destructor would
      // otherwise close the old one again.
      entry_ = nullptr;
      if (next_item_ >= items_.size()) {
        error = "The list has no more frames.";
        return false;
      }
      entry_ = OpenEntry(list_, flags_, items_[next_item_++]);
      if (!entry_) {
        error = "An entry of the list cannot be opened.";
        return false;
      }
      // Counts down to 0, so the entries after this one begin at their own first frame.
      for (; skip_in_entry_ > 0; --skip_in_entry_) {
        if (!Advance(entry_, settings_, false)) break;
      }
    }
    if (!Advance(entry_, settings_, false)) {
      error = "A frame of the list cannot be read.";
      return false;
    }
    frame.view = ReaderOf(entry_).processed;
    frame.data_size = entry_->frame_data_size;
    ++at_;
    return true;
  }

  void Rewind() override {
    CloseRecord(entry_);
    entry_ = nullptr;
    next_item_ = 0;
    skip_in_entry_ = 0;
    at_ = 0;
  }
  // Entries are found by their frame counts; only the one landed in is opened.
  bool Skip(uint32_t count) override {
    CloseRecord(entry_);
    entry_ = nullptr;
    return Position(at_ + count, {});
  }
  void UseSettings(const picture::PictureSettings &settings) override { settings_ = settings; }

 private:
  std::vector<ListItem> items_;
  OpenArguments list_;
  uint32_t flags_;
  GFile *entry_ = nullptr;
  size_t next_item_ = 0;
  uint32_t skip_in_entry_ = 0;
  uint32_t at_ = 0;  // the list frame Next reads next
  picture::PictureSettings settings_;
};

void ReportError(const OpenArguments &args, const char *format) {
  if (!args.callback) return;
  char text[ORVFILE_NAME_SIZE + 64];
  std::snprintf(text, sizeof text, format, args.name.c_str());
  args.callback(text, kMessageError);
}

}  // namespace

bool OpenList(const OpenArguments &args, uint32_t effective_flags, ListOpen &out) {
  std::vector<ListItem> items;
  // A name with a mark is itself a sequence line and is parsed like a line from a file; no list
  // file is opened.
  if (args.name.find('?') != std::string::npos) {
    AddLine(args.name, items);
  } else {
    std::unique_ptr<ORVFile, FileCloser> file(ORVFileOpen(kListBufferBytes, args.name.c_str(), ORVFILE_READ));
    if (!file) {
      ReportError(args, kErrorOpening);
      return false;
    }
    char line[kListLineBytes];
    while (!ORVFileAtEnd(file.get()) && items.size() < kMaxListItems) {
      if (!ORVFileGetLine(file.get(), line, sizeof line)) break;
      AddLine(line, items);
    }
  }
  SourceFacts &facts = out.facts;
  // Summed in 64 bits: 65536 entries with 32-bit counts cannot overflow, and the totals are capped
  // at the end.
  uint64_t frames = 0, file_size = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // Entries are opened here to be measured and are closed again; ListSource reopens them when
    // their frames are due. One that does not open fails the whole list.
    GFile *entry = OpenEntry(args, effective_flags, items[i]);
    if (!entry) return false;
    items[i].output_frames = entry->output_frames;
    frames += entry->output_frames;
    file_size += entry->file_size;
    facts.width = std::max(facts.width, entry->scaled_width);
    facts.height = std::max(facts.height, entry->scaled_height);
    // The first entry sets the depth outright, whatever facts.bits held before; after that the
    // deepest entry wins.
    facts.bits = i == 0 ? entry->output_bits : std::max(facts.bits, entry->output_bits);
    facts.has_sound = facts.has_sound || entry->has_sound;
    if (i == 0) {
      facts.rate_numerator = static_cast<uint32_t>(entry->output_rate_numerator);
      facts.rate_denominator = static_cast<uint32_t>(entry->output_rate_denominator);
    }
    CloseRecord(entry);
  }
  // Lay gives an opened entry at least one output frame, so a sum of 0 means that there were no
  // entries.
  if (frames == 0) {
    ReportError(args, kNoFilesInList);
    return false;
  }
  facts.type = GFILE_TYPE_LIST;
  facts.kind_name = kKindList;
  facts.name = args.name;
  facts.frames = static_cast<uint32_t>(std::min<uint64_t>(frames, kNoLastFrame));
  out.file_size = static_cast<uint32_t>(std::min<uint64_t>(file_size, UINT32_MAX));
  out.source = std::make_unique<ListSource>(std::move(items), args, effective_flags);
  return true;
}

}  // namespace orv::gfile
