#include "player/file_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/fake_files.h"

namespace orv::player {
namespace {

using Kind = MovieName::Kind;
using test::FakeFiles;

std::vector<MovieName> Split(const std::string &list, const FileExists &exists = FakeFiles({})) {
  return SplitFileList(CommandText(list, exists), exists);
}

MovieName File(std::string path) { return {Kind::kFile, std::move(path), 0}; }

struct ListCase {
  const char *list;
  std::vector<MovieName> names;
};

void PrintTo(const ListCase &c, std::ostream *out) { *out << '"' << c.list << '"'; }

class FileListTable : public testing::TestWithParam<ListCase> {};

TEST_P(FileListTable, SplitsIntoNames) { EXPECT_EQ(Split(GetParam().list), GetParam().names); }

INSTANTIATE_TEST_SUITE_P(
    Lists, FileListTable,
    testing::Values(
        ListCase{"", {}},
        ListCase{"  ", {}},
        ListCase{"a b", {File("a.Vxr"), File("b.Vxr")}},
        // A comma right after a name (or after the blanks behind it) separates.
        ListCase{"a,b , c ,, d", {File("a.Vxr"), File("b.Vxr"), File("c.Vxr"), File("d.Vxr")}},
        ListCase{"\"my movie\",other", {File("my movie.Vxr"), File("other.Vxr")}},
        ListCase{"\"a\"\"b\"", {File("a.Vxr"), File("b.Vxr")}},
        // A quote that never closes is dropped.
        ListCase{"\"open", {File("open.Vxr")}},
        // An extension is a full stop in the last path component.
        ListCase{"movie.vxr clip.anim", {File("movie.vxr"), File("clip.anim")}},
        ListCase{"dir.x/movie", {File("dir.x/movie.Vxr")}},
        ListCase{"./movie", {File("./movie.Vxr")}},
        // The program's own file, and a movie inside another file.
        ListCase{":12345", {{Kind::kOwnFile, "", 12345}}},
        ListCase{"pack.dat|4096", {{Kind::kFileAtOffset, "pack.dat", 4096}}},
        ListCase{":99999999999999999999999", {{Kind::kOwnFile, "", UINT64_MAX}}},
        // Not offsets after all: plain names.
        ListCase{":abc", {File(":abc.Vxr")}},
        ListCase{"|12", {File("|12.Vxr")}},
        ListCase{"pack|", {File("pack|.Vxr")}},
        ListCase{"pack.dat|12x", {File("pack.dat|12x")}}));

TEST(FileList, NamesOfExistingFilesAreTakenWhole) {
  const FileExists exists = FakeFiles({"a,b.vxr", "clip.vxr"});
  const std::vector<MovieName> expected = {File("a,b.vxr"), File("clip.vxr"), File("c.Vxr")};
  EXPECT_EQ(Split("a,b.vxr clip.vxr,c", exists), expected);
}

TEST(FileList, LowerCaseExtensionIsFoundWhenTheDefaultIsMissing) {
  EXPECT_EQ(Split("clip", FakeFiles({"clip.vxr"})), std::vector<MovieName>{File("clip.vxr")});
  EXPECT_EQ(Split("clip", FakeFiles({"clip.vxr", "clip.Vxr"})), std::vector<MovieName>{File("clip.Vxr")});
}

}  // namespace
}  // namespace orv::player
