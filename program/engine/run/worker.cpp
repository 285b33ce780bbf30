#include "program/engine/run/worker.h"

namespace {

int32_t NoVoiceRead(void*) { return 0; }

std::atomic<AdvVoiceReadFunc> g_voiceRead{NoVoiceRead};

}  // namespace

void AdvVoiceReadSet(AdvVoiceReadFunc fn) { g_voiceRead.store(fn ? fn : NoVoiceRead); }

void VoiceLoadWorker::Run() {
  Reset();
  SetResult(g_voiceRead.load()(GetContext()));
  SetDone(1);
}

VoiceLoadWorker& AdvVoiceLoadWorker() {
  static VoiceLoadWorker worker;
  return worker;
}

void AdvWorkerEntry(void* worker) {
  if (worker) static_cast<ThreadBaseWorker*>(worker)->Run();
}
