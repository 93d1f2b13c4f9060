/*
 * Runs the wildcard matcher, the file services and the path lookup against expected results,
 * mostly on real files in a temporary directory. The matcher's table needs no disk; the other
 * tests first lay out files, sometimes with fixed modification times, then call the service and
 * compare its result code, the names it returns and what is left on disk. A search keeps its place
 * inside the FileServices object, so its calls must come in order: FindFirst, then FoundFileName
 * for the current name, then FindNext.
 */
#include "sys/file_services.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempDir;

// Sets a file's modification time to `sec` seconds (and `nsec`) since the epoch.
void SetMtime(const std::string& path, time_t sec, long nsec = 0) {
  // UTIME_OMIT leaves the access time as it is. The ASSERT below returns from this helper only:
  // the calling test is marked failed but runs on.
  struct timespec times[2] = {{0, UTIME_OMIT}, {sec, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosWildcardMatchTest, Table) {
  // Base and extension are matched separately. For "P*5.5" against "PU143005.5", "*" takes
  // "U14300" and the final 5 of the base must still match, so "PU143006.5" fails although its
  // extension fits.
  const WildcardCase cases[] = {
      {"PU*.5", "PU143005.5", true},
      {"PU*.5", "pu143005.5", true},  // case ignored
      {"pu*.5", "PU143005.5", true},
      {"PU*.5", "PU1.15", false},  // extension 15 is not 5
      {"PU*.5", "PU143005.55", false},
      {"PU*.5", "XPU1.5", false},
      {"PU*.5", "PU.5", true},         // "*" matches nothing too
      {"PU*.5", "~TAB12CD.5", false},  // a temporary file is never a message
      {"*.5", "PU143005.5", true},
      {"*.5", "X.15", false},
      {"*.5", "X.5", true},
      {"*.5", "X5", false},  // no dot: empty extension
      {"*.5", ".5", true},
      {"*.5", "A.B.5", true},  // split at the last dot
      {"*.5", "A.5.B", false},
      {"5LOC.*", "5LOC.3", true},
      {"5LOC.*", "5loc.12", true},
      {"5LOC.*", "5LOC", true},  // "*" matches an empty extension
      {"5LOC.*", "15LOC.3", false},
      {"5LOC.*", "5LOCK.3", false},
      {"NOD.?", "NOD.4", true},
      {"NOD.?", "NOD.14", false},
      {"NOD.?", "NOD", true},  // a trailing "?" may match nothing
      {"N?D.4", "NOD.4", true},
      {"N?D.4", "ND.4", false},  // only at the end of a part
      {"?", "A", true},
      {"?", "AB", false},
      {"?", "A.B", false},
      {"*", "NODE", true},
      {"*", "NODE.5", false},  // "*" alone: names without extension
      {"*.*", "NODE.5", true},
      {"*.*", "NODE", true},
      {"NOD.4", "nod.4", true},  // a plain name matches in any case
      {"NOD.4", "NOD.40", false},
      {"P*5.5", "PU143005.5", true},
      {"P*5.5", "PU143006.5", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match)
        << "pattern " << c.pattern << " name " << c.name;
  }
}

// GoogleTest builds a new fixture for each test, so neither files nor a half-finished search carry
// over from one test to the next.
class FileServicesTest : public ::testing::Test {
 protected:
  // An empty `relative` gives the directory with a trailing slash, which is how ResultCodes asks
  // for a directory and no name.
  std::string P(const std::string& relative) const { return dir.path() + "/" + relative; }
  // Walks a whole search and collects its names. `first_status` gets the code of FindFirst itself,
  // because the loop goes on to overwrite `status` until it is no longer 0.
  std::vector<std::string> FindAll(const std::string& pattern, int* first_status = nullptr) {
    std::vector<std::string> names;
    int status = -99;
    files.FindFirst(pattern, 0, status);
    if (first_status) *first_status = status;
    while (status == 0) {
      // Twelve characters is the smallest buffer FoundFileName accepts and holds a full 8.3 name
      // (8 + 1 + 3). The name must be taken before FindNext moves the search on.
      std::string buf(12, ' ');
      int len = 0;
      files.FoundFileName(buf, len);
      names.push_back(buf.substr(0, size_t(len)));
      files.FindNext(status);
    }
    return names;
  }

  TempDir dir;
  FileServices files{DefaultFileSystem()};
};

// When the directory exists but nothing matches, the two calls differ: the search reports 18, the
// deletion 2. NOD.5 also plays the plain file used as a directory, and PU1.15 is a near miss for
// "PU*.5".
TEST_F(FileServicesTest, ResultCodes) {
  dir.Write("NOD.5", "x");
  dir.Write("PU1.15", "x");
  struct Case {
    std::string pattern;
    int find_status;
    int kill_status;
  };
  // The NUL row gives its length, 6, explicitly. Built from the bare literal the string would be
  // empty and only repeat the row before it.
  const Case cases[] = {
      {"", 2, 2},                         // empty name
      {std::string("\0PU*.5", 6), 2, 2},  // a NUL ends the name at once
      {P("NODIR/PU*.5"), 3, 3},           // missing directory
      {P("NOD.5/PU*.5"), 3, 3},           // a file is no directory
      {P("PU*.5"), 18, 2},                // nothing matches
      {P("MISSING.5"), 18, 2},            // missing file
      {P(""), 2, 2},                      // a directory and no name
  };
  for (const auto& c : cases) {
    // -99 is no result code, so a call that leaves `status` untouched shows up.
    int status = -99;
    files.FindFirst(c.pattern, 0, status);
    EXPECT_EQ(status, c.find_status) << "FindFirst " << c.pattern;
    files.KillFiles(c.pattern, status);
    EXPECT_EQ(status, c.kill_status) << "KillFiles " << c.pattern;
  }
  EXPECT_TRUE(dir.Exists("NOD.5"));
  EXPECT_TRUE(dir.Exists("PU1.15"));
}

TEST_F(FileServicesTest, FileMissingAndCanOpen) {
  dir.Write("nod.4", "x");
  ASSERT_EQ(mkdir(P("SUB").c_str(), 0755), 0);
  dir.Write("LOCKED.4", "x");
  // With no permission bits the file still exists but cannot be opened by an ordinary user, which
  // separates existing from readable.
  chmod(P("LOCKED.4").c_str(), 0);
  bool root = geteuid() == 0;  // root opens anything

  // The two functions use -1 in opposite senses: for FileMissing it means absent, for CanOpen it
  // means the file opens. An existing nod.4 therefore gives 0 here and -1 below.
  EXPECT_EQ(files.FileMissing(""), -1);
  EXPECT_EQ(files.FileMissing(std::string("\0", 1)), -1);
  EXPECT_EQ(files.FileMissing(P("nod.4")), 0);
  EXPECT_EQ(files.FileMissing(P("NOD.4")), 0);  // sysop's file in lower case
  EXPECT_EQ(files.FileMissing(P("NOD.4") + std::string("\0junk", 5)), 0);
  EXPECT_EQ(files.FileMissing(P("SUB")), 0);  // a directory counts
  EXPECT_EQ(files.FileMissing(P("NOD.5")), -1);
  // A path that runs through a plain file fails with ENOTDIR, which counts as not there, just like
  // ENOENT.
  EXPECT_EQ(files.FileMissing(P("NOD.4/X")), -1);

  EXPECT_EQ(files.CanOpen(""), 0);
  EXPECT_EQ(files.CanOpen(P("nod.4")), -1);
  EXPECT_EQ(files.CanOpen(P("NOD.4")), -1);
  EXPECT_EQ(files.CanOpen(P("NOD.5")), 0);
  // POSIX lets a directory be opened for reading, so a successful open alone would not give this
  // answer; the file type has to be checked too.
  EXPECT_EQ(files.CanOpen(P("SUB")), 0);
  if (!root) {
    EXPECT_EQ(files.CanOpen(P("LOCKED.4")), 0);
  }
}

TEST_F(FileServicesTest, NamesAreCutTo79Characters) {
  // The directory takes part of the 79 characters; the rest is the name.
  std::string prefix = dir.path() + "/";
  // Leaves at least 20 characters for the name and keeps the unsigned 79 - prefix.size() below
  // from wrapping round.
  ASSERT_LT(prefix.size(), 60u);
  std::string kept = prefix + std::string(79 - prefix.size(), 'A');
  // Adds 21 characters past the limit. Only the 79-character path exists on disk, so each call
  // below succeeds only if it drops the B's.
  std::string hundred = kept + std::string(100 - kept.size(), 'B');
  ASSERT_EQ(hundred.size(), 100u);
  dir.Write(kept.substr(prefix.size()), "x");

  EXPECT_EQ(files.CanOpen(hundred), -1);
  int status = -99;
  files.FindFirst(hundred, 0, status);
  EXPECT_EQ(status, 0);
  files.KillFiles(hundred, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(dir.Exists(kept.substr(prefix.size())));
}

TEST_F(FileServicesTest, FindFindsOnlyNormalFilesInTheOrderTheyWereWritten) {
  dir.Write("PU000003.5", "c");
  dir.Write("pu000001.5", "a");
  dir.Write("PU000002.5", "b");
  dir.Write("PU000009.15", "not for node 5");
  dir.Write("~TABCDEF.5", "a temporary file");
  ASSERT_EQ(mkdir(P("PU000004.5").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(P("PU000005.5").c_str(), 0644), 0);
  // Written in the order 2, 3, 1: the name order is not the written order.
  SetMtime(P("PU000002.5"), 1000);
  // Times are compared in nanoseconds: this one becomes 1000000000005, just after the
  // 1000000000000 of PU000002.5.
  SetMtime(P("PU000003.5"), 1000, 5);
  SetMtime(P("pu000001.5"), 1001);

  int first = -1;
  // Left out are PU000009.15 by its extension, the temporary file by its first letter, the
  // directory because attribute 0 asks for files only, and the FIFO because it is no normal file.
  EXPECT_THAT(FindAll(P("PU*.5"), &first), ElementsAre("PU000002.5", "PU000003.5", "pu000001.5"));
  EXPECT_EQ(first, 0);
  // The chat's own listing also names the FIFO, for the node to refuse.
  SetMtime(P("PU000005.5"), 1002);
  EXPECT_THAT(files.FindAllByAge(P("PU*.5")),
              ElementsAre("PU000002.5", "PU000003.5", "pu000001.5", "PU000005.5"));

  // After the last one: 18, and it stays 18.
  int status = -1;
  files.FindNext(status);
  EXPECT_EQ(status, 18);
}

TEST_F(FileServicesTest, EqualTimesAreOrderedByName) {
  // Created in the order 7, 5, 6, so neither creation order nor its reverse gives the expected 5,
  // 6, 7.
  for (const char* name : {"PU143007.5", "PU143005.5", "PU143006.5", "PU000001.5"}) {
    dir.Write(name, "x");
    SetMtime(P(name), 5000);
  }
  SetMtime(P("PU000001.5"), 5001);  // written after midnight: the name wrapped
  EXPECT_THAT(files.FindAllByAge(P("PU*.5")),
              ElementsAre("PU143005.5", "PU143006.5", "PU143007.5", "PU000001.5"));
}

TEST_F(FileServicesTest, FoundFileNameNeedsTwelveCharacters) {
  dir.Write("NOD.5", "x");
  int status = -1;
  files.FindFirst(P("nod.*"), 0, status);
  ASSERT_EQ(status, 0);
  // One character short of the minimum; the "#" filling would reveal even a partial write.
  std::string small(11, '#');
  int len = 0;
  files.FoundFileName(small, len);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(small, std::string(11, '#'));
  std::string buf(12, '#');
  // The refused call did not use up the found name: the same search result can be fetched again
  // with a large enough buffer.
  files.FoundFileName(buf, len);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(buf.substr(0, 5), "NOD.5");
}

TEST_F(FileServicesTest, KillFilesDeletesWhatThePatternMatches) {
  for (const char* name : {"NOD.5", "PU143005.5", "~TQ1W2E3.5", "5LOC.3", "X.15", "NOD.6"}) {
    dir.Write(name, "x");
  }
  // The name DIR.5 matches "*.5", yet the directory must survive and must not spoil the status 0
  // earned by the deleted files.
  ASSERT_EQ(mkdir(P("DIR.5").c_str(), 0755), 0);
  int status = -1;
  files.KillFiles(P("*.5"), status);
  EXPECT_EQ(status, 0);
  for (const char* gone : {"NOD.5", "PU143005.5", "~TQ1W2E3.5"}) EXPECT_FALSE(dir.Exists(gone));
  for (const char* kept : {"5LOC.3", "X.15", "NOD.6", "DIR.5"}) EXPECT_TRUE(dir.Exists(kept));

  files.KillFiles(P("5loc.3"), status);  // a plain name, in another case
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(dir.Exists("5LOC.3"));
  files.KillFiles(P("5LOC.3"), status);  // already gone: no error, just 2
  EXPECT_EQ(status, 2);
}

TEST_F(FileServicesTest, PatternsWithPaths) {
  dir.Write("Bbs/Node3/PU1.5", "x");
  dir.Write("Bbs/Node3/door.sys", "x");
  dir.Write("Bbs/Node3/sub/PU2.5", "x");  // wildcards never reach below
  const struct {
    std::string pattern;
    std::vector<std::string> found;
  } cases[] = {
      {P("Bbs/Node3/PU*.5"), {"PU1.5"}},           {P("BBS/NODE3/PU*.5"), {"PU1.5"}},
      {P("bbs/node3/pu*.5"), {"PU1.5"}},           {P("BBS/NODE3/DOOR.SYS"), {"door.sys"}},
      {P("BBS/NODE3/*.*"), {"PU1.5", "door.sys"}}, {P("BBS/NODE4/*.*"), {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = FindAll(c.pattern);
    // The files get whatever times they were written at, so the results are put in byte order,
    // where "PU1.5" comes before "door.sys" because capitals sort first.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.found) << c.pattern;
  }
  int status = -1;
  files.KillFiles(P("BBS/NODE3/PU*.5"), status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(dir.Exists("Bbs/Node3/PU1.5"));
  EXPECT_TRUE(dir.Exists("Bbs/Node3/sub/PU2.5"));
}

TEST(ResolvePathTest, FindsMixedCasePaths) {
  TempDir dir;
  dir.Write("Bbs/Node3/door.sys", "mixed");
  dir.Write("DOORS/GAB/ACTION.DAT", "upper");
  // Three spellings side by side need a case-sensitive file system; on any other they would be one
  // file and the preference rows would mean nothing.
  dir.Write("twins/Brief.ans", "first");
  dir.Write("twins/brief.ans", "second");
  dir.Write("twins/BRIEF.ANS", "door's own");
  dir.Write("pair/Brief.ans", "b");
  dir.Write("pair/bRIEF.ans", "a");
  FileSystem& fs = DefaultFileSystem();
  const std::string d = dir.path();
  // A path that exists as written comes back untouched, even with "//" and "." in it. One found
  // component by component is rebuilt: the doubled slash shrinks to one while "." stays. In
  // "pair", "Brief.ans" wins because "B" sorts before "b".
  const struct {
    std::string given;
    std::string found;
  } cases[] = {
      {d + "/Bbs/Node3/door.sys", d + "/Bbs/Node3/door.sys"},  // as written
      {d + "/BBS/NODE3/DOOR.SYS", d + "/Bbs/Node3/door.sys"},  // upper-cased by the door
      {d + "/bbs/node3/DOOR.sys", d + "/Bbs/Node3/door.sys"},
      {d + "/doors/gab/action.dat", d + "/DOORS/GAB/ACTION.DAT"},  // the upper-cased text
      {d + "/Bbs//Node3/./door.sys", d + "/Bbs//Node3/./door.sys"},
      {d + "/BBS//NODE3/./DOOR.SYS", d + "/Bbs/Node3/./door.sys"},
      {d + "/twins/brief.ans", d + "/twins/brief.ans"},        // exact preferred
      {d + "/twins/Brief.ANS", d + "/twins/BRIEF.ANS"},        // then the door's case
      {d + "/pair/BRIEF.ANS", d + "/pair/Brief.ans"},          // then the first by bytes
      {d + "/BBS/NODE4/DOOR.SYS", d + "/BBS/NODE4/DOOR.SYS"},  // missing: as given
      {d + "/BBS/NODE3/DOOR.SYS/X", d + "/BBS/NODE3/DOOR.SYS/X"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(fs, c.given), c.found) << c.given;

  EXPECT_EQ(FindInDir(fs, d + "/Bbs/Node3", "DOOR.SYS"), d + "/Bbs/Node3/door.sys");
  EXPECT_EQ(FindInDir(fs, d + "/twins", "brief.ANS"), d + "/twins/BRIEF.ANS");
  EXPECT_EQ(FindInDir(fs, d + "/Bbs/Node3", "LOVELINK.INF"), d + "/Bbs/Node3/LOVELINK.INF");
  // The name may carry directories of its own, and each of them is matched without regard to case
  // as well.
  EXPECT_EQ(FindInDir(fs, d, "BBS/NODE3/DOOR.SYS"), d + "/Bbs/Node3/door.sys");
}

TEST(ResolvePathTest, RelativePaths) {
  TempDir dir;
  dir.Write("Node3/door.sys", "x");
  char old[4096];
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end. The checks in between are EXPECTs, which do not return early and skip the restoring.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // A relative path stays relative, with no directory or "./" put in front.
  EXPECT_EQ(ResolvePath(DefaultFileSystem(), "NODE3/DOOR.SYS"), "Node3/door.sys");
  FileServices files(DefaultFileSystem());
  EXPECT_THAT(files.FindAllByAge("NODE3/*.SYS"), ElementsAre("door.sys"));
  // Without a directory part the search looks in the working directory itself, which holds only
  // Node3; door.sys lies one level down and is not reached.
  EXPECT_THAT(files.FindAllByAge("*.SYS"), IsEmpty());
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
}  // namespace gabline
