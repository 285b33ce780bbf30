// graphic.dat: display settings attached to image names, read once at the
// main init and looked up whenever an image is loaded by name.
#pragma once
#include <cstdint>

#include "program/graphics/data/graphic_data_format.h"

struct GraphicObject;

// 1 when the table was read, 0 when it is missing (not an error). A file
// too short for its bucket table counts as missing.
int AdvGraphicInfoLoad();
void AdvGraphicInfoFree();
// The first record whose 32 name bytes equal the key's, copied to out; 1
// found, 0 not (out all zero then). A bucket whose records would pass the end
// of the file holds none.
int AdvGraphicFindInfo(const char name[32], GraphicInfo* out);
// Applies a record to an object: nothing when its flags are 0; else it is
// copied into the object and the settings of mask & flags go to the sprite.
void AdvGraphicSetInfo(GraphicObject* object, const GraphicInfo* info, uint32_t mask);
