// The render lock as the game takes it: every enter and leave of the game's
// own code goes through these, which keep a depth per thread, so that a load
// on the work thread knows whether it holds the lock it would give up.
#pragma once

void AdvRenderLockEnter();
void AdvRenderLockLeave();
// Times this thread holds the lock through AdvRenderLockEnter.
int AdvRenderLockDepth();
