// The GL loader: the OpenGL entry points the platform's OpenGL back end calls, taken from the window's GL
// context (including the extension entry points: vertex buffer objects, ARB fragment programs, GLSL
// programs, multitexturing, compressed textures), and the GL values it passes. Call hostLoadGL once a
// context is current; every pointer is null until then, and an entry point the driver lacks stays null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hgl {

// Values (the numbers of the OpenGL interface).
constexpr unsigned kZero = 0, kOne = 1;
constexpr unsigned kPoints = 0x0000, kLines = 0x0001, kTriangles = 0x0004, kQuads = 0x0007,
                   kTriangleFan = 0x0006;
constexpr unsigned kSrcColor = 0x0300, kOneMinusSrcColor = 0x0301, kSrcAlpha = 0x0302,
                   kOneMinusSrcAlpha = 0x0303, kDstAlpha = 0x0304, kOneMinusDstAlpha = 0x0305,
                   kDstColor = 0x0306, kOneMinusDstColor = 0x0307, kSrcAlphaSaturate = 0x0308;
constexpr unsigned kBlend = 0x0BE2, kTexture2D = 0x0DE1, kTextureRectangle = 0x84F5, kScissorTest = 0x0C11,
                   kDepthTest = 0x0B71, kCullFace = 0x0B44, kLighting = 0x0B50, kAlphaTest = 0x0BC0,
                   kNormalize = 0x0BA1, kFragmentProgram = 0x8804, kStencilTest = 0x0B90;
constexpr unsigned kByte = 0x1400, kUnsignedByte = 0x1401, kFloat = 0x1406,
                   kUnsignedInt8888Rev = 0x8367;
constexpr unsigned kRGB = 0x1907, kRGBA = 0x1908, kBGR = 0x80E0, kBGRA = 0x80E1, kRGBA8 = 0x8058;
constexpr unsigned kCompressedDXT1 = 0x83F1, kCompressedDXT5 = 0x83F3;
constexpr unsigned kNearest = 0x2600, kLinear = 0x2601;
constexpr unsigned kTextureMagFilter = 0x2800, kTextureMinFilter = 0x2801, kTextureWrapS = 0x2802,
                   kTextureWrapT = 0x2803;
constexpr unsigned kRepeat = 0x2901, kClampToEdge = 0x812F, kMirroredRepeat = 0x8370;
constexpr unsigned kUnpackAlignment = 0x0CF5, kPackAlignment = 0x0D05, kUnpackRowLength = 0x0CF2;
constexpr unsigned kModelview = 0x1700, kProjection = 0x1701;
constexpr unsigned kVertexArray = 0x8074, kNormalArray = 0x8075, kColorArray = 0x8076,
                   kTextureCoordArray = 0x8078;
constexpr unsigned kTexture0 = 0x84C0, kTexture1 = 0x84C1;
constexpr unsigned kTextureEnv = 0x2300, kTextureEnvMode = 0x2200, kModulate = 0x2100, kReplace = 0x1E01,
                   kCombine = 0x8570, kCombineRGB = 0x8571, kCombineAlpha = 0x8572, kSource0RGB = 0x8580,
                   kSource0Alpha = 0x8588, kSource1Alpha = 0x8589, kOperand0RGB = 0x8590,
                   kOperand0Alpha = 0x8598, kOperand1Alpha = 0x8599, kPrevious = 0x8578, kTexture = 0x1702;
constexpr unsigned kArrayBuffer = 0x8892, kStaticDraw = 0x88E4;
constexpr unsigned kProgramFormatASCII = 0x8875;
constexpr unsigned kFragmentShader = 0x8B30, kVertexShader = 0x8B31, kCompileStatus = 0x8B81,
                   kLinkStatus = 0x8B82;
constexpr unsigned kMaxTextureSize = 0x0D33, kViewport = 0x0BA2, kMaxTextureUnits = 0x84E2;
constexpr unsigned kExtensions = 0x1F03;

}  // namespace hgl

