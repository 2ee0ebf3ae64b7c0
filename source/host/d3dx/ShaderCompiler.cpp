/*
 * Turns a model 2.0 pixel shader written in HLSL into a serialised GLSL 1.20 program.
 * compileShaderSource first gives the source's constants their registers. Then, under one
 * process-wide lock, glslang produces SPIR-V and SPIRV-Cross turns it back into GLSL. A vertex
 * shader is generated alongside, feeding each fragment input from the fixed-function attribute its
 * semantic names. The reflection gathered on the way (flattened constant array, its length,
 * samplers with their units) is packed with both sources into a little-endian, length-prefixed
 * byte format, which decodeShaderProgram reads back with bounds checks.
 */
#include "host/d3dx/ShaderCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/d3dx/ShaderRegisters.h"

namespace d3dx {
namespace {

// Held by compileShaderSource across both the glslang and the SPIRV-Cross stages, so only one
// compilation runs at a time.
std::mutex g_compileLock;  // glslang's process state is not re-entrant

// InitializeProcess runs once however many threads compile, and FinalizeProcess is registered with
// atexit so it runs only when the process ends.
void ensureGlslang() {
  static std::once_flag once;
  std::call_once(once, [] {
    glslang::InitializeProcess();
    atexit([] { glslang::FinalizeProcess(); });
  });
}

// Parses `source` as a DX9-compatible HLSL fragment shader for Vulkan 1.0 and SPIR-V 1.0, links it
// and emits SPIR-V into `spirv`. Each failing stage leaves its own log in `errors`. Locations and
// bindings are mapped automatically, so inputs and samplers get numbers without annotations in the
// source.
bool hlslToSpirv(const std::string& source, const char* name, const char* entry, std::vector<unsigned int>& spirv,
                 std::string& errors) {
  ensureGlslang();
  const EShMessages messages =
      EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
  glslang::TShader shader(EShLangFragment);
  const char* text = source.c_str();
  const int length = static_cast<int>(source.size());
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  shader.setEntryPoint(entry);
  shader.setSourceEntryPoint(entry);
  shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  // 100 is the default version given to the parser and false turns off forward compatibility.
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    errors = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO assigns the automatic locations and bindings requested above, and only runs after a
  // successful link.
  if (!program.link(messages) || !program.mapIO()) {
    errors = program.getInfoLog();
    return false;
  }
  spv::SpvBuildLogger logger;
  glslang::SpvOptions options;
  options.validate = true;
  // Messages go to the logger rather than failing the call, so the log is searched for "error"; an
  // empty module also fails, with a generic message when the log is empty.
  glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), spirv, &logger, &options);
  std::string log = logger.getAllMessages();
  if (spirv.empty() || log.find("error") != std::string::npos) {
    errors = log.empty() ? "SPIR-V generation failed" : log;
    return false;
  }
  return true;
}

// Upper-cases a semantic and gives an index-less TEXCOORD or COLOR an explicit 0, so "texcoord"
// becomes "TEXCOORD0"; a null semantic becomes an empty string.
std::string upperSemantic(const char* semantic) {
  std::string s = semantic ? semantic : "";
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s == "TEXCOORD" || s == "COLOR") s += "0";
  return s;
}

// Vertex-stage source of one varying: the fixed-function attribute its semantic names.
std::string attributeOfSemantic(const std::string& semantic) {
  if (semantic == "COLOR0") return "gl_Color";
  if (semantic == "COLOR1") return "gl_SecondaryColor";
  // atoi reads the unit after the eight letters: "TEXCOORD3" gives gl_MultiTexCoord3. Units
  // outside 0-7 and all other semantics fall through to a zero constant.
  if (semantic.rfind("TEXCOORD", 0) == 0) {
    int unit = atoi(semantic.c_str() + 8);
    if (unit >= 0 && unit < 8) return "gl_MultiTexCoord" + std::to_string(unit);
  }
  return "vec4(0.0)";
}

// Narrows a vec4 attribute to an input of `size` components; size 4 or any other value keeps the
// whole vec4.
const char* swizzleOfSize(unsigned size) {
  switch (size) {
    case 1: return ".x";
    case 2: return ".xy";
    case 3: return ".xyz";
    default: return "";
  }
}

// Sizes outside 1-3 become vec4.
const char* glslTypeOfSize(unsigned size) {
  switch (size) {
    case 1: return "float";
    case 2: return "vec2";
    case 3: return "vec3";
    default: return "vec4";
  }
}

// Destroys the SPIRV-Cross context on every return path of spirvToGlsl, and with it the IR,
// compiler and resources the context created.
struct CrossContext {
  spvc_context context = nullptr;
  ~CrossContext() {
    if (context) spvc_context_destroy(context);
  }
};

