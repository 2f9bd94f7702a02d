// The program itself, started as its users start it, with another instance stood in where needed.
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(m_home.c_str(), 0700);
        mkdir(m_elsewhere.c_str(), 0700);
    }

    // Runs the program in another working folder; its one line of output. A program that started runs
    // its loop until it is asked to end, as SIGTERM asks.
    std::string Run(const std::vector<std::string>& arguments)
    {
        StandInProcess program;
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(program.Start(TW_PROGRAM_PATH, arguments, m_elsewhere, m_output));
        for (int attempt = 0; attempt < 6000 && TempFolder::Read(m_output).find('\n') == std::string::npos; ++attempt)
            usleep(10 * 1000);
        m_decisionSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        return TempFolder::Read(m_output);
    }
    bool StartOther()
    {
        return m_other.Start(TW_STANDIN_PATH, {m_report, "--mode", "4"}) && m_other.WaitForLine(m_report, "ready");
    }

    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    std::string m_home = m_temp / "home";
    ScopedVariable m_homeVariable{"HOME", m_home};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
    std::string m_elsewhere = m_temp / "elsewhere";
    std::string m_output = m_temp / "output";
    double m_decisionSeconds = 0;  // from start to the start-up line, in the last Run
    std::string m_report = m_temp / "report";
    StandInProcess m_other;
};

std::string ProgramFolder() { return std::filesystem::path(TW_PROGRAM_PATH).parent_path().string() + "/"; }
}  // namespace

TEST_F(Program, FindsItsFolderFromAnotherWorkingFolder)
{
    std::string line = Run({"/S"});
    EXPECT_EQ(line, "Tidewren: run mode Program, program folder " + ProgramFolder() + ", user-data folder " +
                        m_home + "/Marelune Tidewren Demo/, no other instance running\n");
    struct stat info{};
    EXPECT_EQ(stat((m_home + "/Marelune Tidewren Demo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(Program, ASecondProgramBringsTheFirstForwardAndEnds)
{
    ASSERT_TRUE(StartOther());
    std::string line = Run({"/S"});
    EXPECT_EQ(line, "Tidewren: run mode Program, brought the running Program window forward; not starting\n");
    EXPECT_TRUE(m_other.WaitForLine(m_report, "forward"));
}

TEST_F(Program, ADesktopStartClosesTheProgramWindowBeforeGoingOn)
{
    ASSERT_TRUE(StartOther());
    std::string line = Run({"/d", "17"});
    EXPECT_NE(line.find("Tidewren: run mode Desktop, program folder " + ProgramFolder() + ", "), std::string::npos)
        << line;
    EXPECT_NE(line.find(", asked the running Program window to close\n"), std::string::npos) << line;
    // The program's request returned once the other instance had handled it.
    EXPECT_TRUE(HasLine(TempFolder::Read(m_report), "close main"));
    EXPECT_EQ(m_other.Wait(), 0);
}

TEST_F(Program, AConfigurationStartSaysSo)
{
    std::string line = Run({});
    EXPECT_EQ(line.rfind("Tidewren: run mode Program (configuration), ", 0), 0u) << line;
}

TEST_F(Program, WithoutADocumentsFolderTheUserDataGoesToTheProgramFolder)
{
    // No usable home: missing, or too long for any path below it.
    const std::string homes[] = {m_temp / "missing", "/" + std::string(300, 'h')};
    for (const std::string& home : homes) {
        ScopedVariable noHome("HOME", home);
        std::string line = Run({"/S"});
        EXPECT_EQ(line, "Tidewren: run mode Program, program folder " + ProgramFolder() + ", user-data folder " +
                            ProgramFolder() + ", no other instance running\n");
    }
    // The settings the runs kept there.
    unlink((ProgramFolder() + "UserSet").c_str());
}

TEST_F(Program, AnInstanceThatDoesNotAnswerDelaysANewOneOnlyBriefly)
{
    ASSERT_TRUE(m_other.Start(TW_STANDIN_PATH, {m_report, "--mode", "4", "--silent"}) &&
                m_other.WaitForLine(m_report, "ready"));
    std::string line = Run({"/S"});
    // It cannot be asked anything, so it counts as not running.
    EXPECT_NE(line.find(", no other instance running\n"), std::string::npos) << line;
    // The start-up line comes once the other instance is judged; that used to take 12 s or more, and a
    // start on a loaded machine under the sanitizers takes about one.
    EXPECT_LT(m_decisionSeconds, 6.0);
}