// The entry points, with the interface's argument types as plain C types.
struct HostGL {
  void (*Enable)(unsigned cap);
  void (*Disable)(unsigned cap);
  void (*BlendFunc)(unsigned source, unsigned destination);
  void (*Color4f)(float r, float g, float b, float a);
  void (*GenTextures)(int n, unsigned* names);
  void (*DeleteTextures)(int n, const unsigned* names);
  void (*BindTexture)(unsigned target, unsigned name);
  void (*TexImage2D)(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels);
  void (*TexSubImage2D)(unsigned target, int level, int x, int y, int width, int height, unsigned format,
                        unsigned type, const void* pixels);
  void (*CompressedTexImage2D)(unsigned target, int level, unsigned internalFormat, int width, int height,
                               int border, int size, const void* data);
  void (*TexParameteri)(unsigned target, unsigned name, int value);
  void (*PixelStorei)(unsigned name, int value);
  void (*GetTexImage)(unsigned target, int level, unsigned format, unsigned type, void* pixels);
  void (*TexEnvi)(unsigned target, unsigned name, int value);
  void (*VertexPointer)(int size, unsigned type, int stride, const void* pointer);
  void (*TexCoordPointer)(int size, unsigned type, int stride, const void* pointer);
  void (*ColorPointer)(int size, unsigned type, int stride, const void* pointer);
  void (*NormalPointer)(unsigned type, int stride, const void* pointer);
  void (*EnableClientState)(unsigned array);
  void (*DisableClientState)(unsigned array);
  void (*ClientActiveTexture)(unsigned unit);
  void (*ActiveTexture)(unsigned unit);
  void (*DrawArrays)(unsigned mode, int first, int count);
  void (*MatrixMode)(unsigned mode);
  void (*LoadMatrixf)(const float* m);
  void (*LoadIdentity)();
  void (*PushMatrix)();
  void (*PopMatrix)();
  void (*Translatef)(float x, float y, float z);
  void (*Rotatef)(float degrees, float x, float y, float z);
  void (*Scalef)(float x, float y, float z);
  void (*ReadPixels)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
  void (*Flush)();
  void (*Finish)();
  void (*GetIntegerv)(unsigned name, int* values);
  const unsigned char* (*GetString)(unsigned name);
  void (*GenBuffers)(int n, unsigned* names);
  void (*DeleteBuffers)(int n, const unsigned* names);
  void (*BindBuffer)(unsigned target, unsigned name);
  void (*BufferData)(unsigned target, ptrdiff_t size, const void* data, unsigned usage);
  void (*GenProgramsARB)(int n, unsigned* names);
  void (*DeleteProgramsARB)(int n, const unsigned* names);
  void (*BindProgramARB)(unsigned target, unsigned name);
  void (*ProgramStringARB)(unsigned target, unsigned format, int length, const void* text);
  void (*ProgramLocalParameter4fARB)(unsigned target, unsigned index, float x, float y, float z, float w);
  unsigned (*CreateProgram)();
  unsigned (*CreateShader)(unsigned kind);
  void (*ShaderSource)(unsigned shader, int count, const char* const* texts, const int* lengths);
  void (*CompileShader)(unsigned shader);
  void (*GetShaderiv)(unsigned shader, unsigned name, int* value);
  void (*GetShaderInfoLog)(unsigned shader, int size, int* length, char* log);
  void (*AttachShader)(unsigned program, unsigned shader);
  void (*LinkProgram)(unsigned program);
  void (*GetProgramiv)(unsigned program, unsigned name, int* value);
  void (*DeleteShader)(unsigned shader);
  void (*DeleteProgram)(unsigned program);
  void (*UseProgram)(unsigned program);
  int (*GetUniformLocation)(unsigned program, const char* name);
  void (*Uniform4f)(int location, float x, float y, float z, float w);
  void (*Uniform1i)(int location, int value);
  void (*BindSampler)(unsigned unit, unsigned sampler);
};

// The loaded entry points (all null before hostLoadGL).
const HostGL& hostGL();
// Loads every entry point from the current context; false when a context is not current or an entry point of
// OpenGL 1.3 (the fixed-function drawing) is missing. The extension entry points may stay null.
bool hostLoadGL();
// True when the current context's extension list names `extension` (for example "GL_ARB_fragment_program").
bool hostGLHasExtension(const char* extension);
