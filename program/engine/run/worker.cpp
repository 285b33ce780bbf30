/*
 * Loads the voice and stores the result before the done flag, so a poller seeing done finds it
 * ready.
 */
#include "program/engine/run/worker.h"

#include "program/engine/run/engine_hooks.h"

void VoiceLoadWorker::Run() {
  Reset();
  SetResult(AdvEngineHooks().sound.voiceRead(GetContext()));
  SetDone(1);
}

VoiceLoadWorker& AdvVoiceLoadWorker() {
  static VoiceLoadWorker worker;
  return worker;
}

void AdvWorkerEntry(void* worker) {
  if (worker) static_cast<ThreadBaseWorker*>(worker)->Run();
}
