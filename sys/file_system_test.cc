/*
 * Runs the POSIX file calls against real files in a scratch directory and compares their errno
 * answers, the content and the metadata with what the interface promises. The single-process tests
 * set up names of a given kind, call one operation after another and look at the result through a
 * second route, such as stat(2) or the directory helper. The concurrent tests put a writer against
 * a reader, a cleaner or rival writers, in threads or forked processes, to show that a published
 * name appears whole and goes to one writer. Several tests end by searching for temporary names
 * left behind.
 */
#include "sys/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sys/file_services.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// The test framework builds a new object for each test, so every test has its own directory and
// starts without another's files.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string P(const std::string& relative) const { return dir.path() + "/" + relative; }
  // Names in the directory other than the ones the test made.
  std::vector<std::string> Leftovers() {
    // Finds by the pattern of temporary names only, so the "~B" copy of an in-place write would
    // not be listed here.
    FileServices files(fs);
    return files.FindAllByAge(P("~T*.*"));
  }

  TempDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, ReadFileAndReadAt) {
  dir.Write("A.TXT", "0123456789");
  // Starts filled, so that the comparison below also shows that a read replaces the string instead
  // of appending to it.
  std::string out = "old";
  EXPECT_EQ(fs.ReadFile(P("A.TXT"), out, 10), 0);
  EXPECT_EQ(out, "0123456789");
  // The file has ten bytes: a limit of 10 just fits, a limit of 9 is one too few. The limit is
  // inclusive, and a longer file is refused rather than cut.
  EXPECT_EQ(fs.ReadFile(P("A.TXT"), out, 9), EFBIG);
  EXPECT_EQ(fs.ReadFile(P("MISSING"), out, 100), ENOENT);
  EXPECT_EQ(fs.ReadFile(dir.path(), out, 100), EISDIR);
  EXPECT_EQ(out, "0123456789");  // untouched by the failures

  EXPECT_EQ(fs.ReadAt(P("A.TXT"), 3, 4, out), 0);
  EXPECT_EQ(out, "3456");
  // Bytes 8 to 11 are asked for and the file ends after byte 9, so two come back, with success.
  EXPECT_EQ(fs.ReadAt(P("A.TXT"), 8, 4, out), 0);
  EXPECT_EQ(out, "89");  // a short file gives fewer bytes
  // An offset wholly past the end is no error either; the string is emptied of the "89" from the
  // call before.
  EXPECT_EQ(fs.ReadAt(P("A.TXT"), 20, 4, out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(PosixFileSystemTest, StatAndCanRead) {
  dir.Write("A.TXT", "abc");
  FileInfo info;
  EXPECT_EQ(fs.Stat(P("A.TXT"), info), 0);
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  EXPECT_EQ(info.size, 3);
  EXPECT_GT(info.mtime_ns, 0);
  // The same info still says exists from the call before, so this also checks that Stat resets it
  // for a name that is not there.
  EXPECT_EQ(fs.Stat(P("MISSING"), info), 0);
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(fs.Stat(P("A.TXT/X"), info), 0);  // through a plain file: not there
  EXPECT_FALSE(info.exists);

  // Opening a FIFO for reading normally waits for a writer, and this one has none.
  ASSERT_EQ(mkfifo(P("PIPE").c_str(), 0644), 0);
  EXPECT_TRUE(fs.CanRead(P("A.TXT")));
  EXPECT_TRUE(fs.CanRead(P("PIPE")));  // and does not hang
  // open(2) would let a directory be opened for reading, so a successful open alone is not enough
  // for a yes.
  EXPECT_FALSE(fs.CanRead(dir.path()));
  EXPECT_FALSE(fs.CanRead(P("MISSING")));
}

TEST_F(PosixFileSystemTest, EveryKindOfNameIsToldApartWithItsPermissionsAndOwner) {
  dir.Write("PLAIN", "x");
  // chmod is not subject to the umask, so the bits are exactly these, with the set-user-id bit
  // (04000) among them.
  ASSERT_EQ(chmod(P("PLAIN").c_str(), 04751), 0);
  ASSERT_EQ(mkdir(P("DIR").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(P("PIPE").c_str(), 0600), 0);
  ASSERT_EQ(symlink(P("PLAIN").c_str(), P("LINK").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = P("SOCK");
  // sun_path is a small fixed array. The path and its closing NUL must both fit, hence the strict
  // comparison before size + 1 bytes are copied.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  // Binding creates the name in the directory; no listen is needed, and the name stays after the
  // descriptor is closed.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const struct {
    std::string path;
    FileKind by_name;    // LinkStat: the name itself
    FileKind by_target;  // Stat: what it leads to
  } cases[] = {
      {P("PLAIN"), FileKind::kRegular, FileKind::kRegular},
      {P("DIR"), FileKind::kDirectory, FileKind::kDirectory},
      {P("PIPE"), FileKind::kFifo, FileKind::kFifo},
      {P("SOCK"), FileKind::kSocket, FileKind::kSocket},
      {P("LINK"), FileKind::kLink, FileKind::kRegular},
      {"/dev/null", FileKind::kDevice, FileKind::kDevice},
  };
  for (const auto& c : cases) {
    FileInfo info;
    ASSERT_EQ(fs.LinkStat(c.path, info), 0) << c.path;
    EXPECT_EQ(info.kind, c.by_name) << c.path;
    ASSERT_EQ(fs.Stat(c.path, info), 0) << c.path;
    EXPECT_EQ(info.kind, c.by_target) << c.path;
    // Judged on the answer of Stat, so the link counts as regular here because it leads to a plain
    // file.
    EXPECT_EQ(info.IsRegular(), c.by_target == FileKind::kRegular) << c.path;
  }
  close(sock);

  FileInfo info;
  ASSERT_EQ(fs.Stat(P("PLAIN"), info), 0);
  EXPECT_EQ(info.permissions, FilePermissions(04751));  // the kind's bits are not in it
  EXPECT_EQ(info.permissions.Octal(), "4751");
  // 04751 & 077 is 051, not zero: the group may read and run the file, others may run it. For the
  // directory, 0700 & 077 is 0.
  EXPECT_TRUE(info.permissions.SharedBeyondOwner());
  EXPECT_EQ(info.owner.id, int64_t(geteuid()));
  EXPECT_TRUE(info.owner.this_account);
  // Compared with the effective user instead of a fixed value, so the test holds when run as root
  // as well.
  EXPECT_EQ(info.owner.root, geteuid() == 0);
  ASSERT_EQ(fs.Stat(P("DIR"), info), 0);
  EXPECT_EQ(info.permissions.Octal(), "0700");
  EXPECT_FALSE(info.permissions.SharedBeyondOwner());
  // /dev/null is root's (in a container too, as far as it can tell).
  ASSERT_EQ(fs.Stat("/dev/null", info), 0);
  EXPECT_EQ(info.owner.root, info.owner.id == 0);
  EXPECT_EQ(info.owner.this_account, info.owner.id == int64_t(geteuid()));
}

TEST_F(PosixFileSystemTest, WriteReplaceCreatesWithTheModeAndLeavesNoTemporaryFile) {
  // Fixes the umask so that the expected modes are known: 0664 without 022 is 0644, while 0600
  // loses nothing. It belongs to the whole process, so it is put back before the checks.
  mode_t old_umask = umask(022);
  EXPECT_EQ(fs.WriteReplace(P("NODE.DAT"), "first", 0600, "5"), 0);
  // The second call finds the name taken, so it covers replacing where the first covered creating.
  EXPECT_EQ(fs.WriteReplace(P("NODE.DAT"), "second", 0600, "5"), 0);
  EXPECT_EQ(fs.WriteReplace(P("OPEN.DAT"), "x", 0664, "5"), 0);
  umask(old_umask);
  EXPECT_EQ(dir.Read("NODE.DAT"), "second");
  struct stat st;
  ASSERT_EQ(stat(P("NODE.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(P("OPEN.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the umask still applies
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(fs.WriteReplace(P("NODIR/NODE.DAT"), "x", 0644, "5"), ENOENT);
}

TEST_F(PosixFileSystemTest, PublishNewNeverReplaces) {
  // The part below a second shows that the stamp is kept to the nanosecond, not rounded to
  // seconds.
  const int64_t when = int64_t(1700000000) * 1000000000 + 123456789;
  EXPECT_EQ(fs.PublishNew(P("PU143005.5"), "question", when, "5"), 0);
  // Content and stamp both differ from the first call, so a change to either would show in the
  // checks below.
  EXPECT_EQ(fs.PublishNew(P("PU143005.5"), "answer", when + 1, "5"), EEXIST);
  EXPECT_EQ(dir.Read("PU143005.5"), "question");
  FileInfo info;
  ASSERT_EQ(fs.Stat(P("PU143005.5"), info), 0);
  EXPECT_EQ(info.mtime_ns, when);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(fs.PublishNew(P("NODIR/PU1.5"), "x", 0, "5"), ENOENT);
}

TEST_F(PosixFileSystemTest, ATemporaryFileTakesFurtherNamesButNeverATakenOne) {
  const int64_t when = int64_t(1700000000) * 1000000000 + 987654321;
  std::string temp;
  ASSERT_EQ(fs.WriteTempFile(dir.path(), "line\r\n", when, "3", false, temp), 0);
  // The three characters after the directory are "/~T".
  EXPECT_EQ(temp.substr(0, dir.path().size() + 3), dir.path() + "/~T");
  EXPECT_EQ(temp.substr(temp.rfind('.')), ".3");
  EXPECT_EQ(fs.LinkNew(temp, P("PU143005.5")), 0);
  EXPECT_EQ(fs.LinkNew(temp, P("PU143005.6")), 0);
  dir.Write("PU143005.7", "theirs");
  EXPECT_EQ(fs.LinkNew(temp, P("PU143005.7")), EEXIST);
  EXPECT_EQ(dir.Read("PU143005.7"), "theirs");
  // Takes away one name only; the content lives on under the two linked ones, which the loop below
  // reads.
  ASSERT_EQ(fs.Remove(temp), 0);
  EXPECT_EQ(fs.LinkNew(temp, P("PU143005.8")), ENOENT);
  for (const char* name : {"PU143005.5", "PU143005.6"}) {
    FileInfo info;
    // Nothing stamped these names themselves: they share the temporary file's inode and so its
    // modification time.
    ASSERT_EQ(fs.Stat(P(name), info), 0);
    EXPECT_EQ(info.mtime_ns, when) << name;
    EXPECT_EQ(dir.Read(name), "line\r\n");
  }
  EXPECT_TRUE(Leftovers().empty());
  // EACCES is an ordinary denial, not a sign that the file system lacks hard links, so it must not
  // lead to a copy per name.
  EXPECT_TRUE(LinksRefused(EXDEV) && LinksRefused(EPERM) && !LinksRefused(EACCES));
}

// The temporary file's name is one the recipient's cleanup ("*.5") takes
// and no reader's pattern matches.
TEST_F(PosixFileSystemTest, TemporaryNamesAreForTheCleanupOnly) {
  // Catch the temporary file while it exists: publish from one thread and
  // look from another.
  std::atomic<bool> done{false};
  // Touched by the main thread alone; the two threads share only the atomic flag, the file system
  // object and the directory.
  std::vector<std::string> seen;
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) fs.PublishNew(P("PU" + std::to_string(i) + ".5"), "x", 0, "5");
    done = true;
  });
  std::vector<std::string> names;
  while (!done) {
    fs.ListDir(dir.path(), names);
    for (auto& n : names) {
      // The names are only collected here and judged after the writer has ended, which keeps the
      // gap between two listings short.
      if (n.rfind("PU", 0) != 0) seen.push_back(n);
    }
  }
  writer.join();
  for (const auto& n : seen) {
    // "~T" and six characters make eight, the dot and "5" make ten.
    EXPECT_EQ(n.size(), 10u) << n;  // 8.3
    EXPECT_EQ(n.substr(0, 2), "~T") << n;
    EXPECT_TRUE(DosWildcardMatch("*.5", n)) << n;
    for (const char* reader : {"PU*.5", "NOD.5", "5LOC.*", "*.6"}) {
      EXPECT_FALSE(DosWildcardMatch(reader, n)) << reader << " " << n;
    }
  }
}

// The recipient's new session cleans up "*.5" while a message to it is on
// its way: the message is either there whole or not delivered (ENOENT).
TEST_F(PosixFileSystemTest, PublishNewWhileTheRecipientCleansUp) {
  std::atomic<bool> done{false};
  std::thread cleaner([&] {
    std::vector<std::string> names;
    while (!done) {
      fs.ListDir(dir.path(), names);
      for (auto& n : names) {
        // Removes temporary names only, never a published message. The result is ignored, as the
        // publisher may have removed the name first.
        if (n.rfind("~T", 0) == 0) fs.Remove(P(n));
      }
    }
  });
  const std::string body(4096, 'm');
  for (int i = 0; i < 300; ++i) {
    std::string path = P("PU" + std::to_string(i) + ".5");
    int err = fs.PublishNew(path, body, 0, "5");
    // ENOENT means that the cleaner took the temporary file before it got its real name; any other
    // error fails the test.
    ASSERT_TRUE(err == 0 || err == ENOENT) << err;
    std::string got;
    if (err == 0) {
      EXPECT_EQ(fs.ReadFile(path, got, 1 << 20), 0);
      EXPECT_EQ(got, body);
    } else {
      EXPECT_EQ(fs.ReadFile(path, got, 1 << 20), ENOENT);
    }
  }
  // Must come before the join, since the cleaner loops until it sees the flag.
  done = true;
  cleaner.join();
}

// Each content is one letter repeated, 256 KiB long, so a mixture of two versions or a short read
// cannot equal either.
TEST_F(PosixFileSystemTest, AReaderNeverSeesAPartialFile) {
  const std::string a(256 << 10, 'a');
  const std::string b(256 << 10, 'b');
  constexpr int kFiles = 200;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another node rewriting its file and publishing new messages.
    PosixFileSystem writer;
    for (int i = 0; i < kFiles; ++i) {
      writer.WriteReplace(P("NODE.DAT"), i % 2 ? a : b, 0644, "5");
      writer.PublishNew(P("PU" + std::to_string(i) + ".5"), a, 0, "5");
    }
    // Ends the child without running destructors or going on with the parent's half of the test.
    _exit(0);
  }
  FileServices files(fs);
  std::set<std::string> checked;
  int status = 0;
  // With WNOHANG the call answers 0 while the child still runs, so the parent keeps reading until
  // the child has ended.
  while (waitpid(child, &status, WNOHANG) == 0) {
    std::string got;
    // A failed read is allowed, since the file may not have been written yet; once it can be read
    // it must be one version whole.
    if (fs.ReadFile(P("NODE.DAT"), got, 1 << 20) == 0) {
      ASSERT_TRUE(got == a || got == b) << "partial file of " << got.size();
    }
    // Each message is read as soon as it shows.
    for (const auto& name : files.FindAllByAge(P("PU*.5"))) {
      // A name seen in an earlier pass is skipped, so each message is read at its first sighting,
      // when a partial one would be likeliest to show.
      if (!checked.insert(name).second) continue;
      ASSERT_EQ(fs.ReadFile(P(name), got, 1 << 20), 0);
      ASSERT_EQ(got.size(), a.size()) << name << " was seen partial";
    }
  }
  EXPECT_EQ(files.FindAllByAge(P("PU*.5")).size(), size_t(kFiles));
}

TEST_F(PosixFileSystemTest, TwoProcessesPublishingOneNameExactlyOneWins) {
  constexpr int kWriters = 6;
  for (int round = 0; round < 20; ++round) {
    std::string path = P("PU" + std::to_string(round) + ".5");
    // The pipe is a starting gate: nothing is ever written to it, and the children wait in read
    // until its last write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < kWriters; ++k) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Without this the child would hold a write end itself, and its own read would never see
        // the end of the file.
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // all start at once
        PosixFileSystem writer;
        int err = writer.PublishNew(path, "from writer " + std::to_string(k), 0, "5");
        // The exit status carries the outcome to the parent: 0 won the name, 1 found it taken, 2
        // met another error, which fails the test.
        _exit(err == 0 ? 0 : err == EEXIST ? 1 : 2);
      }
      kids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);  // end of file wakes every writer
    int winners = 0, winner = -1;
    for (int k = 0; k < kWriters; ++k) {
      int status = 0;
      waitpid(kids[size_t(k)], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 2);
      if (WEXITSTATUS(status) == 0) ++winners, winner = k;
    }
    // One success is not enough: the content must also be the winner's. If child 3 exits with 0,
    // the file must say "from writer 3".
    ASSERT_EQ(winners, 1);
    EXPECT_EQ(dir.Read("PU" + std::to_string(round) + ".5"),
              "from writer " + std::to_string(winner));
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(PosixFileSystemTest, AppendWriteAtWriteInPlaceRename) {
  EXPECT_EQ(fs.Append(P("GABLINE.LOG"), "one\r\n"), 0);
  EXPECT_EQ(fs.Append(P("GABLINE.LOG"), "two\r\n"), 0);
  EXPECT_EQ(dir.Read("GABLINE.LOG"), "one\r\ntwo\r\n");

  // WriteAt does not create a file, unlike Append above and WriteInPlace below.
  EXPECT_EQ(fs.WriteAt(P("MISSING.DAT"), 0, "x"), ENOENT);
  dir.Write("USERS.DAT", "AAAABBBBCCCC");
  // Replaces bytes 4 to 7 only; the length stays twelve and the neighbouring records are
  // untouched.
  EXPECT_EQ(fs.WriteAt(P("USERS.DAT"), 4, "bbbb"), 0);
  EXPECT_EQ(dir.Read("USERS.DAT"), "AAAAbbbbCCCC");
  EXPECT_EQ(fs.WriteAt(P("USERS.DAT"), -1, "x"), EINVAL);

  // 22 bytes, longer than the 7 that replace them, so the rewrite must also cut the tail.
  dir.Write("DOOR.SYS", "a long old drop file\r\n");
  chmod(P("DOOR.SYS").c_str(), 0640);
  struct stat before, after;
  ASSERT_EQ(stat(P("DOOR.SYS").c_str(), &before), 0);
  EXPECT_EQ(fs.WriteInPlace(P("DOOR.SYS"), "short\r\n"), 0);
  ASSERT_EQ(stat(P("DOOR.SYS").c_str(), &after), 0);
  EXPECT_EQ(dir.Read("DOOR.SYS"), "short\r\n");
  // A rename would have brought in another inode; the same number shows that the file itself was
  // rewritten.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(fs.WriteInPlace(P("NEW.SYS"), "new"), 0);
  EXPECT_EQ(dir.Read("NEW.SYS"), "new");

  EXPECT_EQ(fs.Rename(P("NEW.SYS"), P("DOOR.SYS")), 0);
  EXPECT_EQ(dir.Read("DOOR.SYS"), "new");
  // The first rename moved the source away, so a second finds nothing, and the target stays for
  // the Remove below.
  EXPECT_EQ(fs.Rename(P("NEW.SYS"), P("DOOR.SYS")), ENOENT);
  EXPECT_EQ(fs.Remove(P("DOOR.SYS")), 0);
  EXPECT_EQ(fs.Remove(P("DOOR.SYS")), ENOENT);
}

// Another account of the door's group can make a FIFO under a log's name
// before the log exists: an open for writing would wait for a reader for
// ever, so it is refused at once as no plain file.
TEST_F(PosixFileSystemTest, AppendRefusesAFifoWithoutWaiting) {
  ASSERT_EQ(::mkfifo(P("GABLINE.LOG").c_str(), 0660), 0);
  EXPECT_EQ(fs.Append(P("GABLINE.LOG"), "line\n"), ENXIO);  // nobody reads it
  // Opened without blocking, as a plain open for reading would itself wait for a writer. With a
  // reader there, an open for writing can succeed, so the refusal must come from the file's kind.
  int reader = ::open(P("GABLINE.LOG").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(fs.Append(P("GABLINE.LOG"), "line\n"), kErrNotRegularFile);  // somebody does
  char buf[16];
  EXPECT_LE(::read(reader, buf, sizeof buf), 0);  // and got nothing
  ::close(reader);
}

TEST_F(PosixFileSystemTest, ScanDirLooksUpOnlyTheChosenNames) {
  dir.Write("PU1.5", "x");
  dir.Write("X.15", "x");
  ASSERT_EQ(mkdir(P("SUB.5").c_str(), 0755), 0);
  // The name passes the filter but leads nowhere, so looking it up finds no file to report.
  ASSERT_EQ(symlink("NOWHERE", P("DEAD.5").c_str()), 0);
  std::vector<std::string> asked;
  std::vector<DirEntry> out;
  EXPECT_EQ(fs.ScanDir(
                dir.path(),
                [&](std::string_view n) {
                  // Records each question, to show which names the filter was asked about,
                  // including X.15, which it turns down.
                  asked.emplace_back(n);
                  return DosWildcardMatch("*.5", n);
                },
                out),
            0);
  EXPECT_EQ(asked.size(), 4u);  // every name once, "." and ".." never
  ASSERT_EQ(out.size(), 2u);    // the dangling link is left out
  // The scan promises no order, so the entries are sorted before they are checked by position.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(out[0].name, "PU1.5");
  EXPECT_TRUE(out[0].is_file);
  EXPECT_EQ(out[1].name, "SUB.5");
  EXPECT_TRUE(out[1].is_dir);
  EXPECT_EQ(fs.ScanDir(
                P("NODIR"), [](std::string_view) { return true; }, out),
            ENOENT);
}

}  // namespace
}  // namespace gabline
