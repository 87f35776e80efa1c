#pragma once
// Small GL helpers shared by the scene and interface renderers.
#include <epoxy/gl.h>

namespace eng {

// Compiles and links a program; failures go to the log with `what` named.
GLuint gl_program(const char* vertex_src, const char* fragment_src, const char* what);

}  // namespace eng
