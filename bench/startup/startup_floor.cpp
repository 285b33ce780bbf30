// The platform's own start-up: SDL's video and audio, a window of the given
// size and its surface, one black present and one of a filled frame. What a
// game adds to its start-up is measured against this.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 1280;
  const int h = argc > 2 ? std::atoi(argv[2]) : 720;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  if (!window) return 1;
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s) return 1;
  SDL_UpdateWindowSurface(window);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) std::memset(static_cast<Uint8*>(s->pixels) + y * s->pitch, 0x80, size_t(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(window);
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    SDL_Delay(16);
  }
}
