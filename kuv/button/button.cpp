// Button groups: each entry is a sprite whose image holds its looks as cell
// rows from a base row (normal, hover, pressed). One update per frame
// hit-tests the point, switches the looks, plays the hover and click
// sounds, and reports a click once its click sound has finished.
#include <cstdint>
#include <mutex>
#include <vector>

#include "kuv/button/button_sound.h"
#include "kuv/core/system_core.h"
#include "kuv/include/kuv.h"
#include "kuv/sprite/sprite.h"

namespace kuv {
namespace {

constexpr uint32_t kPrimaryButton = 1u << 23;
constexpr int kHoverInstances = 5;

enum : uint32_t {
  kReactPush = 1,    // the press of the primary button
  kReactRepeat = 2,  // its press or its repeat (set on hover in button mode)
  kKeepLook = 4,     // never change the sprite's cell
  kSilent = 8,       // no hover or click sound
  kAlphaHit = 0x10000,
};

enum Look : int { kNormal = 0, kHover = 1, kPressed = 2 };

struct ButtonEntry {
  KuvHandle sprite;
  int32_t active;
  int32_t user;  // not used by the library
  int32_t baseRow;
  uint32_t flags;
  ButtonEntry* next;
};

struct ButtonGroup {
  ButtonEntry* first;  // newest first
  KuvHandle result, hover, pressed;
  KuvHandle prevResult, prevHover, prevPressed;
  KuvHandle held;  // button mode: the entry under the primary button while it is held
  KuvHandle hoverSounds[kHoverInstances];
  KuvHandle clickSound;
  int32_t user;  // not used by the library
  int32_t forced;
};

// Group handles: slot index + 1 in the low 16 bits, the slot's generation
// (never 0) above, so that a released group's handle is refused.
struct GroupSlot {
  ButtonGroup* group = nullptr;
  uint16_t generation = 1;
};
std::mutex g_groupMutex;
std::vector<GroupSlot> g_groups;

KuvHandle GroupAdd(ButtonGroup* g) {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  size_t i = 0;
  while (i < g_groups.size() && g_groups[i].group) ++i;
  if (i == g_groups.size()) {
    if (i >= 0xFFFF) return 0;
    g_groups.emplace_back();
  }
  g_groups[i].group = g;
  return static_cast<KuvHandle>(g_groups[i].generation) << 16 | static_cast<KuvHandle>(i + 1);
}

GroupSlot* SlotOf(KuvHandle h) {
  const size_t i = (h & 0xFFFFu) - 1u;
  if (h == 0 || i >= g_groups.size()) return nullptr;
  GroupSlot& s = g_groups[i];
  return s.group && s.generation == (h >> 16) ? &s : nullptr;
}

ButtonGroup* GroupOf(KuvHandle h) {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  GroupSlot* s = SlotOf(h);
  return s ? s->group : nullptr;
}

void GroupRemove(KuvHandle h) {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  if (GroupSlot* s = SlotOf(h)) {
    s->group = nullptr;
    if (++s->generation == 0) s->generation = 1;
  }
}

ButtonEntry* Find(ButtonGroup* g, KuvHandle sprite) {
  if (!g || !sprite) return nullptr;
  for (ButtonEntry* e = g->first; e; e = e->next)
    if (e->sprite == sprite) return e;
  return nullptr;
}

void Show(const ButtonEntry& e, Look look) {
  if (!(e.flags & kKeepLook)) KuvSpriteRectSetPos(e.sprite, 0, e.baseRow + look);
}

// The first hover instance that is not playing (a channel that is not
// loaded counts as free); when all five play, the first.
void PlayHover(const ButtonGroup& g) {
  const ButtonSoundOps& sound = ButtonSound();
  int pick = 0;
  for (int i = 0; i < kHoverInstances; ++i) {
    if (!sound.playIs(g.hoverSounds[i])) {
      pick = i;
      break;
    }
  }
  if (g.hoverSounds[pick]) sound.play(g.hoverSounds[pick], 0);
}

void PlayClick(const ButtonGroup& g) {
  if (g.clickSound) ButtonSound().play(g.clickSound, 0);
}

bool Heard(const ButtonEntry& e, bool silentTest) { return !silentTest || !(e.flags & kSilent); }

// Front-most hit entry (lowest priority value); an inactive one in front
// hides the ones behind it. A sprite released while in the group is absent.
KuvHandle HitAt(const ButtonGroup& g, int x, int y) {
  if (x < 0 || y < 0) return 0;
  const ButtonEntry* best = nullptr;
  int32_t bestPriority = 0;
  for (const ButtonEntry* e = g.first; e; e = e->next) {
    const SpriteRecord* s = SpriteFromHandle(e->sprite);
    if (!s || !KuvSpriteHit(e->sprite, x, y, static_cast<int>(e->flags & kAlphaHit))) continue;
    if (!best || s->priority < bestPriority) {
      best = e;
      bestPriority = s->priority;
    }
  }
  return best && best->active ? best->sprite : 0;
}

// Step 1: while a clicked sprite waits for its click sound, the update does
// nothing else; the click is reported once the sound has stopped. True
// while processing.
bool Processing(ButtonGroup& g, bool silentTest) {
  if (!g.pressed) return false;
  if (g.forced) {
    g.forced = 0;
    // With no entry nothing is silent: the click plays.
    if (!g.first || Heard(*g.first, silentTest)) PlayClick(g);
  } else if (!ButtonSound().playIs(g.clickSound)) {
    g.result = g.pressed;
    g.pressed = 0;
  }
  return true;
}

// Step 2: the previous state is kept and the hover found anew.
void Begin(ButtonGroup& g, int x, int y) {
  g.prevResult = g.result;
  g.prevHover = g.hover;
  g.prevPressed = g.pressed;
  g.result = g.pressed = 0;
  g.hover = HitAt(g, x, y);
}

void Press(ButtonGroup& g, const ButtonEntry& e, bool silentTest) {
  Show(e, kPressed);
  g.pressed = e.sprite;
  if (Heard(e, silentTest)) PlayClick(g);
}

void Hover(const ButtonGroup& g, const ButtonEntry& e, bool silentTest) {
  if (g.hover != g.prevHover && Heard(e, silentTest)) PlayHover(g);
  Show(e, kHover);
}

KuvHandle Finish(const ButtonGroup& g, KuvHandle* out) {
  if (out) {
    out[0] = g.result;
    out[1] = g.hover;
    out[2] = g.pressed;
  }
  return g.result;
}

int ButtonModeByte() {
  SystemCore* core = Core();
  return core ? core->input.buttonMode.load() : 0;
}

void Update(ButtonGroup& g) {
  Begin(g, KuvInputGetMouseX(), KuvInputGetMouseY());
  const bool pushed = KuvInputGetKeyPush() & kPrimaryButton;
  const bool held = KuvInputGetKeyOn() & kPrimaryButton;
  const bool repeat = KuvInputGetKeyOnEx() & kPrimaryButton;
  const bool buttonMode = ButtonModeByte() != 0;
  for (ButtonEntry* e = g.first; e; e = e->next) {
    if (!e->active) continue;
    if (e->sprite != g.hover) {
      // Button mode: the held sprite is dropped once the point leaves it,
      // keeping its look for this update.
      if (buttonMode && e->sprite == g.held)
        g.held = 0;
      else
        Show(*e, kNormal);
      continue;
    }
    if (!buttonMode) {
      if (((e->flags & kReactPush) && pushed) || ((e->flags & kReactRepeat) && (pushed || repeat))) {
        Press(g, *e, true);
        break;
      }
      Hover(g, *e, true);
      continue;
    }
    e->flags |= kReactRepeat;
    if (held) {
      Show(*e, kPressed);
      g.held = e->sprite;
    } else if (g.held) {
      g.held = 0;
      Press(g, *e, true);
      break;
    } else {
      Hover(g, *e, true);
    }
  }
}

void UpdateAt(ButtonGroup& g, int x, int y, int press) {
  Begin(g, x, y);
  for (ButtonEntry* e = g.first; e; e = e->next) {
    if (!e->active) continue;
    if (e->sprite != g.hover) {
      Show(*e, kNormal);
    } else if (press == 1) {
      Press(g, *e, false);
      break;
    } else {
      Hover(g, *e, false);
    }
  }
}

void ReleaseSounds(const ButtonGroup& g) {
  const ButtonSoundOps& sound = ButtonSound();
  for (KuvHandle h : g.hoverSounds)
    if (h) sound.release(h);
  if (g.clickSound) sound.release(g.clickSound);
}

// A group using these sounds, with four copies of the hover sound.
KuvHandle CreateGroup(ButtonGroup* g, KuvHandle hover, KuvHandle click) {
  g->hoverSounds[0] = hover;
  for (int i = 1; i < kHoverInstances && hover; ++i) g->hoverSounds[i] = ButtonSound().copy(hover, kButtonSoundType);
  g->clickSound = click;
  KuvHandle h = GroupAdd(g);
  if (!h) {
    ReleaseSounds(*g);
    KuvMemoryFree(g);
  }
  return h;
}

ButtonGroup* NewGroup() { return static_cast<ButtonGroup*>(KuvMemoryAlloc(sizeof(ButtonGroup), 1)); }

}  // namespace
}  // namespace kuv

