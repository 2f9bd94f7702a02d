/*
 * Exercises the Windows-style file calls on a POSIX system: descriptors, streams and access
 * checks. Each test works in its own temporary folder and often opens a file under another letter
 * case or with backslashes, which must reach the same file. Binary mode has to keep bytes as they
 * are, while text streams turn line ends into CR LF on writing and back on reading.
 */
#include "platform/win/crt_io.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Sets the umask for one test and puts the old one back.
class UmaskGuard {
public:
    // umask returns the mask it replaces, so one call both sets the new mask and yields the one to
    // restore.
    explicit UmaskGuard(mode_t mask) : saved_(umask(mask)) {}
    ~UmaskGuard() { umask(saved_); }

private:
    mode_t saved_;
};

// Returns the nine permission bits, or 0 if the file can't be read, which matches none of the
// expected modes.
mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// All 256 byte values, then line ends in several orders and three zeros, 263 bytes in total. A
// conversion of line ends or a stop at a zero byte would change the result.
const std::string kAllBytes = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes + "\r\n\n\r" + std::string(3, '\0');
}();

}  // namespace

TEST(CrtDescriptors, WriteAndReadEveryByteUnchanged)
{
    TempFolder temp;
    // Creates the folder Sub, which the next path then names as SUB.
    temp.Write("Sub/placeholder", "");
    std::string path = temp.Path() + "SUB\\Data.bin";  // the folder's case differs, as the system may write it
    int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, kAllBytes.data(), unsigned(kAllBytes.size())), int(kAllBytes.size()));
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(TempFolder::Read(temp / "Sub/Data.bin"), kAllBytes);

    fd = _open((temp.Path() + "sub/DATA.BIN").c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_filelength(fd), long(kAllBytes.size()));
    EXPECT_EQ(_lseek(fd, -5, SEEK_END), long(kAllBytes.size() - 5));
    EXPECT_EQ(_tell(fd), long(kAllBytes.size() - 5));
    EXPECT_EQ(_lseek(fd, 0, SEEK_SET), 0);
    // Ten bytes more than the file holds, so the read must return the shorter true count. The read
    // after it, at the end of the file, returns 0.
    std::string back(kAllBytes.size() + 10, 'x');
    EXPECT_EQ(_read(fd, back.data(), unsigned(back.size())), int(kAllBytes.size()));
    back.resize(kAllBytes.size());
    EXPECT_EQ(back, kAllBytes);
    EXPECT_EQ(_read(fd, back.data(), 1), 0);
    _close(fd);
}

