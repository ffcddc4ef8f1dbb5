/* Plays a compressed-video movie (.zlm) in an SDL window through a streaming texture,
 * with the sound of its first track. Copy it into a game and keep what you need.
 *
 *   play_zelm MOVIE [MAX_FRAMES]
 *
 * The picture: the reader decodes each frame's planes (CVDecodeFrame) and converts
 * them straight into the locked texture as 32-bit pixels (CVCopyToBuffer), then moves
 * on (CVNextFrame). The sound: a second reader of the file, its pictures off,
 * decodes the first track frame by frame as PCM (CVTrackDecode), which we queue on an
 * SDL audio device a quarter of a second ahead. The frames keep to the sound the
 * device has played (to the clock without sound). Prints "frames N sound-bytes
 * M" at the end. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include "zelmdec.h"

#define COPY_32_BIT 3u /* CVCopyToBuffer's format: 32-bit pixels */
/* The track format word (CVTrackFormat). */
#define TRACK_RATE(format) ((format)&0xFFFFu)
#define TRACK_STEREO 0x20000000u
#define TRACK_16_BIT 0x40000000u
#define TRACK_TRANSFORM 0x80000000u
#define TRACK_TABLE_OFFSET 44 /* the first array of the track table: largest decoded sizes */
#define MAX_FRAME_SOUND (1u << 20)

/* CVTrackDecode writes at most the track's largest decoded frame (rounded up to 4) as
 * the file's track table says; 0 when that cannot be read or is not believable. */
static uint32_t largest_frame_sound(const char *name, uint32_t track) {
  uint8_t w[4] = {0};
  FILE *f = fopen(name, "rb");
  const int ok = f && fseek(f, TRACK_TABLE_OFFSET + 4L * (long)track, SEEK_SET) == 0 && fread(w, 1, 4, f) == 4;
  if (f) fclose(f);
  const uint64_t largest = ((uint64_t)w[0] | (uint64_t)w[1] << 8 | (uint64_t)w[2] << 16 | (uint64_t)w[3] << 24) + 3;
  return ok && largest <= MAX_FRAME_SOUND ? (uint32_t)(largest & ~3u) : 0;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: play_zelm MOVIE [MAX_FRAMES]\n");
    return 2;
  }
  const unsigned long max_frames = argc > 2 ? strtoul(argv[2], NULL, 10) : 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  CVReader *reader = CVOpen(argv[1], CV_OPEN_FOREGROUND);
  if (!reader) {
    fprintf(stderr, "%s: %s\n", argv[1], CVLastError());
    return 1;
  }
  const int w = (int)reader->width, h = (int)reader->height;
  SDL_Window *window = SDL_CreateWindow("play_zelm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
  /* RGB888: the pixels' fourth byte is not alpha. */
  SDL_Texture *texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h) : NULL;
  if (!texture) return 1;
  /* A frame lasts rate_den / rate_num seconds. */
  const uint64_t rate_num = reader->rate_num ? reader->rate_num : reader->rate;
  const uint64_t rate_den = reader->rate_num && reader->rate_den ? reader->rate_den : 1;

  /* The sound, when the movie has a transform-coded track (and a device opens). */
  CVReader *audio = reader->track_count ? CVOpen(argv[1], CV_OPEN_FOREGROUND) : NULL;
  const uint32_t format = audio ? CVTrackFormat(audio, 0) : 0;
  const uint32_t largest = audio ? largest_frame_sound(argv[1], 0) : 0;
  CVTrack *track = (format & TRACK_TRANSFORM) && largest ? CVTrackOpen(audio, 0) : NULL;
  uint8_t *frame_sound = track ? malloc(largest) : NULL;
  SDL_AudioDeviceID device = 0;
  if (frame_sound) {
    CVSetVideo(audio, 0);
    SDL_AudioSpec want = {0};
    want.freq = (int)TRACK_RATE(format);
    want.format = format & TRACK_16_BIT ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = format & TRACK_STEREO ? 2 : 1;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
  }
  const uint64_t bytes_per_second =
      (uint64_t)TRACK_RATE(format) * (format & TRACK_STEREO ? 2u : 1u) * (format & TRACK_16_BIT ? 2u : 1u);
  uint64_t queued = 0, frames = 0, sound_frames = 0;
  if (device) SDL_PauseAudioDevice(device, 0);
  const uint64_t start = SDL_GetTicks64();

  int running = 1;
  while (running && (!max_frames || frames < max_frames)) {
    /* Keep a quarter of a second of sound queued. */
    while (device && sound_frames < audio->frame_count && SDL_GetQueuedAudioSize(device) < bytes_per_second / 4) {
      const uint32_t n = CVTrackDecode(track, frame_sound);
      SDL_QueueAudio(device, frame_sound, n);
      queued += n;
      if (++sound_frames < audio->frame_count) CVNextFrame(audio);
    }
    /* Wait until the frame is due: by the sound the device has played, or the clock. */
    for (;;) {
      SDL_Event event;
      while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) running = 0;
      int due;
      if (device && sound_frames < audio->frame_count) {
        const uint64_t played = queued - SDL_GetQueuedAudioSize(device);
        due = played * rate_num >= frames * rate_den * bytes_per_second;
      } else {
        due = (SDL_GetTicks64() - start) * rate_num >= frames * rate_den * 1000u;
      }
      if (due || !running) break;
      SDL_Delay(1);
    }
    /* Decode, convert into the texture, show. */
    CVDecodeFrame(reader);
    void *pixels;
    int pitch;
    if (SDL_LockTexture(texture, NULL, &pixels, &pitch) == 0) {
      CVCopyToBuffer(reader, pixels, pitch, (uint32_t)h, 0, 0, COPY_32_BIT);
      SDL_UnlockTexture(texture);
    }
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
    ++frames;
    if (reader->frame >= reader->frame_count) break; /* the last frame */
    CVNextFrame(reader);
  }
  /* The rest of the sound, and let it play out. */
  for (; device && sound_frames < audio->frame_count; CVNextFrame(audio), ++sound_frames) {
    const uint32_t n = CVTrackDecode(track, frame_sound);
    SDL_QueueAudio(device, frame_sound, n);
    queued += n;
  }
  while (device && SDL_GetQueuedAudioSize(device) > 0) SDL_Delay(10);
  printf("frames %llu sound-bytes %llu\n", (unsigned long long)frames, (unsigned long long)queued);

  if (device) SDL_CloseAudioDevice(device);
  CVTrackClose(track);
  CVClose(audio);
  free(frame_sound);
  CVClose(reader);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
