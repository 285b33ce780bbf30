/*
 * Sets the volume and pan of a voice by matching the start of its file name against two tables,
 * without regard to letter case. AdvVoiceSettingsApply handles a newly loaded voice: it sets the
 * volume, then looks up the pan entry and applies it. The AutoPanState it fills carries the chosen
 * entry and the last pan sent, so AdvVoiceAutoPan can be called again with it as an object moves.
 */
#include "program/message/voice/voice_char.h"

#include <cmath>
#include <cstring>

#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/sound/sound_loader.h"

namespace {

constexpr uint32_t kVoiceNoCharVolume = 0x040;
constexpr uint32_t kVoiceNoAutoPan = 0x080;

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool CharacterVoiceNameIs(const char* name) {
  // The length test comes first so that name[2] is within the string. The cast makes bytes from
  // 0x80 up count as high rather than negative; "vo_1" passes, "vo-1" does not.
  return std::strlen(name) >= 4 && Upper(name[0]) == 'V' && Upper(name[1]) == 'O' && uint8_t(name[2]) >= '0';
}

}  // namespace

bool AdvVoicePrefixIs(const char* prefix, const char* name) {
  const size_t n = strnlen(prefix, 31);
  for (size_t i = 0; i < n; ++i)
    if (Upper(prefix[i]) != Upper(name[i])) return false;  // a shorter name ends at its NUL
  return true;
}

const VoiceCharEntry* AdvVoiceCharFind(const GameContext* ctx, const char* name) {
  // The first match wins, so an entry "vo1" placed before "vo12" hides it. The loop ends before
  // the extra entry at kVoiceCharCount, which AdvVoiceVolumeApply uses as the default.
  for (int i = 0; i < kVoiceCharCount; ++i) {
    const VoiceCharEntry& e = ctx->sound.charTable[i];
    if (e.used && AdvVoicePrefixIs(e.prefix, name)) return &e;
  }
  return nullptr;
}

void AdvVoiceVolumeApply(GameContext* ctx, SoundHandle handle, const char* name) {
  const SoundState& s = ctx->sound;
  int volume = 10000;
  if (s.charVolumeOn && CharacterVoiceNameIs(name)) {
    const VoiceCharEntry* e = AdvVoiceCharFind(ctx, name);
    if (!e) e = &s.charTable[kVoiceCharCount];
    volume = e->enabled ? AdvSoundChannelVolume(e->volume) : 0;
  }
  Kuv().KuvSoundSetVolumeChannel(handle, volume);
}

int AdvAutoPanLookup(const GameContext* ctx, const char* name, AutoPanState* state) {
  *state = AutoPanState{};
  for (const AutoPanEntry& e : ctx->sound.autoPanTable) {
    // An empty prefix would match every name and hide the entries after it.
    if (e.prefix[0] == '\0' || !AdvVoicePrefixIs(e.prefix, name)) continue;
    state->value = e.value;
    state->fixed = e.fixed;
    state->mode = 2;
    return 1;
  }
  return 0;
}

void AdvVoiceAutoPan(GameContext* ctx, SoundHandle handle, AutoPanState* state) {
  int32_t pan = 0;
  // The value has two meanings: a position index when fixed is set, otherwise the index of a
  // graphic object, with -1 for none.
  if (state->fixed) {
    pan = AdvPanFromIndex(ctx, state->value);
  } else {
    // The index may come from a save file: one outside the pool names nothing.
    const GraphicObject* o = state->value == -1 ? nullptr : AdvGraphicGetObject(state->value);
    if (!o || o->index == 0 || !o->hSprite) return;
    SpriteInfo info{};
    if (!Kuv().KuvSpriteGetInfo(o->hSprite, &info)) return;
    const double x = std::trunc(double(info.x)) + double(info.cellWidth >> 1);
    // Converting a double outside the int32_t range is undefined, so it is clamped first. An x of
    // 100.7 with a cell width of 65 gives 100 + 32 = 132.
    pan = AdvPanFromX(ctx, int32_t(std::fmax(std::fmin(x, 2147483647.0), -2147483648.0)));
  }
  if (pan == state->lastPan) return;
  state->lastPan = pan;
  Kuv().KuvSoundSetPanChannel(handle, pan);
}

void AdvVoiceSettingsApply(GameContext* ctx, SoundHandle handle, const char* name, uint32_t flags, AutoPanState* state,
                           bool objectPan) {
  if (!(flags & kVoiceNoCharVolume)) AdvVoiceVolumeApply(ctx, handle, name);
  // The lookup runs before objectPan is tested, so the state is filled for the per-frame step even
  // when the pan is not set here.
  if (!(flags & kVoiceNoAutoPan) && ctx->sound.autoPanOn && AdvAutoPanLookup(ctx, name, state) &&
      (objectPan || state->fixed))
    AdvVoiceAutoPan(ctx, handle, state);
}

namespace {
void AutoPanLayout(host::ByteCursor& c, AutoPanEntry& e) {
  host::Field(c, e.value);
  host::Field(c, e.fixed);
  host::Field(c, e.prefix);
}
}  // namespace

void AdvAutoPanSave(GameContext* ctx, host::ByteCursor& c) { host::Field(c, ctx->sound.autoPanTable, AutoPanLayout); }

void AdvAutoPanLoad(GameContext* ctx, host::ByteCursor& c) {
  host::Field(c, ctx->sound.autoPanTable, AutoPanLayout);
  // Forces an end on each prefix, since the saved bytes may lack one.
  for (AutoPanEntry& e : ctx->sound.autoPanTable) e.prefix[31] = '\0';
}

bool AdvAutoPanCheck(const GameContext*, host::ByteCursor& c) { return c.Skip(kAutoPanBlockBytes); }
