/*
 * Tests the trash, the naming of trash entries, renaming without replacing, reading file lists
 * from clipboard text and pasting, all inside a throwaway home tree from TShellTestTree. The trash
 * sits below that home, with each entry's data in files/ and a matching .trashinfo record in
 * info/. That record holds the original path percent-encoded and a deletion date. The tests check
 * that nothing already present is replaced: trash entries get a ".N" suffix and pasted copies get
 * " (N)" instead. TrashEntryName is also checked on its own, with a small name limit.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ShellTestTree.h"
#include "platform/core/SysUtils.h"
#include "platform/shell/FileOperations.h"

namespace {

class FileOperations : public ::testing::Test {
 protected:
  // The trash MoveToTrash is expected to fill for this tree's home; files/ and info/ below it are
  // read directly.
  std::string Trash() const { return tree.Home + "/.local/share/Trash"; }
  TShellTestTree tree;
};

}  // namespace

TEST_F(FileOperations, MovingToTheTrashKeepsEveryEntryAndWhereItCameFrom) {
  const std::string first = tree.Documents + "/report 1.txt";
  TShellTestTree::Write(first, "one");
  ASSERT_TRUE(MoveToTrash(first));
  EXPECT_FALSE(TShellTestTree::Exists(first));
  EXPECT_EQ(TShellTestTree::Read(Trash() + "/files/report 1.txt"), "one");
  const std::string info = TShellTestTree::Read(Trash() + "/info/report 1.txt.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // The space in "report 1.txt" must be written as %20 in the recorded path.
  EXPECT_NE(info.find("Path=" + tree.Documents + "/report%201.txt\n"), std::string::npos) << info;
  // Only the first digit of the date is checked, so the test does not depend on the clock.
  EXPECT_NE(info.find("\nDeletionDate=2"), std::string::npos) << info;

  // A second entry of the same name does not replace the first.
  TShellTestTree::Write(first, "two");
  ASSERT_TRUE(MoveToTrash(first));
  EXPECT_EQ(TShellTestTree::Read(Trash() + "/files/report 1.txt"), "one");
  // The clash is resolved by appending ".2" after the whole name, extension included, and the info
  // file follows the entry's new name.
  EXPECT_EQ(TShellTestTree::Read(Trash() + "/files/report 1.txt.2"), "two");
  EXPECT_TRUE(TShellTestTree::Exists(Trash() + "/info/report 1.txt.2.trashinfo"));

  // Folders go whole.
  TShellTestTree::MakeFolder(tree.Documents + "/old/deep");
  ASSERT_TRUE(MoveToTrash(tree.Documents + "/old"));
  EXPECT_TRUE(TShellTestTree::Exists(Trash() + "/files/old/deep"));
}

// A name as long as the file system allows leaves no room for the info file's ".trashinfo": the
// entry gets a shorter name of whole characters (its extension kept), unique in the trash, and
// the info file still records the whole original path.
TEST_F(FileOperations, LongNamesGoToTheTrashUnderShorterEntryNames) {
  std::string chinese;
  // Each of these characters takes three bytes in UTF-8, so 83 of them make 249 bytes, and 254
  // with ".mpeg".
  for (int i = 0; i < 83; ++i) chinese += "视";  // 249 bytes
  struct Case {
    const char* what;
    std::string name;
    std::string encodedTail;  // how the name ends in the info file's Path
  };
  const Case cases[] = {
      {"latin", std::string(251, 'a') + ".mp4", std::string(20, 'a') + ".mp4"},
      {"chinese", chinese + ".mpeg", "%E8%A7%86.mpeg"},
      {"no extension", std::string(255, 'b'), std::string(20, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.name.size(), 254u);
    std::vector<std::string> entries;
    // Trashing the same name twice forces the second entry to differ from the first and still fit
    // the limit.
    for (const char* content : {"first", "second"}) {  // the same name twice: two entries
      const std::string path = tree.Documents + "/" + c.name;
      TShellTestTree::Write(path, content);
      std::string error;
      ASSERT_TRUE(MoveToTrash(path, &error)) << error;
      EXPECT_FALSE(TShellTestTree::Exists(path));
    }
    for (const auto& entry : std::filesystem::directory_iterator(Trash() + "/info")) {
      const std::string info = entry.path().filename().string();
      const std::string name = info.substr(0, info.size() - std::string(".trashinfo").size());
      // The trash keeps earlier cases' entries, so only info files whose first three bytes match
      // this case are examined.
      if (name.compare(0, 3, c.name.substr(0, 3)) != 0) continue;
      EXPECT_LE(info.size(), 255u);
      // A UTF-16 round trip that gives back the same bytes is taken as proof that no character was
      // cut in half.
      EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(name)), name) << "whole characters";
      // 13 is the length of "[Trash Info]\n", so the Path line must come right after the header.
      EXPECT_EQ(TShellTestTree::Read(entry.path().string()).find("Path=" + tree.Documents + "/"), 13u);
      EXPECT_NE(TShellTestTree::Read(entry.path().string()).find(c.encodedTail + "\n"), std::string::npos);
      entries.push_back(TShellTestTree::Read(Trash() + "/files/" + name));
    }
    // Directory order is not fixed, so contents are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"first", "second"}));
  }
}

TEST(TrashEntryNames, FitTheInfoFileWithinTheNameLimit) {
  struct Case {
    std::string name;
    int attempt;
    std::string entry;
  };
  // A limit of 30 bytes leaves 20 for the entry (".trashinfo" takes 10).
  const Case cases[] = {
      {"clip.mp4", 1, "clip.mp4"},
      {"clip.mp4", 3, "clip.mp4.3"},
      {"abcdefghijklmnopqrstuvwxyz.mp4", 1, "abcdefghijklmnop.mp4"},
      {"abcdefghijklmnopqrstuvwxyz.mp4", 2, "abcdefghijklmn.mp4.2"},
      {"abcdefghijklmnopqrstuvwxyz", 1, "abcdefghijklmnopqrst"},
      {"视频视频视频视频视频.mp4", 1, "视频视频视.mp4"},  // 16 bytes of room: five whole characters
      {"a.verylongextensionthatdoesnotfit", 1, "a.verylongextensiont"},
  };
  // With a limit of 30, "abcdefghijklmnopqrstuvwxyz.mp4" keeps ".mp4" (4) and 16 letters to make
  // 20. Attempt 2 spends two more bytes on ".2", leaving 14 letters. Five 3-byte characters (15
  // bytes) fit the 16 bytes left beside ".mp4". An extension that cannot fit is cut along with the
  // rest at 20 bytes.
  for (const Case& c : cases) EXPECT_EQ(TrashEntryName(c.name, c.attempt, 30), c.entry) << c.name << " " << c.attempt;
}

TEST_F(FileOperations, WhatCannotGoToTheTrashStaysWhereItIs) {
  std::string error;
  EXPECT_FALSE(MoveToTrash(tree.Documents + "/missing", &error));
  EXPECT_FALSE(error.empty());
  // Relative paths and the root are refused.
  EXPECT_FALSE(MoveToTrash("relative.txt"));
  EXPECT_FALSE(MoveToTrash("/"));

  // A file whose folder may not be written cannot leave it; no info file is left behind.
  const std::string sealed = tree.Documents + "/sealed";
  TShellTestTree::MakeFolder(sealed);
  TShellTestTree::Write(sealed + "/keep.txt", "k");
  ::chmod(sealed.c_str(), 0555);
  // The check is skipped when running as root, where the read-only folder would still be written.
  if (::geteuid() != 0) {  // the superuser writes anyway
    EXPECT_FALSE(MoveToTrash(sealed + "/keep.txt"));
    EXPECT_EQ(TShellTestTree::Read(sealed + "/keep.txt"), "k");
    // A failed move must leave no record in info/.
    EXPECT_FALSE(TShellTestTree::Exists(Trash() + "/info/keep.txt.trashinfo"));
  }
}

// RenameNoReplace answers an errno value: 0 on success, EEXIST when the target exists, ENOENT when
// the source is gone (a was already renamed to c).
TEST_F(FileOperations, RenameNoReplaceRefusesTakenNames) {
  const std::string a = tree.Documents + "/a", b = tree.Documents + "/b";
  TShellTestTree::Write(a, "A");
  TShellTestTree::Write(b, "B");
  EXPECT_EQ(RenameNoReplace(a, b), EEXIST);
  EXPECT_EQ(TShellTestTree::Read(b), "B");
  EXPECT_EQ(RenameNoReplace(a, tree.Documents + "/c"), 0);
  EXPECT_EQ(RenameNoReplace(a, tree.Documents + "/d"), ENOENT);
}

TEST_F(FileOperations, ClipboardFileLists) {
  const std::string file = tree.Documents + "/a b%.txt";
  TShellTestTree::Write(file, "x");
  struct Case {
    std::string text;
    bool ok;
    bool cut;
  };
  // Accepted forms: file URIs with percent escapes, an optional first line "copy" or "cut", CRLF
  // endings, a "localhost" host, plain absolute paths and '#' comment lines. Text that is not a
  // path, a file that does not exist, a broken escape and empty text are all refused.
  const Case cases[] = {
      {"file://" + tree.Documents + "/a%20b%25.txt", true, false},
      {"copy\nfile://" + tree.Documents + "/a%20b%25.txt\n", true, false},
      {"cut\r\nfile://localhost" + tree.Documents + "/a%20b%25.txt\r\n", true, true},
      {file + "\n# a comment\n", true, false},
      {"just some text", false, false},
      {"file://" + tree.Documents + "/missing.txt", false, false},
      {"file://" + tree.Documents + "/a%2", false, false},  // a broken escape
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> files;
    // cut starts true so the copy cases prove the parser sets it to false.
    bool cut = true;
    EXPECT_EQ(ParseClipboardFileList(c.text, files, cut), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(files, std::vector<std::string>{file});
    EXPECT_EQ(cut, c.cut);
  }
}

TEST_F(FileOperations, PastingCopiesAndMovesWithoutReplacing) {
  const std::string from = tree.Documents, to = tree.Desktop;
  TShellTestTree::Write(from + "/clip.mp4", "new");
  TShellTestTree::Write(to + "/clip.mp4", "old");
  TShellTestTree::MakeFolder(from + "/album/disc");
  TShellTestTree::Write(from + "/album/disc/t.mp3", "t");

  ASSERT_TRUE(PasteFiles({from + "/clip.mp4", from + "/album"}, to, false));
  EXPECT_EQ(TShellTestTree::Read(to + "/clip.mp4"), "old");
  // The name already taken gets " (2)" before its extension instead of being replaced.
  EXPECT_EQ(TShellTestTree::Read(to + "/clip (2).mp4"), "new");
  EXPECT_EQ(TShellTestTree::Read(to + "/album/disc/t.mp3"), "t");
  EXPECT_TRUE(TShellTestTree::Exists(from + "/clip.mp4"));

  // A folder is never pasted into itself.
  std::string error;
  // Pasting a folder into its own descendant fails and fills the error.
  EXPECT_FALSE(PasteFiles({from + "/album"}, from + "/album/disc", false, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(TShellTestTree::Exists(from + "/album/disc/album"));

  // Cut: moved, again next to what is there.
  ASSERT_TRUE(PasteFiles({from + "/clip.mp4"}, to, true));
  EXPECT_FALSE(TShellTestTree::Exists(from + "/clip.mp4"));
  // " (2)" is already taken by the earlier copy, so the moved file becomes " (3)", and its source
  // is gone.
  EXPECT_EQ(TShellTestTree::Read(to + "/clip (3).mp4"), "new");
}
