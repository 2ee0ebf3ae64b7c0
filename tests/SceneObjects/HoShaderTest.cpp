// Scene shaders: ".shader" files (shader names, parameter kinds and their defaults, the register index as
// the declaration index, names kept with their '=' and values read as the engine reads numbers), time
// parameters after 100 ticks, load failures, golden pixels of parameters reaching their constant registers
// through begin and end, and the scene-file and copy hooks that give elements their shaders; on the OpenGL
// renderer, the GLSL files reached through begin and end with their uniforms by name.
#include "SceneObjects/HoShader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "platform/KGame.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KPixelShaderD3D9.h"
#include "platform/KPixelShaderGL.h"
#include "platform/KWindowGL.h"
#include "support/LogText.h"
#include "support/WindowTest.h"

namespace {

constexpr int kSize = 64;
constexpr uint32_t kBackground = 0xFF000000;

const char* const kPixelShader =
    "sampler2D tex0 : register(s0);\n"
    "float first;\n"
    "float2 second;\n"
    "float noise;\n"
    "float4 main(float2 uv : TEXCOORD0, float4 col : COLOR0) : COLOR\n"
    "{ return float4(first, second.y, noise / 4, 1) * tex2D(tex0, uv); }\n";

int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }

class HoShaderTest : public WindowDataFolderTest<kSize> {
 protected:
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    g_rendererType = 3;
  }
  void TearDown() override {
    g_rendererType = 3;
    DataFolderTest::TearDown();
  }
  template <class T>
  static T* param(HoShader& shader, int index) {
    if (index >= shader.parameters.count) return nullptr;
    return dynamic_cast<T*>(shader.parameters.data[index]);
  }
};

TEST_F(HoShaderTest, FilesNameTheirShadersAndDeclareParametersInRegisterOrder) {
  writeFile("data/shaders/glow.shader",
            "pshader=glow.psh\r\n"
            "vshader=glow.vsh\n"
            "pshader_gl=glow.frag\n"
            "param float strength=0.5\n"
            "param float2 offset = 1,2\n"
            "param vec3 colour=1,1,1\n"
            "param float4 tint=0.25,0.5\n"
            "param time clock\n"
            "param time fast=2\n"
            "param random noise=2,4\n"
            "param pointer mouse\n"
            "param    \n"
            "paramfloat nothing=1\n"
            "PSHADER=other.psh\n");
  HoShader shader;
  ASSERT_TRUE(shader.parse("data/shaders/glow.shader"));
  HoShaderSources* sources = shader.getSources();
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(sources->shader, &shader);
  EXPECT_EQ(sources->pixelShader, "glow.psh");
  EXPECT_EQ(sources->vertexShader, "glow.vsh");
  EXPECT_EQ(sources->pixelShaderGL, "glow.frag");
  ASSERT_EQ(shader.parameters.count, 7);
  for (int i = 0; i < shader.parameters.count; i++) {
    EXPECT_EQ(shader.parameters.data[i]->index, i);
    EXPECT_EQ(shader.parameters.data[i]->shader, &shader);
  }

  auto* strength = param<HoShaderParamFloat>(shader, 0);
  ASSERT_NE(strength, nullptr);
  EXPECT_EQ(strength->name, "strength=0.5");  // written against the '=', the name keeps it
  EXPECT_FLOAT_EQ(strength->value, 0.5f);
  // " 1" stops at its blank and reads as 0.
  auto* offset = param<HoShaderParamFloat2>(shader, 1);
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->name, "offset");
  EXPECT_FLOAT_EQ(offset->x, 0);
  EXPECT_FLOAT_EQ(offset->y, 2);
  // "vec3" declares nothing and takes no register.
  auto* tint = param<HoShaderParamFloat4>(shader, 2);
  ASSERT_NE(tint, nullptr);
  EXPECT_FLOAT_EQ(tint->values[0], 0.25f);
  EXPECT_FLOAT_EQ(tint->values[1], 0.5f);
  EXPECT_FLOAT_EQ(tint->values[2], -1);
  EXPECT_FLOAT_EQ(tint->values[3], -1);
  auto* clock = param<HoShaderParamTime>(shader, 3);
  ASSERT_NE(clock, nullptr);
  EXPECT_FLOAT_EQ(clock->speed, 1);
  auto* fast = param<HoShaderParamTime>(shader, 4);
  ASSERT_NE(fast, nullptr);
  EXPECT_FLOAT_EQ(fast->speed, 2);
  auto* noise = param<HoShaderParamRandom>(shader, 5);
  ASSERT_NE(noise, nullptr);
  EXPECT_FLOAT_EQ(noise->min, 2);
  EXPECT_FLOAT_EQ(noise->max, 4);
  EXPECT_NE(param<HoShaderParamPointer>(shader, 6), nullptr);

  // Time runs by speed x seconds: 1 after 100 ticks of 0.01 s.
  for (int i = 0; i < 100; i++) shader.updateParameters(0.01f);
  EXPECT_NEAR(clock->value, 1.0f, 1e-5);
  EXPECT_NEAR(fast->value, 2.0f, 1e-5);
}

