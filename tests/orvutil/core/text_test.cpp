// List and text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvutil.h"

namespace {

struct ListCase {
  const char *list;
  const char *item;
  const char *rest;
};

// The item ends at the first blank. The blanks after it, one comma and the blanks after that go
// too, so "one , , two" keeps ", two". Quotes mean nothing here, and a quoted name with a blank is
// split.
TEST(GetAndRemoveFirst, TakesARunOfNonBlanksAndOneCommaAfterBlanks) {
  const ListCase cases[] = {
      {"a.bmp , b.bmp", "a.bmp", "b.bmp"},
      {"a.bmp,b.bmp", "a.bmp,b.bmp", ""},  // a comma separates only after blanks
      {"a.bmp ,b.bmp", "a.bmp", "b.bmp"},
      {"  one two three", "one", "two three"},
      {"one , , two", "one", ", two"},  // at most one comma is consumed
      {"one\t,\x80" "two", "one", "two"},
      {"\"my file\" rest", "\"my", "file\" rest"},
      {"a  ", "a", ""},
      {"last", "last", ""},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const auto &c : cases) {
    char list[256];
    char item[256] = "garbage";
    // The list is shortened in place, so it has to be a writable copy.
    std::strcpy(list, c.list);
    GetAndRemoveFirst(item, list);
    EXPECT_STREQ(item, c.item) << c.list;
    EXPECT_STREQ(list, c.rest) << c.list;
  }
}

// The text between the quotes is trimmed, and a comma directly after the closing quote is
// consumed, so "a",b leaves b. With no closing quote the whole list becomes the item, opening
// quote included. Unquoted items follow the rules of GetAndRemoveFirst, but the rest also loses
// its trailing blanks.
TEST(GetAndRemoveFirstQuoted, AQuotedItemRunsToItsClosingQuote) {
  const ListCase cases[] = {
      {"\"my file.avi\" , b.avi", "my file.avi", "b.avi"},
      {"  \"my file.avi\"", "my file.avi", ""},
      {"\" padded \" next  ", "padded", "next"},
      {"\"a\"b c", "a", "b c"},
      {"\"a\",b", "a", "b"},
      {"\"\" x", "", "x"},
      {"\"unclosed  name  ", "\"unclosed  name", ""},
      {"plain rest  ", "plain", "rest"},
      {"a.bmp , b.bmp", "a.bmp", "b.bmp"},
      {"a.bmp,b.bmp", "a.bmp,b.bmp", ""},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const auto &c : cases) {
    char list[256];
    char item[256] = "garbage";
    std::strcpy(list, c.list);
    GetAndRemoveFirstQuoted(item, list);
    EXPECT_STREQ(item, c.item) << c.list;
    EXPECT_STREQ(list, c.rest) << c.list;
  }
}

TEST(GetAndRemoveFirst, RepeatedCallsWalkAList) {
  char list[] = " first.bmp , \"second one.bmp\" ,third.bmp  ";
  char item[64];
  GetAndRemoveFirstQuoted(item, list);
  EXPECT_STREQ(item, "first.bmp");
  GetAndRemoveFirstQuoted(item, list);
  EXPECT_STREQ(item, "second one.bmp");
  GetAndRemoveFirstQuoted(item, list);
  EXPECT_STREQ(item, "third.bmp");
  // An exhausted list gives an empty item, which can end a loop. An empty quoted item looks the
  // same, so the list must be checked too where those may occur.
  GetAndRemoveFirstQuoted(item, list);
  EXPECT_STREQ(item, "");
}

using TextFunction = void (*)(char *);

// One signature for all the helpers lets a single loop run them; the name is there only to
// identify a failing row.
struct TextCase {
  TextFunction function;
  const char *name;
  const char *in;
  const char *out;
};

// RemoveQuotes strips just one outer pair, so a lone quote stays and "a"b" becomes a"b.
// AddBackslash trims first, then adds nothing to an empty text or after a colon or separator.
// Otherwise the path picks the sign: a drive or backslash path gets a backslash, while one with a
// forward slash, or with neither, gets "/".
TEST(TextHelpers, TrimAndQuotesUseTheBlankSet) {
  const TextCase cases[] = {
      {Trim, "Trim", "  a b  ", "a b"},
      {Trim, "Trim", "\x80\x01" "a\xff", "a"},
      {Trim, "Trim", " \t\r\n", ""},
      {Trim, "Trim", "", ""},
      {Trim, "Trim", "a", "a"},
      {Trim, "Trim", "\xe9t\xe9", "t"},  // bytes from 128 up are blanks too
      {TrimL, "TrimL", "  a  ", "a  "},
      {TrimL, "TrimL", "   ", ""},
      {TrimAscii, "TrimAscii", "\t a \t", "a"},
      {TrimAscii, "TrimAscii", "\t\t", ""},
      {TrimAscii, "TrimAscii", "", ""},
      {RemoveQuotes, "RemoveQuotes", " \"a b\" ", "a b"},
      {RemoveQuotes, "RemoveQuotes", "\"", "\""},
      {RemoveQuotes, "RemoveQuotes", "\"\"", ""},
      {RemoveQuotes, "RemoveQuotes", "\"a", "\"a"},
      {RemoveQuotes, "RemoveQuotes", "a\"", "a\""},
      {RemoveQuotes, "RemoveQuotes", "\"a\"b\"", "a\"b"},
      {RemoveQuotes, "RemoveQuotes", "plain", "plain"},
      {AddBackslash, "AddBackslash", "C:", "C:"},
      {AddBackslash, "AddBackslash", "C:\\", "C:\\"},
      {AddBackslash, "AddBackslash", "C:\\DIR", "C:\\DIR\\"},
      {AddBackslash, "AddBackslash", "  C:\\DIR  ", "C:\\DIR\\"},
      {AddBackslash, "AddBackslash", "C:DIR", "C:DIR\\"},
      {AddBackslash, "AddBackslash", "\\\\server\\share", "\\\\server\\share\\"},
      {AddBackslash, "AddBackslash", "/tmp/x", "/tmp/x/"},
      {AddBackslash, "AddBackslash", "/tmp/x/", "/tmp/x/"},
      {AddBackslash, "AddBackslash", "D:\\a/b", "D:\\a/b/"},
      {AddBackslash, "AddBackslash", "out", "out/"},
      {AddBackslash, "AddBackslash", "/", "/"},
      {AddBackslash, "AddBackslash", "", ""},
      {AddBackslash, "AddBackslash", "   ", ""},
  };
  for (const auto &c : cases) {
    char text[300];
    std::strcpy(text, c.in);
    c.function(text);
    EXPECT_STREQ(text, c.out) << c.name << "(\"" << c.in << "\")";
  }
}

TEST(AddBackslash, APathThatWouldPass255CharactersIsLeftAsItWas) {
  char text[300];
  // 254 characters and the separator make exactly 255, the longest result allowed.
  std::string fits(254, 'a');
  std::strcpy(text, fits.c_str());
  AddBackslash(text);
  EXPECT_EQ(std::string(text), fits + "/");

  // Trimmed, this is 255 characters and the separator would make 256. The text must then keep even
  // its outer blanks, so the length has to be checked before anything is changed.
  std::string full = "  " + std::string(255, 'a') + " ";
  std::strcpy(text, full.c_str());
  AddBackslash(text);
  EXPECT_EQ(std::string(text), full);

  // Already 255 long, but it needs no separator, so the limit does not matter.
  std::string ends_in_separator(254, 'a');
  ends_in_separator += '\\';
  std::strcpy(text, ends_in_separator.c_str());
  AddBackslash(text);
  EXPECT_EQ(std::string(text), ends_in_separator);
}

TEST(FindChar, GivesTheFirstPositionOrNull) {
  const char text[] = "a.b.c\xe9";
  EXPECT_EQ(findchar(text, '.'), text + 1);
  EXPECT_EQ(findchar(text, 'c'), text + 4);
  // Where char is signed this argument is negative, while the next call passes 233; both must find
  // the same byte.
  EXPECT_EQ(findchar(text, '\xe9'), text + 5);
  EXPECT_EQ(findchar(text, 0xe9), text + 5);
  EXPECT_EQ(findchar(text, 'z'), nullptr);
  // Unlike strchr, a search for 0 does not find the terminating null.
  EXPECT_EQ(findchar(text, 0), nullptr);
  EXPECT_EQ(findchar(nullptr, 'a'), nullptr);
}

TEST(TextHelpers, NullTextsAreIgnored) {
  char item[8] = "x";
  Trim(nullptr);
  TrimL(nullptr);
  TrimAscii(nullptr);
  RemoveQuotes(nullptr);
  AddBackslash(nullptr);
  // A null list still empties the item, so a caller never goes on with an old one.
  GetAndRemoveFirst(item, nullptr);
  EXPECT_STREQ(item, "");
  // Here the item is the null argument, and the text emptied above serves as the list.
  GetAndRemoveFirstQuoted(nullptr, item);
}

}  // namespace
