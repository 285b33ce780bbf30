/* Records of this family of exports. */
#pragma once