// Uniform blocks are flattened into one plain vec4 array, so constant register N becomes element
// N. Each stage input is renamed v_<SEMANTIC>, and a matching varying and its assignment are
// written into the generated vertex shader.
bool spirvToGlsl(const std::vector<unsigned int>& spirv, ShaderProgram& program, std::string& errors) {
  CrossContext holder;
  if (spvc_context_create(&holder.context) != SPVC_SUCCESS) {
    errors = "cannot create the shader translator";
    return false;
  }
  spvc_context ctx = holder.context;
  // Puts `what` into `errors`, followed by SPIRV-Cross's last error text when there is one, and
  // yields false.
  auto fail = [&](const char* what) {
    const char* last = spvc_context_get_last_error_string(ctx);
    errors = std::string(what) + (last && *last ? std::string(": ") + last : std::string());
    return false;
  };
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) return fail("invalid SPIR-V");
  if (spvc_context_create_compiler(ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
      SPVC_SUCCESS)
    return fail("translation failed");
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  // GLSL 1.20 without ES or the 420pack extension has no binding syntax, so each sampler's unit
  // travels in the reflection instead.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 120);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
  spvc_compiler_install_compiler_options(compiler, options);

  spvc_resources resources = nullptr;
  if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) return fail("reflection failed");
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;

  // Any uniform buffer that cannot be flattened fails the whole translation.
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
  for (size_t i = 0; i < count; i++) {
    if (spvc_compiler_flatten_buffer_block(compiler, list[i].id) != SPVC_SUCCESS)
      return fail("shader constants cannot be flattened");
  }

  std::string varyings;
  std::string assignments;
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
  for (size_t i = 0; i < count; i++) {
    std::string semantic =
        upperSemantic(spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationUserSemantic));
    // An input without a semantic is named by its index in the list, e.g. index 2 becomes INPUT2
    // and is then fed a zero value.
    if (semantic.empty()) semantic = std::string("INPUT") + std::to_string(i);
    std::string name = "v_" + semantic;
    spvc_compiler_set_name(compiler, list[i].id, name.c_str());
    // The input's component count sets both the varying's type and the swizzle: a two-component
    // TEXCOORD0 yields "varying vec2 v_TEXCOORD0;" and "v_TEXCOORD0 = gl_MultiTexCoord0.xy;".
    unsigned size = spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].base_type_id));
    varyings += std::string("varying ") + glslTypeOfSize(size) + " " + name + ";\n";
    std::string attribute = attributeOfSemantic(semantic);
    // A semantic with no fixed-function attribute gets zero of the varying's own type, so the
    // assignment matches the varying's width.
    if (attribute == "vec4(0.0)") {
      assignments += "  " + name + " = " + glslTypeOfSize(size) + "(0.0);\n";
    } else {
      assignments += "  " + name + " = " + attribute + swizzleOfSize(size) + ";\n";
    }
  }

  // The binding chosen by auto-mapping is the texture unit the device binds, paired with the
  // sampler's name in the GLSL source.
  program.samplers.clear();
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
  for (size_t i = 0; i < count; i++) {
    int unit = static_cast<int>(spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding));
    program.samplers.push_back(ShaderSampler{spvc_compiler_get_name(compiler, list[i].id), unit});
  }

  const char* glsl = nullptr;
  if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) return fail("translation failed");
  program.fragmentSource = glsl;
  // ftransform gives the fixed-function position, so the vertex stage adds only the varyings to
  // the fixed pipeline.
  program.vertexSource = "#version 120\n" + varyings + "void main()\n{\n" + assignments +
                         "  gl_Position = ftransform();\n}\n";

  // The flattened constants: "uniform vec4 NAME[N];".
  program.constantArray.clear();
  program.constantCount = 0;
  // Takes the first "uniform vec4 " declaration whose '[' lies on the same line. Declarations
  // without a bracket are passed over, and with none found constantArray stays empty and
  // constantCount 0.
  size_t at = program.fragmentSource.find("uniform vec4 ");
  while (at != std::string::npos) {
    // 13 is the length of "uniform vec4 ".
    size_t nameBegin = at + 13;
    size_t bracket = program.fragmentSource.find('[', nameBegin);
    size_t lineEnd = program.fragmentSource.find('\n', nameBegin);
    if (bracket != std::string::npos && bracket < lineEnd) {
      program.constantArray = program.fragmentSource.substr(nameBegin, bracket - nameBegin);
      program.constantCount = atoi(program.fragmentSource.c_str() + bracket + 1);
      break;
    }
    at = program.fragmentSource.find("uniform vec4 ", nameBegin);
  }
  return true;
}

