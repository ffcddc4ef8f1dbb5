// GIF writing and reading with giflib. Reading composes each image onto the canvas
// at its place, leaving its transparent pixels, as optimisers' frames expect.
#include "gif_files.h"

#include <gif_lib.h>

#include <cmath>
#include <vector>

namespace vexenc::bench {
namespace {

// The clip goes out as an animated GIF, and a GIF is read back and scored against the clip. MapOf
// turns a palette into a giflib colour map that the caller must free. WriteClipGif writes the
// screen with the global map, then for each frame its delay, descriptor and rows. GifPsnr draws
// every image onto one RGB canvas that carries over from frame to frame, and compares the canvas
// with the clip after each image.
ColorMapObject *MapOf(const Palette &p) {
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i) colors[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
  return GifMakeMapObject(256, colors.data());
}

}  // namespace

bool WriteClipGif(const std::string &path, const Clip &clip) {
  int error = 0;
  GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  ColorMapObject *global = MapOf(clip.palette);
  // The version has to be set before the screen descriptor, because giflib writes the file header
  // there.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, kClipWidth, kClipHeight, 8, 0, global);
  for (size_t f = 0; f < clip.frames.size(); ++f) {
    const unsigned char control[] = {0, 7, 0, 0};  // 1/15 s
    // A graphics control block applies to the image after it, so it goes before the descriptor.
    // The delay is in hundredths of a second, low byte first: 7 is the nearest to 6.67.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control);
    // With no local map the image uses the global one. giflib copies the map it is given, so this
    // one can be freed after the rows.
    ColorMapObject *local = clip.palettes.empty() ? nullptr : MapOf(clip.palettes[f]);
    EGifPutImageDesc(gif, 0, 0, kClipWidth, kClipHeight, false, local);
    for (uint32_t y = 0; y < kClipHeight; ++y) {
      EGifPutLine(gif, const_cast<GifPixelType *>(clip.frames[f].data() + static_cast<size_t>(y) * kClipWidth),
                  kClipWidth);
    }
    if (local) GifFreeMapObject(local);
  }
  // Closing writes the trailer, so its result is the one returned.
  const bool ok = EGifCloseFile(gif, &error) == GIF_OK;
  GifFreeMapObject(global);
  return ok;
}

double GifPsnr(const std::string &path, const Clip &clip) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return 0;
  // The sizes and the frame count must match exactly, because the loops below index the clip's
  // frames by the GIF's image number.
  if (DGifSlurp(gif) != GIF_OK || gif->SWidth != static_cast<int>(kClipWidth) ||
      gif->SHeight != static_cast<int>(kClipHeight) || gif->ImageCount != static_cast<int>(clip.frames.size())) {
    DGifCloseFile(gif, &error);
    return 0;
  }
  // Starts black and is not cleared between images, so a frame that stores only its changes is
  // completed by the earlier ones.
  std::vector<uint8_t> canvas(static_cast<size_t>(kClipWidth) * kClipHeight * 3, 0);
  double sum = 0;
  for (int f = 0; f < gif->ImageCount; ++f) {
    const SavedImage &image = gif->SavedImages[f];
    GraphicsControlBlock gcb{};
    // Set beforehand because an image without a control block leaves gcb as it is. No index equals
    // this value, so every pixel is then drawn.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, f, &gcb);
    const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc &d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        // A skipped pixel keeps the colour already on the canvas.
        if (index == gcb.TransparentColor || !map || index >= map->ColorCount) continue;
        const int cx = d.Left + x, cy = d.Top + y;
        if (cx >= static_cast<int>(kClipWidth) || cy >= static_cast<int>(kClipHeight)) continue;
        uint8_t *px = &canvas[(static_cast<size_t>(cy) * kClipWidth + cx) * 3];
        px[0] = map->Colors[index].Red;
        px[1] = map->Colors[index].Green;
        px[2] = map->Colors[index].Blue;
      }
    }
    const Palette &want = PaletteOf(clip, static_cast<size_t>(f));
    for (size_t i = 0; i < clip.frames[f].size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        // The canvas holds RGB and the clip holds indices, so the clip's side is looked up in the
        // palette of this frame.
        const double e = static_cast<double>(canvas[3 * i + k]) - want[3 * clip.frames[f][i] + k];
        sum += e * e;
      }
    }
  }
  DGifCloseFile(gif, &error);
  const double n = 3.0 * kClipWidth * kClipHeight * static_cast<double>(clip.frames.size());
  // Same scale and same 99 for an exact match as DecodedPsnr, so the two figures can be set side
  // by side.
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

}  // namespace vexenc::bench
