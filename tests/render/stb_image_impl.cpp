// The PNG reader the picture tests use, compiled once for the test binary.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
