// GL through libepoxy, loaded with the first GL call rather than with the
// platform library: epoxy binds thousands of its own entry points as it is
// loaded, which every start-up would pay, the software device's too. Code
// that calls GL includes this header in place of epoxy's: each GL name it
// uses goes through one table of epoxy's entry points, filled on first use.
#pragma once
#include <epoxy/gl.h>

namespace kuv::gl {

// The one list of GL names, expanded with a different X for each use: the Api struct makes a slot
// of each name and Load looks up its symbol. Each X must use its argument only with # or ##,
// because such arguments are not macro-expanded; glClear then gives fn_glClear and "epoxy_glClear"
// even where glClear is itself a macro. A new GL call needs a line here and a matching #undef and
// #define pair below; with the pair alone, the slot it names does not exist and the build fails.
#define KUV_GL_NAMES(X) \
  X(glActiveTexture) \
  X(glAttachShader) \
  X(glBindBuffer) \
  X(glBindFramebuffer) \
  X(glBindTexture) \
  X(glBindVertexArray) \
  X(glBlendEquation) \
  X(glBlendFunc) \
  X(glBlendFuncSeparate) \
  X(glBufferData) \
  X(glBufferSubData) \
  X(glCheckFramebufferStatus) \
  X(glClear) \
  X(glClearColor) \
  X(glCompileShader) \
  X(glCreateProgram) \
  X(glCreateShader) \
  X(glDeleteBuffers) \
  X(glDeleteFramebuffers) \
  X(glDeleteProgram) \
  X(glDeleteShader) \
  X(glDeleteTextures) \
  X(glDeleteVertexArrays) \
  X(glDisable) \
  X(glDrawArrays) \
  X(glDrawElements) \
  X(glDrawElementsBaseVertex) \
  X(glEnable) \
  X(glEnableVertexAttribArray) \
  X(glFinish) \
  X(glFramebufferTexture2D) \
  X(glGenBuffers) \
  X(glGenFramebuffers) \
  X(glGenTextures) \
  X(glGenVertexArrays) \
  X(glGetBufferSubData) \
  X(glGetError) \
  X(glGetIntegerv) \
  X(glGetProgramiv) \
  X(glGetShaderiv) \
  X(glGetUniformLocation) \
  X(glLinkProgram) \
  X(glPixelStorei) \
  X(glReadPixels) \
  X(glScissor) \
  X(glShaderSource) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glTexSubImage2D) \
  X(glUniform1f) \
  X(glUniform1i) \
  X(glUniform1iv) \
  X(glUniform2f) \
  X(glUniform2i) \
  X(glUniform4f) \
  X(glUniformMatrix4fv) \
  X(glUseProgram) \
  X(glVertexAttribPointer) \
  X(glViewport)

// The addresses found in libepoxy. epoxy's GL names are variables that hold function pointers, so
// an fn_ slot is a pointer to such a variable and takes one more dereference than a plain function
// pointer. epoxy may replace a variable's value once it has resolved the entry point, and reading
// through the slot at each call picks that up.
struct Api {
  // With this false some slots may be null, and the macros below do not test for it, so
  // Available() or Version() has to be asked before the first GL call.
  bool loaded = false;  // epoxy and every entry point were found
// decltype does not evaluate its operand, so the type comes from epoxy's declaration without a
// reference that the linker would have to resolve. That is what lets the library be loaded at run
// time.
#define KUV_GL_SLOT(name) decltype(&epoxy_##name) fn_##name = nullptr;
  KUV_GL_NAMES(KUV_GL_SLOT)
#undef KUV_GL_SLOT
  decltype(&epoxy_gl_version) version = nullptr;
  // This and version are real functions in epoxy, not pointer variables, so they are called
  // directly through the slot without the extra dereference.
  decltype(&epoxy_has_gl_extension) hasExtension = nullptr;
};

// Names are bound through the fn_ slots (a slot named as the GL name would
// be rewritten by epoxy's own macros).
// The table; loads epoxy on the first call from any thread.
const Api& Table();
// Whether GL can be called at all (epoxy and all its entry points found).
bool Available();
// The current context's GL version times ten, 0 without epoxy.
int Version();
// Whether the current context has the named extension; false when the table is incomplete. Like
// Version(), it asks about the current context, so one must be bound on the calling thread.
bool HasExtension(const char* name);

}  // namespace kuv::gl