// Four bytes, least significant first.
void putInt(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 32-bit length, then the raw bytes with no terminator.
void putText(std::vector<unsigned char>& out, const std::string& s) {
  putInt(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Bounds-checked cursor over encoded bytes. A read past the end clears `ok` and returns zero or
// empty. Nothing sets `ok` back to true, so callers check it once after a run of reads.
struct Reader {
  const unsigned char* p;
  size_t left;
  bool ok = true;
  uint32_t getInt() {
    if (left < 4) {
      ok = false;
      return 0;
    }
    // Little-endian to match putInt; the top byte is widened to uint32_t before its shift by 24.
    uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    p += 4;
    left -= 4;
    return v;
  }
  std::string getText() {
    uint32_t n = getInt();
    // A length longer than the bytes left fails without advancing, so a damaged length cannot read
    // past the buffer.
    if (!ok || n > left) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

// Every encoded program starts with these four bytes and then kVersion; decodeShaderProgram
// rejects anything else.
const unsigned char kMagic[4] = {'H', 'O', 'P', 'S'};
const uint32_t kVersion = 1;

}  // namespace

// Layout: magic, version, vertex text, fragment text, constant array name, constant count, sampler
// count, then each sampler's name and unit. Every integer is a little-endian 32-bit value.
std::vector<unsigned char> encodeShaderProgram(const ShaderProgram& program) {
  std::vector<unsigned char> out(kMagic, kMagic + 4);
  putInt(out, kVersion);
  putText(out, program.vertexSource);
  putText(out, program.fragmentSource);
  putText(out, program.constantArray);
  putInt(out, static_cast<uint32_t>(program.constantCount));
  putInt(out, static_cast<uint32_t>(program.samplers.size()));
  for (const ShaderSampler& s : program.samplers) {
    putText(out, s.name);
    putInt(out, static_cast<uint32_t>(s.unit));
  }
  return out;
}

bool decodeShaderProgram(const void* code, size_t size, ShaderProgram& program) {
  // Eight bytes is the magic plus the version, the least any valid code holds.
  if (!code || size < 8 || memcmp(code, kMagic, 4) != 0) return false;
  Reader r{static_cast<const unsigned char*>(code) + 4, size - 4};
  if (r.getInt() != kVersion) return false;
  // Decoding into a local leaves `program` untouched on every failure.
  ShaderProgram p;
  p.vertexSource = r.getText();
  p.fragmentSource = r.getText();
  p.constantArray = r.getText();
  p.constantCount = static_cast<int>(r.getInt());
  uint32_t samplers = r.getInt();
  // A sampler count above 16 is rejected, which bounds the loop below when the count is damaged.
  if (!r.ok || samplers > 16 || p.constantCount < 0) return false;
  for (uint32_t i = 0; i < samplers; i++) {
    std::string name = r.getText();
    int unit = static_cast<int>(r.getInt());
    p.samplers.push_back(ShaderSampler{name, unit});
  }
  // A sampler list cut short shows up here through r.ok; both sources must also be non-empty.
  if (!r.ok || p.vertexSource.empty() || p.fragmentSource.empty()) return false;
  program = std::move(p);
  return true;
}

// Only "ps_2_0" is accepted and a null entry means "main". `code` and `errors` are cleared first,
// so `code` is empty after any failure. Registers are assigned before the lock is taken.
bool compileShaderSource(const char* source, size_t size, const char* name, const char* entry, const char* profile,
                         std::vector<unsigned char>& code, std::string& errors) {
  code.clear();
  errors.clear();
  if (!profile || strcmp(profile, "ps_2_0") != 0) {
    errors = std::string(name) + ": unsupported profile '" + (profile ? profile : "") + "'";
    return false;
  }
  std::string text = assignConstantRegisters(std::string(source, size));
  std::lock_guard<std::mutex> lock(g_compileLock);
  std::vector<unsigned int> spirv;
  if (!hlslToSpirv(text, name, entry ? entry : "main", spirv, errors)) return false;
  ShaderProgram program;
  if (!spirvToGlsl(spirv, program, errors)) return false;
  code = encodeShaderProgram(program);
  return true;
}

// Reads the whole file in 4096-byte pieces and compiles it with the path standing for the name in
// messages. A read error ends the loop just as end of file does.
bool compileShaderFile(const char* path, const char* entry, const char* profile, std::vector<unsigned char>& code,
                       std::string& errors) {
  code.clear();
  FILE* f = fopen(path, "rb");
  if (!f) {
    errors = std::string(path) + ": error: cannot open file";
    return false;
  }
  std::string source;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) source.append(buffer, n);
  fclose(f);
  return compileShaderSource(source.data(), source.size(), path, entry, profile, code, errors);
}

}  // namespace d3dx
