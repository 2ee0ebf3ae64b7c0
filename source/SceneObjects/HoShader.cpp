/*
 * Loads a pixel shader from a text description and feeds it typed parameters. HoShader::load makes
 * the platform pixel shader, parse turns lines beginning "param " into HoShaderParam objects
 * indexed in declaration order and key=value lines into HoShaderSources, and then the file named
 * for the active renderer family is compiled. Each tick updateParameters lets time and pointer
 * parameters advance. begin binds the shader on the window and applies every parameter, and end
 * unbinds it. On Direct3D 9 a parameter goes to the constant register of its index, on OpenGL to
 * the uniform of its name.
 */
#include "SceneObjects/HoShader.h"

#include <cstring>
#include <string>

#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/HoApplication.h"
#include "core/TextNumbers.h"
#include "platform/KGame.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KPixelShader.h"
#include "platform/KPixelShaderD3D9.h"
#include "platform/KPixelShaderGL.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"
#include "platform/KWindowD3D9.h"
#include "platform/KWindowGL.h"

namespace {

// Renderer types 0 and 3 take the Direct3D 9 path (constant registers, bindPixelShader); every
// other type takes the OpenGL path.
bool directX() { return g_rendererType == 0 || g_rendererType == 3; }

// The i-th value, or the default when the file gave fewer.
float valueOr(const float* values, int count, int i, float fallback) { return i < count ? values[i] : fallback; }

// A token of a key line: ends at '=' or at any control character.
std::string token(const char* text) {
  std::string out;
  // The token stops at the first '=' or byte below 32, so a trailing carriage return never joins
  // the key. Blanks are kept, so "pshader = x" gives the key "pshader " with its trailing blank,
  // which matches no key.
  for (; *text && *text != '=' && static_cast<unsigned char>(*text) >= 32; text++) out += *text;
  return out;
}

// A param line fills at most this many values; any further comma-separated values are ignored.
constexpr int kMaxValues = 4;

}  // namespace

// ---- Parameters ----------------------------------------------------------------------------------------

void HoShaderParam::update(float) {}

void HoShaderParam::setConstant(float x, float y, float z, float w) {
  // If the stored pixel shader is not a GL program, nothing is set; the register index is not used
  // on this path.
  if (!directX()) {
    // OpenGL: the uniform of the parameter's name.
    if (auto* program = dynamic_cast<KPixelShaderGL*>(shader ? shader->pixelShader : nullptr))
      program->setUniform4(name.c_str(), x, y, z, w);
    return;
  }
  // The index is the number of parameters declared before this one, so the first declared
  // parameter writes register 0, the next register 1.
  if (KWindow* target = HoShader::window()) target->setPixelShaderConstant(index, x, y, z, w);
}

// Missing values default to -1: "param float2 p = 0.5" gives x 0.5 and y -1.
HoShaderParamFloat::HoShaderParamFloat(int i, const std::string& n, HoShader* owner, const float* v, int count)
    : HoShaderParam(i, n, owner), value(valueOr(v, count, 0, -1)) {}
void HoShaderParamFloat::apply() { setConstant(value, 0, 0, 0); }

HoShaderParamFloat2::HoShaderParamFloat2(int i, const std::string& n, HoShader* owner, const float* v, int count)
    : HoShaderParam(i, n, owner), x(valueOr(v, count, 0, -1)), y(valueOr(v, count, 1, -1)) {}
void HoShaderParamFloat2::apply() { setConstant(x, y, 0, 0); }

HoShaderParamFloat4::HoShaderParamFloat4(int i, const std::string& n, HoShader* owner, const float* v, int count)
    : HoShaderParam(i, n, owner) {
  for (int k = 0; k < 4; k++) values[k] = valueOr(v, count, k, -1);
}
void HoShaderParamFloat4::apply() { setConstant(values[0], values[1], values[2], values[3]); }

// Speed defaults to 1, so with no value the constant counts seconds since creation; "param time t
// = 2" runs twice as fast.
HoShaderParamTime::HoShaderParamTime(int i, const std::string& n, HoShader* owner, const float* v, int count)
    : HoShaderParam(i, n, owner), speed(valueOr(v, count, 0, 1)) {}
