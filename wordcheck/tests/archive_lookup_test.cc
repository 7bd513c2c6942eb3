/*
 * Exercises archive lookup against real directories: the listing tests make scratch directories,
 * fill them with one-byte files and compare the names and paths that come back. Directory order
 * decides which file a name means, and both the listing and the single lookup must follow it. The
 * last test compares two search lists with each other and needs no files of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive-lookup.h"

namespace velk_speller {
namespace {

// A scratch directory, removed with its files at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/velk-lookup-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~ScratchDir() {
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  const std::string& path() const { return path_; }
  std::string Touch(const std::string& name) const {
    std::string file = path_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is on disk before its
    // path is returned.
    std::ofstream(file) << "x";
    return file;
  }
  std::string MakeDir(const std::string& name) const {
    std::string dir = path_ + "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
  }

 private:
  std::string path_;
};

std::vector<std::string> Names(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> names;
  for (const ArchiveEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(ListArchives, ListsEachNameOnceFromTheFirstDirectoryThatHoldsIt) {
  ScratchDir first, second;
  first.Touch("fr-FR.zvelk");
  first.Touch("en-US.zvelk");
  first.Touch("notes.txt");
  first.Touch(".zvelk");         // no name before the suffix
  first.MakeDir("de-DE.zvelk");  // not a regular file
  second.Touch("en-US.zvelk");
  second.Touch("de-DE.zvelk");
  // The missing directory in the middle must not end the scan, and the trailing slash on the last
  // one must not show up doubled in the paths checked below.
  const std::vector<ArchiveEntry> entries =
      ListArchives({first.path(), "/nonexistent/dir", second.path() + "/"});
  // Names are in order within a directory, and directories follow the order given, so "de-DE"
  // comes last. The directory of that name in `first` does not hide the file in `second`.
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"en-US", "fr-FR", "de-DE"}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, first.path() + "/en-US.zvelk");
  EXPECT_EQ(entries[2].path, second.path() + "/de-DE.zvelk");
}

TEST(ListArchives, AgreesWithFindArchiveOnWhichFileANameMeans) {
  ScratchDir first, second;
  // Made in the reverse of the search order, so that age cannot pass for precedence.
  second.Touch("en-US.zvelk");
  first.Touch("en-US.zvelk");
  const std::vector<std::string> dirs = {first.path(), second.path()};
  const std::vector<ArchiveEntry> entries = ListArchives(dirs);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, FindArchive("en-US", dirs).path);
  EXPECT_EQ(entries[0].path, FindArchive("en_US", dirs).path);
}

TEST(ListArchives, NothingInNoDirectories) {
  EXPECT_TRUE(ListArchives({}).empty());
}

TEST(InstalledSearchDirectories, IsTheDefaultSearchWithoutTheBuildTree) {
  // The cast gives the braced list a single element type; a bare nullptr beside the literals would
  // not deduce.
  for (const char* path_list :
       {static_cast<const char*>(nullptr), "", "/a::/b"}) {
    std::vector<std::string> expected = DefaultSearchDirectories(path_list);
    ASSERT_GE(expected.size(), 2u);
    // The build tree is the last entry of the default search.
    expected.pop_back();
    EXPECT_EQ(InstalledSearchDirectories(path_list), expected)
        << (path_list ? path_list : "(unset)");
  }
  const std::vector<std::string> dirs = InstalledSearchDirectories("/a::/b");
  // The empty field in "/a::/b" adds no directory: two come from the list, and the third is a
  // built-in one.
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], "/a");
  EXPECT_EQ(dirs[1], "/b");
}

}  // namespace
}  // namespace velk_speller