using kuv::ButtonEntry;
using kuv::ButtonGroup;
using kuv::GroupOf;

extern "C" KuvHandle KuvButtonCreateEx(KuvHandle hoverSound, KuvHandle clickSound) {
  ButtonGroup* g = kuv::NewGroup();
  return g ? kuv::CreateGroup(g, hoverSound, clickSound) : 0;
}

extern "C" KuvHandle KuvButtonCreate(const char* hoverFile, const char* clickFile) {
  ButtonGroup* g = kuv::NewGroup();
  if (!g) return 0;
  const kuv::ButtonSoundOps& sound = kuv::ButtonSound();
  KuvHandle hover = hoverFile ? sound.load(hoverFile, kuv::kButtonSoundType) : 0;
  KuvHandle click = clickFile ? sound.load(clickFile, kuv::kButtonSoundType) : 0;
  return kuv::CreateGroup(g, hover, click);
}

extern "C" int KuvButtonRelease(KuvHandle group) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  kuv::GroupRemove(group);
  for (ButtonEntry* e = g->first; e;) {
    ButtonEntry* next = e->next;
    KuvMemoryFree(e);
    e = next;
  }
  kuv::ReleaseSounds(*g);
  KuvMemoryFree(g);
  return 1;
}

extern "C" int KuvButtonEntryEx(KuvHandle group, KuvHandle sprite, uint32_t flags) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  auto* e = static_cast<ButtonEntry*>(KuvMemoryAlloc(sizeof(ButtonEntry), 1));
  if (!e) return 0;
  e->sprite = sprite;
  e->active = 1;
  e->flags = flags;
  e->next = g->first;
  g->first = e;
  return 1;
}

