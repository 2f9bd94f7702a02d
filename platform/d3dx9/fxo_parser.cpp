/*
 * Turns effect text into an FxSource in one pass, by recursive descent with one token of
 * lookahead. ParseFxo builds a Parser over the text, File loops over the declarations, and the
 * grammar methods test token_ and call Next to move on. A grammar method starts with token_ on the
 * first token it may take and, on success, leaves it on the first token after its construct.
 * Failures go through Fail into one shared error string, where the first message wins. Parameters
 * are stored as they are read, because Pass checks samplers against them, so a texture must be
 * declared ahead of the technique using it.
 */
#include "platform/d3dx9/fxo_parser.h"

#include "platform/d3d9/states.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_set>

namespace tw::d3dx9 {
namespace {

struct Named {
    const char* name;
    DWORD value;
};

// Names are those of D3DRENDERSTATETYPE without the D3DRS_ prefix, and the numbers are that
// enumeration's values, which go into FxState::state unchanged. A name absent from this table
// makes the whole effect fail to parse, so a state has to be added here before a file can use it.
constexpr Named kRenderStates[] = {
    {"ZENABLE", 7}, {"FILLMODE", 8}, {"SHADEMODE", 9}, {"ZWRITEENABLE", 14}, {"ALPHATESTENABLE", 15},
    {"LASTPIXEL", 16}, {"SRCBLEND", 19}, {"DESTBLEND", 20}, {"CULLMODE", 22}, {"ZFUNC", 23}, {"ALPHAREF", 24},
    {"ALPHAFUNC", 25}, {"DITHERENABLE", 26}, {"ALPHABLENDENABLE", 27}, {"FOGENABLE", 28}, {"SPECULARENABLE", 29},
    {"FOGCOLOR", 34}, {"FOGTABLEMODE", 35}, {"FOGSTART", 36}, {"FOGEND", 37}, {"FOGDENSITY", 38},
    {"RANGEFOGENABLE", 48}, {"STENCILENABLE", 52}, {"STENCILFAIL", 53}, {"STENCILZFAIL", 54}, {"STENCILPASS", 55},
    {"STENCILFUNC", 56}, {"STENCILREF", 57}, {"STENCILMASK", 58}, {"STENCILWRITEMASK", 59}, {"TEXTUREFACTOR", 60},
    {"CLIPPING", 136}, {"LIGHTING", 137}, {"AMBIENT", 139}, {"FOGVERTEXMODE", 140}, {"COLORVERTEX", 141},
    {"LOCALVIEWER", 142}, {"NORMALIZENORMALS", 143}, {"DIFFUSEMATERIALSOURCE", 145},
    {"SPECULARMATERIALSOURCE", 146}, {"AMBIENTMATERIALSOURCE", 147}, {"EMISSIVEMATERIALSOURCE", 148},
    {"VERTEXBLEND", 151}, {"POINTSIZE", 154}, {"POINTSIZE_MIN", 155}, {"POINTSPRITEENABLE", 156},
    {"MULTISAMPLEANTIALIAS", 161}, {"MULTISAMPLEMASK", 162}, {"POINTSIZE_MAX", 166}, {"COLORWRITEENABLE", 168},
    {"BLENDOP", 171}, {"SCISSORTESTENABLE", 174}, {"SLOPESCALEDEPTHBIAS", 175}, {"DEPTHBIAS", 195},
    {"SEPARATEALPHABLENDENABLE", 206}, {"SRCBLENDALPHA", 207}, {"DESTBLENDALPHA", 208}, {"BLENDOPALPHA", 209}};

// Texture stage states by their D3DTSS_ names. The stage number is written in the file and kept in
// FxState::index.
constexpr Named kStageStates[] = {{"COLOROP", 1}, {"COLORARG1", 2}, {"COLORARG2", 3}, {"ALPHAOP", 4},
                                  {"ALPHAARG1", 5}, {"ALPHAARG2", 6}, {"TEXCOORDINDEX", 11},
                                  {"TEXTURETRANSFORMFLAGS", 24}, {"COLORARG0", 26}, {"ALPHAARG0", 27},
                                  {"RESULTARG", 28}};

// Sampler states by their D3DSAMP_ names. They are accepted only inside the braces of a sampler
// item, whose unit becomes the index of each state.
constexpr Named kSamplerStates[] = {{"ADDRESSU", 1}, {"ADDRESSV", 2}, {"ADDRESSW", 3}, {"BORDERCOLOR", 4},
                                    {"MAGFILTER", 5}, {"MINFILTER", 6}, {"MIPFILTER", 7}, {"MIPMAPLODBIAS", 8},
                                    {"MAXMIPLEVEL", 9}, {"MAXANISOTROPY", 10}};

// Linear search for an exact, case-sensitive match, so "zenable" is not found. On a miss value
// keeps what it had, and the caller reports the unknown name.
template <size_t N>
bool Lookup(const Named (&table)[N], const std::string& name, DWORD& value)
{
    for (const Named& n : table)
        if (name == n.name) {
            value = n.value;
            return true;
        }
    return false;
}

// Code is the raw text between %{ and %}. Punct is a single character that starts no other token,
// and it also stands for a code block or string that was never closed.
enum class Tok { End, Word, Number, String, Code, Punct };

// The line is the one the token begins on, even for a code block that spans many; error messages
// and the #line directive of shader code use it.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 1;
};

class Parser {
public:
    // Only a view of the text and a reference to the error string are kept, so both must outlive
    // the parser. Next runs here to fill the lookahead and may already report an error, so the
    // string has to be empty before construction.
    Parser(std::string_view text, std::string& error) : text_(text), error_(error) { Next(); }

