/*
 * Checks TStringList through its public calls: name=value lookup, sorted insertion and duplicate
 * handling, index errors with attached objects, splitting and joining text, delimited and quoted
 * text, change events, assignment and sorting, and loading and saving files and streams. ListLines
 * copies a list into a std::vector so each test can compare the whole list at once. The
 * StringListFiles fixture makes a fresh temporary folder for each test and removes it afterward,
 * so a file written by one case never reaches another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"

namespace {

namespace fs = std::filesystem;

// Reads by index from 0 to Count()-1, so the vector keeps list order; an empty list gives an empty
// vector.
std::vector<std::string> ListLines(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

using Texts = std::vector<std::string>;

TEST(StringList, NamesAndValuesSplitAtTheFirstEquals) {
  TStringList list;
  // Only the first '=' splits a line, so "x=y=z" has name "x" and value "y=z".
  list.SetText("x=y=z\r\n=v\r\nplain\r\nKey = spaced\r\nempty=\r\n");

  struct Case {
    int index;
    const char* name;
    const char* value;
  };
  // Spaces around '=' belong to the name and the value: "Key = spaced" gives "Key " and " spaced".
  // A line with no '=' gives an empty name and an empty value.
  const Case cases[] = {
      {0, "x", "y=z"}, {1, "", "v"}, {2, "", ""}, {3, "Key ", " spaced"}, {4, "empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(list.Names(c.index), c.name);
    EXPECT_EQ(list.ValueFromIndex(c.index), c.value);
  }

  EXPECT_EQ(list.Values("X"), "y=z") << "names match regardless of case";
  EXPECT_EQ(list.IndexOfName("plain"), -1) << "a line without '=' has no name";
  EXPECT_EQ(list.IndexOfName(""), 1);
  EXPECT_EQ(list.IndexOfName("empty"), 4);
  EXPECT_EQ(list.Values("missing"), "");
}

TEST(StringList, SetValueReplacesAppendsAndDeletes) {
  TStringList list;
  list.SetText("a=1\r\nb=2\r\n");
  // "B" matches the stored "b" regardless of case, but the line is rewritten with the new spelling
  // "B", and the '=' inside the value is kept.
  list.SetValue("B", "two=2");
  list.SetValue("c", "3");
  EXPECT_EQ(ListLines(list), (Texts{"a=1", "B=two=2", "c=3"}));
  list.SetValue("a", "");
  EXPECT_EQ(ListLines(list), (Texts{"B=two=2", "c=3"}));
  list.SetValue("nothing", "");
  EXPECT_EQ(list.Count(), 2);

  // A sorted list keeps its order (it refuses a plain replacement of a line).
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("b=1");
  sorted.Add("m=1");
  sorted.SetValue("b", "z");
  // A new name goes to its sorted place rather than the end, so "a=1" ends up before "b=z".
  sorted.SetValue("a", "1");
  EXPECT_EQ(ListLines(sorted), (Texts{"a=1", "b=z", "m=1"}));
  EXPECT_THROW(sorted.SetStrings(0, "x"), EListError);
}

TEST(StringList, SortedListsFindAndTreatDuplicates) {
  TStringList list;
  list.SetText("pear\r\napple\r\nFig\r\n");
  // Turning sorting on reorders the existing lines at once and ignores case, so "Fig" falls
  // between "apple" and "pear".
  list.SetSorted(true);
  EXPECT_EQ(ListLines(list), (Texts{"apple", "Fig", "pear"}));

  int index = -1;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  // On a miss, Find still writes the insertion index: "banana" sorts after "apple", so the index
  // is 1.
  EXPECT_FALSE(list.Find("banana", index));
  EXPECT_EQ(index, 1) << "where it would go";
  EXPECT_EQ(list.IndexOf("PEAR"), 2);

  EXPECT_EQ(list.Add("APPLE"), 0) << "dupIgnore is the default and answers the present line";
  EXPECT_EQ(list.Count(), 3);

  // With dupError, Add throws this fixed message instead of returning the index of the existing
  // line.
  list.SetDuplicates(TDuplicates::dupError);
  try {
    list.Add("apple");
    FAIL() << "a duplicate must be refused";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, "String list does not allow duplicates");
  }

  list.SetDuplicates(TDuplicates::dupAccept);
  // With dupAccept, the second spelling is kept and placed after the "apple" it compares equal to.
  list.Add("APPLE");
  EXPECT_EQ(ListLines(list), (Texts{"apple", "APPLE", "Fig", "pear"}));

  // Insert, Exchange and Move choose positions directly, so a sorted list refuses them.
  EXPECT_THROW(list.Insert(0, "zz"), EListError);
  EXPECT_THROW(list.Exchange(0, 1), EListError);
  EXPECT_THROW(list.Move(0, 3), EListError);
  EXPECT_EQ(list.Count(), 4) << "refused operations change nothing";

  // Case-sensitive sorting orders by bytes, so "APPLE" and "Fig" move ahead of the lowercase
  // lines, and "fig" no longer matches "Fig".
  list.SetCaseSensitive(true);
  EXPECT_EQ(ListLines(list), (Texts{"APPLE", "Fig", "apple", "pear"}));
  EXPECT_EQ(list.IndexOf("fig"), -1);
}

TEST(StringList, IndexErrorsAndObjects) {
  TStringList list;
  list.Add("a");
  TStringList payload;
  // AddObject keeps the pointer beside its line. Here the payload outlives the list, and
  // IndexOfObject finds that same pointer at index 1.
  list.AddObject("b", &payload);
  EXPECT_EQ(list.Objects(1), &payload);
  EXPECT_EQ(list.IndexOfObject(&payload), 1);

  list.Move(1, 0);
  EXPECT_EQ(ListLines(list), (Texts{"b", "a"}));
  EXPECT_EQ(list.Objects(0), &payload) << "the object moves with its line";
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(1), &payload);

  // -1 and Count() (2) are both out of range. The message embeds the bad index, for example "List
  // index out of bounds (2)".
  for (int bad : {-1, 2}) {
    SCOPED_TRACE(bad);
    try {
      (void)list.Strings(bad);
      FAIL();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(bad) + ")");
    }
    EXPECT_THROW(list.Delete(bad), EListError);
    EXPECT_THROW(list.SetObject(bad, nullptr), EListError);
  }
  // Insert accepts an index equal to Count() (2, which appends) but not Count()+1 (3).
  EXPECT_THROW(list.Insert(3, "x"), EListError);
  list.Insert(2, "end");
  EXPECT_EQ(list[2], "end");
  // A range that runs past the end deletes nothing.
  EXPECT_THROW(list.DeleteRange(1, 3), EListError);
  EXPECT_THROW(list.DeleteRange(3, 1), EListError);
  EXPECT_EQ(list.Count(), 3);
  // The arguments are a start and a count: (0, 2) removes the first two of three lines, leaving
  // "end". (1, 3) runs past the end and (3, 1) starts past it.
  list.DeleteRange(0, 2);
  EXPECT_EQ(ListLines(list), (Texts{"end"}));
}

TEST(StringList, TextSplitsEveryLineBreakAndWritesCrLf) {
  struct Case {
    const char* name;
    std::string text;
    Texts lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one break", "\r\n", {""}},
      {"no final break", "a\r\nb", {"a", "b"}},
      {"mixed", "a\nb\rc\r\nd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"blank lines kept", "a\r\n\r\n\nb\n", {"a", "", "", "b"}},
      {"embedded NUL", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList list;
    // Each of CR, LF and CRLF ends a line. "\n\r" counts as two breaks, which gives the empty line
    // between "d" and "e". A final break adds no empty line, and an embedded NUL stays inside its
    // line.
    list.SetText(c.text);
    EXPECT_EQ(ListLines(list), c.lines);
  }
  TStringList list;
  list.SetText("a\nb");
  // Text writes CRLF after every line, including the last, whatever breaks were read.
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

TEST(StringList, DelimitedAndCommaText) {
  struct Case {
    const char* text;
    Texts lines;
  };
  const Case reads[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b,c", {"a", "b", "c"}},
      {"\"a b\",\"say \"\"hi\"\"\"", {"a b", "say \"hi\""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"  ", {}},
      {"\"\"", {""}},
      {"中文,x", {"中文", "x"}},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.text);
    TStringList list;
    // Unquoted items split at commas and also at spaces, so "a b,c" gives three lines. Quoted
    // items keep their spaces and use a doubled quote for a literal one. Blank text gives no
    // lines, while a quoted empty item gives one empty line.
    list.SetCommaText(c.text);
    EXPECT_EQ(ListLines(list), c.lines);
    // What is written reads back to the same lines.
    TStringList again;
    again.SetCommaText(list.CommaText());
    EXPECT_EQ(ListLines(again), c.lines);
  }

  TStringList list;
  list.SetText("a b\r\nc\r\nq\"d\r\n");
  // Only items that need it are quoted: "a b" has a space, and "q\"d" has a quote, which is
  // doubled. The plain "c" stays bare.
  EXPECT_EQ(list.CommaText(), "\"a b\",c,\"q\"\"d\"");
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  // With ' as the quote character, the double quote in q"d is ordinary text and is left unquoted,
  // while "a b" is wrapped in the new quote character.
  EXPECT_EQ(list.DelimitedText(), "'a b';c;q\"d");
  list.SetDelimitedText("x;'y;z'");
  EXPECT_EQ(ListLines(list), (Texts{"x", "y;z"}));
  EXPECT_EQ(list.Delimiter(), ';') << "CommaText does not change the list's own delimiter";
}

TEST(StringList, ChangeEventsFireOncePerOuterUpdate) {
  TStringList list;
  std::vector<std::string> log;
  // OnChanging fires before each modification and OnChange after it, both with the list as the
  // sender.
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log.push_back("changing");
  };
  list.OnChange = [&](TObject*) { log.push_back("change"); };

  list.Add("a");
  EXPECT_EQ(log, (Texts{"changing", "change"}));
  log.clear();

  // Updates nest by count. OnChanging fires once for both edits inside the block, and OnChange
  // waits for the outer EndUpdate that brings the count back to zero.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("b");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(log, (Texts{"changing"}));
  list.EndUpdate();
  EXPECT_EQ(log, (Texts{"changing", "change"}));
  log.clear();

  // SetText replaces all lines as a single change.
  list.SetText("x\ny\nz");
  EXPECT_EQ(log, (Texts{"changing", "change"}));
  log.clear();
  list.DeleteRange(0, 2);
  EXPECT_EQ(log, (Texts{"changing", "change"})) << "a range goes as one change";
  log.clear();
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_TRUE(log.empty());
}

TEST(StringList, AssignAddStringsAndCustomSort) {
  TStringList source;
  source.SetText("b\nA\nc");
  TStringList copy;
  copy.Add("old");
  // Assign drops the existing "old" line and copies the source's lines in order.
  copy.Assign(&source);
  EXPECT_EQ(ListLines(copy), (Texts{"b", "A", "c"}));

  // Adding a list to itself appends one copy of its original three lines rather than running on
  // without end.
  copy.AddStrings(&copy);
  EXPECT_EQ(ListLines(copy), (Texts{"b", "A", "c", "b", "A", "c"}));

  // The comparator gets the list and two indexes and returns a three-way result. A negative result
  // puts index a first, so b.compare(a) sorts in descending order.
  copy.CustomSort([](TStringList* list, int a, int b) {
    // Descending by raw bytes.
    return list->Strings(b).compare(list->Strings(a));
  });
  EXPECT_EQ(ListLines(copy), (Texts{"c", "c", "b", "b", "A", "A"}));

  // Sort ignores case, so "A" comes before "b" even though 'A' < 'b' also holds bytewise.
  copy.Sort();
  EXPECT_EQ(ListLines(copy), (Texts{"A", "A", "b", "b", "c", "c"}));
}

class StringListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "strings-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps teardown from throwing if removal fails.
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // Binary mode writes CR, LF and NUL unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(StringListFiles, LoadDetectsByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    Texts lines;
  };
  const Case cases[] = {
      {"plain", "a=1\r\n中\n", {"a=1", "中"}},
      {"utf-8 mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", {"[s]", "k=v"}},
      {"utf-16 le", std::string("\xFF\xFE" "a\0=\0\x2D\x4E\r\0\n\0b\0", 14), {"a=中", "b"}},
      {"utf-16 be", std::string("\xFE\xFF\0a\0\n\xD8\x3D\xDE\x00", 10), {"a", "\xF0\x9F\x98\x80"}},
      {"utf-16 odd tail and lone surrogate", std::string("\xFF\xFE\x00\xD8x\0z", 7), {"\xEF\xBF\xBDx"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList list;
    // Every case rewrites the same "in.txt". The case names give the input: a UTF-8 mark, a
    // little- or big-endian UTF-16 mark, or no mark. The lines come back as UTF-8 either way.
    list.LoadFromFile(Write("in.txt", c.bytes));
    EXPECT_EQ(ListLines(list), c.lines);
  }
}

TEST_F(StringListFiles, SaveWritesUtf8WithoutMarkAndMissingFilesRaise) {
  TStringList list;
  list.SetText("\xEF\xBB\xBFno\nmark");  // a mark inside the text is just text
  list.Delete(0);
  list.Add("中文");
  std::string path = dir_ + "/out.txt";
  list.SaveToFile(path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, "mark\r\n中文\r\n");

  std::string missing = dir_ + "/missing.txt";
  try {
    list.LoadFromFile(missing);
    FAIL();
  } catch (const EFOpenError& e) {
    // Only the message prefix is checked; the reason text that follows comes from the system.
    EXPECT_EQ(e.Message.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message;
  }
  EXPECT_EQ(list.Count(), 2) << "a failed load keeps the lines";
  // A missing parent folder makes the save fail with EFCreateError.
  EXPECT_THROW(list.SaveToFile(dir_ + "/none/out.txt"), EFCreateError);
}

TEST(StringList, LoadFromStreamReadsTheRestFromThePosition) {
  TStringStream stream("HEADER|line1\r\nline2");
  // Position 7 is just past "HEADER|", so only the rest of the stream is split into lines.
  stream.SetPosition(7);
  TStringList list;
  list.LoadFromStream(&stream);
  EXPECT_EQ(ListLines(list), (Texts{"line1", "line2"}));
}

}  // namespace
