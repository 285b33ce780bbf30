/* Screen copies into sprites and picture files. The copies return 1 even
 * when nothing could be read; the load and the saves return 1, or 0 when the
 * file could not be read, decoded, encoded or written (a failed save keeps
 * the old file). Names are Shift-JIS paths, relative ones from the program
 * folder. No include guard. */
KUV_FN(int, KuvSpriteBackBafferCopy, (KuvHandle sprite), (sprite))
KUV_FN(int, KuvSpriteRenderCopy, (KuvHandle sprite), (sprite))
KUV_FN(int, KuvSpriteLoadTextureToFile, (KuvHandle sprite, const char* name), (sprite, name))
KUV_FN(int, KuvSpriteSaveTextureToFile, (KuvHandle sprite, const char* name), (sprite, name))
KUV_FN(int, KuvSpriteSaveTextureToPngFile, (KuvHandle sprite, const char* name), (sprite, name))
KUV_FN(int, KuvSpriteSaveTextureToPng24File, (KuvHandle sprite, const char* name), (sprite, name))