    bool File(FxSource& out)
    {
        // The version is compared as text: "1.0" and "01" are refused, while "+1" passes because
        // Next drops a leading plus.
        if (!ExpectWord("fxo") || !ExpectNumberText("1") || !Expect(";"))
            return false;
        // Two separate sets, so a parameter and a technique may share a name but two parameters
        // may not. Pass relies on this when it looks up a texture by name.
        std::unordered_set<std::string> names, techniques;
        while (token_.kind != Tok::End) {
            if (IsWord("parameter")) {
                Next();
                FxParameter p;
                if (!Parameter(p))
                    return false;
                if (!names.insert(p.name).second)
                    return Fail("parameter " + p.name + " declared twice");
                out.parameters.push_back(std::move(p));
            } else if (IsWord("technique")) {
                Next();
                FxTechnique t;
                if (!Technique(t, out))
                    return false;
                if (!techniques.insert(t.name).second)
                    return Fail("technique " + t.name + " declared twice");
                out.techniques.push_back(std::move(t));
            } else {
                return Fail("expected parameter or technique");
            }
        }
        return true;
    }

private:
    // Keeps the first message, since later ones are mostly consequences of it: after a lexer error
    // the grammar methods still run on and fail in turn. The line is that of the lookahead token,
    // which may already lie past the construct complained about. Returning false lets callers
    // write "return Fail(...)".
    bool Fail(const std::string& message)
    {
        if (error_.empty())
            error_ = "line " + std::to_string(token_.line) + ": " + message;
        return false;
    }

    bool IsWord(const char* word) const { return token_.kind == Tok::Word && token_.text == word; }
    bool IsPunct(const char* p) const { return token_.kind == Tok::Punct && token_.text == p; }

    bool ExpectWord(const char* word)
    {
        if (!IsWord(word))
            return Fail(std::string("expected ") + word);
        Next();
        return true;
    }
    bool ExpectNumberText(const char* number)
    {
        if (token_.kind != Tok::Number || token_.text != number)
            return Fail(std::string("expected ") + number);
        Next();
        return true;
    }
    bool Expect(const char* punct)
    {
        if (!IsPunct(punct))
            return Fail(std::string("expected '") + punct + "'");
        Next();
        return true;
    }
    // Accepts any word, keywords included, because keywords are recognised only by their position.
    // A parameter may therefore be called "pass" or "shared".
    bool Name(std::string& out)
    {
        if (token_.kind != Tok::Word)
            return Fail("expected a name");
        out = token_.text;
        Next();
        return true;
    }
    // Reads a decimal or 0x number of up to 32 bits. The value is parsed into 64 bits so that
    // 0x100000000 is caught by the range test. from_chars takes no minus sign for an unsigned
    // type, and it has to stop exactly at the token's end, so "-1", "1.5" and a bare "0x" all
    // fail.
    bool Unsigned(DWORD& out)
    {
        if (token_.kind != Tok::Number)
            return Fail("expected a number");
        const std::string& t = token_.text;
        unsigned long long value = 0;
        const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        auto [end, ec] = std::from_chars(t.data() + (hex ? 2 : 0), t.data() + t.size(), value, hex ? 16 : 10);
        if (ec != std::errc() || end != t.data() + t.size() || value > 0xFFFFFFFFull)
            return Fail("expected a whole number, not " + t);
        out = DWORD(value);
        Next();
        return true;
    }