TEST(CrtDescriptors, RefuseFoldersTextModeAndMissingFiles)
{
    TempFolder temp;
    errno = 0;
    EXPECT_EQ(_open(temp.Path().c_str(), _O_RDONLY | _O_BINARY), -1);
    // Each errno value checked here differs from the one checked before it, so a stale value can't
    // pass.
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(_open((temp / "missing").c_str(), _O_RDONLY | _O_BINARY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_open((temp / "text").c_str(), _O_WRONLY | _O_CREAT | _O_TEXT), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(tw_fopen(temp.Path().c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(tw_fopen((temp / "missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(tw_fopen((temp / "x").c_str(), "q"), nullptr);
}

TEST(CrtDescriptors, CreatedFilesTakeTheirModeFromTheUmask)
{
    TempFolder temp;
    // The expected mode is the requested one without the umask's bits: 0666 less 022 is 0644. With
    // _S_IREAD alone the request is 0444, which 022 leaves unchanged.
    struct Case {
        mode_t umask;
        int permission;
        mode_t expected;
    } cases[] = {
        {022, _S_IREAD | _S_IWRITE, 0644},
        {002, _S_IREAD | _S_IWRITE, 0664},
        {077, _S_IREAD | _S_IWRITE, 0600},
        {022, _S_IREAD, 0444},
    };
    int n = 0;
    for (const Case& c : cases) {
        UmaskGuard guard(c.umask);
        // A new name per case, because the mode is applied when a file is created and not when an
        // existing one is opened.
        std::string path = temp / ("file" + std::to_string(n++));
        int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, c.permission);
        ASSERT_GE(fd, 0);
        _close(fd);
        EXPECT_EQ(ModeOf(path), c.expected) << std::oct << c.umask;
    }
    UmaskGuard guard(027);
    std::string streamed = temp / "streamed";
    FILE* file = tw_fopen(streamed.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(ModeOf(streamed), mode_t(0640));
}

TEST(CrtStreams, TextModeWritesCrLfAndReadsLinesBack)
{
    TempFolder temp;
    std::string path = temp / "Musics.txt";
    FILE* out = tw_fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("/music/one.mp3\n/music/two.ogg\n", out);
    fclose(out);
    EXPECT_EQ(TempFolder::Read(path), "/music/one.mp3\r\n/music/two.ogg\r\n");

    // A CR is dropped where an LF follows directly. In "\r\r\n" the first CR stays, and so do the
    // one before "c" and the one at the very end.
    temp.Write("mixed.txt", "a\r\nb\rc\n\r\r\nd\r");
    FILE* in = tw_fopen((temp / "MIXED.TXT").c_str(), "rt");
    ASSERT_NE(in, nullptr);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = fgetc(in)) != EOF;)
        text += char(c);
    fclose(in);
    EXPECT_EQ(text, "a\nb\rc\n\r\nd\r");

    // One CR LF pair split across the stream's reads still reads as one line end.
    std::string longLine = std::string(8191, 'x') + "\r\n" + "y";
    // The CR is at offset 8191 and the LF at 8192, on either side of an 8 KiB boundary.
    temp.Write("long.txt", longLine);
    in = tw_fopen((temp / "long.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    text.clear();
    for (int c; (c = fgetc(in)) != EOF;)
        text += char(c);
    fclose(in);
    EXPECT_EQ(text, std::string(8191, 'x') + "\ny");
}

TEST(CrtStreams, TextPositionsAreFileOffsets)
{
    TempFolder temp;
    std::string path = temp.Write("Photos.txt", "one\r\ntwo\r\nthree");
    FILE* in = tw_fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char line[32];
    ASSERT_NE(fgets(line, sizeof(line), in), nullptr);
    EXPECT_STREQ(line, "one\n");
    // Four characters were delivered, but "one\r\n" takes five bytes in the file. Offsets count
    // the file's bytes, so the 5 can be handed to fseek below to return to "two".
    EXPECT_EQ(ftell(in), 5);
    ASSERT_NE(fgets(line, sizeof(line), in), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(ftell(in), 10);
    ASSERT_EQ(fseek(in, 5, SEEK_SET), 0);
    ASSERT_NE(fgets(line, sizeof(line), in), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(fgetc(in), 't');
    EXPECT_EQ(ftell(in), 11);
    fclose(in);

    // Appending in text mode writes where the file ends.
    FILE* out = tw_fopen(path.c_str(), "a");
    ASSERT_NE(out, nullptr);
    fputs("\nfour\n", out);
    fclose(out);
    EXPECT_EQ(TempFolder::Read(path), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST(CrtStreams, BinaryModeIsByteExactAndAppends)
{
    TempFolder temp;
    std::string path = temp / "UserSet";
    FILE* out = tw_fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fwrite(kAllBytes.data(), 1, kAllBytes.size(), out), kAllBytes.size());
    fclose(out);
    // Append mode must find the existing file under its other spelling, and in binary the added
    // newline stays a single byte.
    out = tw_fopen((temp / "USERSET").c_str(), "ab");
    ASSERT_NE(out, nullptr);
    fputs("\n", out);
    fclose(out);
    EXPECT_EQ(TempFolder::Read(path), kAllBytes + "\n");
}

TEST(CrtAccess, TellsExistenceAndPermissions)
{
    TempFolder temp;
    std::string path = temp.Write("ReadOnly.txt", "x");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Mode 0 asks whether the file exists, 4 whether it can be read and 2 whether it can be
    // written.
    EXPECT_EQ(_access((temp / "readonly.TXT").c_str(), 0), 0);
    EXPECT_EQ(_access((temp / "readonly.TXT").c_str(), 4), 0);
    // The superuser may write despite the missing permission bit, so the refusal can't be expected
    // then.
    if (geteuid() != 0) {
        EXPECT_EQ(_access((temp / "readonly.TXT").c_str(), 2), -1);
    }
    EXPECT_EQ(_access((temp / "gone").c_str(), 0), -1);
    EXPECT_EQ(_access(temp.Path().c_str(), 0), 0);
}
