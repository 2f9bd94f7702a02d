// Two instances of the program itself, each with its real window and loop.
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
class TwoPrograms : public ::testing::Test {
protected:
    void SetUp() override { mkdir(m_home.c_str(), 0700); }

    // Starts the program; true once it has said what its start-up decided.
    bool Start(StandInProcess& program, const std::vector<std::string>& arguments, const std::string& output)
    {
        if (!program.Start(TW_PROGRAM_PATH, arguments, m_temp.Path(), output))
            return false;
        for (int attempt = 0; attempt < 6000; ++attempt) {
            if (TempFolder::Read(output).find('\n') != std::string::npos)
                return true;
            usleep(10 * 1000);
        }
        return false;
    }
    // Starts the program and waits until its window answers the other instances' queries.
    bool StartAnswering(StandInProcess& program, const std::vector<std::string>& arguments, const std::string& output)
    {
        return Start(program, arguments, output) &&
               WaitForInstanceWindow("Marelune Tidewren Class", "Marelune Tidewren Demo", 60 * 1000) != nullptr;
    }

    // Starts the second program beside the first, which answers: the second's start-up line.
    std::string StartSecond(StandInProcess& program, const std::vector<std::string>& arguments)
    {
        std::string line;
        EXPECT_TRUE(StartWhileAnotherRuns(
            program,
            [&](std::string* start) {
                *start = Start(program, arguments, m_secondOutput) ? TempFolder::Read(m_secondOutput) : "";
                return !start->empty();
            },
            &line));
        return line;
    }

    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    std::string m_home = m_temp / "home";
    ScopedVariable m_homeVariable{"HOME", m_home};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
    std::string m_firstOutput = m_temp / "first";
    std::string m_secondOutput = m_temp / "second";
};

TEST_F(TwoPrograms, ASecondProgramBringsTheFirstForwardAndEnds)
{
    StandInProcess first;
    ASSERT_TRUE(StartAnswering(first, {"/S"}, m_firstOutput));
    StandInProcess second;
    StartSecond(second, {"/S"});
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(TempFolder::Read(m_secondOutput),
              "Tidewren: run mode Program, brought the running Program window forward; not starting\n");
    kill(first.Pid(), SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(TwoPrograms, ADesktopInstanceClosesARunningProgramWindow)
{
    StandInProcess program;
    ASSERT_TRUE(StartAnswering(program, {"/S"}, m_firstOutput));
    StandInProcess desktop;
    const std::string line = StartSecond(desktop, {"/d", "17"});
    EXPECT_NE(line.find(", asked the running Program window to close\n"), std::string::npos) << line;
    // The Program window closed on the request and its loop ended by itself.
    EXPECT_EQ(program.Wait(), 0);
    kill(desktop.Pid(), SIGTERM);
    EXPECT_EQ(desktop.Wait(), 0);
}
}  // namespace