void HoShaderParamTime::update(float seconds) { value += speed * seconds; }
void HoShaderParamTime::apply() { setConstant(value, 0, 0, 0); }

HoShaderParamRandom::HoShaderParamRandom(int i, const std::string& n, HoShader* owner, const float* v, int count)
    : HoShaderParam(i, n, owner), min(valueOr(v, count, 0, -1)), max(valueOr(v, count, 1, -1)) {}
void HoShaderParamRandom::apply() {
  // The 32-bit random value times 2^-32 gives r between 0 and 1, so min 2, max 6 and r 0.25 give
  // 3. A new value is drawn on every apply, that is on each begin.
  const float r = static_cast<float>(static_cast<uint32_t>(randomNumber())) * (1.0f / 4294967296.0f);
  setConstant(min + r * (max - min), 0, 0, 0);
}

void HoShaderParamPointer::update(float) {
  HoApplication* application = HoApplication::instance();
  const EContent* content = application ? application->currentContent : nullptr;
  // With no application or content, the last copied position stays.
  if (!content) return;
  x = content->pointer.x;
  y = content->pointer.y;
}
void HoShaderParamPointer::apply() { setConstant(x, y, 0, 0); }

// The sampler uniform "texture" on unit 0 (only made for the OpenGL renderer).
void HoShaderParamGLTexture::apply() {
  if (auto* program = dynamic_cast<KPixelShaderGL*>(shader ? shader->pixelShader : nullptr))
    program->setUniformInt("texture", 0);
}

// ---- Shader --------------------------------------------------------------------------------------------

HoShader::~HoShader() {
  delete pixelShader;
  pixelShader = nullptr;
  delete sources;
  sources = nullptr;
  parameters.deleteAll();
}

KWindow* HoShader::window() {
  // This returns the game's window when there is one, otherwise the window bound by the Direct3D 9
  // graphics, which may be null; callers check for null.
  if (g_game && g_game->window) return g_game->window;
  return KGraphicD3D9::boundWindow;
}

bool HoShader::load(const char* shaderPath, ESceneElement* element) {
  owner = element;
  path = shaderPath ? shaderPath : "";
  // A second load replaces the previous pixel shader.
  delete pixelShader;
  pixelShader = createPixelShader();
  if (!pixelShader) return false;
  char fullPath[260];
  makeDataPath(path.c_str(), fullPath);
  if (!parse(fullPath)) {
    logError("Cannot parse shader");
    logError("%s", fullPath);
    return false;
  }
  // The file name is passed to compileFile exactly as the .shader file wrote it.
  const std::string& file = directX() ? sources->pixelShader : sources->pixelShaderGL;
  return pixelShader->compileFile(file.c_str());
}

