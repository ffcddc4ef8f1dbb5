/* Plays a palette-video movie (.vxr) in an SDL window through a streaming texture,
 * with the sound of its first track. Copy it into a game and keep what you need.
 *
 *   play_vexor MOVIE [MAX_FRAMES]
 *
 * The picture: the decoder writes 8-bit palette indices into our buffer (VexToBuffer)
 * and names the rectangles that changed (VexNextRect); we turn those into 32-bit
 * pixels of the texture. The sound: SFile reads the movie's track as PCM, which we
 * queue on an SDL audio device a quarter of a second ahead. The frames keep to the
 * sound the device has played (to the decoder's clock, VexWait, without sound).
 * Prints "frames N sound-bytes M" at the end. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include "orvutil.h"
#include "vexor.h"

/* A frame's time in 10-microsecond ticks, from the header's frame-rate word. */
static uint64_t frame_ticks(int32_t rate) { return rate > 0 ? (uint64_t)rate * 100u : (uint64_t)(-(int64_t)rate); }

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: play_vexor MOVIE [MAX_FRAMES]\n");
    return 2;
  }
  const unsigned long max_frames = argc > 2 ? strtoul(argv[2], NULL, 10) : 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  Vex *vex = VexOpen(argv[1], 0, -1); /* no tracks: SFile brings the sound */
  if (!vex) {
    fprintf(stderr, "%s: not a palette-video movie\n", argv[1]);
    return 1;
  }
  const int w = (int)vex->Header.Width, h = (int)vex->Header.Height;
  uint8_t *indices = calloc((size_t)w * (size_t)h, 1);
  SDL_Window *window = SDL_CreateWindow("play_vexor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
  SDL_Texture *texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h) : NULL;
  if (!indices || !texture || !VexToBuffer(vex, 0, 0, w, (uint32_t)h, indices, 0)) return 1;

  /* The sound, when the movie has any (and a device opens). */
  SFile *sound = SFileOpen(argv[1], 0, 0, 0, 0, 0, 0, 0, 0, NULL);
  SDL_AudioDeviceID device = 0;
  if (sound) {
    SDL_AudioSpec want = {0};
    want.freq = (int)sound->rate;
    want.format = sound->bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = (Uint8)sound->channels;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
  }
  const uint32_t bytes_per_second = sound ? sound->rate * sound->bytes_per_frame : 0;
  uint8_t chunk[8192];
  uint64_t queued = 0, frames = 0;
  if (device) SDL_PauseAudioDevice(device, 0);

  int running = 1;
  while (running && (!max_frames || frames < max_frames)) {
    /* Keep a quarter of a second of sound queued. */
    while (device && SDL_GetQueuedAudioSize(device) < bytes_per_second / 4) {
      const uint32_t n = SFileGet(sound, chunk, sizeof chunk);
      if (n == 0) break;
      SDL_QueueAudio(device, chunk, n);
      queued += n;
    }
    /* Wait until the frame is due: by the sound the device has played, or the clock. */
    for (;;) {
      SDL_Event event;
      while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) running = 0;
      int due;
      if (device && !sound->end_reached) {
        const uint64_t played = queued - SDL_GetQueuedAudioSize(device);
        due = played * 100000u >= frames * frame_ticks(vex->Header.FrameRate) * bytes_per_second;
      } else {
        due = !VexWait(vex);
      }
      if (due || !running) break;
      SDL_Delay(1);
    }
    /* Decode, copy what changed through the palette, show. */
    VexDecodeFrame(vex);
    while (VexNextRect(vex, 0)) {
      SDL_Rect r = {vex->RectX, vex->RectY, vex->RectWidth, vex->RectHeight};
      void *pixels;
      int pitch;
      if (SDL_LockTexture(texture, &r, &pixels, &pitch) != 0) continue;
      for (int y = 0; y < r.h; ++y) {
        const uint8_t *src = indices + (size_t)(r.y + y) * (size_t)w + r.x;
        uint32_t *dst = (uint32_t *)((uint8_t *)pixels + (size_t)y * (size_t)pitch);
        for (int x = 0; x < r.w; ++x) {
          const uint8_t *c = vex->Palette + 3 * src[x];
          dst[x] = (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
        }
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
    ++frames;
    if (vex->CurrentFrame + 1 >= vex->Header.FrameCount) break; /* the last frame */
    VexAdvance(vex);
  }
  /* The rest of the sound, and let it play out. */
  for (uint32_t n; device && (n = SFileGet(sound, chunk, sizeof chunk)) > 0; queued += n)
    SDL_QueueAudio(device, chunk, n);
  while (device && SDL_GetQueuedAudioSize(device) > 0) SDL_Delay(10);
  printf("frames %llu sound-bytes %llu\n", (unsigned long long)frames, (unsigned long long)queued);

  if (device) SDL_CloseAudioDevice(device);
  SFileClose(sound);
  VexClose(vex);
  free(indices);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