    // Fills in the base type and shape; rows and columns keep their default of 1 unless the word
    // names them. "float" gives 1x1, "float3" one row of 3 columns, and "float4x3" 4 rows of 3
    // columns. The array size is not part of the type word and is read by Parameter.
    bool Type(FxValueType& type)
    {
        std::string word;
        if (!Name(word))
            return false;
        if (word == "bool") {
            type.type = FxType::Bool;
        } else if (word == "int") {
            type.type = FxType::Int;
        } else if (word == "texture") {
            type.type = FxType::Texture;
        } else if (word == "string") {
            type.type = FxType::String;
        } else if (word.rfind("float", 0) == 0) {
            type.type = FxType::Float;
            const std::string shape = word.substr(5);
            if (shape.empty()) {
            } else if (shape.size() == 1 && shape[0] >= '1' && shape[0] <= '4') {
                type.columns = shape[0] - '0';
            } else if (shape.size() == 3 && shape[1] == 'x' && shape[0] >= '1' && shape[0] <= '4' && shape[2] >= '1' &&
                       shape[2] <= '4') {
                type.rows = shape[0] - '0';
                type.columns = shape[2] - '0';
            } else {
                return Fail("unknown type " + word);
            }
        } else {
            return Fail("unknown type " + word);
        }
        return true;
    }

    // One component of a value of the type, as a 32-bit word.
    bool Component(FxType type, uint32_t& word)
    {
        if (type == FxType::Bool && (IsWord("true") || IsWord("false"))) {
            word = IsWord("true") ? 1 : 0;
            Next();
            return true;
        }
        // Numbers are decimal here, unlike in Unsigned: "0x10" stops from_chars at the x and is
        // refused, for floats as for ints.
        if (token_.kind != Tok::Number)
            return Fail("expected a number");
        const std::string& t = token_.text;
        const char* end = t.data() + t.size();
        if (type == FxType::Float) {
            float f = 0.f;
            auto [at, ec] = std::from_chars(t.data(), end, f);
            if (ec != std::errc() || at != end)
                return Fail("bad number " + t);
            // The float is stored as its bit pattern, so 1.0 becomes 0x3F800000, and one vector of
            // words can hold every numeric type.
            std::memcpy(&word, &f, sizeof word);
        } else {
            int32_t i = 0;
            auto [at, ec] = std::from_chars(t.data(), end, i);
            if (ec != std::errc() || at != end)
                return Fail("expected a whole number, not " + t);
            // Any non-zero number counts as true and is stored as 1. A negative int keeps its
            // two's complement bits, so -1 becomes 0xFFFFFFFF.
            word = type == FxType::Bool ? (i != 0) : uint32_t(i);
        }
        Next();
        return true;
    }

    // Reads one or more values separated by commas. Fewer than the type holds is allowed, and the
    // callers pad the rest with zeros: "1, 2" for a float4 ends as 1, 2, 0, 0. Callers turn
    // textures and strings away first, as their component count is 0.
    bool Values(const FxValueType& type, std::vector<uint32_t>& words)
    {
        const size_t limit = size_t(type.Components());
        words.clear();
        do {
            uint32_t word = 0;
            if (!Component(type.type, word))
                return false;
            if (words.size() == limit)
                return Fail("more values than the type holds");
            words.push_back(word);
        } while (IsPunct(",") && (Next(), true));
        return true;
    }

    // The list is optional; without a "<" nothing is consumed and the call succeeds. At the end of
    // the text Type finds no word and fails, so an unclosed list cannot loop for ever.
    bool Annotations(std::vector<FxAnnotation>& out)
    {
        if (!IsPunct("<"))
            return true;
        Next();
        while (!IsPunct(">")) {
            FxAnnotation a;
            if (!Type(a.type) || !Name(a.name) || !Expect("="))
                return false;
            if (a.type.type == FxType::Texture)
                return Fail("annotations cannot be textures");
            if (a.type.type == FxType::String) {
                if (token_.kind != Tok::String)
                    return Fail("expected a string");
                a.text = token_.text;
                Next();
            } else if (!Values(a.type, a.words)) {
                return false;
            }
            // Pads numeric values to the full size of the type. A string has no components, so its
            // words stay empty and only text is set.
            a.words.resize(size_t(a.type.Components()), 0);
            if (!Expect(";"))
                return false;
            out.push_back(std::move(a));
        }
        Next();
        return true;
    }

