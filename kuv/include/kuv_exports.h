/* Every export of the platform library, listed once. The declarations in
 * kuv.h, the game program's lazily bound function table and the test double
 * of that table are all made from this list.
 *
 *   KUV_FN(return type, name, (parameters), (argument names))
 *   KUV_FN_VARARGS(return type, name, (parameters ending in a format and ...))
 *
 * No include guard: the list is expanded several times. */

#include "exports/core.h"
#include "exports/file.h"
#include "exports/input.h"
#include "exports/render.h"
#include "exports/sprite.h"
#include "exports/sprite_pixel.h"
#include "exports/texture.h"
#include "exports/image.h"
#include "exports/font.h"
#include "exports/sound.h"
#include "exports/effect.h"
#include "exports/fx.h"
#include "exports/video.h"
#include "exports/anim.h"
#include "exports/button.h"
#include "exports/number.h"
#include "exports/random.h"
#include "exports/thumbnail.h"
#include "exports/debug.h"
#include "exports/dialog.h"
