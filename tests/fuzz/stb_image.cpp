// stb_image's decoders, built into the fuzz targets with their instrumentation.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