    // The order is fixed: type, name, optional [count], optional "shared", optional annotations,
    // optional default. The array size has to be known before the default is read, because Values
    // takes its limit from it.
    bool Parameter(FxParameter& p)
    {
        if (!Type(p.type) || !Name(p.name))
            return false;
        if (p.type.type == FxType::String)
            return Fail("parameters cannot be strings");
        if (IsPunct("[")) {
            Next();
            DWORD count = 0;
            if (!Unsigned(count) || !Expect("]"))
                return false;
            // Zero is refused because elements == 0 means "not an array"; [1] stays distinct as an
            // array of one. With the cap, the largest parameter is a float4x4[256] of 4096 words.
            if (count < 1 || count > 256)
                return Fail("array sizes run from 1 to 256");
            p.type.elements = int(count);
        }
        if (IsWord("shared")) {
            p.shared = true;
            Next();
        }
        if (!Annotations(p.annotations))
            return false;
        if (IsPunct("=")) {
            Next();
            if (p.type.type == FxType::Texture)
                return Fail("textures have no default");
            if (!Values(p.type, p.defaults))
                return false;
        }
        // Also runs when no default was given, so defaults holds exactly Components() words for
        // every parameter: float4x4 m[2] gets 32, a texture none.
        p.defaults.resize(size_t(p.type.Components()), 0);
        return Expect(";");
    }

    // source is the effect as read so far, handed on to Pass for its texture lookups. The level is
    // optional and stays 0 when absent.
    bool Technique(FxTechnique& t, const FxSource& source)
    {
        if (!Name(t.name))
            return false;
        if (IsWord("level")) {
            Next();
            DWORD level = 0;
            if (!Unsigned(level))
                return false;
            if (level > 3)
                return Fail("levels run from 0 to 3");
            t.level = int(level);
        }
        if (!Annotations(t.annotations) || !Expect("{"))
            return false;
        while (!IsPunct("}")) {
            if (!ExpectWord("pass"))
                return false;
            FxPass pass;
            if (!Pass(pass, source))
                return false;
            t.passes.push_back(std::move(pass));
        }
        Next();
        if (t.passes.empty())
            return Fail("technique " + t.name + " has no pass");
        return true;
    }

    // Items may come in any order and states keep the order of the file. A pass needs one vertex
    // stage and one fragment stage, where "fragment fixed;" counts as a stage.
    bool Pass(FxPass& pass, const FxSource& source)
    {
        if (!Name(pass.name) || !Expect("{"))
            return false;
        bool haveVertex = false, haveFragment = false;
        while (!IsPunct("}")) {
            std::string word, state;
            if (!Name(word))
                return false;
            if (word == "render") {
                FxState s{0, 0, 0};
                if (!Name(state) || !Expect("=") || !Unsigned(s.value) || !Expect(";"))
                    return false;
                if (!Lookup(kRenderStates, state, s.state))
                    return Fail("unknown render state " + state);
                pass.renderStates.push_back(s);
            } else if (word == "stage") {
                FxState s{0, 0, 0};
                if (!Unsigned(s.index) || !Name(state) || !Expect("=") || !Unsigned(s.value) || !Expect(";"))
                    return false;
                if (s.index >= kStageCount)
                    return Fail("stages run from 0 to 7");
                if (!Lookup(kStageStates, state, s.state))
                    return Fail("unknown stage state " + state);
                pass.stageStates.push_back(s);
            } else if (word == "sampler") {
                FxSampler sampler;
                if (!Unsigned(sampler.unit) || !Name(sampler.name) || !Expect("=") || !Name(sampler.texture))
                    return false;
                if (sampler.unit >= kSamplerCount)
                    return Fail("sampler units run from 0 to 15");
                const FxParameter* texture = nullptr;
                // Parameter names are unique, so at most one matches. The pointer stays valid
                // because nothing is added to source.parameters while a pass is being read.
                for (const FxParameter& p : source.parameters)
                    if (p.name == sampler.texture)
                        texture = &p;
                if (!texture || texture->type.type != FxType::Texture || texture->type.elements)
                    return Fail(sampler.texture + " is not a texture parameter declared before");
                // Each unit can be bound once per pass. The same texture parameter may still be
                // read through several units.
                for (const FxSampler& other : pass.samplers)
                    if (other.unit == sampler.unit)
                        return Fail("two samplers on unit " + std::to_string(sampler.unit));
                if (!Expect("{"))
                    return false;
                while (!IsPunct("}")) {
                    FxState s{sampler.unit, 0, 0};
                    if (!Name(state) || !Expect("=") || !Unsigned(s.value) || !Expect(";"))
                        return false;
                    if (!Lookup(kSamplerStates, state, s.state))
                        return Fail("unknown sampler state " + state);
                    sampler.states.push_back(s);
                }
                Next();
                pass.samplers.push_back(std::move(sampler));
            } else if (word == "vertex" || word == "fragment") {
                // A reference to the flag of the stage at hand, so one test and one assignment
                // serve both kinds.
                bool& have = word == "vertex" ? haveVertex : haveFragment;
                if (have)
                    return Fail("second " + word + " stage in pass " + pass.name);
                have = true;
                // Leaves pass.fragment empty, which is the mark of the fixed-function stage. Even
                // an empty %{%} block differs from it, because the #line prefix makes its text
                // non-empty.
                if (word == "fragment" && IsWord("fixed")) {
                    Next();
                    if (!Expect(";"))
                        return false;
                    continue;
                }
                if (token_.kind != Tok::Code)
                    return Fail("expected code between %{ and %}");
                (word == "vertex" ? pass.vertex : pass.fragment) =
                    "#line " + std::to_string(token_.line) + "\n" + token_.text;
                Next();
            } else {
                return Fail("unknown pass item " + word);
            }
        }
        Next();
        if (!haveVertex || pass.vertex.empty())
            return Fail("pass " + pass.name + " has no vertex code");
        if (!haveFragment)
            return Fail("pass " + pass.name + " has no fragment stage");
        return true;
    }

