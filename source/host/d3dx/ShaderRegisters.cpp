/*
 * Adds register annotations to HLSL source for global constants that lack one. tokenize splits the
 * source into tokens that keep their byte offsets. assignConstantRegisters walks them at top
 * level, skipping function, structure and buffer bodies, and hands each statement ending in ';' to
 * parseDeclaration. For each declarator, that records where an annotation goes, how many registers
 * it takes and any register it names. Explicit cN registers are reserved first and the rest placed
 * around them; annotations are inserted from the back so earlier offsets stay valid.
 */
#include "host/d3dx/ShaderRegisters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace d3dx {
namespace {

// [begin, end) is the token's byte range in the source; `end` is where an annotation can go after
// it.
struct Token {
  size_t begin;
  size_t end;
  std::string text;
};

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the source into identifiers, numbers and single punctuation characters, leaving out comments,
// string literals and preprocessor lines.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  size_t i = 0;
  bool lineStart = true;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      lineStart = true;
      i++;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      i++;
      continue;
    }
    // '#' counts only as the first non-blank character of a line; a backslash before the newline
    // continues it, so a multi-line #define is skipped whole.
    if (lineStart && c == '#') {
      // Preprocessor line, with backslash continuations.
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') i++;
        i++;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') i++;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t close = s.find("*/", i + 2);
      // An unterminated block comment takes the rest of the source.
      i = close == std::string::npos ? s.size() : close + 2;
      continue;
    }
    // An escape jumps two characters, so \" does not close the string; an unterminated string runs
    // to the end.
    if (c == '"') {
      size_t j = i + 1;
      while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
      i = std::min(j + 1, s.size());
      continue;
    }
    // Numbers take letters and dots too, so 1.5f is one token. Any other character is a token on
    // its own, so ">>" is two ">" tokens.
    size_t j = i + 1;
    if (isIdentStart(c)) {
      while (j < s.size() && isIdentChar(s[j])) j++;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (j < s.size() && (isIdentChar(s[j]) || s[j] == '.')) j++;
    }
    tokens.push_back(Token{i, j, s.substr(i, j - i)});
    i = j;
  }
  return tokens;
}

// Only the text side is folded, so `prefix` must be lower case.
bool startsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t k = 0; k < n; k++) {
    if (std::tolower(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
  }
  return true;
}

// Constant registers taken by one element of a type: a matrix takes one per column (one per row when
// row-major), everything else one.
int registersOfType(const std::vector<Token>& typeTokens, bool rowMajor) {
  if (typeTokens.empty()) return 1;
  const std::string& name = typeTokens[0].text;
  if (name == "matrix" && typeTokens.size() >= 6) {
    // matrix < type , R , C >
    int rows = atoi(typeTokens[3].text.c_str());
    int cols = typeTokens.size() >= 7 ? atoi(typeTokens[5].text.c_str()) : rows;
    return std::max(1, rowMajor ? rows : cols);
  }
  // A bare matrix is 4x4 and takes four registers in either order.
  if (name == "matrix") return 4;
  // Shorthand matrix types are read from the single digits around the 'x'. float3x4 has 3 rows and
  // 4 columns, so it takes 4 registers column-major and 3 row-major.
  size_t x = name.find('x');
  if (x != std::string::npos && x > 0 && x + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[x - 1])) &&
      std::isdigit(static_cast<unsigned char>(name[x + 1]))) {
    int rows = name[x - 1] - '0';
    int cols = name[x + 1] - '0';
    return std::max(1, rowMajor ? rows : cols);
  }
  return 1;
}

struct Declarator {
  size_t insertAt;   // source offset where a register annotation goes
  int size;          // registers it takes
  int explicitReg;   // -1 when it names no constant register
  bool hasRegister;  // names a register of any kind
};

