// The snapshot blocks whose state the engine owns: memories, string
// variables, script words, the argument stack, frames, the player name, the
// script thread and the return list.
#pragma once

// Registers blocks 1-10, 13 and 27 in the block table.
void AdvSnapshotEngineBlocksRegister();