    // Replaces token_ with the next token and keeps at_ <= text_.size() throughout. Errors found
    // here cannot be returned, so they are recorded through Fail, a Punct token is left behind,
    // and at_ jumps to the end of the text to stop further reading.
    void Next()
    {
        token_.text.clear();
        for (;;) {
            while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
                if (text_[at_] == '\n')
                    ++line_;
                ++at_;
            }
            // At the end of the text compare sees an empty piece, which never equals "//", so no
            // separate bounds test is needed. A comment stops before its newline, and the
            // whitespace loop then counts that line.
            if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
                continue;
            }
            break;
        }
        // Set before the token is consumed, so that newlines inside a code block do not move the
        // token's own line.
        token_.line = line_;
        if (at_ >= text_.size()) {
            token_.kind = Tok::End;
            return;
        }
        const char c = text_[at_];
        if (text_.compare(at_, 2, "%{") == 0) {
            // The block ends at the first %}, wherever it stands, even within a comment of the
            // shader code.
            size_t end = text_.find("%}", at_ + 2);
            if (end == std::string_view::npos) {
                token_.kind = Tok::Punct;
                token_.text = "%{";
                at_ = text_.size();
                Fail("code block without %}");
                return;
            }
            token_.kind = Tok::Code;
            token_.text = std::string(text_.substr(at_ + 2, end - at_ - 2));
            for (char ch : token_.text)
                line_ += ch == '\n';
            at_ = end + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token_.kind = Tok::Word;
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
                token_.text += text_[at_++];
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            // Takes the whole run of letters, digits, dots and exponent signs and leaves checking
            // to the conversions, so "12ab" is one bad number and not a number followed by a name.
            // "1e-5" is one token, while "1-2" splits into "1" and "-2". A leading plus is dropped
            // because from_chars does not accept it.
            token_.kind = Tok::Number;
            if (c == '+')
                ++at_;
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.' ||
                                          text_[at_] == '-' || text_[at_] == '+')) {
                const char ch = text_[at_];
                // A sign only follows an exponent mark or starts the number.
                if ((ch == '-' || ch == '+') && !token_.text.empty() && token_.text.back() != 'e' &&
                    token_.text.back() != 'E')
                    break;
                token_.text += ch;
                ++at_;
            }
        } else if (c == '"') {
            token_.kind = Tok::String;
            ++at_;
            // Strings have no escapes and must close on the line they start on.
            while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n')
                token_.text += text_[at_++];
            if (at_ >= text_.size() || text_[at_] != '"') {
                token_.kind = Tok::Punct;
                Fail("string without its closing quote");
                at_ = text_.size();
                return;
            }
            ++at_;
        } else {
            token_.kind = Tok::Punct;
            token_.text = std::string(1, c);
            ++at_;
        }
    }

    std::string_view text_;
    std::string& error_;
    size_t at_ = 0;
    int line_ = 1;
    Token token_;
};

}  // namespace

// Clears out first and again on failure, so a caller sees either the complete effect or an empty
// one, never a part of it.
bool ParseFxo(std::string_view text, FxSource& out, std::string& error)
{
    out = FxSource();
    error.clear();
    Parser parser(text, error);
    // The error string is tested as well because a broken string leaves its text in a Punct token.
    // An unclosed quote followed by ";" would pass for a real semicolon, and File could then
    // return true.
    if (parser.File(out) && error.empty())
        return true;
    out = FxSource();
    if (error.empty())
        error = "invalid effect";
    return false;
}

}  // namespace tw::d3dx9
