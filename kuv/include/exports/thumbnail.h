/* Thumbnails of the screen or of a pixel buffer, plain or as a mosaic, into
 * the caller's w x h buffer (pitch w). The screen forms give 0 before the
 * threads run or when the screen cannot be read. No include guard. */
KUV_FN(int, KuvThumbnailCreate, (uint32_t* out, int unused, int w, int h), (out, unused, w, h))
KUV_FN(int, KuvThumbnailCreateMosaic, (uint32_t* out, int unused, int w, int h, int block), (out, unused, w, h, block))
KUV_FN(int, KuvThumbnailCreateEx, (uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh), (out, w, h, src, sw, sh))
KUV_FN(int, KuvThumbnailCreateMosaicEx, (uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh, int block), (out, w, h, src, sw, sh, block))
KUV_FN(int, KuvThumbnailCreateNull, (uint32_t* out, int unused, int w, int h), (out, unused, w, h))
