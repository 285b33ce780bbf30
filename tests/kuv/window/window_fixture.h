// A system started on the test thread (the UI thread) over SDL's offscreen
// driver: message boxes answered by the test, SDL events pushed and pumped,
// frames of the input update driven by the test clock, and whole runs with
// a main task whose frames the test writes.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"
#include "kuv/core/system_core.h"

struct Box {
  std::string text;  // UTF-8
  std::string caption;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Defaults with a client area of width x height at (100, 50).
  StartupParams Params(int width = 1280, int height = 720);
  void Start(StartupParams p);
  void Start() { Start(Params()); }
  kuv::SystemCore& Core() { return *kuv::Core(); }

  // Pushes an SDL event and handles everything pending on the window.
  void Push(SDL_Event e);
  void Pump();
  static SDL_Event WindowEvent(uint8_t event, int32_t data1 = 0, int32_t data2 = 0);
  static SDL_Event Key(uint32_t type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0);
  static SDL_Event Motion(int32_t x, int32_t y);
  static SDL_Event Button(uint32_t type, uint8_t button, int32_t x, int32_t y, uint8_t clicks = 1);

  // One frame's input update at time ms, then the frame's clear.
  void InputFrame(uint32_t ms);

  // KuvRun with a main task; onFrame(n) runs in frame n on the game thread.
  int Run(StartupParams p, std::function<void(int)> onFrame);
  // On the game thread: waits until the window has posted something to it.
  static bool WaitForGamePost();

  void AnswerBoxesWith(int answer) { answer_ = answer; }
  std::vector<Box> Boxes();

 private:
  std::mutex mutex_;
  std::vector<Box> boxes_;
  int answer_ = 0;
};
