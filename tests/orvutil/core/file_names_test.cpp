// File-name helpers: pure text operations on Windows-form names give the
// Part's results; POSIX names resolve against the current directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "orvutil.h"
#include "support/media.h"

namespace {

namespace fs = std::filesystem;

// A path buffer of the full-path size.
struct PathBuffer {
  // The functions under test rewrite the name in place, so they need a writable buffer and not a
  // literal. The text must be at most 255 characters, since strcpy does not check.
  explicit PathBuffer(const std::string &text) {
    std::memset(buffer, 0, sizeof buffer);
    std::strcpy(buffer, text.c_str());
  }
  std::string str() const { return buffer; }
  char buffer[256];
};

// An empty string means that getcwd failed.
std::string CurrentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Runs each test in a fresh temporary directory holding a directory "sub" and a file
// "file.txt"; the previous current directory comes back afterwards.
class FileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the chdir below, as TearDown returns to it. The current directory
    // belongs to the whole process, so later tests would otherwise start in a deleted one.
    saved_ = CurrentDirectory();
    std::string temp = orv::test::TempDir();
    ASSERT_FALSE(temp.empty());
    ASSERT_EQ(chdir(temp.c_str()), 0);
    dir_ = CurrentDirectory();  // the form getcwd gives (links resolved)
    fs::create_directory("sub");
    // The temporary stream closes at the end of the statement, so the ten bytes are in the file
    // before a test measures it.
    std::ofstream("file.txt") << "0123456789";
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::error_code ignored;
    // One test takes the search permission from "locked", which would keep remove_all from
    // clearing it. In the other tests the directory does not exist, and the error goes unheeded.
    fs::permissions(dir_ + "/locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;

 private:
  std::string saved_;
};

TEST(HasExtension, FindsTheLastDotAfterTheLastSeparatorOrColon) {
  // The positions count characters after C++ escapes, so a doubled backslash is one: in
  // C:\DIR\FILE.AVI the dot is at 11.
  const struct {
    const char *name;
    int dot;  // position, or -1 for null
  } cases[] = {
      {"a.avi", 1},
      {"C:\\DIR\\FILE.AVI", 11},
      {"C:\\DIR.X\\FILE", -1},
      {"dir.x/file", -1},
      {"/tmp/a.b.c", 8},
      {"C:.x", 2},
      {"C.X:FILE", -1},
      {".bashrc", 0},
      {"noext", -1},
      {"trailing.", 8},
      {"", -1},
  };
  for (const auto &c : cases) {
    const char *dot = HasExtension(c.name);
    if (c.dot < 0) {
      EXPECT_EQ(dot, nullptr) << c.name;
    } else {
      // Compares pointers: the result points at the dot inside the caller's own string, not into a
      // copy.
      EXPECT_EQ(dot, c.name + c.dot) << c.name;
    }
  }
  EXPECT_EQ(HasExtension(nullptr), nullptr);
}

TEST_F(FileNamesTest, ExpandFileNameResolvesAgainstTheCurrentDirectory) {
  // Names are resolved as text. "a" does not exist, yet "./a/../b.avi" loses it; ".." at the root
  // stays there; doubled slashes collapse; and a trailing slash survives while a trailing "/."
  // does not.
  const struct {
    const char *name;
    std::string full;
  } cases[] = {
      {"file.avi", dir_ + "/file.avi"},
      {"./a/../b.avi", dir_ + "/b.avi"},
      {"sub/", dir_ + "/sub/"},
      {"sub/.", dir_ + "/sub"},
      {".", dir_},
      {"/x//y/./z", "/x/y/z"},
      {"/x/y/../../..", "/"},
      {"/", "/"},
      {"name with blanks", dir_ + "/name with blanks"},
  };
  for (const auto &c : cases) {
    PathBuffer path(c.name);
    ExpandFileName(path.buffer);
    EXPECT_EQ(path.str(), c.full) << c.name;
  }
}

TEST_F(FileNamesTest, ExpandFileNameKeepsNamesItCannotExpand) {
  const std::string long_relative(256 - dir_.size(), 'n');  // dir_ + "/" + it is 257
  // Names with a drive letter or a leading backslash, and the empty name, come back exactly as
  // given.
  const char *cases[] = {"C:\\DIR\\x.avi", "c:x", "\\\\server\\share", "\\TEMP", ""};
  for (const char *name : cases) {
    PathBuffer path(name);
    ExpandFileName(path.buffer);
    EXPECT_EQ(path.str(), name);
  }
  char long_name[300];
  std::strcpy(long_name, long_relative.c_str());
  ExpandFileName(long_name);
  EXPECT_EQ(std::string(long_name), long_relative);
  // Null is accepted; the test passes if the call returns.
  ExpandFileName(nullptr);
}

TEST_F(FileNamesTest, GetDriveGivesTheUpperCaseFirstCharacterOfTheExpandedName) {
  PathBuffer windows("c:\\movies\\a.avi");
  EXPECT_EQ(GetDrive(windows.buffer), 'C');
  // Only the returned letter is upper case; the name in the buffer keeps its own.
  EXPECT_EQ(windows.str(), "c:\\movies\\a.avi");

  PathBuffer posix("a.avi");
  EXPECT_EQ(GetDrive(posix.buffer), '/');
  // The call also leaves the expanded name in the buffer, and the '/' it returned is that name's
  // first character.
  EXPECT_EQ(posix.str(), dir_ + "/a.avi");
}

TEST_F(FileNamesTest, IsDirectoryGivesTheFullFormWithoutATrailingSeparator) {
  // The buffer is rewritten even when the answer is 0: "missing/" becomes a full name without its
  // slash. Windows-form names are the exception and keep their trailing backslash.
  const struct {
    const char *path;
    int32_t result;
    std::string full;
  } cases[] = {
      {"sub", 1, dir_ + "/sub"},
      {"sub/", 1, dir_ + "/sub"},
      {"sub//", 1, dir_ + "/sub"},
      {"./sub/../sub", 1, dir_ + "/sub"},
      {".", 1, dir_},
      {"/", 1, "/"},  // the root keeps its separator
      {"file.txt", 0, dir_ + "/file.txt"},
      {"missing/", 0, dir_ + "/missing"},
      {"C:\\", 0, "C:\\"},  // a Windows-form name cannot be resolved here
      {"C:\\DIR\\", 0, "C:\\DIR\\"},
      {"", 0, ""},
  };
  for (const auto &c : cases) {
    PathBuffer path(c.path);
    EXPECT_EQ(IsDirectory(path.buffer, 0), c.result) << c.path;
    EXPECT_EQ(path.str(), c.full) << c.path;
    // With the second argument 0 the current directory must be the same afterwards, whether or not
    // the name was a directory.
    EXPECT_EQ(CurrentDirectory(), dir_) << c.path;
  }
}

TEST_F(FileNamesTest, IsDirectoryWithStayMakesTheDirectoryCurrent) {
  PathBuffer missing("missing");
  EXPECT_EQ(IsDirectory(missing.buffer, 1), 0);
  EXPECT_EQ(CurrentDirectory(), dir_);

  PathBuffer file("file.txt");
  EXPECT_EQ(IsDirectory(file.buffer, 1), 0);
  EXPECT_EQ(CurrentDirectory(), dir_);

  // Comes last because success moves the current directory, and relative names after it would
  // resolve inside "sub".
  PathBuffer sub("sub/");
  EXPECT_EQ(IsDirectory(sub.buffer, 1), 1);
  EXPECT_EQ(sub.str(), dir_ + "/sub");
  EXPECT_EQ(CurrentDirectory(), dir_ + "/sub");
}

TEST_F(FileNamesTest, IsDirectoryIsFalseForADirectoryThatCannotBeEntered) {
  // Permission bits do not hold the superuser back, so the check below would fail for that user.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may enter any directory";
  fs::create_directory("locked");
  // Read and write without execute: the directory exists and can be listed but not entered, and
  // that is what decides the answer.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_write);
  PathBuffer locked("locked");
  EXPECT_EQ(IsDirectory(locked.buffer, 0), 0);
  EXPECT_EQ(locked.str(), dir_ + "/locked");
  PathBuffer stay("locked");
  EXPECT_EQ(IsDirectory(stay.buffer, 1), 0);
  EXPECT_EQ(CurrentDirectory(), dir_);
}

// The four flags tell GetFilePieces which pieces to keep, 1 for keep and 0 for drop; `result` is
// what the buffer must then hold.
struct PiecesCase {
  std::string path;
  uint8_t drive, directory, name, extension;
  std::string result;
};

void ExpectPieces(const PiecesCase &c) {
  PathBuffer path(c.path);
  GetFilePieces(path.buffer, c.drive, c.directory, c.name, c.extension);
  // The flags are printed as int because a stream would write a uint8_t as a character.
  EXPECT_EQ(path.str(), c.result) << '"' << c.path << "\" " << int(c.drive)
                                  << int(c.directory) << int(c.name) << int(c.extension);
}

TEST(GetFilePieces, SplitsAWindowsFormPathIntoItsPieces) {
  // Blanks around the path are dropped, and only the last dot starts the extension, so FILE.TAR.GZ
  // has the name FILE.TAR. An extension over 7 characters with its dot refuses the whole call,
  // even when only the drive is asked for.
  const PiecesCase cases[] = {
      {"C:\\TEMP\\FILE.AVI", 1, 1, 1, 1, "C:\\TEMP\\FILE.AVI"},
      {"C:\\TEMP\\FILE.AVI", 1, 0, 0, 0, "C:"},
      {"C:\\TEMP\\FILE.AVI", 0, 1, 0, 0, "\\TEMP\\"},
      {"C:\\TEMP\\FILE.AVI", 0, 0, 1, 0, "FILE"},
      {"C:\\TEMP\\FILE.AVI", 0, 0, 0, 1, ".AVI"},
      {"C:\\TEMP\\FILE.AVI", 1, 1, 0, 0, "C:\\TEMP\\"},
      {"C:\\TEMP\\FILE.AVI", 0, 0, 1, 1, "FILE.AVI"},
      {"C:\\TEMP\\FILE.AVI", 1, 0, 1, 1, "C:FILE.AVI"},
      {"C:\\TEMP\\FILE.AVI", 0, 0, 0, 0, ""},
      {"  C:\\TEMP\\FILE.AVI  ", 1, 1, 1, 1, "C:\\TEMP\\FILE.AVI"},
      {"C:\\A.B\\FILE", 0, 0, 1, 1, "FILE"},
      {"C:\\A\\B\\FILE.TAR.GZ", 0, 1, 1, 0, "\\A\\B\\FILE.TAR"},
      {"C:\\X\\F.ABCDEF", 0, 0, 0, 1, ".ABCDEF"},    // 7 characters with the dot
      {"C:\\X\\F.ABCDEFG", 0, 0, 0, 1, "C:\\X\\F.ABCDEFG"},  // 8: refused, unchanged
      {"C:\\X\\F.ABCDEFG", 1, 0, 0, 0, "C:\\X\\F.ABCDEFG"},
      {"C:FILE.AVI", 1, 1, 0, 0, "C:"},
      {"", 1, 1, 1, 1, ""},
      {"   ", 1, 1, 1, 1, ""},
  };
  for (const auto &c : cases) ExpectPieces(c);
  GetFilePieces(nullptr, 1, 1, 1, 1);
}

TEST_F(FileNamesTest, GetFilePiecesExpandsPosixNamesAndKeepsNoNameForADirectory) {
  // The outcome depends on the disk: "sub" exists as a directory, so all of it counts as the
  // directory piece, with a slash added, and asking for its name gives an empty string. A path
  // that does not exist is split as text.
  const PiecesCase cases[] = {
      {"movie.avi", 1, 1, 1, 1, dir_ + "/movie.avi"},
      {"movie.avi", 1, 1, 0, 0, dir_ + "/"},
      {"movie.avi", 0, 0, 1, 1, "movie.avi"},
      {"movie.avi", 1, 0, 0, 0, ""},  // no drive on POSIX
      {" ./sub/../file.txt ", 0, 1, 1, 1, dir_ + "/file.txt"},
      {"sub", 1, 1, 1, 1, dir_ + "/sub/"},
      {"sub/", 1, 1, 1, 1, dir_ + "/sub/"},
      {"sub", 0, 0, 1, 1, ""},
      {"/", 1, 1, 1, 1, "/"},
      {"/no/such/dir/x.y", 0, 1, 0, 0, "/no/such/dir/"},
  };
  for (const auto &c : cases) ExpectPieces(c);
  EXPECT_EQ(CurrentDirectory(), dir_);
}

TEST_F(FileNamesTest, GetFilePiecesRefusesAResultPast255) {
  // A 250-character relative name expands past 255 characters: left as it was.
  const std::string relative(250, 'r');
  // The name itself fits the buffer, but the directory and a slash go in front: with a directory
  // of only 6 characters the result is 6 + 1 + 250 = 257.
  PathBuffer path(relative);
  GetFilePieces(path.buffer, 1, 1, 1, 1);
  EXPECT_EQ(path.str(), relative);
}

TEST_F(FileNamesTest, OrvfilesizeReadsTheSizeOrGivesZero) {
  EXPECT_EQ(orvfilesize("file.txt"), 10u);
  EXPECT_EQ(orvfilesize((dir_ + "/file.txt").c_str()), 10u);
  std::ofstream("empty");
  // Zero is also the answer for a missing file, a directory, an empty name and null, so a caller
  // cannot tell these from an empty file.
  EXPECT_EQ(orvfilesize("empty"), 0u);
  EXPECT_EQ(orvfilesize("missing"), 0u);
  EXPECT_EQ(orvfilesize("sub"), 0u);
  EXPECT_EQ(orvfilesize(""), 0u);
  EXPECT_EQ(orvfilesize(nullptr), 0u);
  {
    std::ofstream big("big", std::ios::binary);
    // Writing one byte at offset 123456 makes the file 123457 bytes long. The enclosing block
    // closes the stream, so the byte is written out before the size is read.
    big.seekp(123456);
    big.put('x');
  }
  EXPECT_EQ(orvfilesize("big"), 123457u);
}

}  // namespace
