# Fonts: FreeType renders the glyphs, fontconfig finds the faces.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(kuv_impl PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
# Images: libpng and libjpeg-turbo decode and encode PNG and JPEG.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(kuv_impl PUBLIC PkgConfig::PNG PkgConfig::JPEG)
# The pixel library's scalers, filters and tables, shared with the game's
# compositor.
target_link_libraries(kuv_impl PUBLIC pixel)
# The in-window dialogs and debug windows: Dear ImGui (its SDL2 input
# backend and FreeType font builder come with the package).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(kuv_impl PUBLIC PkgConfig::IMGUI)
# The GPU device: GL functions through libepoxy, which is loaded with the
# first GL call (kuv/render/gl/gl_api.h): only its headers are used here.
pkg_check_modules(EPOXY REQUIRED epoxy)
target_include_directories(kuv_impl SYSTEM PUBLIC ${EPOXY_INCLUDE_DIRS})
# Sound: libvorbisfile decodes Ogg Vorbis from memory.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(kuv_impl PUBLIC PkgConfig::VORBISFILE)
# The picture file loader reads GIF through giflib.
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
target_link_libraries(kuv_impl PUBLIC PkgConfig::GIF)
# Movies: FFmpeg demuxes, decodes and converts pictures and sound. Only its
# headers are used at build time: the libraries are loaded on the first movie.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
target_include_directories(kuv_impl SYSTEM PUBLIC ${FFMPEG_INCLUDE_DIRS})
