// CStringW/CStringA: sharing and copy-on-write, locked buffers, searching,
// extraction, changes, formatting, resources and conversions.

#include "platform/mfc/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/OleAuto.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// Builds the string from the stored length, so zeros inside the text take part in the comparison;
// A does the same for narrow strings.
std::wstring W(const CStringW& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }
std::string A(const CStringA& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// MFC exceptions are thrown as pointers, so the one caught is released with Delete. An exception
// of another type is not caught here and fails the test by itself.
template <typename F>
bool ThrowsInvalidArg(F f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// ---- Sharing and copy-on-write ----

TEST(MfcString, CopiesShareUntilOneWrites) {
  CString a(L"Musik");
  CString b = a;
  CString c;
  // Assignment shares in the same way as copy construction, so all three strings now use one piece
  // of data.
  c = b;
  EXPECT_TRUE(a.SharesDataWith(b));
  EXPECT_TRUE(a.SharesDataWith(c));
  // Each kind of write gives the writer its own data and leaves the others.
  b.SetAt(0, L'm');
  EXPECT_FALSE(a.SharesDataWith(b));
  EXPECT_EQ(W(a), L"Musik");
  EXPECT_EQ(W(b), L"musik");
  EXPECT_EQ(W(c), L"Musik");
  c += L"datei";
  EXPECT_EQ(W(a), L"Musik");
  EXPECT_EQ(W(c), L"Musikdatei");
  CString d = a;
  // The pointer allows writing, so the string must get its own data before it is handed out; a
  // later separation would be too late for writes through it.
  wchar_t* buffer = d.GetBuffer();
  EXPECT_NE(buffer, a.GetString());
  buffer[1] = L'a';
  d.ReleaseBuffer();
  EXPECT_EQ(W(a), L"Musik");
  EXPECT_EQ(W(d), L"Masik");
}

TEST(MfcString, WritesThatChangeNothingKeepSharing) {
  CString a(L"abc");
  CString b = a;
  // A replace or remove that finds nothing must not separate the string from its copy.
  EXPECT_EQ(b.Replace(L'x', L'y'), 0);
  EXPECT_EQ(b.Remove(L'x'), 0);
  EXPECT_EQ(b.Mid(0), a);
  EXPECT_TRUE(a.SharesDataWith(b));
  // An extraction that covers the whole text, here 10 of 3 characters, returns the shared data
  // instead of a new copy.
  EXPECT_TRUE(a.SharesDataWith(b.Left(10)));
  EXPECT_TRUE(a.SharesDataWith(b.Right(3)));
}

TEST(MfcString, LockedBufferIsNeverShared) {
  CString a(L"gesperrt");
  wchar_t* locked = a.LockBuffer();
  // Writes through the locked pointer go unnoticed by the class, so a copy has to take its own
  // data at once.
  CString copy = a;
  EXPECT_FALSE(copy.SharesDataWith(a));
  EXPECT_EQ(W(copy), L"gesperrt");
  // Writing through the locked pointer changes the string, not its copies.
  locked[0] = L'G';
  EXPECT_EQ(W(a), L"Gesperrt");
  EXPECT_EQ(W(copy), L"gesperrt");
  // Assigning into a locked string copies into its buffer.
  CString other(L"neu");
  a = other;
  // While the lock lasts the address must not change, since the holder of the pointer goes on
  // using it. Assigning, emptying and FreeExtra therefore all work in place.
  EXPECT_EQ(a.GetString(), locked);
  EXPECT_FALSE(a.SharesDataWith(other));
  EXPECT_EQ(W(a), L"neu");
  a.Empty();
  EXPECT_EQ(a.GetString(), locked);
  a.FreeExtra();  // a locked buffer stays put
  EXPECT_EQ(a.GetString(), locked);
  a.UnlockBuffer();
  // After the unlock the string behaves normally again, and new copies share its data.
  a = L"x";
  CString shared = a;
  EXPECT_TRUE(shared.SharesDataWith(a));
}

TEST(MfcString, LockingSharedDataCopiesItFirst) {
  CString a(L"  teilen  ");
  CString b = a;
  wchar_t* locked = b.LockBuffer();
  // The lock is for writing, so b leaves the shared data first; otherwise a would change along
  // with it.
  EXPECT_NE(locked, a.GetString());
  EXPECT_EQ(W(a), L"  teilen  ");
  // Trimming the locked string works in its own buffer.
  b.Trim();
  EXPECT_EQ(W(b), L"teilen");
  EXPECT_EQ(W(a), L"  teilen  ");
  b.UnlockBuffer();
  // Changes through the shared text of another string leave the original.
  CString c = a;
  // c still shares with a here, so both the trimming and the shrinking have to act on data of its
  // own.
  c.TrimLeft();
  c.FreeExtra();
  EXPECT_EQ(W(c), L"teilen  ");
  EXPECT_EQ(W(a), L"  teilen  ");
  CString d = a;
  d.Empty();
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(W(a), L"  teilen  ");
}

TEST(MfcString, GetBufferAndReleaseBuffer) {
  CString s;
  // GetBuffer only makes room. The string does not learn the new length until ReleaseBuffer, which
  // without an argument looks for the terminator.
  wchar_t* p = s.GetBuffer(10);
  ASSERT_GE(s.GetAllocLength(), 10);
  std::wcscpy(p, L"abc");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  p = s.GetBuffer(20);
  std::wcscpy(p, L"abcdefghij");
  // An explicit length cuts the text: ten characters were written and five remain.
  s.ReleaseBuffer(5);
  EXPECT_EQ(W(s), L"abcde");
  // Sets the length at once and puts the terminator at index 7. The five old characters stay, so
  // filling indexes 5 and 6 completes "abcdeXY".
  p = s.GetBufferSetLength(7);
  EXPECT_EQ(s.GetLength(), 7);
  EXPECT_EQ(p[7], L'\0');
  p[5] = L'X';
  p[6] = L'Y';
  s.ReleaseBuffer(-1);
  EXPECT_EQ(W(s), L"abcdeXY");
  // A length beyond the allocation is refused, as the terminator would land outside the buffer.
  EXPECT_TRUE(ThrowsInvalidArg([&] { s.ReleaseBuffer(s.GetAllocLength() + 1); }));
  s.FreeExtra();
  EXPECT_EQ(s.GetAllocLength(), s.GetLength());
  EXPECT_EQ(W(s), L"abcdeXY");
}

TEST(MfcString, IndexingChecksBounds) {
  CString s(L"ab");
  EXPECT_EQ(s[0], L'a');
  // Reading is allowed up to the length itself, writing only below it: for "ab", index 2 can be
  // read but not set, so the terminator cannot be overwritten through SetAt.
  EXPECT_EQ(s.GetAt(2), L'\0');  // the terminator may be read
  EXPECT_TRUE(ThrowsInvalidArg([&] { s.GetAt(3); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { s.GetAt(-1); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { s.SetAt(2, L'x'); }));
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetString()[0], L'\0');
}

TEST(MfcString, Construction) {
  // A null pointer counts as empty text.
  EXPECT_EQ(W(CString(static_cast<const wchar_t*>(nullptr))), L"");
  EXPECT_EQ(W(CString(L'x', 3)), L"xxx");
  EXPECT_EQ(W(CString(L'x', 0)), L"");
  EXPECT_EQ(W(CString(L"abcdef", 3)), L"abc");
  // With an explicit length exactly that many characters are taken, and a zero among them does not
  // end the text.
  EXPECT_EQ(W(CString(L"a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(MfcString, SharedDataSurvivesCopiesOnManyThreads) {
  const CString original(L"geteilt zwischen Threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Eight threads take and drop references to the same data, so its count must change
    // atomically. The thread number is captured by value because the loop goes on changing t.
    threads.emplace_back([&original, t] {
      for (int i = 0; i < 5000; ++i) {
        CString copy = original;
        CString another(copy);
        // Every third pass writes to a copy, so separating from the shared data also happens while
        // other threads are copying it.
        if (i % 3 == 0) another.AppendChar(static_cast<wchar_t>(L'a' + t));
        if (copy.GetLength() != original.GetLength()) std::abort();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(W(original), L"geteilt zwischen Threads");
  CString last = original;
  // The original must still be shareable after all those copies have gone.
  EXPECT_TRUE(last.SharesDataWith(original));
}

TEST(MfcString, NarrowStringsBehaveAlike) {
  CStringA s("  Eins;Zwei;;Drei  ");
  s.Trim();
  EXPECT_EQ(A(s), "Eins;Zwei;;Drei");
  // Eins takes 0 to 3, the first semicolon 4 and Zwei 5 to 8, so the pair begins at 9.
  EXPECT_EQ(s.Find(";;"), 9);
  EXPECT_EQ(s.Replace(";;", ";"), 1);
  int pos = 0;
  std::vector<std::string> tokens;
  // The position, not the token, ends the loop: it is still valid after the last token and becomes
  // -1 on the call that finds nothing more.
  for (CStringA token = s.Tokenize(";", pos); pos != -1; token = s.Tokenize(";", pos)) tokens.push_back(A(token));
  EXPECT_EQ(tokens, (std::vector<std::string>{"Eins", "Zwei", "Drei"}));
  EXPECT_EQ(s.CompareNoCase("EINS;ZWEI;DREI"), 0);
  CStringA copy = s;
  copy.MakeUpper();
  EXPECT_EQ(A(s), "Eins;Zwei;Drei");
  EXPECT_EQ(A(copy), "EINS;ZWEI;DREI");
  EXPECT_EQ(A(s.Mid(5, 4) + '!'), "Zwei!");
}

// ---- Conversions through the ANSI code page ----

TEST(MfcString, NarrowAndWideConvertThroughAnsiCodePage) {
  // The expected bytes below hold only for code page 1252, so the test stops here if another one
  // is active.
  ASSERT_EQ(GetACP(), 1252u);
  // The literal is split because a hex escape takes every hex digit that follows, and the letter e
  // would count as one.
  CStringW w("Gr\xfc\xdf" "e \x80");  // 1252: ü ß, 0x80 the euro sign
  EXPECT_EQ(W(w), L"Gr\u00fc\u00dfe \u20ac");
  CStringA a(L"Stra\u00dfe \u20ac \u4e2d");  // not in 1252: '?'
  EXPECT_EQ(A(a), "Stra\xdf" "e \x80 ?");
  // The loss is permanent: the character that became a question mark stays one on the way back.
  EXPECT_EQ(W(CStringW(a)), L"Stra\u00dfe \u20ac ?");
  CStringW assigned;
  assigned = "abc";
  assigned += "d\xe4";
  EXPECT_EQ(W(assigned), L"abcd\u00e4");
  const wchar_t* raw = assigned;  // conversion operator
  EXPECT_STREQ(raw, L"abcd\u00e4");
}

TEST(MfcString, AllocSysStringKeepsEmbeddedZeros) {
  // The length of 4 counts the embedded zero. A BSTR carries its own length, so the zero and the
  // letter behind it survive.
  CString s(L"a\0b\u00e4", 4);
  BSTR b = s.AllocSysString();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(std::wstring(b, 4), std::wstring(L"a\0b\u00e4", 4));
  CStringA narrow("\xe4x");
  // SetSysString puts the new text into b and returns it, so b is read only afterwards and freed
  // once at the end. The narrow text is widened on the way.
  EXPECT_EQ(narrow.SetSysString(&b), b);
  EXPECT_EQ(SysStringLen(b), 2u);
  EXPECT_STREQ(b, L"\u00e4x");
  SysFreeString(b);
}

// ---- Searching and extraction ----

struct FindCase {
  const wchar_t* text;
  const wchar_t* sub;
  int start;
  int expected;
};

TEST(MfcString, FindTable) {
  // An empty pattern is found at the start position, even when that equals the length, as with 3
  // in "abc". A start behind the end or below zero finds nothing.
  const FindCase cases[] = {
      {L"abcabc", L"bc", 0, 1}, {L"abcabc", L"bc", 2, 4}, {L"abcabc", L"bc", 5, -1},
      {L"abcabc", L"", 3, 3},   {L"abc", L"", 3, 3},      {L"abc", L"a", 4, -1},
      {L"abc", L"a", -1, -1},   {L"", L"a", 0, -1},       {L"abc", L"abcd", 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;
  CString s(L"a.b.c");
  EXPECT_EQ(s.Find(L'.'), 1);
  EXPECT_EQ(s.Find(L'.', 2), 3);
  EXPECT_EQ(s.Find(L'.', 5), -1);
  EXPECT_EQ(s.ReverseFind(L'.'), 3);
  EXPECT_EQ(s.ReverseFind(L'x'), -1);
  // The earliest place in the text counts, not the order in the set: b stands at 2, before c at 4.
  EXPECT_EQ(s.FindOneOf(L"cb"), 2);
  EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
}

struct MidCase {
  int first;
  int count;
  const wchar_t* expected;
};

TEST(MfcString, MidLeftRightClampTheirArguments) {
  CString s(L"abcdef");
  // A negative start becomes 0 without shortening the count, so -2 with 3 gives "abc" and not "a".
  // A count that reaches past the end is cut, and a start at or behind the end or a negative count
  // gives an empty string.
  const MidCase cases[] = {{0, 3, L"abc"}, {2, 2, L"cd"},  {4, 10, L"ef"}, {-2, 3, L"abc"},
                           {7, 2, L""},    {2, -1, L""},   {6, 1, L""},    {0, 6, L"abcdef"}};
  for (const auto& c : cases) EXPECT_EQ(W(s.Mid(c.first, c.count)), c.expected) << c.first << "," << c.count;
  EXPECT_EQ(W(s.Mid(3)), L"def");
  EXPECT_EQ(W(s.Mid(9)), L"");
  EXPECT_EQ(W(s.Left(2)), L"ab");
  EXPECT_EQ(W(s.Left(-1)), L"");
  EXPECT_EQ(W(s.Left(99)), L"abcdef");
  EXPECT_EQ(W(s.Right(2)), L"ef");
  EXPECT_EQ(W(s.Right(-3)), L"");
  EXPECT_EQ(W(s.Right(99)), L"abcdef");
  EXPECT_EQ(W(CString(L"123abc").SpanIncluding(L"0123456789")), L"123");
  // Only the run at the very beginning counts, so digits further on are not found.
  EXPECT_EQ(W(CString(L"abc123").SpanIncluding(L"0123456789")), L"");
  EXPECT_EQ(W(CString(L"name=value").SpanExcluding(L"=;")), L"name");
  EXPECT_EQ(W(CString(L"plain").SpanExcluding(L"=;")), L"plain");
}

TEST(MfcString, TokenizeSkipsLeadingDelimitersAndEndsWithMinusOne) {
  struct Case {
    const wchar_t* text;
    const wchar_t* delimiters;
    std::vector<std::wstring> tokens;
  };
  const Case cases[] = {
      {L"%First Second#Third", L"% #", {L"First", L"Second", L"Third"}},
      {L";;a;;b;", L";", {L"a", L"b"}},
      {L";;;", L";", {}},
      {L"", L";", {}},
      {L"one", L";", {L"one"}},
      {L"a,b ,c", L",", {L"a", L"b ", L"c"}},
  };
  for (const auto& c : cases) {
    CString s(c.text);
    std::vector<std::wstring> got;
    std::vector<int> positions;
    int pos = 0;
    CString token = s.Tokenize(c.delimiters, pos);
    while (pos != -1) {
      got.push_back(W(token));
      positions.push_back(pos);
      // Stops the test if the position never became -1.
      ASSERT_LT(got.size(), 20u);
      token = s.Tokenize(c.delimiters, pos);
    }
    EXPECT_TRUE(token.IsEmpty());
    EXPECT_EQ(got, c.tokens) << c.text;
  }
  // The position after a token is one past its delimiter.
  CString s(L"ab;cd");
  int pos = 0;
  EXPECT_EQ(W(s.Tokenize(L";", pos)), L"ab");
  // The delimiter stands at 2, so the next search starts at 3.
  EXPECT_EQ(pos, 3);
  // No delimiters: the rest, and the position is left as it was.
  pos = 1;
  EXPECT_EQ(W(s.Tokenize(L"", pos)), L"b;cd");
  EXPECT_EQ(pos, 1);
  // With no delimiters the position does not move, so only a start at the end of the text, 5 for
  // "ab;cd", reports that nothing is left.
  pos = 5;
  EXPECT_EQ(W(s.Tokenize(L"", pos)), L"");
  EXPECT_EQ(pos, -1);
  pos = -2;
  EXPECT_TRUE(ThrowsInvalidArg([&] { s.Tokenize(L";", pos); }));
}

// ---- Changing ----

struct ReplaceCase {
  const wchar_t* text;
  const wchar_t* oldText;
  const wchar_t* newText;
  int count;
  const wchar_t* expected;
};

TEST(MfcString, ReplaceTable) {
  const ReplaceCase cases[] = {
      {L"aaa", L"aa", L"b", 1, L"ba"},           // overlapping matches count once, from the left
      {L"aaaa", L"aa", L"a", 2, L"aa"},          // the replacement is not searched again
      {L"abab", L"ab", L"abab", 2, L"abababab"}, // growing
      {L"x-y-z", L"-", L"", 2, L"xyz"},          // removing
      {L"x-y-z", L"-", nullptr, 2, L"xyz"},      // null replacement = empty
      {L"abc", L"", L"x", 0, L"abc"},            // empty pattern replaces nothing
      {L"abc", L"d", L"x", 0, L"abc"},
      {L"", L"a", L"b", 0, L""},
      {L"abc", L"abc", L"", 1, L""},
  };
  for (const auto& c : cases) {
    CString s(c.text);
    EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << c.text;
    EXPECT_EQ(W(s), c.expected) << c.text;
  }
  CString s(L"a.b.c");
  EXPECT_EQ(s.Replace(L'.', L'/'), 2);
  EXPECT_EQ(W(s), L"a/b/c");
  // Remove returns how many characters it took out and closes the gaps.
  EXPECT_EQ(s.Remove(L'/'), 2);
  EXPECT_EQ(W(s), L"abc");
}

struct DeleteCase {
  const wchar_t* text;
  int index;
  int count;
  const wchar_t* expected;
};

TEST(MfcString, DeleteAndInsertClamp) {
  // A negative index becomes 0 while the count stays as given: -3 with 2 removes a and b. A count
  // beyond the end stops there; an index at or behind the end or a negative count removes nothing.
  const DeleteCase deletes[] = {
      {L"abcdef", 1, 2, L"adef"}, {L"abcdef", 4, 10, L"abcd"}, {L"abcdef", 6, 1, L"abcdef"},
      {L"abcdef", 9, 1, L"abcdef"}, {L"abcdef", -3, 2, L"cdef"}, {L"abcdef", 2, -1, L"abcdef"},
      {L"abcdef", 0, 6, L""},
  };
  for (const auto& c : deletes) {
    CString s(c.text);
    int length = s.Delete(c.index, c.count);
    EXPECT_EQ(W(s), c.expected) << c.index << "," << c.count;
    // Delete returns the new length, not the number of characters removed.
    EXPECT_EQ(length, s.GetLength());
  }
  CString s(L"ace");
  // Each call returns the new length. The text grows from "ace" to "abce" and "abcde"; then 99 is
  // taken as the end and -5 as the front.
  EXPECT_EQ(s.Insert(1, L'b'), 4);
  EXPECT_EQ(s.Insert(3, L"d"), 5);
  EXPECT_EQ(s.Insert(99, L"!"), 6);
  EXPECT_EQ(s.Insert(-5, L">"), 7);
  EXPECT_EQ(W(s), L">abcde!");
  CString self(L"xy");
  // The source lies in the buffer being changed, so it must stay intact while the tail is moved:
  // x, then xy, then y.
  self.Insert(1, self);  // the text inserted is the string itself
  EXPECT_EQ(W(self), L"xxyy");
}

TEST(MfcString, CaseAndReverse) {
  CString s(L"Hallo Welt");
  CString keep = s;
  // The three calls change s itself and build on each other, so the reversed text is the
  // lower-case one.
  EXPECT_EQ(W(s.MakeUpper()), L"HALLO WELT");
  EXPECT_EQ(W(s.MakeLower()), L"hallo welt");
  EXPECT_EQ(W(s.MakeReverse()), L"tlew ollah");
  // The copy taken before the changes shared the data of s and must keep the old text.
  EXPECT_EQ(W(keep), L"Hallo Welt");
  CStringA a("MiXeD");
  EXPECT_EQ(A(a.MakeLower()), "mixed");
}

struct TrimCase {
  const wchar_t* text;
  const wchar_t* both;
  const wchar_t* left;
  const wchar_t* right;
};

TEST(MfcString, TrimTable) {
  // Tabs, carriage returns and line feeds count as white space too. Spaces between other
  // characters stay, and a text made only of white space becomes empty.
  const TrimCase spaces[] = {
      {L"  a b \t\r\n", L"a b", L"a b \t\r\n", L"  a b"},
      {L" \t ", L"", L"", L""},
      {L"x", L"x", L"x", L"x"},
      {L"", L"", L"", L""},
  };
  for (const auto& c : spaces) {
    EXPECT_EQ(W(CString(c.text).Trim()), c.both);
    EXPECT_EQ(W(CString(c.text).TrimLeft()), c.left);
    EXPECT_EQ(W(CString(c.text).TrimRight()), c.right);
  }
  EXPECT_EQ(W(CString(L"xxaxbxx").Trim(L'x')), L"axb");
  EXPECT_EQ(W(CString(L"xxaxbxx").TrimLeft(L'x')), L"axbxx");
  EXPECT_EQ(W(CString(L"xxaxbxx").TrimRight(L'x')), L"xxaxb");
  // The argument is a set of characters, not a prefix or suffix, so both kinds of quote go in
  // whatever order they stand.
  EXPECT_EQ(W(CString(L"\"'name'\"").Trim(L"\"'")), L"name");
  EXPECT_EQ(W(CString(L"-=a=-").TrimLeft(L"=-")), L"a=-");
  EXPECT_EQ(W(CString(L"-=a=-").TrimRight(L"=-")), L"-=a");
  // An empty set trims nothing; it does not fall back to white space.
  EXPECT_EQ(W(CString(L" a ").Trim(L"")), L" a ");
}

// ---- Comparing and operators ----

TEST(MfcString, ComparisonsAndOperators) {
  CString a(L"Apfel");
  CString b(L"apfel");
  // Compare goes by character codes, where A (65) comes before a (97).
  EXPECT_LT(a.Compare(b), 0);
  EXPECT_EQ(a.CompareNoCase(b), 0);
  EXPECT_GT(b.Compare(L"Apfel"), 0);
  EXPECT_EQ(a.Collate(L"Apfel"), 0);
  EXPECT_EQ(a.CollateNoCase(L"APFEL"), 0);
  EXPECT_TRUE(a == L"Apfel");
  EXPECT_TRUE(L"Apfel" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b && b > a && a <= b && b >= a && a <= a && a >= a);
  EXPECT_TRUE(a < L"B" && L"B" > a);
  EXPECT_TRUE(CString(L"x") == L'x');
  EXPECT_EQ(W(a + L" " + b), L"Apfel apfel");
  EXPECT_EQ(W(L'[' + a + L']'), L"[Apfel]");
  EXPECT_EQ(W(L"<" + a), L"<Apfel");
  CString grow;
  for (int i = 0; i < 100; ++i) grow += L'z';
  EXPECT_EQ(grow.GetLength(), 100);
  // The text being appended lies in the buffer that has to grow, so it must still be readable
  // after a move to a larger one.
  grow += grow;  // appending itself
  EXPECT_EQ(grow.GetLength(), 200);
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.Compare(nullptr); }));
}

// ---- Formatting ----

TEST(MfcString, FormatUsesWindowsConventions) {
  CStringW w;
  // %s takes a string of the format's own width and %S one of the other width, so the two swap
  // roles in the narrow call below. %5.1f pads 3.1 with two spaces to five characters.
  w.Format(L"%s|%S|%d|%5.1f|%c", L"wide", "narrow", -42, 3.14159, L'\u00e4');
  EXPECT_EQ(W(w), L"wide|narrow|-42|  3.1|\u00e4");
  CStringA a;
  a.Format("%s|%S|%ld|%I64d", "narrow", L"wide \u00fc", 7L, static_cast<long long>(1) << 40);
  EXPECT_EQ(A(a), "narrow|wide \xfc|7|1099511627776");
  w.AppendFormat(L"+%03u", 5u);
  EXPECT_EQ(W(w), L"wide|narrow|-42|  3.1|\u00e4+005");
  CString previous = w;
  // %n is refused, and the refusal must leave the old text in place.
  EXPECT_TRUE(ThrowsInvalidArg([&] { w.Format(L"%n", nullptr); }));
  EXPECT_EQ(W(w), W(previous));
  // Formatting with a string of itself as an argument.
  CString self(L"ab");
  // The argument points into the string's own buffer, so the result has to be complete before the
  // old text is overwritten.
  self.Format(L"<%s>", self.GetString());
  EXPECT_EQ(W(self), L"<ab>");
}

TEST(MfcString, FormatMessageInserts) {
  CString s;
  // The inserts are numbered, so the text may use them in another order than they are passed. The
  // part between exclamation marks is a printf format; without one the argument is taken as a
  // string.
  s.FormatMessage(L"%2 vor %1!d! Tagen", 3, L"Datei");
  EXPECT_EQ(W(s), L"Datei vor 3 Tagen");
  CStringA a;
  a.FormatMessage("%1-%1", "x");
  EXPECT_EQ(A(a), "x-x");
}

// ---- Resources ----

class MfcStringResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The null module stands for the program itself. 7101 and 7102 exist in both tables with
    // different texts, which shows the table that answered; 7103 exists only here, which tests the
    // fallback.
    sonvera::win32::RegisterStringTable(nullptr, {{7101, L"Programm"}, {7102, L"%d Titel"}, {7103, L"Nur im Programm"}});
    sonvera::win32::RegisterStringTable(kLanguage, {{7101, L"Sprache \u00c4"}, {7102, L"%d Lieder"}});
  }
  void TearDown() override {
    // The resource handle is reset before the tables go, so it never names a module whose table
    // has been removed.
    AfxSetResourceHandle(nullptr);
    sonvera::win32::UnregisterStringTable(kLanguage);
    sonvera::win32::UnregisterStringTable(nullptr);
  }
  // Serves only as the key under which the second table is registered and looked up.
  HINSTANCE kLanguage = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7ff00000));
};

TEST_F(MfcStringResources, ConstructsFromResourceIds) {
  // MAKEINTRESOURCE packs the number into a pointer, so the constructor has to recognise it as an
  // id and must not read text from that address.
  EXPECT_EQ(W(CString(MAKEINTRESOURCE(7101))), L"Programm");
  AfxSetResourceHandle(kLanguage);
  EXPECT_EQ(W(CString(MAKEINTRESOURCE(7101))), L"Sprache \u00c4");
  // Missing from the resource module: the program's own table.
  EXPECT_EQ(W(CString(MAKEINTRESOURCE(7103))), L"Nur im Programm");
  // An id missing from both tables gives an empty string and no exception.
  EXPECT_EQ(W(CString(MAKEINTRESOURCE(7999))), L"");
  EXPECT_EQ(A(CStringA(MAKEINTRESOURCEA(7101))), "Sprache \xc4");
  CString assigned(L"alt");
  assigned = MAKEINTRESOURCE(7102);
  EXPECT_EQ(W(assigned), L"%d Lieder");
}

TEST_F(MfcStringResources, LoadStringAndFormatById) {
  CString s(L"unchanged");
  // A failed load returns FALSE and keeps the old text, so a caller can set a default beforehand.
  EXPECT_FALSE(s.LoadString(7999));
  EXPECT_EQ(W(s), L"unchanged");
  EXPECT_TRUE(s.LoadString(7101));
  EXPECT_EQ(W(s), L"Programm");
  EXPECT_TRUE(s.LoadString(kLanguage, 7102));
  EXPECT_EQ(W(s), L"%d Lieder");
  EXPECT_FALSE(s.LoadString(kLanguage, 7103));  // an explicit module has no fallback
  // The unsigned number selects the overload that loads its format from the string table: "%d
  // Titel" with 12 becomes "12 Titel". Setting the resource handle switches the same call to the
  // other table's format.
  s.Format(7102u, 12);
  EXPECT_EQ(W(s), L"12 Titel");
  AfxSetResourceHandle(kLanguage);
  s.Format(7102u, 12);
  EXPECT_EQ(W(s), L"12 Lieder");
  bool threw = false;
  try {
    // With no format text to work from, Format throws a resource exception, whereas LoadString
    // only returns FALSE.
    s.Format(7999u, 1);
  } catch (CResourceException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
}

}  // namespace