TEST_F(HoShaderTest, EachRendererFamilyNeedsItsOwnPixelShaderFile) {
  writeFile("data/shaders/gl.shader", "pshader_gl=glow.frag\nparam float a=1\n");
  writeFile("data/shaders/empty.shader", "");
  HoShader shader;
  EXPECT_FALSE(shader.parse("data/shaders/gl.shader"));
  EXPECT_FALSE(shader.parse("data/shaders/empty.shader"));
  EXPECT_FALSE(shader.parse("data/shaders/absent.shader"));
  EXPECT_EQ(shader.parameters.count, 0);
  // The OpenGL family takes its own file and a sampler parameter named "texture" after the file's.
  g_rendererType = 1;
  EXPECT_TRUE(shader.parse("data/shaders/gl.shader"));
  ASSERT_EQ(shader.parameters.count, 2);
  auto* sampler = param<HoShaderParamGLTexture>(shader, 1);
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(sampler->name, "texture");
  EXPECT_EQ(sampler->index, 0);
  // Without an OpenGL window (this suite's is the device's) the OpenGL shader loads nothing.
  EXPECT_FALSE(shader.load("data/shaders/gl.shader", nullptr));
}

TEST_F(HoShaderTest, AFileThatDoesNotParseIsLoggedAndFails) {
  clearLogBuffer();
  HoShader shader;
  EXPECT_FALSE(shader.load("data/shaders/missing.shader", nullptr));
  const std::string log = logText();
  const size_t line = log.find("Cannot parse shader\n");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("data/shaders/missing.shader\n", line), std::string::npos) << log;
  // A named pixel-shader file that does not compile fails the load.
  writeFile("data/shaders/broken.shader", "pshader=data/shaders/broken.psh\n");
  writeFile("data/shaders/broken.psh", "float4 main( : COLOR {");
  EXPECT_FALSE(shader.load("data/shaders/broken.shader", nullptr));
}

