// The drop-file reader on files laid out as bulletin boards write them, and on
// the broken files a door meets: missing, empty, cut short, binary, overlong.
#include "shell/drop_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

const std::string kFixtures = VESK_DROP_FIXTURES;

struct GoodFile {
  const char* path;
  DropFileKind kind;
  const char* handle;
  long seconds_left;
  int node;
  bool ascii;
  int comm_type;
  int comm_handle;
};

class GoodDropFile : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodDropFile, GivesTheFieldsTheMagazineUses) {
  const GoodFile& want = GetParam();
  DropFile drop;
  std::string error;
  ASSERT_TRUE(ReadDropFile(kFixtures + want.path, drop, error)) << error;
  EXPECT_EQ(drop.kind, want.kind);
  EXPECT_EQ(drop.handle, want.handle);
  EXPECT_EQ(drop.seconds_left, want.seconds_left);
  EXPECT_EQ(drop.node, want.node);
  EXPECT_EQ(drop.ascii, want.ascii);
  EXPECT_EQ(drop.comm_type, want.comm_type);
  EXPECT_EQ(drop.comm_handle, want.comm_handle);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, GoodDropFile,
    ::testing::Values(
        // DOOR32.SYS of a telnet node: socket 7, handle on line 7, ANSI, node 3.
        GoodFile{"/mystic/door32.sys", DropFileKind::Door32, "nightowl", 47 * 60, 3, false, 2, 7},
        // The 52-line DOOR.SYS: the alias of line 36, seconds left of line 18.
        GoodFile{"/synchronet/DOOR.SYS", DropFileKind::DoorSys, "ml_ansi", 2723, 2, false, 0, -1},
        // The 31-line DOOR.SYS has no alias: the caller's name; NG is no graphics.
        GoodFile{"/wildcat/door.sys", DropFileKind::DoorSys, "Bob Ferris", 1200, 1, true, 0, -1},
        // DORINFO1.DEF: first and last name joined, graphics 1 is ANSI, node 1.
        GoodFile{"/rbbs/DORINFO1.DEF", DropFileKind::DorInfo, "Lena Voss", 25 * 60, 1, false, 0, -1},
        // dorinfo3.def in lower case with LF lines and no FOSSIL line: node 3.
        GoodFile{"/rbbs/dorinfo3.def", DropFileKind::DorInfo, "Per Ostby", 15 * 60, 3, true, 0, -1},
        // A DOOR32.SYS under another name is told by its content; no handle on
        // line 7 gives the real name; blanks around numbers are fine.
        GoodFile{"/unnamed/node4.drop", DropFileKind::Door32, "Tom Reyes", 12 * 60, 4, true, 0, -1}));

TEST(DropFile, NeverKeepsThePassword) {
  DropFile drop;
  std::string error;
  ASSERT_TRUE(ReadDropFile(kFixtures + "/synchronet/DOOR.SYS", drop, error)) << error;
  EXPECT_EQ(drop.handle.find("hunter2"), std::string::npos);
}

std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
  std::string text;
  for (const char* line : lines) text += std::string(line) + end;
  return text;
}

const std::string kDoor32 = Lines({"2", "5", "0", "BBS", "1", "Real Name", "handle", "10", "30", "1", "1"});

struct BadFile {
  const char* name;
  std::string bytes;
  const char* says;  // a part of the error text
};

class BadDropFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadDropFile, IsRefusedWithAReason) {
  const BadFile& bad = GetParam();
  DropFile drop;
  std::string error;
  EXPECT_FALSE(ParseDropFile(bad.name, bad.bytes, drop, error));
  EXPECT_NE(error.find(bad.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Broken, BadDropFile,
    ::testing::Values(
        BadFile{"door32.sys", "", "empty"}, BadFile{"door32.sys", "\r\n\x1a", "cut short"},
        BadFile{"door32.sys", Lines({"2", "5", "0", "BBS", "1", "Name", "handle"}), "DOOR32.SYS cut short: 7 lines"},
        BadFile{"DOOR.SYS", Lines({"COM1:", "2400", "8", "1"}), "DOOR.SYS cut short: 4 lines"},
        BadFile{"dorinfo1.def", Lines({"BBS", "A", "B", "COM0"}), "DORINFO.DEF cut short"},
        BadFile{"door32.sys",
                std::string("\x7f"
                            "ELF\x02\x01\x01\x00\x00\x00",
                            10),
                "not a text file"},
        BadFile{"door32.sys", "2\r\n" + std::string(3 * 1024 * 1024, 'x') + "\r\n", "too large"},
        BadFile{"door32.sys", "2\r\n" + std::string(5000, 'x') + "\r\n", "line 2 is too long"},
        BadFile{"door32.sys", Lines({"7", "5", "0", "BBS", "1", "N", "h", "10", "30", "1", "1"}), "comm type 7"},
        BadFile{"door32.sys", Lines({"2", "sock", "0", "BBS", "1", "N", "h", "10", "30", "1", "1"}), "line 2"},
        BadFile{"door32.sys", Lines({"2", "-3", "0", "BBS", "1", "N", "h", "10", "30", "1", "1"}), "not a descriptor"},
        BadFile{"door32.sys", Lines({"2", "5", "0", "BBS", "1", "N", "h", "10", "lots", "1", "1"}),
                "line 9: time left"},
        BadFile{"notes.txt", "hello\nworld\n", "not a drop file"}));

TEST(DropFile, CrLfAndLfGiveTheSameFields) {
  DropFile crlf, lf;
  std::string error;
  ASSERT_TRUE(ParseDropFile("DOOR32.SYS", kDoor32, crlf, error)) << error;
  std::string unix_lines = kDoor32;
  for (std::size_t at; (at = unix_lines.find('\r')) != std::string::npos;) unix_lines.erase(at, 1);
  ASSERT_TRUE(ParseDropFile("Door32.Sys", unix_lines, lf, error)) << error;
  EXPECT_EQ(crlf.handle, "handle");
  EXPECT_EQ(lf.handle, crlf.handle);
  EXPECT_EQ(lf.seconds_left, crlf.seconds_left);
  EXPECT_EQ(lf.comm_handle, 5);
}

TEST(DropFile, HandleKeepsOnlyWhatTheScreenMayShow) {
  const std::string hostile = Lines(
      {"0", "0", "0", "BBS", "1", "Real Name",
       "  \x1b[2J\x1b]0;owned\x07 zero   cool\xB1  and a very long tail beyond thirty bytes", "10", "30", "1", "1"});
  DropFile drop;
  std::string error;
  // An escape byte is a control byte: such a file is no text a board writes.
  EXPECT_FALSE(ParseDropFile("door32.sys", hostile, drop, error));
  const std::string printable =
      Lines({"0", "0", "0", "BBS", "1", "Real Name", "  zero   cool\xB1  and a very long tail beyond thirty bytes",
             "10", "30", "1", "1"});
  ASSERT_TRUE(ParseDropFile("door32.sys", printable, drop, error)) << error;
  EXPECT_EQ(drop.handle, "zero cool\xB1 and a very long tai");
  EXPECT_LE(drop.handle.size(), 30u);
}

TEST(DropFile, HugeTimeLeftIsKeptWithinAYear) {
  const std::string text = Lines({"0", "0", "0", "BBS", "1", "N", "h", "10", "999999999999", "1", "1"});
  DropFile drop;
  std::string error;
  ASSERT_TRUE(ParseDropFile("door32.sys", text, drop, error)) << error;
  EXPECT_EQ(drop.seconds_left, 24L * 60 * 60 * 366);
}

TEST(DropFile, MissingFileAndFolderAreRefused) {
  DropFile drop;
  std::string error;
  EXPECT_FALSE(ReadDropFile(kFixtures + "/nowhere/door32.sys", drop, error));
  EXPECT_EQ(error, "no such file or directory");
  EXPECT_FALSE(ReadDropFile(kFixtures + "/mystic", drop, error));
  EXPECT_EQ(error, "not a regular file");
}

}  // namespace