extern "C" int KuvButtonEntry(KuvHandle group, KuvHandle sprite) {
  return KuvButtonEntryEx(group, sprite, kuv::kReactPush);
}

extern "C" int KuvButtonDelete(KuvHandle group, KuvHandle sprite) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  for (ButtonEntry** link = &g->first; *link; link = &(*link)->next) {
    if ((*link)->sprite != sprite) continue;
    ButtonEntry* e = *link;
    *link = e->next;
    KuvMemoryFree(e);
    return 1;
  }
  return 0;
}

extern "C" int KuvButtonCtrl(KuvHandle group, KuvHandle sprite, int state) {
  ButtonEntry* e = kuv::Find(GroupOf(group), sprite);
  if (!e) return 0;
  e->active = state;
  return 1;
}

extern "C" int KuvButtonGetCtrl(KuvHandle group, KuvHandle sprite) {
  ButtonEntry* e = kuv::Find(GroupOf(group), sprite);
  return e ? e->active : 0;
}

extern "C" int KuvButtonSetPos(KuvHandle group, KuvHandle sprite, int row) {
  ButtonEntry* e = kuv::Find(GroupOf(group), sprite);
  if (!e) return 0;
  e->baseRow = row;
  KuvSpriteRectSetPos(sprite, 0, row);
  return 1;
}

extern "C" int KuvButtonGetPos(KuvHandle group, KuvHandle sprite) {
  ButtonEntry* e = kuv::Find(GroupOf(group), sprite);
  return e ? e->baseRow : -1;
}

extern "C" int KuvButtonReset(KuvHandle group, KuvHandle sprite) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  g->forced = 0;
  g->held = 0;
  g->result = g->hover = g->pressed = 0;
  g->prevResult = g->prevHover = g->prevPressed = 0;
  ButtonEntry* e = kuv::Find(g, sprite);
  if (!e) return 0;
  e->active = 0;
  return 1;
}

extern "C" int KuvButtonSetReaction(KuvHandle group, KuvHandle sprite) {
  ButtonGroup* g = GroupOf(group);
  // A reaction forced on no sprite would leave the flag behind for the
  // next real click.
  if (g && sprite && !g->pressed) {
    g->forced = 1;
    g->pressed = sprite;
  }
  return 0;
}

extern "C" int KuvButtonIsProcessing(KuvHandle group) {
  ButtonGroup* g = GroupOf(group);
  return g && g->pressed ? 1 : 0;
}

extern "C" KuvHandle KuvButtonGetHitSprite(KuvHandle group, int x, int y) {
  ButtonGroup* g = GroupOf(group);
  return g ? kuv::HitAt(*g, x, y) : 0;
}

extern "C" int KuvButtonHitTest(KuvHandle group, int x, int y) { return KuvButtonGetHitSprite(group, x, y) ? 1 : 0; }

extern "C" KuvHandle KuvButtonGetReaction(KuvHandle group, KuvHandle* out) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  if (!kuv::Processing(*g, true)) kuv::Update(*g);
  return kuv::Finish(*g, out);
}

extern "C" KuvHandle KuvButtonGetReactionEx(KuvHandle group, int x, int y, int press, KuvHandle* out) {
  ButtonGroup* g = GroupOf(group);
  if (!g) return 0;
  if (!kuv::Processing(*g, false)) kuv::UpdateAt(*g, x, y, press);
  return kuv::Finish(*g, out);
}

extern "C" void KuvButtonMode(int mode) {
  if (kuv::SystemCore* core = kuv::Core()) core->input.buttonMode.store(mode & 0xFF);
}
