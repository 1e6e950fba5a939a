/* The floor the measuring tools hold the game's window against: the least an SDL2 program with
 * a window and sound does. It opens the default sound device (48 kHz mono floats, 512-sample
 * buffers, fed silence), a 960x720 window with SDL's software renderer, presents one black
 * frame, and then waits for events until it is closed or sent SIGTERM. The software renderer
 * draws straight into the window's pixels: SDL would otherwise show them through an OpenGL
 * texture, loading OpenGL after all. */
#include <SDL.h>
#include <stdio.h>
#include <string.h>

static void feed_silence(void *userdata, Uint8 *stream, int length) {
  (void)userdata;
  memset(stream, 0, (size_t)length);
}

int main(int argc, char **argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "first_window_floor: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec want;
  SDL_AudioSpec have;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = feed_silence;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
  if (device == 0) {
    fprintf(stderr, "first_window_floor: cannot open the sound device: %s\n", SDL_GetError());
    return 1;
  }
  SDL_PauseAudioDevice(device, 0);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window *window = SDL_CreateWindow("First window floor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 960, 720, 0);
  SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
  if (!renderer) {
    fprintf(stderr, "first_window_floor: cannot open the window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
  }
  SDL_CloseAudioDevice(device);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
