// Writes seed Y4M files for the Y4M fuzz target into the directory given: both chroma
// layouts, both ranges, odd sizes, frames with parameters.
#include <cstdint>
#include <fstream>
#include <string>

namespace {

void Write(const std::string &path, const std::string &header, uint32_t w, uint32_t h, bool full_chroma,
           uint32_t frames, const std::string &frame_tags = "") {
  std::ofstream out(path, std::ios::binary);
  out << header << "\n";
  const uint32_t chroma = full_chroma ? w * h : ((w + 1) / 2) * ((h + 1) / 2);
  for (uint32_t k = 0; k < frames; ++k) {
    out << "FRAME" << frame_tags << "\n";
    for (uint32_t i = 0; i < w * h + 2 * chroma; ++i) out.put(static_cast<char>((i * 13 + k * 7) & 0xFF));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  Write(dir + "/420.y4m", "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg", 16, 8, false, 2);
  Write(dir + "/odd.y4m", "YUV4MPEG2 W5 H3 F30000:1001 C420mpeg2 XYSCSS=420MPEG2", 5, 3, false, 3, " Ixyz");
  Write(dir + "/444full.y4m", "YUV4MPEG2 W4 H4 F1:1 C444 XCOLORRANGE=FULL", 4, 4, true, 1);
  Write(dir + "/notag.y4m", "YUV4MPEG2 W2 H2", 2, 2, false, 1);
  return 0;
}
