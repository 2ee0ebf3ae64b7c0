// HLSL model 2.0 pixel shaders into GLSL programs: constant registers, inputs, samplers, errors.
#include <gtest/gtest.h>

#include <string>

#include "host/d3dx/ShaderCompiler.h"
#include "host/d3dx/ShaderRegisters.h"

namespace {

// One input to the register assigner and the exact text it must return.
struct RegisterCase {
  const char* source;
  const char* expected;
};

// Each RegisterCase below runs as its own instance of the test.
class ConstantRegisters : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(ConstantRegisters, AreAddedInDeclarationOrder) {
  EXPECT_EQ(d3dx::assignConstantRegisters(GetParam().source), GetParam().expected);
}

// Registers are counted in four-component slots: in "float4x4 m; float2 v[3]; float s;" m takes c0
// to c3, v takes c4 to c6 and s lands on c7. A row_major float2x4 takes two, one per row. An
// explicit c1 is passed over, so the next free slots go c0 then c2.
INSTANTIATE_TEST_SUITE_P(
    Globals, ConstantRegisters,
    ::testing::Values(
        RegisterCase{"float a; float b;", "float a : register(c0); float b : register(c1);"},
        RegisterCase{"float a, b;", "float a : register(c0), b : register(c1);"},
        // explicit registers stay and are skipped
        RegisterCase{"float4 t : register(c1); float a; float b;",
                     "float4 t : register(c1); float a : register(c0); float b : register(c2);"},
        // a matrix takes four registers, an array one per element
        RegisterCase{"float4x4 m; float2 v[3]; float s;",
                     "float4x4 m : register(c0); float2 v[3] : register(c4); float s : register(c7);"},
        RegisterCase{"row_major float2x4 m; float s;",
                     "row_major float2x4 m : register(c0); float s : register(c2);"},
        // samplers, statics, functions, structures and comments are left alone
        RegisterCase{"sampler2D tex : register(s0);\nstatic const float k = 2.0;\n// float c;\n"
                     "struct S { float x; };\nfloat f(float x) { float y; return x; }\nfloat4 tint = {1,1,1,1};",
                     "sampler2D tex : register(s0);\nstatic const float k = 2.0;\n// float c;\n"
                     "struct S { float x; };\nfloat f(float x) { float y; return x; }\n"
                     "float4 tint : register(c0) = {1,1,1,1};"},
        RegisterCase{"uniform float time : register(c3); uniform float speed;",
                     "uniform float time : register(c3); uniform float speed : register(c0);"}));

// Compiles a ps_2_0 shader, decodes the result and checks that the GLSL carries the constants,
// samplers and inputs.
TEST(ShaderCompiler, TranslatesConstantsSamplersAndInputs) {
  const std::string source =
      "sampler2D tex0 : register(s0);\n"
      "sampler2D tex1 : register(s1);\n"
      "float a;\n"
      "float4 b;\n"
      "float4 main(float4 col : COLOR0, float2 uv1 : TEXCOORD1, float2 uv : TEXCOORD0) : COLOR\n"
      "{ return lerp(tex2D(tex0, uv), tex2D(tex1, uv1), saturate(a)) * col + b; }\n";
  std::vector<unsigned char> code;
  std::string errors;
  // On failure the streamed errors text holds the compiler's message.
  ASSERT_TRUE(d3dx::compileShaderSource(source.data(), source.size(), "t.psh", "main", "ps_2_0", code, errors))
      << errors;
  d3dx::ShaderProgram program;
  ASSERT_TRUE(d3dx::decodeShaderProgram(code.data(), code.size(), program));
  // Only a and b count as constants; the two samplers sit in s registers, not in the constant
  // array.
  EXPECT_EQ(program.constantCount, 2);
  // The array's name comes from the decoded program, so the checks build their search strings from
  // it.
  EXPECT_NE(program.fragmentSource.find("uniform vec4 " + program.constantArray + "[2]"), std::string::npos);
  // a is c0.x, b is c1
  EXPECT_NE(program.fragmentSource.find(program.constantArray + "[0].x"), std::string::npos);
  EXPECT_NE(program.fragmentSource.find(program.constantArray + "[1]"), std::string::npos);
  ASSERT_EQ(program.samplers.size(), 2u);
  // Each sampler keeps the unit of its s register: tex0 on 0, tex1 on 1.
  for (const auto& s : program.samplers) EXPECT_EQ(s.unit, s.name == "tex0" ? 0 : 1) << s.name;
  // The inputs are declared out of order, TEXCOORD1 before TEXCOORD0; each still gets a varying
  // fed from the texture-coordinate slot of its own index, and COLOR0 is fed from gl_Color.
  EXPECT_NE(program.fragmentSource.find("varying vec2 v_TEXCOORD1"), std::string::npos);
  EXPECT_NE(program.vertexSource.find("v_TEXCOORD1 = gl_MultiTexCoord1.xy"), std::string::npos);
  EXPECT_NE(program.vertexSource.find("v_TEXCOORD0 = gl_MultiTexCoord0.xy"), std::string::npos);
  EXPECT_NE(program.vertexSource.find("v_COLOR0 = gl_Color;"), std::string::npos);
}

// An undefined name must fail the compile, leave code empty and name the offending identifier in
// errors.
TEST(ShaderCompiler, SyntaxErrorGivesTheCompilerText) {
  const std::string source = "float4 main(float2 uv : TEXCOORD0) : COLOR { return undefinedThing * 2; }\n";
  std::vector<unsigned char> code;
  std::string errors;
  EXPECT_FALSE(d3dx::compileShaderSource(source.data(), source.size(), "bad.psh", "main", "ps_2_0", code, errors));
  EXPECT_TRUE(code.empty());
  EXPECT_NE(errors.find("undefinedThing"), std::string::npos) << errors;
}

TEST(ShaderCompiler, MissingFileAndWrongProfileFail) {
  std::vector<unsigned char> code;
  std::string errors;
  // The errors for an unreadable file must name its path.
  EXPECT_FALSE(d3dx::compileShaderFile("/nonexistent/x.psh", "main", "ps_2_0", code, errors));
  EXPECT_NE(errors.find("/nonexistent/x.psh"), std::string::npos);
  const char* src = "float4 main() : COLOR { return 1; }";
  // vs_2_0 is refused for this source even though the text would parse.
  EXPECT_FALSE(d3dx::compileShaderSource(src, strlen(src), "p.psh", "main", "vs_2_0", code, errors));
}

// Encodes a program, then checks that decoding refuses damaged bytes.
TEST(ShaderCompiler, CorruptCodeIsRefused) {
  d3dx::ShaderProgram program;
  program.vertexSource = "v";
  program.fragmentSource = "f";
  auto code = d3dx::encodeShaderProgram(program);
  d3dx::ShaderProgram back;
  EXPECT_TRUE(d3dx::decodeShaderProgram(code.data(), code.size(), back));
  // Every shorter prefix, down to zero bytes, must be refused.
  for (size_t cut = 0; cut < code.size(); cut++) EXPECT_FALSE(d3dx::decodeShaderProgram(code.data(), cut, back));
  // With the first byte changed, the full-length code must also be refused.
  code[0] = 'X';
  EXPECT_FALSE(d3dx::decodeShaderProgram(code.data(), code.size(), back));
}

}  // namespace
