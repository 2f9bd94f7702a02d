/*
 * Runs the tool named by TW_FXOTOOL as a child process on sources in a temporary folder, then
 * checks its exit status, its messages and the file it wrote or left out. Both tests build on
 * kPass, whose vertex code is included from body.glsl, so what a test puts in that file decides
 * whether the pass builds.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Runs fxotool on a source, returning its exit status; its messages go to a file beside.
int Build(const TempFolder& folder, const std::string& source, const std::string& output, std::string& messages)
{
    // The single quotes keep a path with spaces as one argument; the paths must not contain a
    // single quote themselves.
    const std::string command = std::string(TW_FXOTOOL) + " '" + source + "' '" + output + "' 2>'" +
                                (folder / ".err") + "'";
    const int raw = std::system(command.c_str());
    messages = TempFolder::Read(folder / ".err");
    // system returns a wait status, not the exit code. A tool ended by a signal gives -1, which
    // matches neither expected result.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const char* const kPass = "technique T level 0 { pass P { vertex %{\n@include \"body.glsl\"\n%}\n"
                          "fragment %{ void main() { twFragColor = vec4(1.0); } %} } }\n";

TEST(FxoTool, AssemblesIncludesBesideTheirFile)
{
    TempFolder folder;
    folder.Write("src/body.glsl", "void main() { gl_Position = aPosition; }\n");
    folder.Write("src/params.fxs", "parameter float4 g_vTint shared;\n");
    // The includes lie in src beside the source while the output goes one folder up, so the names
    // must be resolved from the including file.
    const std::string source = folder.Write("src/Effect.fxs", std::string("fxo 1;\n@include \"params.fxs\"\n") + kPass);
    std::string messages;
    ASSERT_EQ(Build(folder, source, folder / "Effect.fxo", messages), 0) << messages;
    const std::string out = TempFolder::Read(folder / "Effect.fxo");
    EXPECT_NE(out.find("parameter float4 g_vTint shared;"), std::string::npos);
    EXPECT_NE(out.find("gl_Position = aPosition;"), std::string::npos);
    EXPECT_EQ(out.find("@include"), std::string::npos);
}

TEST(FxoTool, RefusesWhatDoesNotBuildAndWritesNothing)
{
    struct Case {
        const char* what;
        const char* body;  // vertex code, or null for a missing include
        const char* effect;
    };
    // A non-null effect replaces the whole source, so in the last case body.glsl is written but
    // not included.
    const Case cases[] = {
        {"code that does not compile", "void main() { gl_Position = undefinedThing; }\n", nullptr},
        {"a missing include", nullptr, nullptr},
        {"text that does not parse", "void main() { gl_Position = aPosition; }\n", "fxo 1; parameter float9 x;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.body)
            folder.Write("body.glsl", c.body);
        const std::string source = folder.Write("Effect.fxs", c.effect ? c.effect : std::string("fxo 1;\n") + kPass);
        std::string messages;
        // Exactly 1, so a shell that cannot find the tool, which returns 127, does not count as a
        // refusal.
        EXPECT_EQ(Build(folder, source, folder / "Effect.fxo", messages), 1);
        EXPECT_NE(messages.find("Effect.fxs"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(folder / "Effect.fxo"));
    }
}

}  // namespace