TEST_F(HoShaderTest, ParametersReachTheirRegistersWhileTheShaderIsOn) {
  writeFile("data/shaders/tint.psh", kPixelShader);
  writeFile("data/shaders/tint.shader",
            "pshader=data/shaders/tint.psh\nparam float first=0.25\nparam float2 second=0,0.5\n"
            "param random noise=2,4\n");
  ESceneElement owner;
  HoShader shader;
  ASSERT_TRUE(shader.load("data/shaders/tint.shader", &owner));
  EXPECT_EQ(shader.owner, &owner);
  ASSERT_NE(shader.getPixelShader(), nullptr);
  // The random value: 2 + r x 2 with r the generator's next word over 2^32.
  seedRandom(77);
  const float r = static_cast<float>(static_cast<uint32_t>(randomNumber())) * (1.0f / 4294967296.0f);
  const float noise = 2 + r * 2;
  seedRandom(77);

  KGraphicD3D9 white;
  const std::vector<uint32_t> texels(64, 0xFFFFFFFF);
  ASSERT_TRUE(white.createFromPixels(texels.data(), 8, 8, true, true));
  window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
  shader.begin();
  white.drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  shader.end();
  white.drawOpaque(0, 0, 8, 8, 30, 10, false, false);
  const std::vector<uint32_t> pixels = readBackBuffer(window);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // (first, second.y, noise / 4) = (0.25, 0.5, noise / 4) of 255.
  const uint32_t shaded = pixels[12 * kSize + 12];
  EXPECT_NEAR(red(shaded), 0.25f * 255, 1.0);
  EXPECT_NEAR(green(shaded), 0.5f * 255, 1.0);
  EXPECT_NEAR(blue(shaded), noise / 4 * 255, 1.0);
  const uint32_t plain = pixels[12 * kSize + 32];
  EXPECT_EQ(plain & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(HoShaderTest, AShaderLoadedOffTheWindowsThreadGetsItsDeviceObjectAtItsFirstUse) {
  writeFile("data/shaders/tint.psh", kPixelShader);
  writeFile("data/shaders/tint.shader", "pshader=data/shaders/tint.psh\nparam float first=0.25\n");
  HoShader shader;
  bool loaded = false;
  std::thread loader([&] { loaded = shader.load("data/shaders/tint.shader", nullptr); });
  loader.join();
  ASSERT_TRUE(loaded);
  auto* pixelShader = static_cast<KPixelShaderD3D9*>(shader.getPixelShader());
  EXPECT_EQ(pixelShader->shader, nullptr);
  EXPECT_NE(pixelShader->byteCode, nullptr);
  KGraphicD3D9 white;
  const std::vector<uint32_t> texels(64, 0xFFFFFFFF);
  ASSERT_TRUE(white.createFromPixels(texels.data(), 8, 8, true, true));
  window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
  shader.begin();
  EXPECT_NE(pixelShader->shader, nullptr);
  white.drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  shader.end();
  const std::vector<uint32_t> pixels = readBackBuffer(window);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // The white texel through the shader: red is the parameter's 0.25 of 255.
  EXPECT_NEAR(red(pixels[12 * kSize + 12]), 0.25f * 255, 1.0);
}

// A shader freed right after its last draw (its element gone with the scene) leaves the draws after it
// unshaded.
TEST_F(HoShaderTest, DrawsAfterAShaderIsFreedAreUnshaded) {
  writeFile("data/shaders/tint.psh", kPixelShader);
  writeFile("data/shaders/tint.shader", "pshader=data/shaders/tint.psh\nparam float first=0.25\n");
  KGraphicD3D9 white;
  const std::vector<uint32_t> texels(64, 0xFFFFFFFF);
  ASSERT_TRUE(white.createFromPixels(texels.data(), 8, 8, true, true));
  window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
  {
    HoShader shader;
    ASSERT_TRUE(shader.load("data/shaders/tint.shader", nullptr));
    shader.begin();
    white.drawOpaque(0, 0, 8, 8, 10, 10, false, false);
    shader.end();
  }
  white.drawOpaque(0, 0, 8, 8, 30, 10, false, false);
  const std::vector<uint32_t> pixels = readBackBuffer(window);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_NEAR(red(pixels[12 * kSize + 12]), 0.25f * 255, 1.0);
  EXPECT_EQ(pixels[12 * kSize + 32] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(HoShaderTest, ElementsGetTheirShadersFromSceneFilesAndCopiesGetTheirOwn) {
  writeFile("data/shaders/glow.psh", kPixelShader);
  writeFile("data/shaders/glow.shader", "pshader=data/shaders/glow.psh\nparam time t\n");
  writeFile("data/shaders/plain.shader", "pshader=data/shaders/glow.psh\n");
  writeFile("scenes/room.scene", "O glow:gl.shader\nO dull:dull.shader\nO plain:p.shader\n");
  HoApplication application(nullptr);
  HoScene scene(nullptr);
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("room"));
  ASSERT_EQ(scene.elements.count, 3);
  ESceneElement* glow = scene.elements.data[0];
  ASSERT_NE(glow->shader, nullptr);
  EXPECT_EQ(glow->shader->path, "data/shaders/glow.shader");
  EXPECT_EQ(glow->shader->owner, glow);
  EXPECT_EQ(scene.elements.data[1]->shader, nullptr);  // no such file: dropped
  EXPECT_EQ(scene.elements.data[2]->shader, nullptr);  // "p.shader" is too short a resource name
  ESceneElement* copy = scene.createElement(glow, "glow_copy");
  ASSERT_NE(copy->shader, nullptr);
  EXPECT_NE(copy->shader, glow->shader);
  EXPECT_EQ(copy->shader->path, glow->shader->path);
  EXPECT_EQ(copy->shader->owner, copy);
}

// ---- The OpenGL renderer: the ".shader" file's GLSL fragment shader with "default_vertex.vsh" beside it;
// parameters reach the uniforms of their names and "texture" is unit 0.

class HoShaderGLTest : public WindowDataFolderTest<kSize, kSize, true> {
 protected:
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    g_rendererType = 1;
  }
  void TearDown() override {
    g_rendererType = 3;
    DataFolderTest::TearDown();
  }
};

TEST_F(HoShaderGLTest, ParametersReachTheirUniformsWhileTheShaderIsOn) {
  writeFile("data/shaders/default_vertex.vsh",
            "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_FrontColor = gl_Color;\n"
            "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n");
  writeFile("data/shaders/tint.frag",
            "uniform sampler2D texture; uniform vec4 first; uniform vec4 second;\n"
            "void main() { gl_FragColor = vec4(first.x, second.y, 0.0, 1.0) * texture2D(texture, gl_TexCoord[0].xy); }\n");
  writeFile("data/shaders/tint.shader",
            "pshader=data/shaders/absent.psh\npshader_gl=data/shaders/tint.frag\nparam float first =0.25\n"
            "param float2 second =0,0.5\n");  // a name against its '=' would keep it: names end at a blank
  HoShader shader;
  ASSERT_TRUE(shader.load("data/shaders/tint.shader", nullptr));
  auto* program = dynamic_cast<KPixelShaderGL*>(shader.getPixelShader());
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program->program, 0u);
  std::unique_ptr<KGraphic> white(createGraphic());
  const std::vector<uint32_t> texels(64, 0xFFFFFFFF);
  ASSERT_TRUE(white->createFromPixels(texels.data(), 8, 8, true, true));
  window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
  shader.begin();
  white->drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  shader.end();
  white->drawOpaque(0, 0, 8, 8, 30, 10, false, false);
  const std::vector<uint32_t> pixels = readBackBuffer(window);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  const uint32_t shaded = pixels[12 * kSize + 12];
  EXPECT_NEAR(red(shaded), 0.25f * 255, 1.0);
  EXPECT_NEAR(green(shaded), 0.5f * 255, 1.0);
  EXPECT_EQ(blue(shaded), 0);
  EXPECT_EQ(pixels[12 * kSize + 32] & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