bool HoShader::parse(const char* path) {
  // Each parse starts from new sources and an empty parameter list, so parameter indices restart
  // at 0 rather than appending.
  delete sources;
  sources = new HoShaderSources();
  sources->shader = this;
  parameters.deleteAll();
  EFileBuffer file;
  if (path && file.load(path)) {
    ETextLineReader reader;
    reader.setText(file.data);
    while (reader.readLine()) {
      const char* line = reader.line;
      // A line "param KIND NAME = v1, v2, ..." declares a parameter; every other line is read as
      // key=value.
      if (std::strlen(line) > 5 && std::strncmp(line, "param ", 6) == 0) {
        const std::string declaration = line + 6;
        // Kind word and name: the first two blank-separated tokens.
        size_t start = declaration.find_first_not_of(' ');
        // For "float2 offset = 1, 2" the kind is "float2" and the name "offset"; a line with only
        // a kind leaves the name empty.
        size_t end = declaration.find(' ', start == std::string::npos ? 0 : start);
        const std::string kind = start == std::string::npos ? "" : declaration.substr(start, end - start);
        std::string name;
        if (end != std::string::npos) {
          start = declaration.find_first_not_of(' ', end);
          if (start != std::string::npos) name = declaration.substr(start, declaration.find(' ', start) - start);
        }
        // Values: after the first '=', up to a further '=', split at ','.
        float values[kMaxValues];
        int count = 0;
        // "= 1, 2.5" gives count 2 with the values 1 and 2.5; "= 1 = 2" keeps only "1". With no
        // '=' the count stays 0, and every value takes its type's default.
        const size_t equals = declaration.find('=');
        if (equals != std::string::npos) {
          std::string text = declaration.substr(equals + 1);
          text = text.substr(0, text.find('='));
          size_t from = 0;
          while (count < kMaxValues) {
            const size_t comma = text.find(',', from);
            values[count++] = parseFloat(text.substr(from, comma - from).c_str());
            if (comma == std::string::npos) break;
            from = comma + 1;
          }
        }
        // An unknown kind creates nothing, so its index is taken again by the next declaration,
        // and registers stay contiguous.
        const int index = parameters.count;
        HoShaderParam* parameter = nullptr;
        if (kind == "float") parameter = new HoShaderParamFloat(index, name, this, values, count);
        else if (kind == "float2") parameter = new HoShaderParamFloat2(index, name, this, values, count);
        else if (kind == "float4") parameter = new HoShaderParamFloat4(index, name, this, values, count);
        else if (kind == "time") parameter = new HoShaderParamTime(index, name, this, values, count);
        else if (kind == "random") parameter = new HoShaderParamRandom(index, name, this, values, count);
        else if (kind == "pointer") parameter = new HoShaderParamPointer(index, name, this);
        if (parameter) parameters.add(parameter);
        continue;
      }
      const std::string key = token(line);
      const char* equals = std::strchr(line, '=');
      // A key line without '=' gets an empty value, which for "pshader" clears a name set earlier.
      const std::string value = equals ? token(equals + 1) : std::string();
      if (key == "pshader") sources->pixelShader = value;
      else if (key == "pshader_gl") sources->pixelShaderGL = value;
      else if (key == "vshader") sources->vertexShader = value;
      else if (key == "vshader_gl") sources->vertexShaderGL = value;
    }
  }
  // The sampler is appended after the parsed parameters, so it applies last in begin.
  if (g_rendererType == 1) parameters.add(new HoShaderParamGLTexture(0, "texture", this));
  // A missing or unreadable file leaves every name empty, so parsing reports failure for it too.
  return !(directX() ? sources->pixelShader : sources->pixelShaderGL).empty();
}

void HoShader::begin() {
  KWindow* target = window();
  // On OpenGL only a GL window binds the program, but the parameters below are applied either way.
  if (target && directX()) target->bindPixelShader(static_cast<KPixelShaderD3D9*>(pixelShader));
  if (auto* glWindow = dynamic_cast<KWindowGL*>(target); glWindow && !directX())
    glWindow->bindShaderGL(dynamic_cast<KPixelShaderGL*>(pixelShader));
  for (int i = 0; i < parameters.count; i++) parameters.data[i]->apply();
}

void HoShader::end() {
  KWindow* target = window();
  // Unbinding goes through the same family that begin bound with; on OpenGL a window that is not a
  // GL window falls back to bindPixelShader.
  if (auto* glWindow = dynamic_cast<KWindowGL*>(target); glWindow && !directX()) glWindow->bindShaderGL(nullptr);
  else if (target) target->bindPixelShader(nullptr);
}

void HoShader::updateParameters(float seconds) {
  for (int i = 0; i < parameters.count; i++) parameters.data[i]->update(seconds);
}

HoShader* loadShader(const char* path, ESceneElement* owner) {
  HoShader* shader = new HoShader();
  // On failure the partly made shader is deleted, so callers get either a loaded shader or null.
  if (shader->load(path, owner)) return shader;
  delete shader;
  return nullptr;
}

HoShader* loadElementShader(const char* name, ESceneElement* owner) {
  // A null name gives "data/shaders/.shader".
  const std::string path = std::string("data/shaders/") + (name ? name : "") + ".shader";
  return loadShader(path.c_str(), owner);
}