// Reads the declarators of one top-level statement that declares constants; returns false for anything
// else (functions, samplers, statics, type definitions).
bool parseDeclaration(const std::vector<Token>& t, size_t begin, size_t end, std::vector<Declarator>& out) {
  // Leading modifiers are skipped, and row_major among them changes how matrices count. A storage
  // class or type-definition keyword met before the type rejects the statement.
  static const char* const kModifiers[] = {"uniform", "const", "extern", "volatile", "precise", "shared",
                                           "row_major", "column_major", "snorm", "unorm", "nointerpolation"};
  size_t i = begin;
  bool rowMajor = false;
  for (; i < end; i++) {
    const std::string& w = t[i].text;
    if (w == "static" || w == "typedef" || w == "struct" || w == "cbuffer" || w == "tbuffer" || w == "namespace")
      return false;
    bool modifier = false;
    for (const char* m : kModifiers) modifier |= w == m;
    if (!modifier) break;
    if (w == "row_major") rowMajor = true;
  }
  if (i >= end || !isIdentStart(t[i].text[0])) return false;
  // Sampler and texture declarations (e.g. sampler2D, Texture2D, in any case) use sampler
  // registers and are left alone.
  if (startsWithNoCase(t[i].text, "sampler") || startsWithNoCase(t[i].text, "texture")) return false;
  // The type, with template arguments.
  size_t typeBegin = i++;
  // Template arguments stay part of the type, and depth matching closes nested angle brackets at
  // the right '>'.
  if (i < end && t[i].text == "<") {
    int depth = 0;
    for (; i < end; i++) {
      if (t[i].text == "<") depth++;
      if (t[i].text == ">" && --depth == 0) {
        i++;
        break;
      }
    }
  }
  std::vector<Token> typeTokens(t.begin() + typeBegin, t.begin() + i);
  int perElement = registersOfType(typeTokens, rowMajor);

  std::vector<Declarator> found;
  while (i < end) {
    if (!isIdentStart(t[i].text[0])) return false;
    i++;
    if (i < end && t[i].text == "(") return false;  // a function
    int count = 1;
    while (i < end && t[i].text == "[") {
      // Each [N] multiplies the count. An unsized dimension or one that is not a single token
      // counts as 1; float4 a[3][2] takes 6 registers and float4x4 m[2] takes 8.
      if (i + 2 < end && t[i + 2].text == "]") {
        count *= std::max(1, atoi(t[i + 1].text.c_str()));
        i += 3;
      } else {
        while (i < end && t[i].text != "]") i++;
        i++;
      }
    }
    // The annotation goes after the name and its dimensions, and each later semantic or register
    // clause moves it past itself.
    Declarator d{t[i - 1].end, perElement * count, -1, false};
    // Semantics, registers and pack offsets.
    while (i < end && t[i].text == ":") {
      i++;
      // Any register clause marks the declarator as placed, but only a cN argument in either case
      // is reserved: register(c5) reserves from 5, register(s0) reserves nothing.
      if (i < end && t[i].text == "register") {
        d.hasRegister = true;
        size_t close = i;
        while (close < end && t[close].text != ")") close++;
        for (size_t k = i + 1; k < close; k++) {
          const std::string& r = t[k].text;
          if (r.size() >= 2 && (r[0] == 'c' || r[0] == 'C') && std::isdigit(static_cast<unsigned char>(r[1])))
            d.explicitReg = atoi(r.c_str() + 1);
        }
        i = close + 1;
      } else if (i < end && t[i].text == "packoffset") {
        d.hasRegister = true;
        while (i < end && t[i].text != ")") i++;
        i++;
      } else {
        i++;  // a semantic
      }
      if (i <= end) d.insertAt = t[i - 1].end;
    }
    // Initialiser: skip to the next comma at depth 0.
    if (i < end && t[i].text == "=") {
      int depth = 0;
      for (; i < end; i++) {
        const std::string& w = t[i].text;
        if (w == "(" || w == "{" || w == "[") depth++;
        if (w == ")" || w == "}" || w == "]") depth--;
        if (w == "," && depth == 0) break;
      }
    }
    found.push_back(d);
    if (i < end && t[i].text == ",") {
      i++;
      continue;
    }
    // Leftover tokens reject the whole statement, and none of its declarators are kept since
    // `found` is appended only on success.
    if (i != end) return false;
  }
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

}  // namespace

// Statements are split at ';' outside parentheses and initialiser braces.
std::string assignConstantRegisters(const std::string& source) {
  std::vector<Token> t = tokenize(source);
  std::vector<Declarator> decls;
  size_t start = 0;
  int paren = 0;
  int brace = 0;
  bool initialiser = false;
  for (size_t i = 0; i < t.size(); i++) {
    const std::string& w = t[i].text;
    if (w == "(") paren++;
    if (w == ")") paren--;
    // After a top-level '=', a '{' opens an initialiser list such as {1, 2, 3, 4}; it is counted
    // rather than skipped, so the statement still ends at its ';'.
    if (w == "=" && paren == 0 && brace == 0) initialiser = true;
    if (w == "{") {
      if (initialiser) {
        brace++;
        continue;
      }
      // A function, structure or buffer body: skip it whole.
      int depth = 0;
      for (; i < t.size(); i++) {
        if (t[i].text == "{") depth++;
        if (t[i].text == "}" && --depth == 0) break;
      }
      // For struct, cbuffer or tbuffer the tokens after the closing brace up to ';' belong to that
      // statement and are skipped too; a function's statement ends at its brace.
      bool typeBody = false;
      for (size_t k = start; k < i && k < t.size(); k++) {
        const std::string& x = t[k].text;
        typeBody |= x == "struct" || x == "cbuffer" || x == "tbuffer";
      }
      if (typeBody) {
        while (i + 1 < t.size() && t[i + 1].text != ";") i++;
        i++;
      }
      start = i + 1;
      paren = 0;
      initialiser = false;
      continue;
    }
    if (w == "}" && brace > 0) {
      brace--;
      continue;
    }
    if (w == ";" && paren == 0 && brace == 0) {
      if (i > start) parseDeclaration(t, start, i, decls);
      start = i + 1;
      initialiser = false;
    }
  }

  // Explicit registers are reserved first, wherever they sit in the source, so automatic ones are
  // placed around them.
  std::set<int> used;
  for (const Declarator& d : decls) {
    if (d.explicitReg >= 0) {
      for (int r = 0; r < d.size; r++) used.insert(d.explicitReg + r);
    }
  }
  std::vector<std::pair<size_t, std::string>> inserts;
  int next = 0;
  // Each unplaced declarator takes the first run of free registers from the end of the previous
  // automatic one. With c1 named explicitly, a float4 and then a float4x4 get c0 and c2-c5.
  for (const Declarator& d : decls) {
    if (d.hasRegister) continue;
    int reg = next;
    for (;;) {
      bool clash = false;
      for (int r = 0; r < d.size && !clash; r++) clash = used.count(reg + r) != 0;
      if (!clash) break;
      reg++;
    }
    for (int r = 0; r < d.size; r++) used.insert(reg + r);
    next = reg + d.size;
    inserts.emplace_back(d.insertAt, " : register(c" + std::to_string(reg) + ")");
  }
  std::string result = source;
  // Inserting from the last offset backwards keeps every earlier offset valid.
  for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) result.insert(it->first, it->second);
  return result;
}

}  // namespace d3dx