#undef glActiveTexture
// In each pair below the #undef drops epoxy's own macro of that name and the #define sends the
// call through the table. The leading :: lets it work inside any namespace, and the outer
// parentheses make the dereference happen before the call's argument list applies.
#define glActiveTexture (*::kuv::gl::Table().fn_glActiveTexture)
#undef glAttachShader
#define glAttachShader (*::kuv::gl::Table().fn_glAttachShader)
#undef glBindBuffer
#define glBindBuffer (*::kuv::gl::Table().fn_glBindBuffer)
#undef glBindFramebuffer
#define glBindFramebuffer (*::kuv::gl::Table().fn_glBindFramebuffer)
#undef glBindTexture
#define glBindTexture (*::kuv::gl::Table().fn_glBindTexture)
#undef glBindVertexArray
#define glBindVertexArray (*::kuv::gl::Table().fn_glBindVertexArray)
#undef glBlendEquation
#define glBlendEquation (*::kuv::gl::Table().fn_glBlendEquation)
#undef glBlendFunc
#define glBlendFunc (*::kuv::gl::Table().fn_glBlendFunc)
#undef glBlendFuncSeparate
#define glBlendFuncSeparate (*::kuv::gl::Table().fn_glBlendFuncSeparate)
#undef glBufferData
#define glBufferData (*::kuv::gl::Table().fn_glBufferData)
#undef glBufferSubData
#define glBufferSubData (*::kuv::gl::Table().fn_glBufferSubData)
#undef glCheckFramebufferStatus
#define glCheckFramebufferStatus (*::kuv::gl::Table().fn_glCheckFramebufferStatus)
#undef glClear
// For example, glClear(mask) becomes (*::kuv::gl::Table().fn_glClear)(mask): the table is fetched,
// the slot is dereferenced to epoxy's function pointer, and that is called. fn_glClear is a single
// token, so the macro does not expand again inside itself.
#define glClear (*::kuv::gl::Table().fn_glClear)
#undef glClearColor
#define glClearColor (*::kuv::gl::Table().fn_glClearColor)
#undef glCompileShader
#define glCompileShader (*::kuv::gl::Table().fn_glCompileShader)
#undef glCreateProgram
#define glCreateProgram (*::kuv::gl::Table().fn_glCreateProgram)
#undef glCreateShader
#define glCreateShader (*::kuv::gl::Table().fn_glCreateShader)
#undef glDeleteBuffers
#define glDeleteBuffers (*::kuv::gl::Table().fn_glDeleteBuffers)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers (*::kuv::gl::Table().fn_glDeleteFramebuffers)
#undef glDeleteProgram
#define glDeleteProgram (*::kuv::gl::Table().fn_glDeleteProgram)
#undef glDeleteShader
#define glDeleteShader (*::kuv::gl::Table().fn_glDeleteShader)
#undef glDeleteTextures
#define glDeleteTextures (*::kuv::gl::Table().fn_glDeleteTextures)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays (*::kuv::gl::Table().fn_glDeleteVertexArrays)
#undef glDisable
#define glDisable (*::kuv::gl::Table().fn_glDisable)
#undef glDrawArrays
#define glDrawArrays (*::kuv::gl::Table().fn_glDrawArrays)
#undef glDrawElements
#define glDrawElements (*::kuv::gl::Table().fn_glDrawElements)
#undef glDrawElementsBaseVertex
#define glDrawElementsBaseVertex (*::kuv::gl::Table().fn_glDrawElementsBaseVertex)
#undef glEnable
#define glEnable (*::kuv::gl::Table().fn_glEnable)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray (*::kuv::gl::Table().fn_glEnableVertexAttribArray)
#undef glFinish
#define glFinish (*::kuv::gl::Table().fn_glFinish)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D (*::kuv::gl::Table().fn_glFramebufferTexture2D)
#undef glGenBuffers
#define glGenBuffers (*::kuv::gl::Table().fn_glGenBuffers)
#undef glGenFramebuffers
#define glGenFramebuffers (*::kuv::gl::Table().fn_glGenFramebuffers)
#undef glGenTextures
#define glGenTextures (*::kuv::gl::Table().fn_glGenTextures)
#undef glGenVertexArrays
#define glGenVertexArrays (*::kuv::gl::Table().fn_glGenVertexArrays)
#undef glGetBufferSubData
#define glGetBufferSubData (*::kuv::gl::Table().fn_glGetBufferSubData)
#undef glGetError
#define glGetError (*::kuv::gl::Table().fn_glGetError)
#undef glGetIntegerv
#define glGetIntegerv (*::kuv::gl::Table().fn_glGetIntegerv)
#undef glGetProgramiv
#define glGetProgramiv (*::kuv::gl::Table().fn_glGetProgramiv)
#undef glGetShaderiv
#define glGetShaderiv (*::kuv::gl::Table().fn_glGetShaderiv)
#undef glGetUniformLocation
#define glGetUniformLocation (*::kuv::gl::Table().fn_glGetUniformLocation)
#undef glLinkProgram
#define glLinkProgram (*::kuv::gl::Table().fn_glLinkProgram)
#undef glPixelStorei
#define glPixelStorei (*::kuv::gl::Table().fn_glPixelStorei)
#undef glReadPixels
#define glReadPixels (*::kuv::gl::Table().fn_glReadPixels)
#undef glScissor
#define glScissor (*::kuv::gl::Table().fn_glScissor)
#undef glShaderSource
#define glShaderSource (*::kuv::gl::Table().fn_glShaderSource)
#undef glTexImage2D
#define glTexImage2D (*::kuv::gl::Table().fn_glTexImage2D)
#undef glTexParameteri
#define glTexParameteri (*::kuv::gl::Table().fn_glTexParameteri)
#undef glTexSubImage2D
#define glTexSubImage2D (*::kuv::gl::Table().fn_glTexSubImage2D)
#undef glUniform1f
#define glUniform1f (*::kuv::gl::Table().fn_glUniform1f)
#undef glUniform1i
#define glUniform1i (*::kuv::gl::Table().fn_glUniform1i)
#undef glUniform1iv
#define glUniform1iv (*::kuv::gl::Table().fn_glUniform1iv)
#undef glUniform2f
#define glUniform2f (*::kuv::gl::Table().fn_glUniform2f)
#undef glUniform2i
#define glUniform2i (*::kuv::gl::Table().fn_glUniform2i)
#undef glUniform4f
#define glUniform4f (*::kuv::gl::Table().fn_glUniform4f)
#undef glUniformMatrix4fv
#define glUniformMatrix4fv (*::kuv::gl::Table().fn_glUniformMatrix4fv)
#undef glUseProgram
#define glUseProgram (*::kuv::gl::Table().fn_glUseProgram)
#undef glVertexAttribPointer
#define glVertexAttribPointer (*::kuv::gl::Table().fn_glVertexAttribPointer)
#undef glViewport
// The names defined here and those in KUV_GL_NAMES have to stay the same set.
#define glViewport (*::kuv::gl::Table().fn_glViewport)
